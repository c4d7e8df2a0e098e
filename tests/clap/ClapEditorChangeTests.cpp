// Changes made inside the plug-in reach the host as events; the host's own never come back.

#include "WrapperFixture.h"

#include "processor/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>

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

// A processing host may still have stopped calling process (a sleeping plug-in, a silent
// track): it is asked to collect the change all the same.
TEST_F (ClapEditorChanges, AChangeWhileProcessingAsksTheHostToCollectIt)
{
    ASSERT_TRUE (wrapper->activate (48000.0, 1, 256));
    ASSERT_TRUE (wrapper->startProcessing());

    parameter ("depth").setValueNotifyingHost (0.5f);
    EXPECT_GE (flushRequests, 1);

    Outbox out;
    wrapper->paramsFlush (nullptr, &out.list);
    ASSERT_EQ (out.events.size(), 1u);
    EXPECT_EQ (out.events[0].id, idOf ("depth"));

    wrapper->stopProcessing();
    wrapper->deactivate();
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

namespace
{
// Waits for a flag another thread raises; gives up after a while so that a fault shows as a
// failed expectation instead of a hung test.
bool waitFor (const std::atomic<bool>& flag)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! flag.load())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        std::this_thread::yield();
    }

    return true;
}

std::vector<uint8_t> stateWith (const std::vector<std::pair<const char*, float>>& plainValues, const char* notes = "")
{
    Dorvane::OmbravaAudioProcessor source;
    source.setUserNotes (notes);

    for (const auto& [id, value] : plainValues)
    {
        auto& parameter = *source.apvts.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    return { bytes, bytes + blob.getSize() };
}

bool loadState (Dorvane::ClapJuceWrapper& wrapper, const std::vector<uint8_t>& bytes)
{
    struct Source
    {
        const std::vector<uint8_t>& bytes;
        size_t position = 0;
    } source { bytes };

    const clap_istream_t stream { &source, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<Source*> (s->ctx);
        const auto n = std::min<uint64_t> (size, self.bytes.size() - self.position);
        std::memcpy (data, self.bytes.data() + self.position, n);
        self.position += n;
        return (int64_t) n;
    } };

    return wrapper.stateLoad (&stream);
}

// Hears every parameter change inside the processor, after the parameter tree and before the
// wrapper (processor listeners are called newest first), on whichever thread makes it.
struct ChangeHook : juce::AudioProcessorListener
{
    std::function<void (int)> onChange;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (onChange != nullptr)
            onChange (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

// A host may load a state on its main thread while its audio thread applies events. Here the
// two overlap in the worst order: the load starts, the audio thread starts applying a value,
// the load ends, then the audio thread ends.
TEST_F (ClapEditorChanges, AStateLoadOverlappingHostEventsKeepsBothThreadsApart)
{
    auto& processor = wrapper->getProcessor();
    const auto driveIndex = parameter ("bbd_drive").getParameterIndex();
    const auto lpfIndex = parameter ("tone_lpf").getParameterIndex();
    auto& lpf = dynamic_cast<juce::RangedAudioParameter&> (parameter ("tone_lpf"));

    // The state moves the drive; the audio thread moves the low-pass to the value the state
    // holds as well, so the load finds it already there and never waits for that parameter.
    const auto state = stateWith ({ { "bbd_drive", 6.0f }, { "tone_lpf", 5000.0f } });

    ASSERT_TRUE (wrapper->activate (48000.0, 1, 64));
    ASSERT_TRUE (wrapper->startProcessing());

    std::atomic<bool> loadIsApplying { false }, audioIsApplying { false }, loadDone { false };
    std::atomic<std::thread::id> audioThreadId {};
    const auto mainThreadId = std::this_thread::get_id();

    ChangeHook hook;
    hook.onChange = [&] (int index)
    {
        if (index == driveIndex && std::this_thread::get_id() == mainThreadId && ! loadIsApplying.exchange (true))
        {
            EXPECT_TRUE (waitFor (audioIsApplying));
        }

        if (index == lpfIndex && std::this_thread::get_id() == audioThreadId.load() && ! audioIsApplying.exchange (true))
        {
            EXPECT_TRUE (waitFor (loadDone));
        }
    };
    processor.addListener (&hook);

    Outbox audioOut;
    std::thread audio ([&]
    {
        audioThreadId = std::this_thread::get_id();
        float left[64] {}, right[64] {};
        float* channels[] = { left, right };
        clap_audio_buffer_t buffer { channels, nullptr, 2, 0, 0 };

        Inbox in;
        in.add (idOf ("tone_lpf"), (double) lpf.convertTo0to1 (5000.0f));

        if (! waitFor (loadIsApplying))
            return;

        const clap_process_t block { 0, 64, nullptr, &buffer, &buffer, 1, 1, &in.list, &audioOut.list };
        wrapper->process (&block);

        // The next block carries whatever the plug-in queued meanwhile.
        Inbox none;
        const clap_process_t next { 64, 64, nullptr, &buffer, &buffer, 1, 1, &none.list, &audioOut.list };
        wrapper->process (&next);
    });

    EXPECT_TRUE (loadState (*wrapper, state));
    loadDone = true;
    audio.join();
    processor.removeListener (&hook);

    EXPECT_TRUE (loadIsApplying && audioIsApplying);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter&> (parameter ("bbd_drive")).convertFrom0to1 (parameter ("bbd_drive").getValue()), 6.0f);
    EXPECT_EQ (lpf.convertFrom0to1 (lpf.getValue()), 5000.0f);

    Outbox mainOut;
    wrapper->paramsFlush (nullptr, &mainOut.list);

    for (const auto* out : { &audioOut, &mainOut })
        for (const auto& e : out->events)
            ADD_FAILURE() << "the host's own value came back for parameter " << e.id;

    // The editor still reaches the host afterwards, from the main thread.
    wrapper->stopProcessing();
    parameter ("mix").setValueNotifyingHost (0.3f);
    Outbox editorOut;
    wrapper->paramsFlush (nullptr, &editorOut.list);
    ASSERT_EQ (editorOut.events.size(), 1u);
    EXPECT_EQ (editorOut.events[0].id, idOf ("mix"));
    EXPECT_FLOAT_EQ ((float) editorOut.events[0].value, 0.3f);
    wrapper->deactivate();
}

// The same two threads running freely: many loads against many blocks of host events.
TEST_F (ClapEditorChanges, LoadsRacingHostEventsNeverEchoAndNeverSilenceTheEditor)
{
    const std::vector<std::vector<uint8_t>> states { stateWith ({ { "rate", 2.0f }, { "depth", 80.0f } }),
                                                     stateWith ({ { "rate", 0.3f }, { "depth", 10.0f } }) };

    ASSERT_TRUE (wrapper->activate (48000.0, 1, 64));
    ASSERT_TRUE (wrapper->startProcessing());

    std::atomic<bool> loading { true };
    Outbox audioOut;
    std::thread audio ([&]
    {
        float left[64] {}, right[64] {};
        float* channels[] = { left, right };
        clap_audio_buffer_t buffer { channels, nullptr, 2, 0, 0 };

        for (int i = 0; loading.load() || i < 2; ++i)
        {
            Inbox in;
            in.add (idOf ("rate"), i % 2 == 0 ? 0.2 : 0.7);
            in.add (idOf ("feedback"), i % 3 == 0 ? 0.4 : 0.6);
            const clap_process_t block { 0, 64, nullptr, &buffer, &buffer, 1, 1, &in.list, &audioOut.list };
            wrapper->process (&block);
        }
    });

    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE (loadState (*wrapper, states[(size_t) i % 2]));

    loading = false;
    audio.join();

    EXPECT_TRUE (audioOut.events.empty()) << audioOut.events.size() << " host values came back";

    wrapper->stopProcessing();
    parameter ("mix").setValueNotifyingHost (0.3f);
    Outbox editorOut;
    wrapper->paramsFlush (nullptr, &editorOut.list);
    ASSERT_EQ (editorOut.events.size(), 1u);
    EXPECT_EQ (editorOut.events[0].id, idOf ("mix"));
    wrapper->deactivate();
}

namespace
{
// One block on a thread of its own, as the host's audio thread runs it.
void processOnAudioThread (Dorvane::ClapJuceWrapper& wrapper, const clap_input_events_t& in, Outbox& out)
{
    std::thread audio ([&]
    {
        float left[64] {}, right[64] {};
        float* channels[] = { left, right };
        clap_audio_buffer_t buffer { channels, nullptr, 2, 0, 0 };
        const clap_process_t block { 0, 64, nullptr, &buffer, &buffer, 1, 1, &in, &out.list };
        wrapper.process (&block);
    });
    audio.join();
}
} // namespace

// Hosts save only a project they know to be modified: what the plug-in changed itself marks
// it, once the change is complete, and always from the host's main thread.
TEST_F (ClapEditorChanges, AKnobTurnMarksTheProjectModifiedOnceFromTheMainThread)
{
    ASSERT_TRUE (wrapper->activate (48000.0, 1, 64));
    ASSERT_TRUE (wrapper->startProcessing());
    const auto mainThread = std::this_thread::get_id();
    Inbox none;
    Outbox out;

    // The drag spans blocks: while the knob is still held, the project is not yet marked.
    auto& depth = parameter ("depth");
    depth.beginChangeGesture();
    depth.setValueNotifyingHost (0.2f);
    depth.setValueNotifyingHost (0.3f);
    processOnAudioThread (*wrapper, none.list, out);
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 0);

    depth.setValueNotifyingHost (0.4f);
    depth.endChangeGesture();
    const auto callbacksBefore = callbackRequests;
    processOnAudioThread (*wrapper, none.list, out);
    EXPECT_EQ (dirtyMarks, 0) << "marked from the audio thread";
    EXPECT_GT (callbackRequests, callbacksBefore);

    wrapper->onMainThread();
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 1);
    EXPECT_EQ (dirtyMarkThreads, std::vector<std::thread::id> { mainThread });
    EXPECT_EQ (out.events.size(), 5u);

    // A knob pressed and let go without moving changed nothing.
    depth.beginChangeGesture();
    depth.endChangeGesture();
    processOnAudioThread (*wrapper, none.list, out);
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 1);

    wrapper->stopProcessing();
    wrapper->deactivate();
}

// A preset, an A/B switch or a reset moves many parameters at once, without gestures: the
// host hears of the whole burst once, whether it collects it by flush or by process.
TEST_F (ClapEditorChanges, ABurstOfPluginChangesMarksTheProjectOnce)
{
    auto& presets = dynamic_cast<Dorvane::OmbravaAudioProcessor&> (wrapper->getProcessor()).presetManager;
    ASSERT_GT (presets.getNumPresets(), 1);

    presets.loadPreset (1);
    Outbox out;
    wrapper->paramsFlush (nullptr, &out.list);
    EXPECT_GT (out.events.size(), 1u);
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 1);

    ASSERT_TRUE (wrapper->activate (48000.0, 1, 64));
    ASSERT_TRUE (wrapper->startProcessing());
    presets.toggleAB();
    presets.loadPreset (2);
    Inbox none;
    processOnAudioThread (*wrapper, none.list, out);
    wrapper->onMainThread();
    EXPECT_EQ (dirtyMarks, 2);
    wrapper->stopProcessing();
    wrapper->deactivate();
}

// The host's own values (automation, a saved project being opened) are not edits.
TEST_F (ClapEditorChanges, HostValuesAndStateLoadsLeaveTheProjectUnmarked)
{
    ASSERT_TRUE (wrapper->activate (48000.0, 1, 64));
    ASSERT_TRUE (wrapper->startProcessing());

    Inbox in;
    in.add (idOf ("rate"), 0.6);
    in.add (idOf ("mix"), 0.1);
    Outbox out;
    processOnAudioThread (*wrapper, in.list, out);
    wrapper->stopProcessing();

    Inbox flushed;
    flushed.add (idOf ("depth"), 0.9);
    wrapper->paramsFlush (&flushed.list, &out.list);

    EXPECT_TRUE (loadState (*wrapper, stateWith ({ { "rate", 3.0f }, { "depth", 20.0f } }, "kept")));
    EXPECT_EQ (dynamic_cast<Dorvane::OmbravaAudioProcessor&> (wrapper->getProcessor()).getUserNotes(), "kept");

    wrapper->paramsFlush (nullptr, &out.list);
    wrapper->onMainThread();
    EXPECT_TRUE (out.events.empty());
    EXPECT_EQ (dirtyMarks, 0);
    wrapper->deactivate();
}
