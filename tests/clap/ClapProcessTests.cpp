// Audio through the module, compared with the same processor driven directly.

#include "AudioThreadProbe.h"
#include "ClapAbiAdditions.h"
#include "ClapTestHost.h"
#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ClapTest;

namespace
{
using Channels = std::vector<std::vector<float>>;
using Settings = std::vector<std::pair<std::string, double>>;

// Each channel gets its own low tone plus a shared 3150 Hz one, so swapped or merged channels
// would not compare equal: channel 0 carries 220 Hz and channel 1 carries 330 Hz. The amplitudes
// add up to 0.6 at most, which stays inside full scale.
Channels testSignal (int channels, int frames, double rate)
{
    Channels signal ((size_t) channels, std::vector<float> ((size_t) frames));

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / rate;
            signal[(size_t) ch][(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * (220.0 + 110.0 * ch) * t)
                                                       + 0.2 * std::sin (2.0 * M_PI * 3150.0 * t));
        }

    return signal;
}

// Settings that make the chorus plainly audible.
const Settings audible { { "mix", 1.0 }, { "depth", 0.9 }, { "rate", 0.6 }, { "feedback", 0.8 }, { "mod_shape", 0.4 } };

// One run's settings, used by both render functions so that they split the audio alike. The tests
// fill it by position, so the field order matters. block must lie between 1 and maxBlock, the size
// announced on activation; a block of 0 would never advance the render loops.
struct RenderSetup
{
    double rate = 48000.0;
    int maxBlock = 512;
    int block = 512;
    bool inPlace = true;
};

// Takes the plug-in through one whole active period, so it must be inactive on entry and is
// deactivated again before the return. The input needs at least one channel, and all its channels
// must have the same length, because channel 0 sets the frame count.
Channels renderThroughModule (const Plugin& plugin, const RenderSetup& run, const Channels& input, const Settings& settings)
{
    const auto channels = (int) input.size();
    const auto frames = (int) input[0].size();
    // NaN marks samples that nobody has written, so a stretch the module skips in a
    // separate-buffer run fails the later comparison instead of passing as silence.
    Channels output ((size_t) channels, std::vector<float> ((size_t) frames, std::numeric_limits<float>::quiet_NaN()));
    Channels inputCopy = input;

    EXPECT_TRUE (plugin->activate (plugin.get(), run.rate, 1, (uint32_t) run.maxBlock));
    EXPECT_TRUE (plugin->start_processing (plugin.get()));

    InputEvents events;
    OutputEvents out;

    // The settings travel as events at time 0 of the first block. The list is cleared after each
    // call, so later blocks carry no events.
    for (const auto& [id, v] : settings)
        events.addParamValue (hashOf (id), v);

    for (int start = 0; start < frames; start += run.block)
    {
        // The last block may be short: 3000 frames in blocks of 256 give eleven full blocks and
        // one of 184.
        const auto n = std::min (run.block, frames - start);
        std::vector<float*> inPointers, outPointers;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* o = output[(size_t) ch].data() + start;

            // In place means that the input and output pointers are the same, so the input has to
            // be laid into the output memory before the call overwrites it.
            if (run.inPlace)
                std::copy_n (input[(size_t) ch].data() + start, n, o);

            inPointers.push_back (run.inPlace ? o : inputCopy[(size_t) ch].data() + start);
            outPointers.push_back (o);
        }

        clap_audio_buffer_t inBuffer { inPointers.data(), nullptr, (uint32_t) channels, 0, 0 };
        clap_audio_buffer_t outBuffer { outPointers.data(), nullptr, (uint32_t) channels, 0, 0 };
        const clap_process_t process { start, (uint32_t) n, nullptr, &inBuffer, &outBuffer, 1, 1, events.get(), out.get() };

        EXPECT_EQ (plugin->process (plugin.get(), &process), CLAP_PROCESS_CONTINUE);
        events.clear();
    }

    plugin->stop_processing (plugin.get());
    plugin->deactivate (plugin.get());

    EXPECT_TRUE (out.events.empty()) << "host values came back as plug-in changes";

    if (! run.inPlace)
    {
        EXPECT_EQ (inputCopy, input) << "the host's input buffers were written";
    }

    return output;
}

// Produces the expected audio by giving a new processor the same signal, settings and block split.
// Here the settings are in place before prepareToPlay, whereas the module receives them with its
// first block after activation, so a match also shows that the two routes sound the same from the
// first sample.
Channels renderDirectly (const RenderSetup& run, const Channels& input, const Settings& settings)
{
    auto reference = ReferenceProcessor::create();
    auto& processor = reference.get();
    const auto channels = (int) input.size();
    const auto frames = (int) input[0].size();

    // The buffers below have as many channels as the input, so a one-channel run needs the mono
    // layout in place before the processor is prepared.
    if (channels == 1)
        processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });

    for (const auto& [id, v] : settings)
        reference.setNormalised (id, v);

    processor.setRateAndBufferSizeDetails (run.rate, run.maxBlock);
    processor.prepareToPlay (run.rate, run.maxBlock);

    Channels output = input;
    juce::MidiBuffer midi;

    for (int start = 0; start < frames; start += run.block)
    {
        const auto n = std::min (run.block, frames - start);
        std::vector<float*> pointers;

        for (auto& channel : output)
            pointers.push_back (channel.data() + start);

        // This buffer refers to the channel memory without owning it, so processBlock writes
        // straight into output.
        juce::AudioBuffer<float> buffer (pointers.data(), channels, n);
        processor.processBlock (buffer, midi);
    }

    processor.releaseResources();
    return output;
}

// Root of the mean squared difference over all samples of all channels. The sizes of a drive the
// loops, so b must be at least as large, and a must hold at least one sample or the result is 0 /
// 0. A single NaN sample makes the result NaN, which fails EXPECT_LT and EXPECT_GT alike.
double rmsDifference (const Channels& a, const Channels& b)
{
    double sum = 0.0;
    size_t count = 0;

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i, ++count)
            sum += std::pow ((double) a[ch][i] - (double) b[ch][i], 2.0);

    return std::sqrt (sum / (double) count);
}

// Stops at the first NaN or infinity. The tests assert this before comparing, so a bad sample is
// reported as such and not as a puzzling NaN difference.
bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (const auto s : channel)
            if (! std::isfinite (s))
                return false;

    return true;
}

class ClapProcess : public ::testing::Test
{
protected:
    // Declared before the plug-in because members are destroyed in reverse order: the plug-in must
    // go while the host it was given still exists.
    Host host;
    Plugin plugin { host };
};
} // namespace

TEST_F (ClapProcess, HostParameterEventsAreHeardAtEveryRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const RenderSetup run { rate, 512, 512, true };
        const auto input = testSignal (2, 4096, rate);

        // A new instance for each rate keeps parameter values and audio history from one pass out
        // of the next.
        Plugin fresh (host);
        const auto viaModule = renderThroughModule (fresh, run, input, audible);
        const auto direct = renderDirectly (run, input, audible);
        // Without this third render, the match above could come from settings that had no effect
        // on either side.
        const auto directDefaults = renderDirectly (run, input, {});

        ASSERT_TRUE (allFinite (viaModule));
        EXPECT_LT (rmsDifference (viaModule, direct), 1.0e-7);
        EXPECT_GT (rmsDifference (direct, directDefaults), 0.01) << "the settings should change the sound";
    }
}

TEST_F (ClapProcess, SeparateBuffersGetTheInputCopiedAcross)
{
    const RenderSetup run { 48000.0, 256, 256, false };
    const auto input = testSignal (2, 3000, run.rate);

    const auto viaModule = renderThroughModule (plugin, run, input, audible);
    EXPECT_LT (rmsDifference (viaModule, renderDirectly (run, input, audible)), 1.0e-7);
}

TEST_F (ClapProcess, AnyBlockSizeUpToTheMaximum)
{
    const auto input = testSignal (2, 9000, 48000.0);

    // Every size runs under the same announced maximum of 8192. With 9000 frames, 8192 leaves a
    // second block of 808, while a size of 1 makes 9000 separate calls.
    for (const auto block : { 1, 3, 64, 500, 4096, 8192 })
    {
        SCOPED_TRACE (block);
        const RenderSetup run { 48000.0, 8192, block, true };
        Plugin fresh (host);

        const auto viaModule = renderThroughModule (fresh, run, input, audible);
        ASSERT_TRUE (allFinite (viaModule));
        EXPECT_LT (rmsDifference (viaModule, renderDirectly (run, input, audible)), 1.0e-7);
    }
}

TEST_F (ClapProcess, MonoWhenTheHostPicksTheMonoArrangement)
{
    const auto* configs = plugin.extension<ombrava_clap_plugin_audio_ports_config_t> ("clap.audio-ports-config");
    ASSERT_NE (configs, nullptr);
    // CLAP allows a configuration to be selected only while the plug-in is inactive, so this comes
    // before the render activates it.
    ASSERT_TRUE (configs->select (plugin.get(), 1));

    const RenderSetup run { 44100.0, 512, 512, true };
    const auto input = testSignal (1, 4096, run.rate);
    const auto viaModule = renderThroughModule (plugin, run, input, audible);

    ASSERT_TRUE (allFinite (viaModule));
    EXPECT_LT (rmsDifference (viaModule, renderDirectly (run, input, audible)), 1.0e-7);
}

TEST_F (ClapProcess, ZeroFramesTakeTheEventsButLeaveTheAudioAlone)
{
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, 64));
    ASSERT_TRUE (plugin->start_processing (plugin.get()));

    float left[4], right[4];
    std::fill (std::begin (left), std::end (left), std::numeric_limits<float>::quiet_NaN());
    std::fill (std::begin (right), std::end (right), std::numeric_limits<float>::quiet_NaN());
    float* pointers[] = { left, right };
    clap_audio_buffer_t buffer { pointers, nullptr, 2, 0, 0 };

    InputEvents events;
    OutputEvents out;
    events.addParamValue (hashOf ("mix"), 1.0);
    events.addParamValue (hashOf ("depth"), 1.0, 3); // another event space: skipped

    const clap_process_t process { 0, 0, nullptr, &buffer, &buffer, 1, 1, events.get(), out.get() };
    EXPECT_EQ (plugin->process (plugin.get(), &process), CLAP_PROCESS_CONTINUE);

    EXPECT_TRUE (std::isnan (left[0]) && std::isnan (right[3]));
    EXPECT_EQ (plugin.value (hashOf ("mix")), 1.0);
    // Had the event from the other space been taken, depth would show its text for 1.0 instead.
    EXPECT_EQ (plugin.text (hashOf ("depth"), plugin.value (hashOf ("depth"))), "35 %");

    plugin->stop_processing (plugin.get());
    plugin->deactivate (plugin.get());
}

TEST_F (ClapProcess, TheAudioThreadNeitherAllocatesNorWaits)
{
    if (! ScopedAudioThreadProbe::available())
        GTEST_SKIP() << "a sanitizer owns the allocator and the locks in this build";

    constexpr int block = 256;
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, block));
    ASSERT_TRUE (plugin->start_processing (plugin.get()));

    // The same memory serves as input and output, so each block processes the previous block's
    // result. Only the return code and the probe's counts matter here, not the sound.
    auto signal = testSignal (2, block, 48000.0);
    float* pointers[] = { signal[0].data(), signal[1].data() };
    clap_audio_buffer_t buffer { pointers, nullptr, 2, 0, 0 };

    InputEvents events;
    OutputEvents out;
    // The output callback appends to this vector during process, so growth without reserved room
    // could be counted against the module.
    out.events.reserve (64);

    // Sends one value to every parameter. Clearing the list keeps its capacity, so once the first
    // call has grown it, refilling needs no new memory.
    auto processWith = [&] (double value)
    {
        events.clear();
        for (const auto& id : parameterIds())
            events.addParamValue (hashOf (id), value);

        const clap_process_t process { 0, block, nullptr, &buffer, &buffer, 1, 1, events.get(), out.get() };
        return plugin->process (plugin.get(), &process);
    };

    processWith (0.7); // lets one-time work happen first

    {
        // Host values reach the parameters through JUCE's listener notification, which takes
        // each parameter's own uncontended listener lock; nothing is allocated on the way.
        events.clear();
        const ScopedAudioThreadProbe probe;

        // Alternating 0.2 and 0.6 after the initial 0.7 sends every block a value that differs
        // from the one before, so no block merely repeats a setting.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (processWith (i % 2 == 0 ? 0.2 : 0.6), CLAP_PROCESS_CONTINUE);

        EXPECT_EQ (probe.allocations(), 0);
    }

    {
        // Blocks without host events take no lock at all.
        events.clear();
        const clap_process_t process { 0, block, nullptr, &buffer, &buffer, 1, 1, events.get(), out.get() };
        const ScopedAudioThreadProbe probe;

        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (plugin->process (plugin.get(), &process), CLAP_PROCESS_CONTINUE);

        EXPECT_EQ (probe.allocations(), 0);
        EXPECT_EQ (probe.locks(), 0);
    }

    EXPECT_TRUE (out.events.empty());
    plugin->stop_processing (plugin.get());
    plugin->deactivate (plugin.get());

    // The probe does see what the module does off the audio thread.
    const ScopedAudioThreadProbe mainThread;
    plugin.saveState();
    // Counts above zero here show that the zeros measured earlier did not come from a probe that
    // counts nothing.
    EXPECT_GT (mainThread.allocations(), 0);
    EXPECT_GT (mainThread.locks(), 0);
}
