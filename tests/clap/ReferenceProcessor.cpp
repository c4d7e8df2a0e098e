/*
 * Builds the plug-in's processor inside the test program and reaches its parameters by string ID,
 * which gives the tests a direct counterpart to the loaded module.
 */
#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ClapTest
{
ReferenceProcessor ReferenceProcessor::create()
{
    ReferenceProcessor reference;
    // createPluginFilter returns a raw pointer that the caller owns, so the unique_ptr takes it
    // over.
    reference.processor.reset (createPluginFilter());
    return reference;
}

juce::AudioProcessorParameter& ReferenceProcessor::parameter (const std::string& id) const
{
    for (auto* p : processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->getParameterID() == juce::String (id))
                return *p;

    // An unknown ID throws, as there is no parameter to return by reference.
    throw std::runtime_error ("no parameter " + id);
}

void ReferenceProcessor::setNormalised (const std::string& id, double value) const
{
    parameter (id).setValueNotifyingHost ((float) value);
}

} // namespace ClapTest
