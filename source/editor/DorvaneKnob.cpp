#include "DorvaneKnob.h"

#include "DesignPalettes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Dorvane
{
namespace
{
// Standard fixed notation with exactly `decimals` digits, keeping the sign of a negative value
// that rounds to zero ("-0.0").
juce::String fixed (double v, int decimals)
{
    char text[400];
    std::snprintf (text, sizeof (text), "%.*f", decimals, v);
    return text;
}

// Whole numbers beyond any parameter's range are held where integers stay exact.
double wholeRange (double v) { return std::isfinite (v) ? std::clamp (v, -1.0e15, 1.0e15) : 0.0; }
juce::String rounded (double v) { return juce::String ((juce::int64) std::llround (wholeRange (v))); }
long long roundedValue (double v) { return std::llround (wholeRange (v)); }
juce::String truncated (double v) { return juce::String ((juce::int64) std::trunc (wholeRange (v))); }

juce::Font titleFont (float height) { return juce::Font ("Segoe UI", height, juce::Font::plain); }
juce::Font valueFont (float height) { return juce::Font ("Segoe UI Semibold", height, juce::Font::plain); }

// A text row keeps its designed height while its font fits in it. The fonts grow with the knob
// faster than the rows' design allows, so on a large knob the row grows just as far as its font
// needs, lest the letters be cut off; the dial gives up the difference.
int rowHeight (int designed, const juce::Font& font)
{
    return std::max (designed, (int) std::ceil (font.getHeight()));
}
} // namespace

DorvaneKnob::DorvaneKnob (const juce::String& title, KnobFormat formatToUse, bool isHero, bool bipolar)
    : format (formatToUse), hero (isHero)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi,
                                2.75f * juce::MathConstants<float>::pi, true);
    slider.getProperties().set ("heroKnob", hero);
    slider.getProperties().set ("bipolar", bipolar);
    slider.onValueChange = [this] { updateValueText(); };
    addAndMakeVisible (slider);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize (juce::BorderSize<int> (0));
    titleLabel.setFont (titleFont (hero ? 18.0f : 16.0f));
    titleLabel.setColour (juce::Label::textColourId, DesignTokens::textSecondary);
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (titleLabel);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setBorderSize (juce::BorderSize<int> (0));
    valueLabel.setFont (valueFont (hero ? 19.5f : 17.0f));
    valueLabel.setColour (juce::Label::textColourId, DesignTokens::textPrimary);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (valueLabel);
}

DorvaneKnob::~DorvaneKnob() = default;

void DorvaneKnob::attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // The former binding goes first: while it still listens, the new one's first update of
    // the slider would be written into the former parameter. An unknown ID binds nothing,
    // as JUCE's attachment would, but without tripping its debug assertion.
    attachment.reset();
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);

    updateValueText();
}

juce::String DorvaneKnob::formatValue (double v, KnobFormat format, bool hero, bool bipolar,
                                       const juce::String& unitSuffix)
{
    switch (format)
    {
        case KnobFormat::Frequency:
            if (v >= 1000.0) return fixed (v * 0.001, 1) + " kHz";
            if (v >= 100.0)  return truncated (v) + " Hz";
            return fixed (v, 2) + " Hz";

        case KnobFormat::Percent:
            return juce::String (bipolar && v > 0.001 ? "+" : "") + rounded (v) + " %";

        case KnobFormat::Decibels:
            return juce::String (v > 0.001 ? "+" : "") + fixed (v, hero ? 2 : 1) + " dB";

        case KnobFormat::Degrees:
            return rounded (v) + juce::String::charToString ((juce::juce_wchar) 0x00B0);

        case KnobFormat::Shape:
        {
            static const char* const names[] = { "Sine", "Triangle", "HyperTri", "Ramp", "Square", "S&H" };
            const auto index = roundedValue (v);
            return index >= 0 && index < 6 ? names[index] : names[0];
        }

        case KnobFormat::Milliseconds:
            return fixed (v, 2) + " ms";

        case KnobFormat::Generic:
        default:
            return unitSuffix.isEmpty() ? fixed (v, 2) : fixed (v, 2) + " " + unitSuffix;
    }
}

void DorvaneKnob::updateValueText()
{
    const bool bipolar = slider.getProperties().getWithDefault ("bipolar", false);
    valueLabel.setText (formatValue (slider.getValue(), format, hero, bipolar, unitSuffix),
                        juce::dontSendNotification);
}

void DorvaneKnob::setTitle (const juce::String& newTitle)
{
    titleLabel.setText (newTitle, juce::dontSendNotification);
}

void DorvaneKnob::resized()
{
    const auto w = getWidth(), h = getHeight();

    const auto s = std::clamp ((float) h / (hero ? 194.0f : 120.0f), 0.78f, 1.35f);
    titleLabel.setFont (titleFont (std::max (13.5f, (hero ? 18.0f : 16.0f) * s)));
    valueLabel.setFont (valueFont (std::max (14.5f, (hero ? 19.5f : 17.0f) * s)));

    const bool titled = titleLabel.getText().isNotEmpty();
    const auto titleH = titled ? rowHeight (hero ? 22 : 19, titleLabel.getFont()) : 0;
    titleLabel.setVisible (titled);
    titleLabel.setBounds (0, 0, w, titleH);

    const auto valueH = rowHeight (hero ? 25 : 21, valueLabel.getFont());
    valueLabel.setBounds (0, h - valueH, w, valueH);

    const auto avail = h - titleH - valueH;
    const auto side = std::min (avail, w);
    slider.setBounds ((w - side) / 2, titleH + (avail - side) / 2, side, side);
}

} // namespace Dorvane
