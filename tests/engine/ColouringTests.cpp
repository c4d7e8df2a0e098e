/*
 * Checks how the engine colours sound, from single formulas up to whole blocks. The soft clipper
 * and the corner-frequency formula are compared with worked values. The saturation is then driven
 * one sample at a time on a bare AnalogBbdProcessor, whose filter states are read back to see
 * which passes ran. The remaining tests run a ChorusEngine block by block; those built on
 * FactorChange start from one that has already played loud audio, and read per-voice state through
 * ChorusEngineInspector after a parameter change.
 */
#include "EngineTestSupport.h"

#include "engine/SoftClip.h"

#include <gtest/gtest.h>

namespace Dorvane
{
namespace
{

TEST (SoftClip, CubicCurveHandsOverToHardLimit)
{
    // The values inside the limit fit x - 0.15x³: 0.5 gives 0.5 - 0.01875 = 0.48125, and 1.5 gives
    // 0.99375. At 1.6 the cubic would give 0.9856, so the expected 1.0 shows the hard limit has
    // taken over by then.
    const std::pair<float, float> cases[] {
        { 0.0f, 0.0f }, { 0.5f, 0.48125f }, { -0.5f, -0.48125f }, { 1.5f, 0.99375f },
        { -1.5f, -0.99375f }, { 1.6f, 1.0f }, { -2.0f, -1.0f }, { 1000.0f, 1.0f },
    };

    for (const auto& [in, out] : cases)
        EXPECT_NEAR (softClip (in), out, 1.0e-6f) << in;
}

TEST (ColourLowPass, CornerFollowsModelAndColourWithinLimits)
{
    struct Case { int model; float c; double rate; float corner; };
    // The upper limit is 0.45 of the sample rate: 32000 gives 14400. It meets the 100 Hz floor at
    // about 222.2 Hz and wins below that, so 150 gives 67.5 rather than 100.
    const Case cases[] {
        { 1, 0.5f, 48000.0, 10000.0f },
        { 1, 1.0f, 48000.0, 15000.0f },
        { 2, 0.5f, 48000.0, 6250.0f },
        { 2, 1.0f, 48000.0, 9000.0f },
        { 7, 0.5f, 48000.0, 10000.0f },     // unknown models colour like "Analog"
        { 1, 1.0f, 32000.0, 14400.0f },     // held below the Nyquist frequency
        { 1, -1.0f, 48000.0, 100.0f },      // colour is not clamped, the corner is
        { 1, 0.5f, 222.2222222, 100.0f },
        { 1, 0.5f, 150.0, 67.5f },          // rates below 222 Hz: the corner stays below Nyquist
    };

    for (const auto& c : cases)
        EXPECT_NEAR (colourCornerHz (c.model, c.c, c.rate), c.corner, 1.0e-2f) << c.model << " " << c.c << " " << c.rate;

    EXPECT_EQ (allpassCoefficient (1), 0.28f);
    EXPECT_EQ (allpassCoefficient (2), 0.42f);
}

TEST (ChorusEngine, ColouringStaysStableAtVeryLowSampleRates)
{
    for (const auto model : { 1, 2 })
    {
        ChorusEngine engine;
        engine.prepare (150.0, 64);
        ChorusParameters p;
        p.bbdModel = model;

        juce::AudioBuffer<float> buffer (2, 64);
        auto peak = 0.0f;

        for (int b = 0; b < 200; ++b)
        {
            // The start frame advances by the block length, so the test signal runs on without
            // jumps between blocks.
            TestSignals::fill (buffer, b * 64, 150.0);
            engine.processBlock (buffer, p, nullptr);
            peak = std::max (peak, buffer.getMagnitude (0, 64));
        }

        EXPECT_TRUE (std::isfinite (peak)) << model;
        EXPECT_LT (peak, 10.0f) << model;
    }
}

TEST (OversampledSaturation, FactorZeroReturnsSilenceAndKeepsHistory)
{
    AnalogBbdProcessor bbd;
    // Puts something non-zero into the filters, so that unchanged history can be told apart from
    // cleared history.
    bbd.processOversampledSaturation (0.3f, 2.0f, 2);
    const auto before = bbd.upsampleState[0];

    EXPECT_EQ (bbd.processOversampledSaturation (0.7f, 2.0f, 0), 0.0f);
    EXPECT_EQ (bbd.upsampleState[0].x1, before.x1);
    EXPECT_EQ (bbd.upsampleState[0].y1, before.y1);
}

TEST (OversampledSaturation, RunsOnePassPerFactorAndReturnsTheLast)
{
    for (const auto factor : { 2, 4 })
    {
        AnalogBbdProcessor bbd;
        const auto y = bbd.processOversampledSaturation (0.25f, 1.5f, factor);

        // Only the first pass carries the (level-restored) input; later passes stuff zeros.
        EXPECT_EQ (bbd.upsampleState[0].x1, 0.0f);
        // The input is scaled by the factor to make up for the stuffed zeros. With factor 2, 0.25
        // enters as 0.5 and one zero follows, leaving 0.5 in x2; with factor 4, three zeros follow
        // and push it out of both slots.
        EXPECT_EQ (bbd.upsampleState[0].x2, factor == 2 ? 0.5f : 0.0f);
        EXPECT_EQ (y, bbd.downsampleState[2].y1);
    }
}

TEST (OversampledSaturation, PassesQuietSignalsAtUnityGain)
{
    for (const auto factor : { 2, 4 })
    {
        AnalogBbdProcessor bbd;
        auto y = 0.0f;
        // A constant input, repeated until the filters settle, leaves just the gain at zero
        // frequency to compare.
        for (int i = 0; i < 4000; ++i)
            y = bbd.processOversampledSaturation (0.01f, 1.0f, factor);

        EXPECT_NEAR (y, 0.01f - 0.15f * 1.0e-6f, 2.0e-6f) << factor;
    }
}

TEST (OversampledSaturation, LoudSignalsAreLimited)
{
    AnalogBbdProcessor bbd;
    auto peak = 0.0f;
    // A full-scale square wave with a 40-sample period. At drive 8 the clipper sits at its limit
    // of 1, so the level falls to about 0.125; the bounds leave room for filter ripple and still
    // reject silence.
    for (int i = 0; i < 4000; ++i)
        peak = std::max (peak, std::abs (bbd.processOversampledSaturation (i % 40 < 20 ? 1.0f : -1.0f, 8.0f, 4)));

    EXPECT_LT (peak, 0.2f) << "a drive of 8 limits the output near 1 / 8";
    EXPECT_GT (peak, 0.1f);
}

// Feeds loud driven audio, then silence, so that the saturation filters hold a decaying
// (non-zero) history when the factor changes.
struct FactorChange : ::testing::Test
{
    ChorusEngine engine;
    ChorusParameters p;
    juce::AudioBuffer<float> buffer { 2, 100 };

    void SetUp() override
    {
        engine.prepare (48000.0, 512);
        p.bbdDrive = 12.0f;
        p.oversampling = 1;
        p.feedback = 0.0f;
        p.depth = 0.0f;

        for (int b = 0; b < 10; ++b)
        {
            TestSignals::fill (buffer, b * 100, 48000.0);
            engine.processBlock (buffer, p, nullptr);
        }

        // Dropping to two voices before the silent blocks leaves voice 3 inactive with its history
        // from the loud blocks, which gives the tests a voice that a factor change must not touch.
        p.voiceCount = 2;
        for (int b = 0; b < 2; ++b)
        {
            buffer.clear();
            engine.processBlock (buffer, p, nullptr);
        }
    }

    static bool saturationHistoryIsZero (const AnalogBbdProcessor& bbd)
    {
        // Compares exactly with zero over all three stages in both directions, so even a tiny
        // decaying remainder counts as history.
        for (int k = 0; k < 3; ++k)
            for (const auto* s : { &bbd.upsampleState[k], &bbd.downsampleState[k] })
                if (s->x1 != 0.0f || s->x2 != 0.0f || s->y1 != 0.0f || s->y2 != 0.0f)
                    return false;
        return true;
    }
};

TEST_F (FactorChange, ClearsTheSaturationFiltersOfActiveVoicesOnly)
{
    for (int j = 0; j < 3; ++j)
    {
        // These preconditions keep the later checks meaningful: filters that were already empty
        // would look cleared without any factor change.
        ASSERT_EQ (ChorusEngineInspector::leftBbd (engine, j).oversamplingFactor, 2);
        ASSERT_FALSE (saturationHistoryIsZero (ChorusEngineInspector::leftBbd (engine, j)));
    }

    p.oversampling = 2;
    // One silent frame is enough to apply the new factor. The filters are inspected after that
    // frame has run, so a non-zero sample reaching the saturation would refill them and hide the
    // clearing.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    engine.processBlock (one, p, nullptr);

    for (int j = 0; j < 2; ++j)
    {
        const auto& bbd = ChorusEngineInspector::leftBbd (engine, j);
        EXPECT_EQ (bbd.oversamplingFactor, 4);
        EXPECT_TRUE (saturationHistoryIsZero (bbd)) << "voice " << j + 1;
        EXPECT_NE (bbd.lowpassState.y1, 0.0f) << "the colour filters keep their history";
    }

    EXPECT_EQ (ChorusEngineInspector::leftBbd (engine, 2).oversamplingFactor, 2);
    EXPECT_FALSE (saturationHistoryIsZero (ChorusEngineInspector::leftBbd (engine, 2)));
}

TEST_F (FactorChange, DriveAtOrBelowTheGateTurnsSaturationOff)
{
    struct Case { float drive; int oversampling; int factor; };
    // The cases share one engine, so the factor has to follow the parameters in both directions,
    // for example from 4 back to 2 and then to 1. A factor of 1 means no saturation, which is also
    // what the out-of-range choice 9 gives.
    const Case cases[] {
        { 0.01f, 1, 1 },     // gate: no saturation at 0.01 dB
        { 0.005f, 3, 1 },    // "Auto" asks for 2x, the gate keeps it off
        { 0.011f, 1, 2 },
        { 0.011f, 2, 4 },
        { 6.0f, 3, 2 },
        { 6.0f, 0, 1 },
        { 6.0f, 9, 1 },
    };

    for (const auto& c : cases)
    {
        p.bbdDrive = c.drive;
        p.oversampling = c.oversampling;
        buffer.clear();
        engine.processBlock (buffer, p, nullptr);
        EXPECT_EQ (ChorusEngineInspector::leftBbd (engine, 0).oversamplingFactor, c.factor)
            << c.drive << " dB, choice " << c.oversampling;
    }
}

} // namespace
} // namespace Dorvane
