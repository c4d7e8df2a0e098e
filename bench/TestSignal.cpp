/*
 * Builds a repeatable stereo input: seed and tones are fixed, so equal rate and length give equal
 * samples.
 */
#include "TestSignal.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace Dorvane
{

TestSignal TestSignal::noiseAndTones (double sampleRate, double seconds)
{
    const auto frames = (size_t) std::llround (sampleRate * seconds);
    TestSignal signal;
    signal.left.resize (frames);
    signal.right.resize (frames);

    constexpr double leftTones[3] { 110.0, 440.0, 1870.0 };
    constexpr double rightTones[3] { 165.0, 587.33, 2490.0 };
    constexpr double twoPi = 2.0 * std::numbers::pi;
    std::uint32_t noise = 0x2545f491u;

    auto whiteNoise = [&noise]
    {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, giving values from -0.5 to just under 0.5.
        return (float) (noise >> 8) * 0x1p-24f - 0.5f;
    };

    for (size_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate;
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            l += 0.18 * std::sin (twoPi * leftTones[k] * t);
            r += 0.18 * std::sin (twoPi * rightTones[k] * t);
        }
        // One generator feeds both sides in turn, so their noise differs. The peak stays within 3
        // * 0.18 + 0.3 * 0.5 = 0.69.
        signal.left[i] = (float) l + 0.3f * whiteNoise();
        signal.right[i] = (float) r + 0.3f * whiteNoise();
    }
    return signal;
}

} // namespace Dorvane
