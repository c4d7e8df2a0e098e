// Typed text for the low-pass frequency: a number with an optional "kHz" or "Hz" unit.

#include "WrapperFixture.h"

#include <cmath>
#include <optional>

namespace
{
struct Case
{
    // Borrowed pointer: the text must live as long as the table.
    const char* text;
    std::optional<float> hertz; // what the text reads as; nullopt: refused
};

// Forty nines are close to 1e40, while the largest float is about 3.4e38. Both strings must stay
// above the table, because it stores their c_str() pointers and globals in one source file are
// built from top to bottom.
const std::string fortyNines (40, '9');
const std::string fortyNinesKHz = fortyNines + " kHz";

// Two tests walk this table. The low-pass test compares with the hertz column, while the test of
// the other parameters uses only the texts. In the snapping rows, 1234 goes to the nearest step at
// 1230 and 1236 to 1240; 500 Hz rises to the lower limit of 1000.
const Case cases[] = {
    // the forms the value text shows, and their neighbours
    { "13.5 kHz", 13500.0f }, { "13.5kHz", 13500.0f }, { "13.5 KHZ", 13500.0f }, { "13500 Hz", 13500.0f },
    { "13500", 13500.0f }, { "  8 khz \t", 8000.0f }, { "20.0 kHz", 20000.0f }, { "1.0 kHz", 1000.0f },
    { "13. kHz", 13000.0f }, { ".5 kHz", 500.0f }, { "+5 kHz", 5000.0f },
    // snapping to the 10 Hz step and clamping to the range
    { "1234", 1230.0f }, { "1236 hz", 1240.0f }, { "500 Hz", 1000.0f }, { "25 kHz", 20000.0f }, { "-3", 1000.0f },
    { "-0", 1000.0f }, { "0000000000000000000000000000000000000000001", 1000.0f },
    // nothing left once the unit is off
    { "kHz", std::nullopt }, { "Hz", std::nullopt }, { "", std::nullopt }, { "   ", std::nullopt },
    // characters a number cannot hold
    { "1,5 kHz", std::nullopt }, { "1 000 Hz", std::nullopt }, { "1e4", std::nullopt }, { "13.5 k", std::nullopt },
    { "5 MHz", std::nullopt }, { "kHz 5", std::nullopt }, { "5 Hz Hz", std::nullopt }, { "inf", std::nullopt }, { "nan Hz", std::nullopt },
    // malformed numbers made only of allowed characters
    { ".", std::nullopt }, { "-", std::nullopt }, { "+", std::nullopt }, { "1-2", std::nullopt }, { "1.2.3", std::nullopt },
    { "12..5 kHz", std::nullopt }, { "+-5", std::nullopt }, { "5-", std::nullopt }, { ". kHz", std::nullopt },
    // beyond any float
    { fortyNinesKHz.c_str(), std::nullopt }, { fortyNines.c_str(), std::nullopt }, { "350000000000000000000000000000000000 kHz", std::nullopt },
    // not UTF-8
    { "13.5 kHz\xff", std::nullopt }, { "1\xc0\xb3", std::nullopt }, { "\xe2\x82 5", std::nullopt },
};

class ClapTextEntry : public WrapperFixture
{
protected:
    double expectedFor (float hertz) const
    {
        // The wrapper reports normalised values, so the frequency goes through the parameter's own
        // range. The expected number then has the same float rounding as the real one and can be
        // compared exactly.
        return (double) dynamic_cast<juce::RangedAudioParameter&> (parameter ("tone_lpf")).convertTo0to1 (hertz);
    }
};
} // namespace

TEST_F (ClapTextEntry, LowPassTextsReadAsTheirFrequency)
{
    const auto id = idOf ("tone_lpf");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        // No normalised value can be -7, so finding it afterwards proves that a refused text left
        // the output alone.
        double value = -7.0;
        const auto accepted = wrapper->paramsTextToValue (id, c.text, &value);

        // Stops at the first wrong verdict, because the value check below means nothing if the
        // text was wrongly taken or refused.
        ASSERT_EQ (accepted, c.hertz.has_value());
        EXPECT_EQ (value, c.hertz.has_value() ? expectedFor (*c.hertz) : -7.0);
    }
}

TEST_F (ClapTextEntry, OtherParametersReadTheSameTextsTheirOwnWay)
{
    // The low-pass parameter is left out on purpose, as its texts follow the rules of the table
    // above. The others must give just what their own text conversion gives.
    for (const auto* id : { "depth", "feedback", "mode", "voice_count", "bypass", "tone_hpf", "mod_phase" })
    {
        auto& p = parameter (id);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (id) + " \"" + c.text + "\"");
            // The reference reading comes from the parameter itself. The hertz column plays no
            // part here.
            const auto own = p.getValueForText (juce::String (juce::CharPointer_ASCII (c.text)));
            double value = -7.0;

            // Only a reading that is no number at all ("nan") is refused.
            ASSERT_EQ (wrapper->paramsTextToValue (idOf (id), c.text, &value), std::isfinite (own));
            EXPECT_EQ (value, std::isfinite (own) ? (double) own : -7.0);
        }
    }
}

TEST_F (ClapTextEntry, NotANumberIsRefusedEverywhere)
{
    // The second text adds a sign, capitals and a unit, so the refusal must not depend on one
    // exact spelling.
    for (const auto* id : { "depth", "feedback", "rate", "tone_hpf", "output_gain" })
    {
        double value = -7.0;
        EXPECT_FALSE (wrapper->paramsTextToValue (idOf (id), "nan", &value)) << id;
        EXPECT_FALSE (wrapper->paramsTextToValue (idOf (id), "-NaN %", &value)) << id;
        EXPECT_EQ (value, -7.0);
    }
}

TEST_F (ClapTextEntry, UnknownIdsAndMissingPointersAreRefused)
{
    double value = -7.0;
    // Relies on 12345 not being the hash of any parameter ID.
    EXPECT_FALSE (wrapper->paramsTextToValue (12345u, "13.5 kHz", &value));
    EXPECT_FALSE (wrapper->paramsTextToValue (idOf ("tone_lpf"), nullptr, &value));
    EXPECT_FALSE (wrapper->paramsTextToValue (idOf ("depth"), nullptr, &value));
    EXPECT_FALSE (wrapper->paramsTextToValue (idOf ("tone_lpf"), "13.5 kHz", nullptr));
    // The handler is a second way in and must refuse the same things. The accepted text at the end
    // shows that it does not simply refuse everything.
    EXPECT_FALSE (wrapper->paramsTextToValueHandler (12345u, "13.5 kHz", &value));
    EXPECT_FALSE (wrapper->paramsTextToValueHandler (idOf ("depth"), "35", nullptr));
    // One variable serves all the refused calls, so this single check covers each of them. It has
    // to come before the accepted call, which overwrites it.
    EXPECT_EQ (value, -7.0);

    EXPECT_TRUE (wrapper->paramsTextToValueHandler (idOf ("tone_lpf"), "13.5 kHz", &value));
    EXPECT_EQ (value, expectedFor (13500.0f));
}
