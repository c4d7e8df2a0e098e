#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// The parameter tree runs a timer, so every test needs a message manager in scope.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
