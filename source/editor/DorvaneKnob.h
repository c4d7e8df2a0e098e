#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Dorvane
{

// How a knob writes its value. The knob's text is its own, and may differ from the
// parameter's text that hosts show.
enum class KnobFormat : int
{
    Generic = 0,
    Frequency,
    Percent,
    Decibels,
    Degrees,
    Shape,
    Milliseconds
};

// A labelled rotary control: the title above the dial, the formatted value below it. The
// dial is drawn by the look and feel, which reads the slider properties "heroKnob" (large
// geometry) and "bipolar" (centre tick, value arc from the centre). Message thread only.
class DorvaneKnob : public juce::Component
{
public:
    DorvaneKnob (const juce::String& title, KnobFormat format, bool hero, bool bipolar);
    ~DorvaneKnob() override;

    void attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
    void updateValueText();

    // Takes effect on the title row at the next layout.
    void setTitle (const juce::String& newTitle);

    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::Label& getValueLabel() const noexcept { return valueLabel; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }

    // The text of `value` under a format, as the value label shows it.
    static juce::String formatValue (double value, KnobFormat format, bool hero, bool bipolar,
                                     const juce::String& unitSuffix = {});

private:
    juce::Slider slider;
    juce::Label valueLabel;
    juce::Label titleLabel;
    juce::String unitSuffix;
    KnobFormat format;
    bool hero;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorvaneKnob)
};

} // namespace Dorvane
