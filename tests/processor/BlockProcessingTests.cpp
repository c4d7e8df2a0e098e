/*
 * Renders the same noise through the whole processor and through a bare engine given a parameter
 * record, and demands sample-for-sample equality of the audio and of what reached the visualiser
 * queue. The record comes either from reading a configured processor back or from editing a
 * default record by hand, which pins down how raw values are converted. The remaining tests cover
 * an audible default sound, untouched MIDI, and the state left by reset or a new preparation.
 */
#include "ProcessorTestSupport.h"

#include "engine/ChorusEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Dorvane::Testing
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 12;

// Samples are stored channel after channel within each block, not interleaved: in a stereo render,
// index 255 of the audio is the last left sample of the first block and index 256 the first right
// one.
struct Rendered
{
    std::vector<float> audio;
    std::vector<float> queued;
};

void appendQueue (StereoVisualizerBuffer& queue, std::vector<float>& out)
{
    std::vector<float> l (StereoVisualizerBuffer::capacity), r (StereoVisualizerBuffer::capacity);
    const auto n = queue.readStereoSamples (l.data(), r.data(), StereoVisualizerBuffer::capacity);
    out.insert (out.end(), l.begin(), l.begin() + n);
    out.insert (out.end(), r.begin(), r.begin() + n);
}

void appendAudio (const juce::AudioBuffer<float>& buffer, std::vector<float>& out)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
}

Rendered renderThroughProcessor (OmbravaAudioProcessor& p, int numChannels)
{
    p.prepareToPlay (sampleRate, blockSize);
    Rendered r;
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        // The last argument runs from 100 to 111, here and in the engine renderer, so both are fed
        // matching blocks. The equality tests depend on the two loops staying in step.
        auto buffer = noise (numChannels, blockSize, 100 + b);
        p.processBlock (buffer, midi);
        appendAudio (buffer, r.audio);
        appendQueue (p.visualizerBuffer, r.queued);
    }
    return r;
}

Rendered renderThroughEngine (const ChorusParameters& params, int numChannels)
{
    ChorusEngine engine;
    StereoVisualizerBuffer queue;
    engine.prepare (sampleRate, blockSize);
    Rendered r;
    for (int b = 0; b < numBlocks; ++b)
    {
        auto buffer = noise (numChannels, blockSize, 100 + b);
        engine.processBlock (buffer, params, &queue);
        appendAudio (buffer, r.audio);
        appendQueue (queue, r.queued);
    }
    return r;
}

// The casts cut off fractions, so this suits values that are already whole, as read back from the
// parameters. A raw 2.5 for the voice count would become 2 here, while the processor is expected
// to use 3; fractional raw values therefore have their own test below.
ChorusParameters recordOf (const Values& values)
{
    auto v = [&values] (const char* id) { return values.at (id); };
    ChorusParameters p;
    p.mode = (int) v ("mode");
    p.voiceCount = (int) v ("voice_count");
    p.bbdModel = (int) v ("bbd_model");
    p.interpolation = (int) v ("interpolation");
    p.oversampling = (int) v ("oversampling");
    p.rate = v ("rate");
    p.depth = v ("depth");
    p.spread = v ("spread");
    p.bbdDrive = v ("bbd_drive");
    p.color = v ("color");
    p.feedback = v ("feedback");
    p.feedbackEnabled = v ("feedback_enabled") > 0.5f;
    p.modShape = (int) v ("mod_shape");
    p.modPhase = v ("mod_phase");
    p.modOffset = v ("mod_offset");
    p.modWidth = v ("mod_width");
    p.toneHpf = v ("tone_hpf");
    p.toneLpf = v ("tone_lpf");
    p.voice1Level = v ("voice1_level");
    p.voice2Level = v ("voice2_level");
    p.voice3Level = v ("voice3_level");
    p.mix = v ("mix");
    p.outputGain = v ("output_gain");
    p.bypass = v ("bypass") > 0.5f;
    p.delta = v ("delta") > 0.5f;
    return p;
}

TEST (ProcessorBlocks, ProcessingEqualsTheEngineDrivenWithTheSameRecord)
{
    auto setting = sessionSetting();
    setting["bypass"] = 0.0f;
    setting["delta"] = 0.0f;

    for (int numChannels : { 2, 1 })
    {
        OmbravaAudioProcessor p;
        setAll (p, setting);
        const auto viaProcessor = renderThroughProcessor (p, numChannels);
        // Reading the values back from p, instead of using the setting directly, puts any snapping
        // done by the parameters into both renders.
        const auto viaEngine = renderThroughEngine (recordOf (allValues (p)), numChannels);

        EXPECT_EQ (viaProcessor.audio, viaEngine.audio) << numChannels << " channel(s)";
        EXPECT_EQ (viaProcessor.queued, viaEngine.queued) << numChannels << " channel(s)";
        // Two empty queues would also compare equal, so the check above means something only if
        // samples arrived.
        EXPECT_FALSE (viaProcessor.queued.empty());
    }
}

TEST (ProcessorBlocks, DefaultsAreAudibleAndMidiIsLeftAlone)
{
    OmbravaAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    // The same buffer accompanies all twelve blocks, so a processor that cleared it or kept adding
    // events would change the count checked at the end.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);

    float difference = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        const auto input = noise (2, blockSize, b);
        auto buffer = input;
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                difference = std::max (difference, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
    }

    EXPECT_GT (difference, 0.01f);
    // Fatal on failure, because the next line dereferences begin(), which needs an event to be
    // there.
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

// Raw values as a host's automation or a restored state may leave them, and the record each
// must produce. The alternative is what a wrong conversion would give; it must sound different,
// or the case would prove nothing.
TEST (ProcessorBlocks, RawValuesBecomeTheRecordRoundedSwitchedOrPlain)
{
    struct Case
    {
        const char* id;
        float raw;
        std::function<void (ChorusParameters&)> expected;
        std::function<void (ChorusParameters&)> wrong;
    };

    // Switches are on strictly above 0.5, so 0.5 itself is off. Whole-number values round halves
    // up: 0.5, 2.5 and 4.5 become 1, 3 and 5, where rounding halves to even would give 0, 2 and 4.
    // Continuous values pass through unscaled and unsnapped, so -25 does not become -0.25 and
    // 2345.6 does not become 2350.
    const Case cases[] {
        { "bypass", 0.5f, [] (auto& r) { r.bypass = false; }, [] (auto& r) { r.bypass = true; } },
        { "bypass", 0.51f, [] (auto& r) { r.bypass = true; }, [] (auto& r) { r.bypass = false; } },
        { "delta", 0.51f, [] (auto& r) { r.delta = true; }, [] (auto& r) { r.delta = false; } },
        { "feedback_enabled", 0.5f, [] (auto& r) { r.feedbackEnabled = false; }, [] (auto& r) { r.feedbackEnabled = true; } },
        { "voice_count", 2.5f, [] (auto& r) { r.voiceCount = 3; }, [] (auto& r) { r.voiceCount = 2; } },
        { "voice_count", 1.49f, [] (auto& r) { r.voiceCount = 1; }, [] (auto& r) { r.voiceCount = 2; } },
        { "mode", 0.5f, [] (auto& r) { r.mode = 1; }, [] (auto& r) { r.mode = 0; } },
        { "mod_shape", 4.5f, [] (auto& r) { r.modShape = 5; }, [] (auto& r) { r.modShape = 4; } },
        { "feedback", -25.0f, [] (auto& r) { r.feedback = -25.0f; }, [] (auto& r) { r.feedback = -0.25f; } },
        { "tone_lpf", 2345.6f, [] (auto& r) { r.toneLpf = 2345.6f; }, [] (auto& r) { r.toneLpf = 2350.0f; } },
    };

    for (const auto& c : cases)
    {
        OmbravaAudioProcessor p;
        // Written straight into the raw value: no parameter snapping stands between.
        p.apvts.getRawParameterValue (c.id)->store (c.raw);

        // Both start from the default record and each has one field set, so equality also requires
        // the record's defaults to match those of a new processor's parameters.
        ChorusParameters expected, wrong;
        c.expected (expected);
        c.wrong (wrong);

        const auto viaProcessor = renderThroughProcessor (p, 2);
        EXPECT_EQ (viaProcessor.audio, renderThroughEngine (expected, 2).audio) << c.id << " " << c.raw;
        EXPECT_NE (viaProcessor.audio, renderThroughEngine (wrong, 2).audio) << c.id << " " << c.raw;
    }
}

// The emptying is honoured by the queue's reader, so it is checked through a read.
void expectEmptyQueue (StereoVisualizerBuffer& queue)
{
    std::vector<float> l (StereoVisualizerBuffer::capacity), r (StereoVisualizerBuffer::capacity);
    EXPECT_EQ (queue.readStereoSamples (l.data(), r.data(), StereoVisualizerBuffer::capacity), 0);
    EXPECT_EQ (queue.fifo.getNumReady(), 0);
    // The sizes are settled first so that a count of zeros equal to the capacity means the whole
    // store was wiped, not merely that the read position moved on.
    ASSERT_EQ (queue.left.size(), (size_t) StereoVisualizerBuffer::capacity);
    ASSERT_EQ (queue.right.size(), (size_t) StereoVisualizerBuffer::capacity);
    EXPECT_EQ (std::count (queue.left.begin(), queue.left.end(), 0.0f), StereoVisualizerBuffer::capacity);
    EXPECT_EQ (std::count (queue.right.begin(), queue.right.end(), 0.0f), StereoVisualizerBuffer::capacity);
}

TEST (ProcessorBlocks, ResetAndPreparationEmptyTheVisualiserQueue)
{
    const std::function<void (OmbravaAudioProcessor&)> emptiers[] {
        [] (OmbravaAudioProcessor& p) { p.reset(); },
        [] (OmbravaAudioProcessor& p) { p.prepareToPlay (44100.0, 512); },
    };

    for (const auto& empty : emptiers)
    {
        OmbravaAudioProcessor p;
        p.prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 4; ++b)
        {
            auto buffer = noise (2, blockSize, b);
            p.processBlock (buffer, midi);
        }
        // 1024 samples must be waiting, or the emptying below would have nothing to prove.
        ASSERT_EQ (p.visualizerBuffer.fifo.getNumReady(), 4 * blockSize);

        empty (p);
        expectEmptyQueue (p.visualizerBuffer);
    }
}

TEST (ProcessorBlocks, ResetClearsTheEngineHistory)
{
    OmbravaAudioProcessor fresh, used;
    used.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    auto warmUp = noise (2, blockSize, 999);
    used.processBlock (warmUp, midi);
    // No second preparation follows: reset alone must bring this instance to the point where its
    // output equals that of one that has never run.
    used.reset();

    fresh.prepareToPlay (sampleRate, blockSize);
    auto a = noise (2, blockSize, 5);
    // Copied before processing, because processBlock overwrites its buffer.
    auto b = a;
    fresh.processBlock (a, midi);
    used.processBlock (b, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}
} // namespace
} // namespace Dorvane::Testing
