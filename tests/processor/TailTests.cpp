// The tail the processor reports, held against what its audio actually does.

#include "ProcessorTestSupport.h"
#include "processor/TailAnalysis.h"
#include "processor/TailTracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <ctime>
#include <memory>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace Dorvane;
using namespace Dorvane::Testing;

namespace
{
constexpr double endless = std::numeric_limits<double>::infinity();
constexpr double renderedSeconds = 14.0;

// How long the rendered output keeps above -60 dB of the level it had while noise went in,
// after `fedSeconds` of noise; infinity when it still does at the end of the render. A render
// that has stayed below for 4 s is taken to have ended.
double renderedRing (const Values& settings, double fedSeconds)
{
    OmbravaAudioProcessor p;
    setPlain (p, "mix", 100.0f);
    setAll (p, settings);

    constexpr double rate = 44100.0;
    constexpr int block = 441;
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::mt19937 noise (7);
    std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

    const auto fedBlocks = (int) (fedSeconds * rate / block);
    const auto totalBlocks = (int) (renderedSeconds * rate / block);
    double fedLevel = 0.0;
    auto lastAudible = -1;

    for (int b = 0; b < totalBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, b < fedBlocks ? uniform (noise) : 0.0f);

        p.processBlock (buffer, midi);
        const auto level = std::hypot (buffer.getRMSLevel (0, 0, block), buffer.getRMSLevel (1, 0, block)) / std::sqrt (2.0);

        if (b < fedBlocks && b >= fedBlocks - 5)
            fedLevel = std::max (fedLevel, level);
        else if (b >= fedBlocks && level > fedLevel * 1.0e-3)
            lastAudible = b;
        else if (b >= fedBlocks && (b - std::max (lastAudible, fedBlocks)) * block > 4.0 * rate)
            break;
    }

    return lastAudible == totalBlocks - 1 ? endless : (lastAudible + 1 - fedBlocks) * block / rate;
}

ChorusParameters record (const Values& settings)
{
    OmbravaAudioProcessor p;
    setAll (p, settings);

    ChorusParameters r;
    r.voiceCount = (int) plainValue (p, "voice_count");
    r.bbdModel = (int) plainValue (p, "bbd_model");
    r.mode = (int) plainValue (p, "mode");
    r.rate = plainValue (p, "rate");
    r.depth = plainValue (p, "depth");
    r.spread = plainValue (p, "spread");
    r.bbdDrive = plainValue (p, "bbd_drive");
    r.feedback = plainValue (p, "feedback");
    r.feedbackEnabled = plainValue (p, "feedback_enabled") > 0.5f;
    r.modOffset = plainValue (p, "mod_offset");
    r.modWidth = plainValue (p, "mod_width");
    r.toneHpf = plainValue (p, "tone_hpf");
    r.toneLpf = plainValue (p, "tone_lpf");
    r.voice1Level = plainValue (p, "voice1_level");
    r.voice2Level = plainValue (p, "voice2_level");
    r.voice3Level = plainValue (p, "voice3_level");
    r.mix = plainValue (p, "mix");
    r.outputGain = plainValue (p, "output_gain");
    return r;
}

struct Case
{
    const char* name;
    Values settings;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "defaults", {} },
        { "+90 %", { { "feedback", 90.0f } } },
        { "-85 %", { { "feedback", -85.0f } } },
        { "-90 %", { { "feedback", -90.0f } } },
        { "-90 %, switched off", { { "feedback", -90.0f }, { "feedback_enabled", 0.0f } } },
        { "+90 %, one voice", { { "feedback", 90.0f }, { "voice_count", 1.0f } } },
        { "+90 %, no modulation", { { "feedback", 90.0f }, { "depth", 0.0f } } },
        { "+90 %, 20 ms offset", { { "feedback", 90.0f }, { "mod_offset", 20.0f } } },
        { "+90 %, driven hard", { { "feedback", 90.0f }, { "bbd_drive", 18.0f } } },
        { "+90 %, voices at -6 dB", { { "feedback", 90.0f }, { "voice1_level", -6.0f }, { "voice2_level", -6.0f }, { "voice3_level", -6.0f } } },
        { "+50 %, voices at +6 dB", { { "feedback", 50.0f }, { "voice1_level", 6.0f }, { "voice2_level", 6.0f }, { "voice3_level", 6.0f } } },
        { "+90 %, narrow", { { "feedback", 90.0f }, { "mod_width", 0.0f } } },
    };
    return table;
}

bool pumpUntil (const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (120);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        juce::dispatchNextMessageOnSystemQueue (true);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}
} // namespace

// The measured tail covers the rendered one wherever the input stops in the modulation's
// cycle, is not wildly longer, and is endless exactly where the audio does not end.
TEST (Tail, CoversTheRenderedDecay)
{
    for (const auto& [name, settings] : cases())
    {
        SCOPED_TRACE (name);
        const auto tail = TailAnalysis::measure (record (settings), 44100.0);
        auto longest = 0.0;

        // One render that never ends settles it; otherwise the input stops at three points
        // of the modulation's cycle.
        for (const auto fed : { 0.25, 0.65, 1.05 })
            if (! std::isinf (longest))
                longest = std::max (longest, renderedRing (settings, fed));

        if (std::isinf (longest))
        {
            EXPECT_TRUE (std::isinf (tail)) << "reported " << tail << " s for a sound that does not end";
            continue;
        }

        EXPECT_GE (tail, std::max (0.2, longest)) << "the sound rings " << longest << " s";

        // A loop held up for many seconds by its modulation may outlast the measurement with
        // other noise or another stopping point: endless is a fair answer for it.
        if (longest < 5.0)
        {
            EXPECT_LE (tail, std::max (0.2, 2.0 * longest + 0.2)) << "the sound rings " << longest << " s";
        }
    }
}

TEST (Tail, NeverBelowAFifthOfASecond)
{
    for (const auto& settings : { Values {}, Values { { "feedback", 0.0f } }, Values { { "feedback_enabled", 0.0f } },
                                  Values { { "feedback", -90.0f }, { "voice1_level", -60.0f }, { "voice2_level", -60.0f }, { "voice3_level", -60.0f } } })
        EXPECT_EQ (TailAnalysis::measure (record (settings), 44100.0), 0.2);
}

// The tracker measures each new loop once and publishes only what differs.
TEST (Tail, TheTrackerPublishesEachNewTailOnce)
{
    ChorusParameters current;
    auto notices = 0;
    TailTracker tracker ([&] { return current; }, [] { return 48000.0; }, [&] { ++notices; });

    // Each step measures for a few milliseconds; a settled tracker has nothing left to do.
    auto settle = [&] (const Values& settings)
    {
        current = record (settings);
        const auto before = notices;

        for (int i = 0; i < 20000 && notices == before; ++i)
            tracker.update();

        return notices > before;
    };

    tracker.update();
    EXPECT_EQ (tracker.seconds(), 0.2);
    EXPECT_EQ (notices, 0);

    ASSERT_TRUE (settle ({ { "feedback", -90.0f } }));
    EXPECT_TRUE (std::isinf (tracker.seconds()));

    ASSERT_TRUE (settle ({ { "feedback", 90.0f } }));
    EXPECT_GT (tracker.seconds(), 0.8);
    EXPECT_TRUE (std::isfinite (tracker.seconds()));

    // Mix and output change what is heard of the loop, not how long it lasts.
    EXPECT_FALSE (settle ({ { "feedback", 90.0f }, { "mix", 20.0f }, { "output_gain", -6.0f } }));

    ASSERT_TRUE (settle ({ { "feedback", 90.0f }, { "feedback_enabled", 0.0f } }));
    EXPECT_EQ (tracker.seconds(), 0.2);
    EXPECT_EQ (notices, 3);
}

// A knob being dragged or automated moves the loop on every tick: nothing is measured (and no
// message-thread time spent) until it holds still, and a measurement overtaken by a setting
// without feedback never publishes its stale answer.
TEST (Tail, TheTrackerWaitsForAMovingLoopToHoldStill)
{
    ChorusParameters current;
    auto notices = 0;
    TailTracker tracker ([&] { return current; }, [] { return 48000.0; }, [&] { ++notices; });

    const auto sustaining = record ({ { "feedback", -90.0f } });
    const auto decaying = record ({ { "feedback", -85.0f } });
    auto busyMs = 0.0;

    for (int tick = 0; tick < 200; ++tick)
    {
        current = tick % 2 == 0 ? decaying : sustaining;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        tracker.update();
        busyMs += juce::Time::getMillisecondCounterHiRes() - start;
    }

    EXPECT_LT (busyMs, 20.0);
    EXPECT_EQ (notices, 0);
    EXPECT_EQ (tracker.seconds(), 0.2);

    for (int tick = 0; tick < 20000 && notices == 0; ++tick)
        tracker.update();

    EXPECT_TRUE (std::isinf (tracker.seconds()));

    // A long measurement under way, then the feedback is switched off.
    current = record ({ { "feedback", 90.0f } });

    for (int tick = 0; tick < 8; ++tick)
        tracker.update();

    current = record ({ { "feedback", 90.0f }, { "feedback_enabled", 0.0f } });

    for (int tick = 0; tick < 2000; ++tick)
        tracker.update();

    EXPECT_EQ (tracker.seconds(), 0.2);
    EXPECT_EQ (notices, 2);
}

// The processor follows its settings on its message thread and tells its listeners (the
// format layers, which tell the host) when the tail changes.
TEST (Tail, TheProcessorReportsItsCurrentTailAndSaysWhenItChanges)
{
    struct Notices : juce::AudioProcessorListener
    {
        int count = 0;
        bool offMessageThread = false;

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
        {
            ++count;
            offMessageThread |= ! juce::MessageManager::existsAndIsCurrentThread();
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    } notices;

    OmbravaAudioProcessor p;
    p.addListener (&notices);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.2);

    // Two voices at +90 % ring for a few tenths of a second.
    setPlain (p, "voice_count", 2.0f);
    setPlain (p, "feedback", 90.0f);
    ASSERT_TRUE (pumpUntil ([&] { return p.getTailLengthSeconds() != 0.2; }));
    EXPECT_GT (p.getTailLengthSeconds(), 0.3);
    EXPECT_LT (p.getTailLengthSeconds(), 1.0);
    EXPECT_EQ (notices.count, 1);

    setPlain (p, "feedback_enabled", 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return p.getTailLengthSeconds() == 0.2; }));
    EXPECT_EQ (notices.count, 2);
    EXPECT_FALSE (notices.offMessageThread);
    p.removeListener (&notices);
}

// A project that opens with many instances whose tails take long to measure: together they
// measure for at most one slice per tick, so the host's message thread stays the user's.
TEST (Tail, ManyInstancesShareOneSliceOfTheMessageThread)
{
    std::vector<std::unique_ptr<OmbravaAudioProcessor>> instances;

    for (int i = 0; i < 8; ++i)
    {
        instances.push_back (std::make_unique<OmbravaAudioProcessor>());
        setPlain (*instances.back(), "feedback", 90.0f);
    }

    const auto threadMs = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    };

    // Past the settling wait, into the measuring.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    pumpUntil ([&] { return std::chrono::steady_clock::now() > settled; });

    const auto cpuBefore = threadMs();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (400);
    pumpUntil ([&] { return std::chrono::steady_clock::now() > end; });
    const auto cpuSpent = threadMs() - cpuBefore;

    // One slice of 4 ms per 40 ms tick is 40 ms over these 400 ms; eight instances measuring
    // on their own would take eight times as much.
    EXPECT_LT (cpuSpent, 150.0);
}
