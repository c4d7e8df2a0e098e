/*
 * Pins the parameters as a host sees them: order, ids, names, classes, ranges, defaults, display
 * texts and the effect of the skew. The layout test walks the processor's parameters and
 * expectedLayout side by side, and the type held in each entry's variant picks the checkKind
 * overload that examines the parameter. The other tests look parameters up by id and run tables of
 * cases through the conversion and text functions. No test sets a parameter, so the current values
 * read here are the defaults of a new processor.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace
{
using Dorvane::Testing::TestProcessor;

struct Choice { std::vector<const char*> texts; int defaultIndex; };
// Both limits are inclusive, so { 1, 3, 3 } allows 1, 2 and 3.
struct Int { int min, max, defaultValue; };
struct Bool { bool defaultValue; };
// The interval is the step that values snap to. A skew of 1 is linear; below 1 the low end of the
// range gets more of the control's travel, above 1 the high end does.
struct Float { float start, end, interval, skew, defaultValue; };

struct Expected
{
    const char* id;
    const char* name;
    // The alternative held here also states which JUCE parameter class is expected.
    std::variant<Choice, Int, Bool, Float> kind;
};

// Listed in host order, which is part of what is tested: moving an entry fails even if the entry
// itself is unchanged.
const std::vector<Expected> expectedLayout {
    { "mode", "Mode", Choice { { "Classic Ensemble", "Pro Matrix" }, 0 } },
    { "voice_count", "Voices", Int { 1, 3, 3 } },
    { "bbd_model", "BBD Model", Choice { { "Clean", "Analog", "Vintage" }, 1 } },
    { "interpolation", "Interpolation", Choice { { "Vintage (Linear)", "Hermite", "Sinc" }, 0 } },
    { "oversampling", "Oversampling", Choice { { "Off", "2x", "4x", "Auto (Drive > 0 dB)" }, 3 } },
    { "rate", "Rate", Float { 0.05f, 10.0f, 0.01f, 0.4f, 0.8f } },
    { "depth", "Depth", Float { 0.0f, 100.0f, 0.5f, 1.0f, 35.0f } },
    { "spread", "Spread", Float { 0.0f, 100.0f, 0.5f, 1.0f, 100.0f } },
    { "bbd_drive", "BBD Drive", Float { 0.0f, 18.0f, 0.1f, 1.0f, 0.0f } },
    { "color", "Color", Float { 0.0f, 100.0f, 0.5f, 1.0f, 50.0f } },
    { "feedback", "Feedback", Float { -90.0f, 90.0f, 0.5f, 1.0f, 12.0f } },
    { "feedback_enabled", "Feedback Enable", Bool { true } },
    { "mod_shape", "Shape", Choice { { "Sine", "Triangle", "HyperTri", "Ramp", "Square", "S&H" }, 0 } },
    { "mod_phase", "Phase", Float { 0.0f, 360.0f, 1.0f, 1.0f, 0.0f } },
    { "mod_offset", "Offset", Float { 0.0f, 20.0f, 0.1f, 0.7f, 0.0f } },
    { "mod_width", "Width", Float { 0.0f, 200.0f, 1.0f, 1.0f, 50.0f } },
    { "tone_hpf", "HPF", Float { 20.0f, 500.0f, 1.0f, 0.35f, 80.0f } },
    { "tone_lpf", "LPF", Float { 1000.0f, 20000.0f, 10.0f, 0.35f, 13500.0f } },
    { "voice1_level", "Voice 1 Level", Float { -60.0f, 6.0f, 0.1f, 2.0f, 0.0f } },
    { "voice2_level", "Voice 2 Level", Float { -60.0f, 6.0f, 0.1f, 2.0f, 0.0f } },
    { "voice3_level", "Voice 3 Level", Float { -60.0f, 6.0f, 0.1f, 2.0f, 0.0f } },
    { "mix", "MIX", Float { 0.0f, 100.0f, 0.5f, 1.0f, 50.0f } },
    { "output_gain", "OUTPUT", Float { -24.0f, 12.0f, 0.1f, 1.0f, 0.0f } },
    { "bypass", "Bypass", Bool { false } },
    { "delta", "Delta", Bool { false } },
};

// ASSERT macros return from this function only, so after a parameter of the wrong class the layout
// test still goes on to the next one.
void checkKind (juce::AudioProcessorParameter* param, const Choice& e)
{
    auto* p = dynamic_cast<juce::AudioParameterChoice*> (param);
    ASSERT_NE (p, nullptr);
    // The sizes must agree before the loop, which uses the parameter's count to index the expected
    // texts.
    ASSERT_EQ (p->choices.size(), (int) e.texts.size());
    for (int i = 0; i < p->choices.size(); ++i)
        EXPECT_EQ (p->choices[i], juce::String (e.texts[(size_t) i]));
    EXPECT_EQ (p->getIndex(), e.defaultIndex);
}

void checkKind (juce::AudioProcessorParameter* param, const Int& e)
{
    auto* p = dynamic_cast<juce::AudioParameterInt*> (param);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getRange().getStart(), e.min);
    EXPECT_EQ (p->getRange().getEnd(), e.max);
    EXPECT_EQ (p->get(), e.defaultValue);
}

void checkKind (juce::AudioProcessorParameter* param, const Bool& e)
{
    auto* p = dynamic_cast<juce::AudioParameterBool*> (param);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->get(), e.defaultValue);
}

void checkKind (juce::AudioProcessorParameter* param, const Float& e)
{
    auto* p = dynamic_cast<juce::AudioParameterFloat*> (param);
    ASSERT_NE (p, nullptr);
    EXPECT_FLOAT_EQ (p->range.start, e.start);
    EXPECT_FLOAT_EQ (p->range.end, e.end);
    EXPECT_FLOAT_EQ (p->range.interval, e.interval);
    EXPECT_FLOAT_EQ (p->range.skew, e.skew);
    // With a symmetric skew the curve would bend around the middle of the range instead of running
    // from its start, so equal skew numbers alone would not prove equal behaviour.
    EXPECT_FALSE (p->range.symmetricSkew);
    EXPECT_FLOAT_EQ (p->get(), e.defaultValue);
}

TEST (ParameterLayout, HostSeesTheParametersInOrderWithIdsNamesClassesRangesAndDefaults)
{
    TestProcessor processor;
    const auto& params = processor.getParameters();
    // Has to stop the test on a mismatch, because the loop indexes params by the length of the
    // expected list.
    ASSERT_EQ (params.size(), (int) expectedLayout.size());

    for (size_t i = 0; i < expectedLayout.size(); ++i)
    {
        const auto& e = expectedLayout[i];
        SCOPED_TRACE (e.id);
        auto* param = params[(int) i];
        // The id and version hint are read through RangedAudioParameter, as the host-facing base
        // type offers no getParameterID.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (e.id));
        EXPECT_EQ (withId->getVersionHint(), 0);
        // 100 is a maximum length, well above the longest expected name, so nothing is cut off.
        EXPECT_EQ (param->getName (100), juce::String (e.name));
        // The label is empty because the unit is already part of the value text, as in "0.80 Hz".
        EXPECT_EQ (param->getLabel(), juce::String());
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        // The lambda is generic, so overload resolution picks checkKind by the alternative held.
        // An alternative added to the variant needs its own overload or this will not compile.
        std::visit ([param] (const auto& kind) { checkKind (param, kind); }, e.kind);
    }
}

// One expected text for a plain value. Cases that omit the last field use a length limit no text
// here comes near.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
    int maximumLength = 1024;
};

TEST (ParameterLayout, ValueTextsFollowEachParametersRule)
{
    // The two bytes form a single UTF-8 character, so they go through fromUTF8; the plain char
    // constructor of juce::String is meant for ASCII.
    const juce::String degree = juce::String::fromUTF8 ("\xc2\xb0");
    // Percentages lose their fraction instead of rounding up: 35.5 gives "35 %". The feedback sign
    // follows the value before that, so 0.5 gives "+0 %", while -0.5 gives "0 %" without a minus.
    // Voice levels carry no plus sign, unlike bbd_drive and output_gain. The 13500 case with a
    // limit of 4 still expects all eight characters, so the limit must not shorten the text.
    const std::vector<TextCase> cases {
        { "rate", 0.8f, "0.80 Hz" },           { "rate", 10.0f, "10.00 Hz" },
        { "depth", 35.5f, "35 %" },            { "depth", 100.0f, "100 %" },
        { "spread", 0.0f, "0 %" },             { "color", 32.5f, "32 %" },
        { "mod_width", 200.0f, "200 %" },      { "mix", 50.0f, "50 %" },
        { "bbd_drive", 0.0f, "0.0 dB" },       { "bbd_drive", 0.1f, "+0.1 dB" },
        { "bbd_drive", 18.0f, "+18.0 dB" },
        { "feedback", 12.0f, "+12 %" },        { "feedback", 0.0f, "0 %" },
        { "feedback", 0.5f, "+0 %" },          { "feedback", -0.5f, "0 %" },
        { "feedback", -25.0f, "-25 %" },       { "feedback", -90.0f, "-90 %" },
        { "mod_offset", 0.0f, "0.00 ms" },     { "mod_offset", 20.0f, "20.00 ms" },
        { "tone_hpf", 80.0f, "80 Hz" },
        { "tone_lpf", 1000.0f, "1.0 kHz" },    { "tone_lpf", 13500.0f, "13.5 kHz" },
        { "tone_lpf", 20000.0f, "20.0 kHz" },  { "tone_lpf", 13500.0f, "13.5 kHz", 4 },
        { "voice1_level", 6.0f, "6.0 dB" },    { "voice2_level", -60.0f, "-60.0 dB" },
        { "voice3_level", -13.3f, "-13.3 dB" },
        { "output_gain", 0.0f, "0.00 dB" },    { "output_gain", 0.1f, "+0.10 dB" },
        { "output_gain", -24.0f, "-24.00 dB" },
        { "mode", 1.0f, "Pro Matrix" },        { "voice_count", 2.0f, "2" },
        { "oversampling", 3.0f, "Auto (Drive > 0 dB)" }, { "mod_shape", 5.0f, "S&H" },
        { "feedback_enabled", 1.0f, "On" },    { "bypass", 0.0f, "Off" },
    };

    TestProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        auto& p = processor.parameter (c.id);
        // getText takes a normalised value, so the plain one is converted first.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), c.maximumLength), juce::String (c.text));
    }

    // Both ends are tested because 360 must be shown as 360 and not wrap to 0.
    for (float phase : { 0.0f, 360.0f })
    {
        auto& p = processor.parameter ("mod_phase");
        EXPECT_EQ (p.getText (p.convertTo0to1 (phase), 1024), juce::String ((int) phase) + degree);
    }
}

TEST (ParameterLayout, NormalisedMidpointFollowsTheSkew)
{
    // The midpoint is start + (end - start) * 0.5^(1 / skew), then snapped. For rate, 0.5^2.5 is
    // about 0.177, so 0.05 + 9.95 * 0.177 is about 1.81. For voice1_level, 0.5^0.5 is about 0.707,
    // so -60 + 66 * 0.707 is about -13.33, which snaps to -13.3.
    const std::vector<std::pair<const char*, float>> cases {
        { "rate", 1.81f }, { "mod_offset", 7.4f }, { "tone_hpf", 86.0f }, { "tone_lpf", 3620.0f },
        { "voice1_level", -13.3f }, { "feedback", 0.0f }, { "mod_width", 100.0f }, { "depth", 50.0f },
    };

    TestProcessor processor;
    for (const auto& [id, expected] : cases)
    {
        SCOPED_TRACE (id);
        EXPECT_NEAR (processor.parameter (id).convertFrom0to1 (0.5f), expected, 1.0e-4f);
    }
}

} // namespace
