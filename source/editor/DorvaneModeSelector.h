#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Dorvane
{

// A row of equal segments with exactly one highlighted, bound to a choice or integer
// parameter through a slider that is never shown. The selected index is the parameter's
// plain value minus the start of its range, so "voice_count" (1 to 3) maps onto 0 to 2.
// Message thread only.
class DorvaneModeSelector : public juce::Component
{
public:
    explicit DorvaneModeSelector (const juce::StringArray& optionsToShow);
    ~DorvaneModeSelector() override;

    void attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    // Ignores an index outside the options or equal to the current one. With notification
    // it also writes the parameter and calls onChange.
    void setSelectedIndex (int index, juce::NotificationType notification);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getValueOffset() const noexcept { return valueOffset; }
    const std::vector<juce::Rectangle<float>>& getSegments() const noexcept { return segments; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Called with the new index after a press, or setSelectedIndex with notification;
    // never for changes that arrive from the parameter.
    std::function<void (int)> onChange;

private:
    void followHiddenSlider();

    juce::StringArray options;
    int selectedIndex = 0;
    int valueOffset = 0;
    std::vector<juce::Rectangle<float>> segments;
    juce::Slider hiddenSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorvaneModeSelector)
};

} // namespace Dorvane
