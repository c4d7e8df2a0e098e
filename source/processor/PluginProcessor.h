/*
 * Connects the host to the chorus engine: each audio block gathers the parameter tree's atomics
 * into one plain settings struct and passes it to the engine with the buffer and the visualizer.
 * Saved state is the parameter tree as XML plus a notes element, split off again on load. The tail
 * tracker reads the same parameters through a callback, so it starts only once the constructor has
 * looked them up.
 */
#pragma once

#include "engine/ChorusEngine.h"
#include "engine/ChorusParameters.h"
#include "engine/StereoVisualizerBuffer.h"
#include "presets/PresetManager.h"
#include "processor/TailTracker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Dorvane
{

class OmbravaAudioProcessor : public juce::AudioProcessor
{
public:
    OmbravaAudioProcessor();
    ~OmbravaAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    // A refused blob leaves parameters and notes as they were; an accepted one without a notes
    // element clears the notes.
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Accepts mono or stereo with input equal to output, so mono to stereo is refused.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::String getUserNotes() const;
    // Cuts before comparing, so a text that differs only past the limit does not notify the host.
    void setUserNotes (const juce::String& notes);

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static constexpr int maxNotesLength = 2000;

    // Declared before presetManager, which is constructed from it.
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

private:
    ChorusEngine chorusEngine;

public:
    StereoVisualizerBuffer visualizerBuffer;

private:
    // Each value is loaded separately, so a set read during a preset change can mix old and new.
    // Choices are rounded (1.9999 gives 2); switches are on above 0.5.
    ChorusParameters readParameters() const noexcept;

    juce::CriticalSection notesLock;
    juce::String userNotes;

    // These point into apvts and hold plain values, not normalised ones; readParameters
    // dereferences them without a null check.
    std::atomic<float>* modeParam = nullptr;
    std::atomic<float>* voiceCountParam = nullptr;
    std::atomic<float>* bbdModelParam = nullptr;
    std::atomic<float>* interpolationParam = nullptr;
    std::atomic<float>* oversamplingParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* depthParam = nullptr;
    std::atomic<float>* spreadParam = nullptr;
    std::atomic<float>* bbdDriveParam = nullptr;
    std::atomic<float>* colorParam = nullptr;
    std::atomic<float>* feedbackParam = nullptr;
    std::atomic<float>* feedbackEnabledParam = nullptr;
    std::atomic<float>* modShapeParam = nullptr;
    std::atomic<float>* modPhaseParam = nullptr;
    std::atomic<float>* modOffsetParam = nullptr;
    std::atomic<float>* modWidthParam = nullptr;
    std::atomic<float>* toneHpfParam = nullptr;
    std::atomic<float>* toneLpfParam = nullptr;
    std::atomic<float>* voice1LevelParam = nullptr;
    std::atomic<float>* voice2LevelParam = nullptr;
    std::atomic<float>* voice3LevelParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputGainParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* deltaParam = nullptr;

    // Last, so that it stops before anything it reads goes.
    TailTracker tailTracker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbravaAudioProcessor)
};

} // namespace Dorvane
