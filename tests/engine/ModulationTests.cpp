/*
 * Checks the chorus's modulation from the bare shape function up to whole engine renders. The
 * first tests pin shape values and slopes, and the next compare the LFO's held random values with
 * a second generator given the same seed. The engine tests then cover the matrix weights,
 * independence from block size, equal sides without spread, and the matrix phase in classic mode.
 * Internal state is read through ChorusEngineInspector, since the audio alone would not show it.
 */
#include "EngineTestSupport.h"

#include "engine/ModulationShape.h"

#include <gtest/gtest.h>

#include <random>

namespace Dorvane
{
namespace
{

struct ShapeCase
{
    int shape;
    float p;
    float expected;
};

TEST (ModulationShape, ValuesAcrossTheCycle)
{
    // For shape 2, write a = 2p on the rising half. The middle is the line a, and the ends are
    // parabolas: p = 0.05 gives a = 0.1 and 0.1 * 0.1 / 0.15 = 0.0666667, while p = 0.45 mirrors
    // this as 1 - 0.0666667. Shape 4 switches exactly at 0.5, which already belongs to the low
    // half. Shapes outside 0 to 5 give the midpoint 0.5.
    const ShapeCase cases[] {
        { 0, 0.0f, 0.5f }, { 0, 0.25f, 1.0f }, { 0, 0.5f, 0.5f }, { 0, 0.75f, 0.0f },
        { 1, 0.0f, 0.0f }, { 1, 0.25f, 0.5f }, { 1, 0.5f, 1.0f }, { 1, 0.75f, 0.5f },
        { 2, 0.0f, 0.0f }, { 2, 0.05f, 0.0666667f }, { 2, 0.25f, 0.5f }, { 2, 0.45f, 0.9333333f },
        { 2, 0.5f, 1.0f }, { 2, 0.075f, 0.15f }, { 2, 0.425f, 0.85f },
        { 3, 0.0f, 1.0f }, { 3, 0.25f, 0.75f }, { 3, 0.9f, 0.1f },
        { 4, 0.0f, 1.0f }, { 4, 0.4999f, 1.0f }, { 4, 0.5f, 0.0f }, { 4, 0.9f, 0.0f },
        { 5, 0.2f, 0.25f }, { 5, 0.7f, 0.75f },
        { 6, 0.3f, 0.5f }, { -1, 0.3f, 0.5f }, { 100, 0.9f, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (modulationShape (c.shape, c.p), c.expected, 2.0e-6f) << "shape " << c.shape << " at " << c.p;
}

TEST (ModulationShape, HyperTriJoinsFlanksContinuouslyWithTwiceTheirSlope)
{
    // Joins at a = 0.15 and a = 0.85 on the rising flank (p = 0.075, 0.425).
    constexpr float eps = 1.0e-3f;

    for (const auto join : { 0.075f, 0.425f })
    {
        const auto at = modulationShape (2, join);
        const auto before = modulationShape (2, join - eps);
        const auto after = modulationShape (2, join + eps);
        // The straight flank lies after the lower join but before the upper one, so the side to
        // measure depends on which join this is.
        const auto flankSlope = join < 0.25f ? (after - at) / eps : (at - before) / eps;
        const auto curveSlope = join < 0.25f ? (at - before) / eps : (after - at) / eps;

        EXPECT_NEAR (flankSlope, 2.0f, 0.02f);
        // The tolerance is wider here because the slope changes within eps: from a = 0.148 to 0.15
        // the quotient is about 3.973, not 4.
        EXPECT_NEAR (curveSlope, 4.0f, 0.1f) << "join at " << join;
    }

    // The parabolas arrive flat at the extremes.
    EXPECT_NEAR ((modulationShape (2, 0.5f) - modulationShape (2, 0.5f - eps)) / eps, 0.0f, 0.1f);
    // Over one eps the parabola rises by 0.002 * 0.002 / 0.15, a quotient of about 0.027, which is
    // inside the tolerance.
    EXPECT_NEAR ((modulationShape (2, eps) - modulationShape (2, 0.0f)) / eps, 0.0f, 0.1f);
}

TEST (LfoEngine, HeldValuesFollowTheSeededSequenceAtEachWrap)
{
    LfoEngine lfo;
    // Before prepare the generator has the standard library's default seed, 5489. prepare then
    // reseeds it, which is why the reference below starts from 1337.
    EXPECT_EQ (lfo.rng, std::mt19937 (5489u));

    lfo.prepare (48000.0);
    std::mt19937 reference (1337u);

    // 0.8 Hz at 48 kHz wraps every 60000 samples.
    for (int wrap = 0; wrap < 3; ++wrap)
    {
        const float before[3] { lfo.sampleHold[0], lfo.sampleHold[1], lfo.sampleHold[2] };

        // Stops one sample short of the wrap, so the held values must still be the old ones.
        for (int i = 0; i < 59999; ++i)
            lfo.advance (0.8f);

        for (int j = 0; j < 3; ++j)
            ASSERT_EQ (lfo.sampleHold[j], before[j]) << "wrap " << wrap;

        lfo.advance (0.8f);
        // If rounding left the sum just under 1, the wrap would come a sample late and the phase
        // would be close to 1 here.
        EXPECT_LT (lfo.phase, 1.0e-6);

        // Each wrap draws one number per voice, in voice order, so the reference must be called in
        // the same order. The factor 2^-32 scales the 32-bit draw to the range 0 to 1.
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ (lfo.sampleHold[j], (float) reference() * 0x1p-32f) << "wrap " << wrap << " voice " << j;
    }
}

TEST (LfoEngine, PrepareRestartsTheSequenceAndResetContinuesIt)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 512);
    ChorusParameters p;
    p.modShape = 5;
    p.rate = 100.0f;

    // One wrap per 480 samples.
    juce::AudioBuffer<float> buffer (2, 600);
    buffer.clear();
    engine.processBlock (buffer, p, nullptr);

    std::mt19937 reference (1337u);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (ChorusEngineInspector::lfo (engine).sampleHold[j], (float) reference() * 0x1p-32f);

    // The reference is not reseeded here. The first block used three draws, so after the reset
    // voice 0 must hold the fourth.
    engine.reset();
    engine.processBlock (buffer, p, nullptr);
    EXPECT_EQ (ChorusEngineInspector::lfo (engine).sampleHold[0], (float) reference() * 0x1p-32f)
        << "reset keeps the generator running";

    // A new prepare also puts the held values back to the midpoint until the next wrap.
    engine.prepare (48000.0, 512);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (ChorusEngineInspector::lfo (engine).sampleHold[j], 0.5f);
}

TEST (ChorusEngine, MatrixWeightsShrinkOnlyPastTheLimit)
{
    struct Case { float d, rate; float w[3]; };
    // The weights stay whole while d * rate is at most 1.2 and shrink by 1.2 / (d * rate) above
    // that. With d = 1 and rate = 2 the factor is 0.6, so 0.25 becomes 0.15; with d = 0.5 and rate
    // = 4.8 it is 0.5.
    const Case cases[] {
        { 0.35f, 0.8f, { 0.25f, 0.5f, 0.35f } },
        { 1.0f, 1.2f, { 0.25f, 0.5f, 0.35f } },
        { 1.0f, 2.0f, { 0.15f, 0.30f, 0.21f } },
        { 0.5f, 4.8f, { 0.125f, 0.25f, 0.175f } },
    };

    for (const auto& c : cases)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR (ChorusEngine::matrixWeight (c.d, c.rate, j), c.w[j], 1.0e-6f);
}

// Renders one setting in blocks of the given size.
std::vector<float> renderInBlocks (const ChorusParameters& p, int blockSize, int total, double rate = 48000.0)
{
    ChorusEngine engine;
    engine.prepare (rate, blockSize);
    std::vector<float> out;

    // total must be a multiple of blockSize, or the last block would run past it and lengthen the
    // output.
    for (int done = 0; done < total; done += blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        TestSignals::fill (buffer, done, rate);
        engine.processBlock (buffer, p, nullptr);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    return out;
}

// The Pro Matrix sine comes from a phasor that is reseeded from the matrix phase at every
// block: if the two ever disagreed, the output would depend on how the host cuts blocks.
TEST (ChorusEngine, MatrixSineDoesNotDependOnBlockSize)
{
    ChorusParameters p;
    p.mode = 1;
    p.depth = 100.0f;
    p.rate = 3.0f;
    p.modPhase = 45.0f;
    p.spread = 70.0f;

    // The phasor is seeded twice in the first render and 3000 times in the second, so any drift
    // between it and the matrix phase would show as a difference.
    const auto whole = renderInBlocks (p, 24000, 48000);
    const auto small = renderInBlocks (p, 16, 48000);
    ASSERT_EQ (whole.size(), small.size());

    // Compare frame by frame (the two renders interleave channels per block differently).
    auto maxDiff = 0.0f;
    const auto channelSample = [] (const std::vector<float>& v, int blockSize, int ch, int i)
    {
        // Each block is stored as its whole left channel, then its whole right one. For blocks of
        // 16, channel 1 and frame 20, the index is 1 * 32 + 16 + 4 = 52.
        const auto block = i / blockSize;
        return v[(std::size_t) (block * 2 * blockSize + ch * blockSize + i % blockSize)];
    };

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; ++i)
            maxDiff = std::max (maxDiff, std::abs (channelSample (whole, 24000, ch, i) - channelSample (small, 16, ch, i)));

    EXPECT_LT (maxDiff, 1.0e-4f);
}

TEST (ChorusEngine, NoSpreadMakesBothSidesModulateAlike)
{
    for (const auto mode : { 0, 1 })
        for (const auto shape : { 0, 1, 2, 3, 4, 5 })
        {
            ChorusEngine engine;
            engine.prepare (44100.0, 1024);
            ChorusParameters p;
            p.mode = mode;
            p.modShape = shape;
            p.spread = 0.0f;
            p.depth = 100.0f;
            p.rate = 7.0f;

            juce::AudioBuffer<float> buffer (2, 1024);
            bool same = true;

            for (int b = 0; b < 20; ++b)
            {
                TestSignals::fill (buffer, b * 1024, 44100.0);
                // Both sides get the same input, so a difference in the output can only come from
                // the processing. The comparison is exact, so the sides must agree in every step,
                // not just closely.
                buffer.copyFrom (1, 0, buffer, 0, 0, 1024);
                engine.processBlock (buffer, p, nullptr);

                for (int i = 0; i < 1024; ++i)
                    same = same && buffer.getSample (0, i) == buffer.getSample (1, i);
            }

            EXPECT_TRUE (same) << "mode " << mode << " shape " << shape;
        }
}

TEST (ChorusEngine, ClassicModeLeavesTheMatrixPhaseRunning)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 480);
    ChorusParameters p;
    p.rate = 1.5f;
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();

    for (int b = 0; b < 10; ++b)
        engine.processBlock (buffer, p, nullptr);

    EXPECT_EQ (ChorusEngineInspector::smoothedMode (engine), 0.0f);
    // The matrix phase runs at twice the rate: 2 * 1.5 Hz over 0.1 s gives 0.3 of a cycle. It
    // advances even while its output is unused, so a later change to matrix mode joins a phase
    // already in motion.
    EXPECT_NEAR (ChorusEngineInspector::matrixPhase (engine), 2.0 * 1.5 * 4800.0 / 48000.0, 1.0e-9);
}

} // namespace
} // namespace Dorvane
