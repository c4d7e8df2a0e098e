// Shared by the test programs that create JUCE objects: parameter trees run timers, hosted
// plug-ins and editors need JUCE's message manager on the main thread, for the whole run.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
} // namespace
