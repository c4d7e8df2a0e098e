#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Dorvane::Testing
{

// The smallest processor that can own the real parameter tree, so the layout and the presets
// are exercised exactly as the plug-in registers them (or over another layout, when a test
// needs a tree that lacks some parameters).
class TestProcessor : public juce::AudioProcessor
{
public:
    explicit TestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout
                                = OmbravaAudioProcessor::createParameterLayout())
        : tree (*this, nullptr, "Parameters", std::move (layout)) {}

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* p = tree.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    float value (const juce::String& id) const
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void set (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    juce::AudioProcessorValueTreeState tree;
};

} // namespace Dorvane::Testing
