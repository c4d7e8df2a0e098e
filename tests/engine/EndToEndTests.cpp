#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace Dorvane
{
namespace
{

std::vector<float> whiteNoise (int count, std::uint32_t seed)
{
    std::vector<float> v ((std::size_t) count);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) (seed >> 8) * 0x1p-23f - 1.0f;
    }
    return v;
}

int lagOfPeakCorrelation (const std::vector<float>& in, const std::vector<float>& out, int maxLag)
{
    auto bestLag = -1;
    auto best = 0.0;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        auto sum = 0.0;
        for (std::size_t i = (std::size_t) lag; i < out.size(); ++i)
            sum += (double) out[i] * (double) in[i - (std::size_t) lag];

        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    return bestLag;
}

struct DelayCase
{
    double rate;
    float offsetMs;
    int interpolation;
    int expectedLag;
};

class StillVoice : public ::testing::TestWithParam<DelayCase> {};

// One clean voice at depth 0 is a plain delay of its base time (plus the offset) through
// the tone filters; the dry path is mixed out.
TEST_P (StillVoice, DelaysTheInputByItsBaseTime)
{
    const auto c = GetParam();
    auto p = stillParameters();
    p.voiceCount = 1;
    p.mix = 100.0f;
    p.modOffset = c.offsetMs;
    p.interpolation = c.interpolation;

    ChorusEngine engine;
    engine.prepare (c.rate, 8192);
    const auto input = whiteNoise (8192, 42u);

    juce::AudioBuffer<float> buffer (2, 8192);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 8192);
    engine.processBlock (buffer, p, nullptr);

    const std::vector<float> output (buffer.getReadPointer (0), buffer.getReadPointer (0) + 8192);

    // The input through the engine's own tone designs; the output must be exactly this, delayed.
    const auto& hpf = ChorusEngineInspector::hpf (engine);
    const auto& lpf = ChorusEngineInspector::lpf (engine);
    BiquadState hs, ls;
    const auto step = [] (const BiquadCoefficients& k, BiquadState& s, float x)
    {
        const auto y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
        s = { x, s.x1, y, s.y1 };
        return y;
    };

    std::vector<float> filtered (input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        filtered[i] = step (lpf, ls, step (hpf, hs, input[i]));

    const auto lag = lagOfPeakCorrelation (filtered, output, 1200);
    ASSERT_EQ (lag, c.expectedLag);

    for (int i = 0; i < 8192; ++i)
    {
        const auto expected = i >= lag ? filtered[(std::size_t) (i - lag)] : 0.0f;
        // Rounding in the 80 Hz high-pass (poles close to 1) differs slightly between the two
        // orders of delay and filter; a wrong delay or any colouring is orders of magnitude away.
        ASSERT_NEAR (output[(std::size_t) i], expected, 1.0e-3f) << "sample " << i;
        ASSERT_EQ (buffer.getSample (1, i), output[(std::size_t) i]);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, StillVoice, ::testing::Values (
    DelayCase { 48000.0, 0.0f, 0, 24 },
    DelayCase { 48000.0, 0.0f, 1, 24 },
    DelayCase { 96000.0, 0.0f, 0, 48 },
    DelayCase { 192000.0, 0.0f, 2, 96 },
    DelayCase { 48000.0, 10.0f, 1, 504 },
    DelayCase { 44100.0, 9.5f, 0, 441 }));

} // namespace
} // namespace Dorvane
