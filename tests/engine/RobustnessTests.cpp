// Long runs at the extremes of every setting: the output must stay finite and bounded.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace Dorvane
{
namespace
{

struct ExtremeCase
{
    const char* name;
    double rate;
    float feedback;
    int bbdModel;
    float drive;
    int oversampling;
    float secondsPerSetting;
    float bound;
};

class Extremes : public ::testing::TestWithParam<ExtremeCase> {};

// Steps through every shape (and one outside the list), both modes and every voice count,
// holding each combination for a while, on a loud input that alternates noise and square bursts.
TEST_P (Extremes, StayFiniteAndBounded)
{
    const auto c = GetParam();
    ChorusEngine engine;
    engine.prepare (c.rate, 1024);

    juce::AudioBuffer<float> buffer (2, 1024);
    const auto blocksPerSetting = (int) (c.secondsPerSetting * c.rate / 1024.0);
    std::uint32_t noise = 7u;
    std::int64_t frame = 0;
    auto peak = 0.0f;

    for (int shape = 0; shape <= 6; ++shape)
        for (int mode = 0; mode < 2; ++mode)
            for (int voices = 1; voices <= 3; ++voices)
            {
                ChorusParameters p;
                p.mode = mode;
                p.modShape = shape;
                p.voiceCount = voices;
                p.feedback = c.feedback;
                p.bbdModel = c.bbdModel;
                p.bbdDrive = c.drive;
                p.oversampling = c.oversampling;
                p.interpolation = (shape + voices) % 3;
                p.depth = 100.0f;
                p.rate = shape % 2 == 0 ? 10.0f : 0.05f;
                p.modOffset = (float) (voices * 7 % 21);
                p.mix = 100.0f;
                p.modWidth = 200.0f;
                p.voice1Level = p.voice2Level = p.voice3Level = 6.0f;

                for (int b = 0; b < blocksPerSetting; ++b, frame += 1024)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 1024; ++i)
                        {
                            noise = noise * 1664525u + 1013904223u;
                            const auto burst = ((frame + i) / 4410) % 2 == 0;
                            buffer.setSample (ch, i, burst ? (float) (noise >> 8) * 0x1p-23f - 1.0f
                                                           : (((frame + i) / 37) % 2 == 0 ? 1.0f : -1.0f));
                        }

                    engine.processBlock (buffer, p, nullptr);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 1024; ++i)
                        {
                            const auto v = buffer.getSample (ch, i);
                            ASSERT_TRUE (std::isfinite (v)) << "shape " << shape << " mode " << mode << " voices " << voices;
                            peak = std::max (peak, std::abs (v));
                        }
                }
            }

    EXPECT_LT (peak, c.bound);
    EXPECT_GT (peak, 0.1f);
}

// 42 combinations each: about a minute of audio per case at 44.1 kHz, half a minute at 192 kHz.
INSTANTIATE_TEST_SUITE_P (LongRuns, Extremes, ::testing::Values (
    // Driven voices saturate near full scale. Clean voices at +6 dB with 90 % feedback ring
    // up to about twelve times the input; the tanh in the feedback path keeps that bounded.
    ExtremeCase { "PositiveFeedbackVintageDriven4x44k", 44100.0, 90.0f, 2, 18.0f, 2, 1.5f, 4.0f },
    ExtremeCase { "NegativeFeedbackAnalogDriven4x192k", 192000.0, -90.0f, 1, 18.0f, 2, 0.75f, 4.0f },
    ExtremeCase { "PositiveFeedbackCleanSinc192k", 192000.0, 90.0f, 0, 0.0f, 0, 0.75f, 30.0f },
    ExtremeCase { "NegativeFeedbackAnalogAuto44k", 44100.0, -90.0f, 1, 18.0f, 3, 1.5f, 4.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace Dorvane

namespace Dorvane
{
namespace
{

// A host that sends a NaN or an infinity as a parameter value must not make the engine read
// outside its delay lines, and the bad value may cost at most the blocks in which it is
// present: the output stays finite throughout, and once good values return the very next
// block is live audio again, with the modulators moving.
TEST (NonFiniteParameters, StayFiniteAndRecoverWithinOneBlock)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case { const char* name; void (*apply) (ChorusParameters&, float); float value; };
    const Case cases[] {
        { "rate NaN",         [] (ChorusParameters& p, float v) { p.rate = v; },        nan },
        { "rate inf",         [] (ChorusParameters& p, float v) { p.rate = v; },        inf },
        { "depth NaN",        [] (ChorusParameters& p, float v) { p.depth = v; },       nan },
        { "offset NaN",       [] (ChorusParameters& p, float v) { p.modOffset = v; },   nan },
        { "phase NaN",        [] (ChorusParameters& p, float v) { p.modPhase = v; },    nan },
        { "phase inf",        [] (ChorusParameters& p, float v) { p.modPhase = v; },    inf },
        { "spread NaN",       [] (ChorusParameters& p, float v) { p.spread = v; },      nan },
        { "feedback NaN",     [] (ChorusParameters& p, float v) { p.feedback = v; },    nan },
        { "mix NaN",          [] (ChorusParameters& p, float v) { p.mix = v; },         nan },
        { "width NaN",        [] (ChorusParameters& p, float v) { p.modWidth = v; },    nan },
        { "drive NaN",        [] (ChorusParameters& p, float v) { p.bbdDrive = v; },    nan },
        { "drive inf",        [] (ChorusParameters& p, float v) { p.bbdDrive = v; },    inf },
        { "colour NaN",       [] (ChorusParameters& p, float v) { p.color = v; },       nan },
        { "voice 1 NaN",      [] (ChorusParameters& p, float v) { p.voice1Level = v; }, nan },
        { "voice 2 inf",      [] (ChorusParameters& p, float v) { p.voice2Level = v; }, inf },
        { "voice 3 NaN",      [] (ChorusParameters& p, float v) { p.voice3Level = v; }, nan },
        { "output NaN",       [] (ChorusParameters& p, float v) { p.outputGain = v; },  nan },
        { "output inf",       [] (ChorusParameters& p, float v) { p.outputGain = v; },  inf },
        { "low-pass NaN",     [] (ChorusParameters& p, float v) { p.toneLpf = v; },     nan },
        { "high-pass NaN",    [] (ChorusParameters& p, float v) { p.toneHpf = v; },     nan },
    };

    for (const auto& c : cases)
        for (const auto mode : { 0, 1 })
            for (const auto interpolation : { 0, 1 })
            {
                ChorusEngine engine;
                engine.prepare (48000.0, 512);

                ChorusParameters good;
                good.mode = mode;
                good.interpolation = interpolation;
                good.mix = 100.0f;
                good.oversampling = 2;
                good.bbdDrive = 6.0f;
                auto bad = good;
                c.apply (bad, c.value);

                juce::AudioBuffer<float> buffer (2, 512);
                for (int block = 0; block < 8; ++block)
                {
                    const auto badBlock = block == 2 || block == 3;

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 512; ++i)
                            buffer.setSample (ch, i, std::sin (0.05f * (float) (i + 512 * block)));

                    const auto phaseBefore = ChorusEngineInspector::lfo (engine).phase;
                    engine.processBlock (buffer, badBlock ? bad : good, nullptr);

                    auto energy = 0.0;
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 512; ++i)
                        {
                            const auto v = buffer.getSample (ch, i);
                            ASSERT_TRUE (std::isfinite (v))
                                << c.name << " mode " << mode << " interpolation " << interpolation << " block " << block;
                            energy += v * v;
                        }

                    if (block == 4)
                    {
                        EXPECT_GT (energy, 1.0) << c.name << ": silent after good values returned";
                        EXPECT_TRUE (std::isfinite (ChorusEngineInspector::matrixPhase (engine))) << c.name;
                        EXPECT_NE (ChorusEngineInspector::lfo (engine).phase, phaseBefore) << c.name << ": modulation stopped";
                    }
                }
            }
}

// One NaN or infinite sample from an upstream plug-in is taken as silence before it reaches
// the lines, the feedback or a filter: the block renders as if the sample had been 0, and
// so does every block after it.
TEST (NonFiniteInput, CountsAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto bad : { nan, inf, -inf })
        for (const auto channels : { 1, 2 })
        {
            ChorusEngine hit, clean;
            hit.prepare (44100.0, 512);
            clean.prepare (44100.0, 512);
            ChorusParameters p;
            p.feedback = 60.0f;
            p.bbdDrive = 9.0f;

            for (int block = 0; block < 6; ++block)
            {
                juce::AudioBuffer<float> a (channels, 512);
                TestSignals::fill (a, block * 512, 44100.0);
                if (block == 1)
                    a.setSample (channels - 1, 100, 0.0f);
                juce::AudioBuffer<float> b (a);
                if (block == 1)
                    b.setSample (channels - 1, 100, bad);

                clean.processBlock (a, p, nullptr);
                hit.processBlock (b, p, nullptr);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                            << bad << ", " << channels << " channels, block " << block << ", sample " << i;
            }
        }
}

// A state that goes non-finite all the same (here a finite voice level so high that its gain
// overflows) is cleared within the block: the output stays finite, and the next block with a
// sane level is live audio.
TEST (NonFiniteState, IsClearedWithinTheBlock)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 512);
    ChorusParameters good;
    good.mix = 100.0f;
    good.feedback = 90.0f;
    auto overflowing = good;
    overflowing.voice1Level = 1000.0f;

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 6; ++block)
    {
        TestSignals::fill (buffer, block * 512, 48000.0);
        engine.processBlock (buffer, block == 2 ? overflowing : good, nullptr);

        auto energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << ", sample " << i;
                energy += buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }

        EXPECT_TRUE (std::isfinite (ChorusEngineInspector::feedbackState (engine)[0]));
        if (block == 3)
        {
            EXPECT_GT (energy, 1.0);
        }
    }
}

} // namespace
} // namespace Dorvane
