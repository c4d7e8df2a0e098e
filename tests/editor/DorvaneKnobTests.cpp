/*
 * Checks the knob component from the outside: its label text, dial placement, fonts, parameter
 * binding and finally its painted pixels. Text is tested first through the static formatter, then
 * through slider changes, then through a processor's parameters, where a change travels from
 * parameter to slider to label and a drag travels back the other way. Layout is driven by setSize,
 * which runs the component's layout before it returns, so no window is needed. Strings and
 * rectangles are compared exactly, while fonts, angles and colours get tolerances or thresholds.
 */
#include "../presets/TestProcessor.h"
#include "editor/DorvaneKnob.h"
#include "editor/DorvaneLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using Dorvane::DorvaneKnob;
using Dorvane::KnobFormat;
using Dorvane::Testing::TestProcessor;

TEST (DorvaneKnob, ValueTextsFollowTheirFormat)
{
    struct Case { KnobFormat format; bool hero, bipolar; double value; const char* text; };
    // Frequency picks its unit and decimals from the raw value, before rounding: 99.996 is below
    // 100, so it keeps two decimals and reads "100.00 Hz", while 100.0 has none. Below 1000 the
    // fraction is cut, so 999.9 cannot turn into "1000 Hz". The bipolar plus sign also depends on
    // the raw value, past a small threshold: 0.3 rounds to 0 yet reads "+0 %", but 0.001 reads "0
    // %". Shape rounds to an index, and an index past the last name falls back to the first: 5.5
    // becomes 6 and reads "Sine".
    const Case cases[] = {
        { KnobFormat::Frequency,    false, false, 99.996,  "100.00 Hz" },
        { KnobFormat::Frequency,    false, false, 100.0,   "100 Hz" },
        { KnobFormat::Frequency,    false, false, 999.9,   "999 Hz" },
        { KnobFormat::Frequency,    false, false, 1000.0,  "1.0 kHz" },
        { KnobFormat::Frequency,    false, false, 12345.0, "12.3 kHz" },
        { KnobFormat::Frequency,    false, false, 0.8,     "0.80 Hz" },
        { KnobFormat::Percent,      false, true,  50.0,    "+50 %" },
        { KnobFormat::Percent,      false, true,  0.3,     "+0 %" },
        { KnobFormat::Percent,      false, true,  0.001,   "0 %" },
        { KnobFormat::Percent,      false, true,  -12.6,   "-13 %" },
        { KnobFormat::Percent,      false, false, 50.0,    "50 %" },
        { KnobFormat::Percent,      false, false, 2.5,     "3 %" },
        { KnobFormat::Decibels,     false, false, 6.0,     "+6.0 dB" },
        { KnobFormat::Decibels,     false, false, 0.0,     "0.0 dB" },
        { KnobFormat::Decibels,     false, false, -0.04,   "-0.0 dB" },
        { KnobFormat::Decibels,     false, false, -3.26,   "-3.3 dB" },
        { KnobFormat::Decibels,     true,  false, 1.5,     "+1.50 dB" },
        { KnobFormat::Degrees,      false, false, 90.4,    "90\xc2\xb0" },
        { KnobFormat::Degrees,      false, false, -45.5,   "-46\xc2\xb0" },
        { KnobFormat::Shape,        false, false, 2.6,     "Ramp" },
        { KnobFormat::Shape,        false, false, 5.4,     "S&H" },
        { KnobFormat::Shape,        false, false, 5.5,     "Sine" },
        { KnobFormat::Shape,        false, false, -0.4,    "Sine" },
        { KnobFormat::Shape,        false, false, 1.0,     "Triangle" },
        { KnobFormat::Milliseconds, false, false, 7.5,     "7.50 ms" },
        { KnobFormat::Generic,      false, false, 3.14159, "3.14" },
        { (KnobFormat) 9,           false, false, 3.14159, "3.14" },
    };
    // The expected text is decoded as UTF-8 because the degree sign takes two bytes, and
    // juce::String's plain char constructor is meant for ASCII.
    for (const auto& c : cases)
        EXPECT_EQ (DorvaneKnob::formatValue (c.value, c.format, c.hero, c.bipolar),
                   juce::String (juce::CharPointer_UTF8 (c.text)))
            << "format " << (int) c.format << " value " << c.value;

    // The optional unit is joined with a space; the Generic rows above pass none and expect no
    // trailing space.
    EXPECT_EQ (DorvaneKnob::formatValue (3.14159, KnobFormat::Generic, false, false, "st"), "3.14 st");
}

TEST (DorvaneKnob, SliderValueChangesRewriteTheLabelUsingItsOwnProperties)
{
    DorvaneKnob bipolar ("Feedback", KnobFormat::Percent, false, true);
    EXPECT_TRUE (bipolar.getValueLabel().getText().isEmpty());
    // The range has to be widened first: a JUCE slider starts out as 0 to 10 and would clamp 50 to
    // 10.
    bipolar.getSlider().setRange (-100.0, 100.0);
    // Synchronous notification runs the slider's callbacks inside this call, so the label is
    // already rewritten when the next line reads it.
    bipolar.getSlider().setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (bipolar.getValueLabel().getText(), "+50 %");

    DorvaneKnob hero ("Output", KnobFormat::Decibels, true, false);
    hero.getSlider().setRange (-24.0, 12.0);
    hero.getSlider().setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (hero.getValueLabel().getText(), "+1.50 dB");
    // The flags given to the constructor also sit on the slider as named properties, where code
    // that is handed just the slider can read them.
    EXPECT_TRUE ((bool) hero.getSlider().getProperties()["heroKnob"]);
    EXPECT_FALSE ((bool) hero.getSlider().getProperties()["bipolar"]);
}

TEST (DorvaneKnob, DialTurnsThreeQuartersFromLowerLeftToLowerRightWithoutText)
{
    DorvaneKnob knob ("Rate", KnobFormat::Frequency, false, false);
    auto& s = knob.getSlider();
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    const auto rotary = s.getRotaryParameters();
    // JUCE measures rotary angles clockwise from 12 o'clock. The start is 1.25 pi (225 degrees,
    // lower left) and the end 2.75 pi (495, the same direction as 135, lower right), a sweep of
    // 270 degrees that passes the top at 2 pi.
    EXPECT_NEAR (rotary.startAngleRadians, 3.926991f, 1.0e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.63938f, 1.0e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST (DorvaneKnob, LayoutAndFontsScaleWithTheKnobHeight)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* title; bool hero; int w, h;
        R title_, value, slider; float titleFont, valueFont;
    };
    // The dial is the largest square that fits between the two rows, centred there: 104 x 124
    // leaves 124 - 19 - 21 = 84, so x is (104 - 84) / 2 = 10. Odd leftovers round down, as 10.5
    // does to 10 for the 176 x 202 hero. Fonts follow the height: 16 and 17 at 120 for a standard
    // knob, 18 and 19.5 at 194 for a hero. They stop growing at 1.35 times that, and standard
    // fonts do not go below 13.5 and 14.5. An empty title gives up its row but still gets a font.
    const Case cases[] = {
        { "Depth",  false, 104, 124, R (0, 0, 104, 19), R (0, 103, 104, 21), R (10, 19, 84, 84),   16.5333f, 17.5667f },
        { "Output", true,  176, 202, R (0, 0, 176, 22), R (0, 177, 176, 25), R (10, 22, 155, 155), 18.7423f, 20.3041f },
        { "",       false, 116, 114, R (0, 0, 116, 0),  R (0, 93, 116, 21),  R (11, 0, 93, 93),    15.2000f, 16.1500f },
        { "Rate",   false, 60,  60,  R (0, 0, 60, 19),  R (0, 39, 60, 21),   R (20, 19, 20, 20),   13.5f,    14.5f },
        // Past a scale of about 1.19 the fonts are taller than the rows' usual 19 / 21 (22 / 25
        // on a hero knob) and would be cut off at the bottom, so each row grows to the whole
        // font height, rounded up, and the dial's band shrinks by as much.
        { "Rate",   false, 60,  150, R (0, 0, 60, 20),  R (0, 128, 60, 22),  R (0, 44, 60, 60),    20.0000f, 21.2500f },
        { "Rate",   false, 300, 300, R (0, 0, 300, 22), R (0, 277, 300, 23), R (22, 22, 255, 255), 21.6f,    22.95f },
        { "Output", true,  176, 262, R (0, 0, 176, 25), R (0, 235, 176, 27), R (0, 42, 176, 176),  24.3f,    26.325f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "'" << c.title << "' " << c.w << " x " << c.h);
        DorvaneKnob knob (c.title, KnobFormat::Percent, c.hero, false);
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.getTitleLabel().isVisible(), juce::String (c.title).isNotEmpty());
        EXPECT_EQ (knob.getTitleLabel().getBounds(), c.title_);
        EXPECT_EQ (knob.getValueLabel().getBounds(), c.value);
        EXPECT_EQ (knob.getSlider().getBounds(), c.slider);
        EXPECT_NEAR (knob.getTitleLabel().getFont().getHeight(), c.titleFont, 1.0e-3f);
        EXPECT_NEAR (knob.getValueLabel().getFont().getHeight(), c.valueFont, 1.0e-3f);
        EXPECT_EQ (knob.getTitleLabel().getFont().getTypefaceName(), "Segoe UI");
        EXPECT_EQ (knob.getValueLabel().getFont().getTypefaceName(), "Segoe UI Semibold");
    }
}

TEST (DorvaneKnob, TooSmallAKnobGivesItsDialNoArea)
{
    DorvaneKnob knob ("Mix", KnobFormat::Percent, false, false);
    knob.setSize (80, 30); // 30 - 19 - 21 < 0
    // The check is for emptiness, not for an exact rectangle, so where a dial without area ends up
    // is left open.
    EXPECT_TRUE (knob.getSlider().getBounds().isEmpty());
}

TEST (DorvaneKnob, ATitleSetLaterShowsAtTheNextLayout)
{
    DorvaneKnob knob ("", KnobFormat::Percent, false, false);
    knob.setSize (116, 114);
    knob.setTitle ("Width");
    EXPECT_FALSE (knob.getTitleLabel().isVisible());
    // The new title alone does not make the label visible; layout decides that and reserves the
    // row. The size is unchanged, so resized() is called by hand, since setSize with the same size
    // would not trigger it.
    knob.resized();
    EXPECT_TRUE (knob.getTitleLabel().isVisible());
    EXPECT_EQ (knob.getTitleLabel().getHeight(), 19);
}

TEST (DorvaneKnob, BoundKnobShowsAndFollowsItsParameter)
{
    // Declared before the knobs because locals are destroyed in reverse order: the knobs, and what
    // they hold of the tree, go before the processor does.
    TestProcessor processor;
    DorvaneKnob rate ("Rate", KnobFormat::Frequency, true, false);
    rate.attachToParameter (processor.tree, "rate");
    // Binding fills the label at once, with no user action, and the slider takes over the
    // parameter's range.
    EXPECT_EQ (rate.getValueLabel().getText(), "0.80 Hz");
    EXPECT_FLOAT_EQ ((float) rate.getSlider().getMinimum(), 0.05f);
    EXPECT_FLOAT_EQ ((float) rate.getSlider().getMaximum(), 10.0f);

    processor.set ("rate", 2.5f);
    EXPECT_EQ (rate.getValueLabel().getText(), "2.50 Hz");

    DorvaneKnob lpf ("LPF", KnobFormat::Frequency, false, false);
    lpf.attachToParameter (processor.tree, "tone_lpf");
    EXPECT_EQ (lpf.getValueLabel().getText(), "13.5 kHz");

    DorvaneKnob feedback ("Feedback", KnobFormat::Percent, false, true);
    feedback.attachToParameter (processor.tree, "feedback");
    EXPECT_EQ (feedback.getValueLabel().getText(), "+12 %");
    // The opposite direction: the slider's change has to reach the parameter as well as the label.
    feedback.getSlider().setValue (-30.0, juce::sendNotificationSync); // as a drag does
    EXPECT_FLOAT_EQ (processor.value ("feedback"), -30.0f);
    EXPECT_EQ (feedback.getValueLabel().getText(), "-30 %");

    DorvaneKnob shape ("Shape", KnobFormat::Shape, false, false);
    shape.attachToParameter (processor.tree, "mod_shape");
    processor.set ("mod_shape", 5.0f);
    EXPECT_EQ (shape.getValueLabel().getText(), "S&H");
}

TEST (DorvaneKnob, RebindingLeavesTheFormerParameterAlone)
{
    TestProcessor processor;
    DorvaneKnob knob ("Depth", KnobFormat::Percent, false, false);
    knob.attachToParameter (processor.tree, "depth");  // 35
    // The first binding must be gone before the slider takes on the new range and value. Were it
    // still listening, moving the slider to 100 would write 100 into "depth" and the 35 would be
    // lost.
    knob.attachToParameter (processor.tree, "spread"); // 100
    EXPECT_FLOAT_EQ (processor.value ("depth"), 35.0f);
    EXPECT_EQ (knob.getValueLabel().getText(), "100 %");
    // Also proves that the old parameter no longer drives the knob: the label stays at 100.
    processor.set ("depth", 10.0f);
    EXPECT_EQ (knob.getValueLabel().getText(), "100 %");
}

TEST (DorvaneKnob, UnknownParameterLeavesTheSliderItsOwnValue)
{
    TestProcessor processor;
    DorvaneKnob knob ("?", KnobFormat::Milliseconds, false, false);
    knob.attachToParameter (processor.tree, "no_such_parameter");
    // No parameter supplies a value here, yet the label is filled from the slider's default of 0.
    // Before a binding call it is empty, as the slider test above shows.
    EXPECT_EQ (knob.getValueLabel().getText(), "0.00 ms");
}
// The whole knob painted through the editor's look and feel: at its top value the dial's
// arc passes 12 o'clock (bright blue); a disabled knob leaves the track there dark.
TEST (DorvaneKnob, PaintsItsDialThroughTheLookAndFeel)
{
    TestProcessor processor;
    Dorvane::DorvaneLookAndFeel lf;
    for (const bool enabled : { true, false })
    {
        DorvaneKnob knob ("Mix", KnobFormat::Percent, false, false);
        knob.setLookAndFeel (&lf);
        knob.attachToParameter (processor.tree, "mix");
        // The top value puts the arc's end at the lower right, so the sampled point at 12 o'clock
        // lies well inside the arc and not at its edge.
        processor.set ("mix", 100.0f);
        knob.setEnabled (enabled);
        knob.setSize (104, 124); // dial (10, 19, 84, 84): centre (52, 61), arc radius 35.2
        // A snapshot paints the component and its children into an image without a window; at
        // scale 1 the image's pixels match the knob's own coordinates.
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        const auto arcTop = image.getPixelAt (52, 61 - 35);
        if (enabled)
            EXPECT_GT (arcTop.getBlue(), 0xC0);
        else
            EXPECT_LT (arcTop.getBlue(), 0x40);
        // The component does not own the look and feel, so it is detached while both still exist.
        knob.setLookAndFeel (nullptr);
    }
}
} // namespace
