// The engine against the plain sample-by-sample reference across sample rates (down to where
// the shortest delay is a fraction of a sample), every shape, both modes, models, reads,
// oversampling, block sizes, mono and stereo, with settings changing on the way.

#include "ReferenceTolerance.h"

#include <gtest/gtest.h>



namespace Dorvane
{
namespace
{

// Both tests below fill this by position in braces, so the field order is part of those calls: the
// six neighbouring ints could swap places without a compile error.
struct ComparisonCase
{
    double rate;
    int channels;
    int shape;
    int mode;
    int bbdModel;
    int interpolation;
    int oversampling;
    float drive;
};

std::string describe (const ComparisonCase& c)
{
    return std::to_string ((int) c.rate) + " Hz, " + std::to_string (c.channels) + " ch, shape " + std::to_string (c.shape)
         + ", mode " + std::to_string (c.mode) + ", model " + std::to_string (c.bbdModel) + ", read " + std::to_string (c.interpolation)
         + ", oversampling " + std::to_string (c.oversampling) + ", drive " + std::to_string (c.drive);
}

// The engine and its references run through twelve blocks with no reset between them, so state
// built up under one group of settings meets the next. A failed ASSERT returns from this function
// only: that case skips its queue check, and the calling test goes on to the next case.
void compare (const ComparisonCase& c, KernelPath path)
{
    ComparedRenders renders (path);
    renders.prepare (c.rate);
    StereoVisualizerBuffer engineQueue, referenceQueue;

    // The 1000-frame block at step 6 exceeds the 512 given to prepare(), so blocks above the
    // announced maximum are compared too.
    static constexpr int blockSizes[] { 1, 17, 64, 333, 512, 2, 1000 };
    std::int64_t frame = 0;

    for (int step = 0; step < 12; ++step)
    {
        ChorusParameters p;
        p.modShape = c.shape;
        // Steps 3, 7 and 11 run in the other mode, so the mode changes mid-stream in both
        // directions.
        p.mode = step % 4 == 3 ? 1 - c.mode : c.mode;
        p.bbdModel = c.bbdModel;
        p.interpolation = c.interpolation;
        p.oversampling = c.oversampling;
        p.bbdDrive = c.drive;
        p.voiceCount = 1 + step % 3;
        p.rate = step % 2 == 0 ? 9.5f : 0.7f;
        p.depth = step % 5 == 0 ? 0.0f : 100.0f;
        p.spread = (float) (step * 13 % 101);
        // Step 2 gives 94 - 400 = -306 and step 8 gives 16 - 400 = -384, so negative phases are
        // covered, even beyond a full turn.
        p.modPhase = (float) (step * 47 % 360) - (step % 3 == 2 ? 400.0f : 0.0f);
        p.modOffset = step % 3 == 1 ? 20.0f : (float) step;
        p.feedback = step % 2 == 0 ? 90.0f : -75.0f;
        p.feedbackEnabled = step != 7;
        p.delta = step == 5;
        p.modWidth = (float) (step * 17 % 200);
        // At the 100 Hz rate half the sample rate is 50 Hz: the high-pass corner lies above it
        // from step 1 (70 Hz), the low-pass corner at every step.
        p.toneHpf = 40.0f + (float) step * 30.0f;
        p.toneLpf = 16000.0f - (float) step * 900.0f;
        p.bypass = step == 9;

        const auto n = blockSizes[step % 7];
        juce::AudioBuffer<float> a (c.channels, n);
        TestSignals::fill (a, frame, c.rate);
        renders.process (a, p, &engineQueue, &referenceQueue);
        frame += n;
        ASSERT_TRUE (renders.deviation.acceptable()) << describe (c) << ", " << describe (path) << ", step " << step << ": " << renders.deviation.describe();
    }

    // The queue receives what the output holds.
    float l1[4096], r1[4096], l2[4096], r2[4096];
    const auto n1 = engineQueue.readStereoSamples (l1, r1, 4096);
    ASSERT_EQ (n1, referenceQueue.readStereoSamples (l2, r2, 4096));
    Deviation queued;
    // The moved renderings write no queue, so the allowance is taken from the main comparison.
    // Passing l2 and r2 as their own moved copies then adds nothing to it.
    queued.reference = renders.deviation.reference;
    queued.clipEdge = renders.deviation.clipEdge;
    queued.add (l1, l2, l2, n1);
    queued.add (r1, r2, r2, n1);
    EXPECT_TRUE (queued.acceptable()) << describe (c) << ", " << describe (path) << ", queue: " << queued.describe();
}

TEST (EngineMatchesReference, AcrossRatesShapesAndModels)
{
    for (const auto rate : { 100.0, 2000.0, 8000.0, 22050.0, 44100.0, 192000.0 })
        for (int shape = 0; shape <= 6; ++shape)
            for (const auto path : { KernelPath::selected, KernelPath::baseline })
                compare ({ rate, 2, shape, shape % 2, shape % 3, shape % 3, 3, shape == 6 ? 0.0f : 4.0f }, path);
}

TEST (EngineMatchesReference, AcrossColouringAndReads)
{
    // The 0.005 drive is above zero yet under the 0.01 threshold of allowClipEdge(), so these
    // cases must match without the clip-edge allowance.
    for (const auto rate : { 100.0, 8000.0, 48000.0, 96000.0 })
        for (int model = 0; model < 3; ++model)
            for (int interpolation = 0; interpolation < 3; ++interpolation)
                for (const auto& [oversampling, drive] : { std::pair { 0, 18.0f }, { 1, 6.0f }, { 2, 18.0f }, { 3, 0.005f }, { 2, 0.0f } })
                    for (const auto path : { KernelPath::selected, KernelPath::baseline })
                        compare ({ rate, 1 + (model + interpolation) % 2, (model * 2 + oversampling) % 6, interpolation % 2,
                                   model, interpolation, oversampling, drive }, path);
}

} // namespace
} // namespace Dorvane
