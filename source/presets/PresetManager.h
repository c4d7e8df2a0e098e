#pragma once

#include "Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace Dorvane
{

// Applies the factory presets to the parameter tree, steps through them with wrap-around
// and keeps the two A/B comparison snapshots. Message thread only.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& treeToControl);
    ~PresetManager();

    PresetManager (const PresetManager&) = delete;
    PresetManager& operator= (const PresetManager&) = delete;

    juce::String getPresetName (int index) const;
    void loadPreset (int index);
    void nextPreset();
    void previousPreset();

    void toggleAB();
    void copyAToB();
    void captureState (std::unique_ptr<juce::XmlElement>& slot);
    void restoreState (const std::unique_ptr<juce::XmlElement>& slot);

    int getNumPresets() const noexcept;
    int getCurrentPresetIndex() const noexcept;
    int getActiveSlot() const noexcept;

    const std::vector<Preset>& getFactoryPresets() const noexcept { return factoryPresets; }

private:
    void buildFactoryPresets();

    juce::AudioProcessorValueTreeState& apvts;
    std::vector<Preset> factoryPresets;
    int currentPresetIndex = 0;
    int activeSlot = 0;
    std::unique_ptr<juce::XmlElement> stateA;
    std::unique_ptr<juce::XmlElement> stateB;
};

} // namespace Dorvane
