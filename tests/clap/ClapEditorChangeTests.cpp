// Changes made inside the plug-in reach the host as events; the host's own never come back.

#include "WrapperFixture.h"

#include "processor/PluginProcessor.h"

namespace
{
struct Recorded
{
    uint16_t type;
    clap_id id;
    double value;
};

// A host's output queue that records what it is given, or refuses everything while full is set.
// The list's context points back at this object, so an Outbox must not be copied or moved.
struct Outbox
{
    std::vector<Recorded> events;
    bool full = false;
    clap_output_events_t list { this, [] (const clap_output_events_t* l, const clap_event_header_t* h)
    {
        auto& self = *static_cast<Outbox*> (l->ctx);

        if (self.full)
            return false;

        // Only value events carry a value; gestures are recorded with 0.0. The casts work because
        // the header is the first member of each event struct.
        const auto value = h->type == CLAP_EVENT_PARAM_VALUE ? reinterpret_cast<const clap_event_param_value_t*> (h)->value : 0.0;
        const auto id = h->type == CLAP_EVENT_PARAM_VALUE ? reinterpret_cast<const clap_event_param_value_t*> (h)->param_id
                                                          : reinterpret_cast<const clap_event_param_gesture_t*> (h)->param_id;
        self.events.push_back ({ h->type, id, value });
        return true;
    } };
};

// A host's input queue. The callback hands out pointers into the vector, so all events must be
// added before the list is passed on.
struct Inbox
{
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list { this,
        [] (const clap_input_events_t* l) { return (uint32_t) static_cast<const Inbox*> (l->ctx)->events.size(); },
        [] (const clap_input_events_t* l, uint32_t i) { return &static_cast<const Inbox*> (l->ctx)->events[i].header; } };

    void add (clap_id id, double value)
    {
        clap_event_param_value_t e {};
        e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        events.push_back (e);
    }
};

using ClapEditorChanges = WrapperFixture;
} // namespace

TEST_F (ClapEditorChanges, AKnobTurnArrivesWithItsGesture)
{
    auto& mix = parameter ("mix");
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.25f);
    mix.setValueNotifyingHost (0.75f);
    mix.endChangeGesture();
    // At least one request is needed; how many changes share a flush is left open.
    EXPECT_GE (flushRequests, 1);

    Outbox out;
    // Without an input list the flush only sends.
    wrapper->paramsFlush (nullptr, &out.list);

    const auto id = idOf ("mix");
    ASSERT_EQ (out.events.size(), 4u);
    EXPECT_EQ (out.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (out.events[1].type, CLAP_EVENT_PARAM_VALUE);
    // 0.25 and 0.75 are exact in binary, so they survive the step from float to double and can be
    // compared for equality.
    EXPECT_EQ (out.events[1].value, 0.25);
    EXPECT_EQ (out.events[2].value, 0.75);
    EXPECT_EQ (out.events[3].type, CLAP_EVENT_PARAM_GESTURE_END);

    for (const auto& e : out.events)
        EXPECT_EQ (e.id, id);

    // A second flush shows that the first one emptied the queue.
    Outbox again;
    wrapper->paramsFlush (nullptr, &again.list);
    EXPECT_TRUE (again.events.empty());
}

TEST_F (ClapEditorChanges, WhatTheHostCouldNotTakeWaitsForTheNextFlush)
{
    parameter ("depth").setValueNotifyingHost (0.5f);

    // This host refuses the event, which must then stay queued, neither lost nor sent twice.
    Outbox full;
    full.full = true;
    wrapper->paramsFlush (nullptr, &full.list);

    Outbox out;
    wrapper->paramsFlush (nullptr, &out.list);
    ASSERT_EQ (out.events.size(), 1u);
    EXPECT_EQ (out.events[0].id, idOf ("depth"));
}

TEST_F (ClapEditorChanges, HostValuesReachTheProcessorButNotTheHostAgain)
{
    Inbox in;
    in.add (idOf ("rate"), 0.5);
    in.add (idOf ("delta"), 1.0);

    Outbox out;
    wrapper->paramsFlush (&in.list, &out.list);

    EXPECT_TRUE (out.events.empty());
    // A value from the host must not make the wrapper ask for a flush, or each automation step
    // would cause another.
    EXPECT_EQ (flushRequests, 0);

    // The parameter tree's raw values, which the audio thread reads, heard of it too.
    auto* ombrava = dynamic_cast<Dorvane::OmbravaAudioProcessor*> (&wrapper->getProcessor());
    ASSERT_NE (ombrava, nullptr);
    const auto& rate = dynamic_cast<juce::RangedAudioParameter&> (parameter ("rate"));
    // The range may snap a value to its step, so the expected value makes the same trip to plain
    // and back instead of being 0.5 itself.
    EXPECT_EQ (parameter ("rate").getValue(), rate.convertTo0to1 (rate.convertFrom0to1 (0.5f)));
    // The raw value is in the parameter's own units, while getValue is normalised.
    EXPECT_EQ (ombrava->apvts.getRawParameterValue ("rate")->load(), rate.convertFrom0to1 (0.5f));
    EXPECT_EQ (ombrava->apvts.getRawParameterValue ("delta")->load(), 1.0f);
}

TEST_F (ClapEditorChanges, OtherProcessorNewsReachesTheHostOnItsMainThread)
{
    auto* ombrava = dynamic_cast<Dorvane::OmbravaAudioProcessor*> (&wrapper->getProcessor());
    ASSERT_NE (ombrava, nullptr);

    // New notes make the project dirty.
    ombrava->setUserNotes ("abc");
    EXPECT_EQ (callbackRequests, 1);
    EXPECT_EQ (dirtyMarks, 0); // not before the host's main-thread callback
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 1);
    // Notes are not a parameter, so there is nothing for the host to rescan.
    EXPECT_TRUE (rescans.empty());

    // A plain display update: the host rescans, and without a new latency nothing restarts.
    ASSERT_TRUE (wrapper->activate (48000.0, 1, 256));
    ombrava->updateHostDisplay();
    wrapper->onMainThread();
    EXPECT_EQ (restartRequests, 0);
    ASSERT_EQ (rescans.size(), 1u);
    // Tests one bit only; other rescan flags may be set along with it.
    EXPECT_NE (rescans[0] & CLAP_PARAM_RESCAN_INFO, 0u);
    wrapper->deactivate();

    // With no news pending the callback does nothing: both counts stay where they were.
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 1);
    EXPECT_EQ (rescans.size(), 1u);
}
