#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ClapTest
{
namespace
{
// The test program's own JUCE needs a message manager while reference processors live.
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

ReferenceProcessor ReferenceProcessor::create()
{
    ReferenceProcessor reference;
    reference.processor.reset (createPluginFilter());
    return reference;
}

juce::AudioProcessorParameter& ReferenceProcessor::parameter (const std::string& id) const
{
    for (auto* p : processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->getParameterID() == juce::String (id))
                return *p;

    throw std::runtime_error ("no parameter " + id);
}

void ReferenceProcessor::setNormalised (const std::string& id, double value) const
{
    parameter (id).setValueNotifyingHost ((float) value);
}

} // namespace ClapTest
