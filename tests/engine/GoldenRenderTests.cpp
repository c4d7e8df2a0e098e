// Fixed renders across the engine's settings, each compared with the plain reference
// rendering at 44.1, 48, 96 and 192 kHz, and minute-long runs at full feedback on input up to
// full scale: the engine's own approximations and loop forms must stay within the tolerance.

#include "ReferenceTolerance.h"

#include <gtest/gtest.h>


#include <functional>
#include <string>

namespace Dorvane
{
namespace
{

// One named scenario. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
struct GoldenCase
{
    const char* name;
    double sampleRate;
    int channels;
    // Applied in order to the same parameter object, so a segment sees what earlier ones set: in
    // the transitions case mode stays 1 from the second segment until the fifth sets it to 0.
    std::vector<std::function<void (ChorusParameters&)>> segments;
};

// Each segment changes the parameters and runs 6000 frames in blocks of uneven sizes,
// without a new preparation, so transitions between settings are part of the render.
Deviation render (const GoldenCase& c, double sampleRate, KernelPath path)
{
    ComparedRenders renders (path);
    renders.prepare (sampleRate);
    StereoVisualizerBuffer queue;

    // These sum to 2439 frames, so a segment goes twice round the list, then takes 512, 37, 256
    // and 1, and ends with a block cut from 480 to 316 frames.
    static constexpr int blockSizes[] { 512, 37, 256, 1, 480, 1024, 129 };
    ChorusParameters params;
    // Runs on across segments, so the input signal has no jump where the settings change.
    std::int64_t frame = 0;

    for (const auto& change : c.segments)
    {
        change (params);
        int done = 0;

        for (int b = 0; done < 6000; ++b)
        {
            const auto n = std::min (blockSizes[b % 7], 6000 - done);
            juce::AudioBuffer<float> buffer (c.channels, n);
            TestSignals::fill (buffer, frame, sampleRate);
            renders.process (buffer, params, &queue);

            // Both channels go to the same scratch array because the samples are thrown away; the
            // loop leaves the queue empty for the next block.
            float discard[4096];
            while (queue.readStereoSamples (discard, discard, 4096) > 0) {}

            done += n;
            frame += n;
        }
    }

    return renders.deviation;
}

// The list is built on the first call and shared after that, so an index picks the same case for
// the test body and for its name.
const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> cases {
        { "Defaults48k", 48000.0, 2, { [] (ChorusParameters&) {} } },

        { "HeaviestMatrixSine48k", 48000.0, 2, { [] (ChorusParameters& p) {
              p.mode = 1; p.voiceCount = 3; p.bbdModel = 2; p.bbdDrive = 18.0f;
              p.oversampling = 2; p.interpolation = 1; p.modShape = 0; } } },

        { "ClassicTriangleAnalog2x44k", 44100.0, 2, { [] (ChorusParameters& p) {
              p.voiceCount = 2; p.modShape = 1; p.bbdDrive = 6.0f; p.oversampling = 1;
              p.feedback = -60.0f; p.rate = 2.5f; p.depth = 80.0f; } } },

        { "MatrixHyperTriCleanSincMono96k", 96000.0, 1, { [] (ChorusParameters& p) {
              p.mode = 1; p.modShape = 2; p.bbdModel = 0; p.interpolation = 2;
              p.voiceCount = 1; p.rate = 4.0f; p.depth = 100.0f; } } },

        { "ClassicRampVintageAuto44k", 44100.0, 2, { [] (ChorusParameters& p) {
              p.modShape = 3; p.bbdModel = 2; p.oversampling = 3; p.bbdDrive = 3.0f;
              p.spread = 40.0f; p.modPhase = 90.0f; p.modOffset = 10.0f; p.modWidth = 150.0f;
              p.color = 85.0f; p.voice2Level = -6.0f; } } },

        { "MatrixSquareDrivenAtBaseRate48k", 48000.0, 2, { [] (ChorusParameters& p) {
              // Oversampling 0 gives factor 1 in the reference, so 12 dB of drive is clipped at
              // the base rate.
              p.mode = 1; p.modShape = 4; p.bbdDrive = 12.0f; p.oversampling = 0;
              p.feedback = 90.0f; p.delta = true; p.mix = 70.0f; p.outputGain = -6.0f; } } },

        { "ClassicSampleHold96k", 96000.0, 2, { [] (ChorusParameters& p) {
              // At 20 Hz and 96 kHz the classic phase wraps about every 4800 frames, so this
              // segment draws fresh held values once.
              p.modShape = 5; p.rate = 20.0f; p.mix = 100.0f; p.depth = 90.0f;
              p.interpolation = 1; p.toneHpf = 200.0f; p.toneLpf = 6000.0f; } } },

        { "MatrixSampleHoldVintage4xMono44k", 44100.0, 1, { [] (ChorusParameters& p) {
              p.mode = 1; p.modShape = 5; p.bbdModel = 2; p.oversampling = 2; p.bbdDrive = 18.0f;
              p.feedback = -90.0f; p.rate = 3.0f; } } },

        { "TransitionsAndBypass48k", 48000.0, 2, {
              [] (ChorusParameters& p) { p.voiceCount = 1; p.modShape = 0; },
              [] (ChorusParameters& p) { p.mode = 1; p.voiceCount = 3; p.modOffset = 20.0f; p.toneLpf = 9000.0f; },
              [] (ChorusParameters& p) { p.bypass = true; },
              [] (ChorusParameters& p) { p.bypass = false; p.modShape = 6; p.oversampling = 1; p.bbdDrive = 9.0f; },
              [] (ChorusParameters& p) { p.oversampling = 2; p.mode = 0; p.modShape = 2; p.delta = true; },
              [] (ChorusParameters& p) { p.delta = false; p.feedbackEnabled = false; p.modWidth = 0.0f; p.spread = 0.0f; } } },
    };

    return cases;
}

// The parameter is an index into goldenCases().
class GoldenRender : public ::testing::TestWithParam<std::size_t> {};

TEST_P (GoldenRender, OutputMatchesTheReferenceAtEveryRate)
{
    const auto& c = goldenCases()[GetParam()];

    // Eight renders per case. EXPECT rather than ASSERT lets the other combinations run and report
    // after one has failed.
    for (const auto path : { KernelPath::selected, KernelPath::baseline })
        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            const auto deviation = render (c, rate, path);
            EXPECT_TRUE (deviation.acceptable()) << c.name << " at " << rate << " Hz, " << describe (path) << ": " << deviation.describe();
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, GoldenRender, ::testing::Range<std::size_t> (0, goldenCases().size()),
                          [] (const auto& testInfo) { return std::string (goldenCases()[testInfo.param].name); });

// A minute of full-scale noise and square bursts at +-90 % feedback, the loudest the loop gets.
struct LongCase
{
    const char* name;
    float feedback;
    void (*apply) (ChorusParameters&);
    KernelPath path;
};

class LongRender : public ::testing::TestWithParam<LongCase> {};

TEST_P (LongRender, StaysWithTheReferenceForAMinute)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    ComparedRenders renders (c.path);
    renders.prepare (rate);

    ChorusParameters p;
    p.feedback = c.feedback;
    // Runs after the feedback is set, so a case could override it; the three listed leave it
    // alone.
    c.apply (p);

    juce::AudioBuffer<float> buffer (2, 512);
    std::uint32_t noise = 99u;

    // 60 s at 48 kHz is 2,880,000 frames, exactly 5625 blocks of 512, so the last block needs no
    // shortening.
    for (std::int64_t frame = 0; frame < (std::int64_t) (60.0 * rate); frame += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // The generator steps in the square bursts too and runs through channel 0 before
                // channel 1, so the two channels carry different noise but the same square wave.
                noise = noise * 1664525u + 1013904223u;
                // Half a second of noise alternates with half a second of square wave, starting
                // with noise. The noise spans -1 to just under 1; the square flips every 55
                // frames, a tone of about 436 Hz.
                const auto burst = ((frame + i) / 24000) % 2 == 0;
                buffer.setSample (ch, i, burst ? (float) (noise >> 8) * 0x1p-23f - 1.0f
                                               : (((frame + i) / 55) % 2 == 0 ? 1.0f : -1.0f));
            }

        renders.process (buffer, p);
    }

    EXPECT_TRUE (renders.deviation.acceptable()) << c.name << ": " << renders.deviation.describe();
}

INSTANTIATE_TEST_SUITE_P (FullFeedback, LongRender, ::testing::Values (
    LongCase { "DefaultsPlus90", 90.0f, [] (ChorusParameters&) {}, KernelPath::selected },
    LongCase { "HeaviestMinus90", -90.0f, [] (ChorusParameters& p) {
        p.mode = 1; p.bbdModel = 2; p.bbdDrive = 18.0f; p.oversampling = 2; p.interpolation = 1; }, KernelPath::selected },
    LongCase { "HeaviestMinus90Baseline", -90.0f, [] (ChorusParameters& p) {
        // Same settings as the case before, on the other kernel path.
        p.mode = 1; p.bbdModel = 2; p.bbdDrive = 18.0f; p.oversampling = 2; p.interpolation = 1; }, KernelPath::baseline }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace Dorvane
