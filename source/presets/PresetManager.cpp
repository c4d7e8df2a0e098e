#include "presets/PresetManager.h"

namespace Dorvane
{

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& treeToControl)
    : apvts (treeToControl)
{
    buildFactoryPresets();

    // Both slots start from whatever the tree holds now (the defaults, when the processor builds
    // the manager right after its tree), so neither slot is ever empty afterwards.
    captureState (stateA);
    captureState (stateB);
}

PresetManager::~PresetManager()
{
    stateB.reset();
    stateA.reset();
}

juce::String PresetManager::getPresetName (int index) const
{
    if (index < 0 || index >= getNumPresets())
        return {};

    return factoryPresets[(size_t) index].name;
}

void PresetManager::loadPreset (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;

    // Set first, so anything reacting to the parameter changes below already sees the new preset.
    currentPresetIndex = index;

    // No change gestures: a preset choice is not a user drag, and hosts must not record it as one.
    for (const auto& [parameterId, value] : factoryPresets[(size_t) index].values)
        if (auto* parameter = apvts.getParameter (parameterId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    captureState (activeSlot == 1 ? stateB : stateA);
}

void PresetManager::nextPreset()
{
    loadPreset ((currentPresetIndex + 1) % getNumPresets());
}

void PresetManager::previousPreset()
{
    loadPreset ((currentPresetIndex + getNumPresets() - 1) % getNumPresets());
}

void PresetManager::toggleAB()
{
    if (activeSlot == 1)
    {
        captureState (stateB);
        activeSlot = 0;
        restoreState (stateA);
    }
    else
    {
        captureState (stateA);
        activeSlot = 1;
        restoreState (stateB);
    }
}

void PresetManager::copyAToB()
{
    // The live settings go into A first, whichever slot is active, so B receives what is heard now.
    captureState (stateA);
    stateB = std::make_unique<juce::XmlElement> (*stateA);
}

void PresetManager::captureState (std::unique_ptr<juce::XmlElement>& slot)
{
    slot = apvts.copyState().createXml();
}

void PresetManager::restoreState (const std::unique_ptr<juce::XmlElement>& slot)
{
    if (slot != nullptr)
        apvts.replaceState (juce::ValueTree::fromXml (*slot));
}

int PresetManager::getNumPresets() const noexcept
{
    return static_cast<int> (factoryPresets.size());
}

int PresetManager::getCurrentPresetIndex() const noexcept
{
    return currentPresetIndex;
}

int PresetManager::getActiveSlot() const noexcept
{
    return activeSlot;
}

} // namespace Dorvane
