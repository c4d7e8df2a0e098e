#pragma once

// The same processor, driven directly inside the test program (its own copy of JUCE), to
// compare with what the module does behind the C ABI.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace ClapTest
{

class ReferenceProcessor
{
public:
    static ReferenceProcessor create();

    juce::AudioProcessor& get() const { return *processor; }
    juce::AudioProcessorParameter& parameter (const std::string& id) const;
    void setNormalised (const std::string& id, double value) const;

private:
    std::unique_ptr<juce::AudioProcessor> processor;
};

} // namespace ClapTest
