// The 25 parameters as a CLAP host sees them.

#include "ClapTestHost.h"
#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ClapTest;

namespace
{
// Holds the parameters seen through the CLAP params extension against two sources: a table of
// expected rows and a ReferenceProcessor that is asked directly. Each row gives the string id,
// name, kind and default text of one parameter, and hashOf turns the string id into the numeric id
// used in the calls. Host values run from 0 to 1 whatever unit the text shows. The tests cover
// info, value to text, text to value, and events delivered through flush; the fixture gives each
// test a new instance, so values do not carry over.
struct Expected
{
    const char* id;
    const char* name;
    // Decides whether CLAP_PARAM_IS_STEPPED is expected. Choices such as Mode or Shape are false
    // here, so the flag must be absent on them.
    bool isSwitch;
    const char* defaultText;
};

// Row order is the index order the host sees: row i is compared with get_info for index i. The
// cookie test also relies on it, with depth at index 6 and mix at 21. The bytes c2 b0 are the
// degree sign in UTF-8.
const Expected expected[] = {
    { "mode", "Mode", false, "Classic Ensemble" },
    { "voice_count", "Voices", false, "3" },
    { "bbd_model", "BBD Model", false, "Analog" },
    { "interpolation", "Interpolation", false, "Vintage (Linear)" },
    { "oversampling", "Oversampling", false, "Auto (Drive > 0 dB)" },
    { "rate", "Rate", false, "0.80 Hz" },
    { "depth", "Depth", false, "35 %" },
    { "spread", "Spread", false, "100 %" },
    { "bbd_drive", "BBD Drive", false, "0.0 dB" },
    { "color", "Color", false, "50 %" },
    { "feedback", "Feedback", false, "+12 %" },
    { "feedback_enabled", "Feedback Enable", true, "On" },
    { "mod_shape", "Shape", false, "Sine" },
    { "mod_phase", "Phase", false, "0\xc2\xb0" },
    { "mod_offset", "Offset", false, "0.00 ms" },
    { "mod_width", "Width", false, "50 %" },
    { "tone_hpf", "HPF", false, "80 Hz" },
    { "tone_lpf", "LPF", false, "13.5 kHz" },
    { "voice1_level", "Voice 1 Level", false, "0.0 dB" },
    { "voice2_level", "Voice 2 Level", false, "0.0 dB" },
    { "voice3_level", "Voice 3 Level", false, "0.0 dB" },
    { "mix", "MIX", false, "50 %" },
    { "output_gain", "OUTPUT", false, "0.00 dB" },
    { "bypass", "Bypass", true, "Off" },
    { "delta", "Delta", true, "Off" },
};

class ClapParams : public ::testing::Test
{
protected:
    Host host;
    // Members are built in the order declared and destroyed in reverse, so the host must stay
    // above the plugin that uses it, and params must come last because it is fetched from the
    // plugin.
    Plugin plugin { host };
    const clap_plugin_params_t* params = plugin.params();
};
} // namespace

TEST_F (ClapParams, AllTwentyFiveInHostOrderWithTheirNamesRangesAndDefaults)
{
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (plugin.get()), std::size (expected));

    auto reference = ReferenceProcessor::create();

    for (uint32_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);

        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin.get(), i, &info));
        // The numeric id comes from the string id and not from the position, so renaming a string
        // id changes what the host knows the parameter by.
        EXPECT_EQ (info.id, hashOf (e.id));
        EXPECT_STREQ (info.name, e.name);
        EXPECT_STREQ (info.module, "");
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        EXPECT_EQ (info.default_value, (double) reference.parameter (e.id).getDefaultValue());
        EXPECT_NE (info.cookie, nullptr);
        EXPECT_TRUE ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.isSwitch);
        // Masks out the two permitted flags; what is left must be zero, so any further flag fails
        // the test.
        EXPECT_EQ (info.flags & ~(uint32_t) (CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED), 0u);

        // Nothing has been sent yet, so a new instance must hold exactly the default it
        // advertises.
        EXPECT_EQ (plugin.value (info.id), info.default_value);
        EXPECT_EQ (plugin.text (info.id, info.default_value), e.defaultText);
    }

    clap_param_info_t info {};
    EXPECT_FALSE (params->get_info (plugin.get(), (uint32_t) std::size (expected), &info));
    // Pins hashOf itself to a known number. The loop only compares the module with that function
    // and would still pass if both changed in the same way.
    EXPECT_EQ (hashOf ("tone_lpf"), 3276616469u);
}

TEST_F (ClapParams, ValueTextsMatchTheParametersOwnAcrossTheRange)
{
    auto reference = ReferenceProcessor::create();

    // The samples take in both ends and points between. The cast matches the float interface of
    // the JUCE parameter, and the limit of 1024 leaves its text ample room.
    for (const auto& id : parameterIds())
        for (const auto v : { 0.0, 0.1, 0.25, 0.5, 0.77, 1.0 })
            EXPECT_EQ (plugin.text (hashOf (id), v), reference.parameter (id).getText ((float) v, 1024).toStdString())
                << id << " at " << v;
}

TEST_F (ClapParams, TextsReadBackToThemselves)
{
    for (const auto& id : parameterIds())
    {
        const auto clapId = hashOf (id);
        clap_param_info_t info {};
        // The index is the distance of id from the start of the list. This needs id to be a
        // reference into that storage and parameterIds() to return the same container on each
        // call; a copied id would give a meaningless index.
        params->get_info (plugin.get(), (uint32_t) (&id - parameterIds().data()), &info);

        for (const auto v : { info.default_value, 0.0, 0.13, 0.5, 0.61, 0.9, 1.0 })
        {
            const auto shown = plugin.text (clapId, v);
            double read = -1.0;
            ASSERT_TRUE (params->text_to_value (plugin.get(), clapId, shown.c_str(), &read)) << id << " " << shown;
            // Compares texts rather than values, because a display such as "0.80 Hz" is rounded
            // and stands for a whole range of values. Reading it back need not return v, but must
            // return something shown the same way.
            EXPECT_EQ (plugin.text (clapId, read), shown) << id << " at " << v;
        }
    }
}

TEST_F (ClapParams, TextIsCutToTheHostsBufferAndAlwaysTerminated)
{
    const auto lpf = hashOf ("tone_lpf");
    const auto phase = hashOf ("mod_phase");

    // The size includes the terminator: 5 bytes hold the four characters "20.0", and a size of 1
    // leaves just the terminator.
    EXPECT_EQ (plugin.text (lpf, 1.0, 5), "20.0");
    EXPECT_EQ (plugin.text (lpf, 1.0, 1), "");
    // The degree sign takes two bytes in UTF-8, so the full text needs 3 + 2 + 1 = 6. With 5, one
    // byte of the sign would fit, and the whole sign is dropped instead.
    EXPECT_EQ (plugin.text (phase, 1.0, 6), "360\xc2\xb0");
    EXPECT_EQ (plugin.text (phase, 1.0, 5), "360"); // never half a degree sign

    char display[8] = "xxxxxxx";
    // A size of 0 has no room even for a terminator, so the call must fail, as it must for an
    // unknown id and a null buffer.
    EXPECT_FALSE (params->value_to_text (plugin.get(), lpf, 0.5, display, 0));
    EXPECT_FALSE (params->value_to_text (plugin.get(), 12345u, 0.5, display, sizeof (display)));
    EXPECT_FALSE (params->value_to_text (plugin.get(), lpf, 0.5, nullptr, sizeof (display)));
}

TEST_F (ClapParams, TypedTextForTheLowPassTakesItsUnit)
{
    auto reference = ReferenceProcessor::create();
    // Casting to a reference throws if the parameter is not ranged, which fails the test. The cast
    // is needed for convertTo0to1, which turns hertz into the host's 0 to 1 value.
    auto& lpf = dynamic_cast<juce::RangedAudioParameter&> (reference.parameter ("tone_lpf"));
    const auto id = hashOf ("tone_lpf");
    double v = -1.0;

    // The unit is read without regard to case and scales the number: 8 khz becomes 8000 Hz.
    ASSERT_TRUE (params->text_to_value (plugin.get(), id, "8 khz", &v));
    EXPECT_DOUBLE_EQ (v, (double) lpf.convertTo0to1 (8000.0f));
    // Without a unit the number counts as hertz, and 1234 lands on 1230, a multiple of ten.
    ASSERT_TRUE (params->text_to_value (plugin.get(), id, "1234", &v));
    EXPECT_DOUBLE_EQ (v, (double) lpf.convertTo0to1 (1230.0f));

    // -1 lies outside the valid range, so the check at the end reveals whether a refused call
    // wrote to the output.
    v = -1.0;
    EXPECT_FALSE (params->text_to_value (plugin.get(), id, "kHz", &v));
    EXPECT_FALSE (params->text_to_value (plugin.get(), id, nullptr, &v));
    EXPECT_FALSE (params->text_to_value (plugin.get(), id, "8 kHz", nullptr));
    EXPECT_FALSE (params->text_to_value (plugin.get(), 12345u, "8 kHz", &v));
    EXPECT_EQ (v, -1.0);
}

TEST_F (ClapParams, FlushAppliesHostValuesOutsideProcessing)
{
    const auto mix = hashOf ("mix");
    const auto shape = hashOf ("mod_shape");

    plugin.flushValues ({ { mix, 1.0 }, { shape, 1.0 } });
    EXPECT_EQ (plugin.value (mix), 1.0);
    EXPECT_EQ (plugin.text (shape, plugin.value (shape)), "S&H");

    // Out of range values are clamped; other event spaces and unknown ids are ignored.
    plugin.flushValues ({ { mix, -3.0 } });
    EXPECT_EQ (plugin.value (mix), 0.0);
    // The second argument is the event space. If the event were wrongly taken, mix would move from
    // 0.0 to 0.5.
    plugin.flushValues ({ { mix, 0.5 } }, 7);
    EXPECT_EQ (plugin.value (mix), 0.0);
    plugin.flushValues ({ { 12345u, 0.5 } });

    double v = 0.0;
    EXPECT_FALSE (params->get_value (plugin.get(), 12345u, &v));
}

TEST_F (ClapParams, HostValuesAreNotSentBack)
{
    InputEvents in;
    OutputEvents out;
    in.addParamValue (hashOf ("depth"), 0.9);
    in.addParamValue (hashOf ("bypass"), 1.0);

    params->flush (plugin.get(), in.get(), out.get());
    EXPECT_TRUE (out.events.empty());
    // Nor may the plug-in ask for a flush, as it would if host values were queued like its own
    // changes.
    EXPECT_EQ (host.flushRequests, 0);
}

TEST_F (ClapParams, CookiesAreAShortcutNeverATrap)
{
    Plugin other (host);
    clap_param_info_t mix {}, depth {}, othersMix {};
    ASSERT_TRUE (params->get_info (plugin.get(), 21, &mix));
    ASSERT_TRUE (params->get_info (plugin.get(), 6, &depth));
    ASSERT_TRUE (other.params()->get_info (other.get(), 21, &othersMix));

    // Delivers one hand-built event with a cookie of the caller's choice, so that id and cookie
    // can disagree.
    auto send = [this] (clap_id id, void* cookie, double value)
    {
        clap_event_param_value_t e {};
        e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        e.cookie = cookie;
        // In CLAP, -1 is the wildcard for note, port, channel and key, so the value addresses the
        // parameter as a whole.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;

        // Lambdas without captures convert to the plain function pointers CLAP wants, so the event
        // travels through ctx. It lives on the stack, which suffices because the list is used only
        // during the flush call below.
        const clap_input_events_t in { &e, [] (const clap_input_events_t*) { return 1u; },
                                       [] (const clap_input_events_t* l, uint32_t) { return &static_cast<const clap_event_param_value_t*> (l->ctx)->header; } };
        params->flush (plugin.get(), &in, nullptr);
    };

    // The values alternate between 1.0 and 0.0, so each event must change mix; an ignored one
    // would leave the previous value and fail.
    send (mix.id, mix.cookie, 1.0);
    EXPECT_EQ (plugin.value (mix.id), 1.0);

    // A cookie of another parameter, of another instance or of nothing at all: the id decides.
    send (mix.id, depth.cookie, 0.0);
    EXPECT_EQ (plugin.value (mix.id), 0.0);
    send (mix.id, othersMix.cookie, 1.0);
    EXPECT_EQ (plugin.value (mix.id), 1.0);
    int unrelated = 0;
    // This cookie points at a plain int, so the module must recognise it as foreign rather than
    // use it as a parameter.
    send (mix.id, &unrelated, 0.0);
    EXPECT_EQ (plugin.value (mix.id), 0.0);
    // The event carrying the other instance's cookie went to this plugin, so the other's mix must
    // still be at its default.
    EXPECT_EQ (other.value (othersMix.id), othersMix.default_value);
}
