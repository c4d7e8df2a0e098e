/*
 * Designs the colouring's filters and runs the scalar form of the oversampled soft clip for one
 * chain. The design functions keep no state and return plain terms, so a caller can reuse a result
 * for as long as its inputs stay the same. The filter histories live in the processor and carry
 * over from call to call, so samples must arrive in order and the design must match the factor
 * passed with it.
 */
#include "AnalogBbdProcessor.h"

#include "SoftClip.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

void AnalogBbdProcessor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

// Leaves oversamplingFactor alone: zeroed histories suit any factor.
void AnalogBbdProcessor::reset() noexcept
{
    for (auto& s : upsampleState)   s = {};
    for (auto& s : downsampleState) s = {};
    for (auto& v : allpassX)        v = 0.0f;
    for (auto& v : allpassY)        v = 0.0f;
    lowpassState = {};
}

float colourCornerHz (int bbdModel, float c, double sampleRate) noexcept
{
    const auto fc = bbdModel == 2 ? 5500.0f * c + 3500.0f
                                  : 10000.0f * c + 5000.0f;

    // The upper limit is applied last, so it wins if the two cross. At 44.1 kHz, c = 2 asks for
    // 25000 Hz and gets 19845.
    return std::min (std::max (fc, 100.0f), (float) (0.45 * sampleRate));
}

OversamplingDesign designOversamplingFilters (int factor) noexcept
{
    static constexpr float qTimesTwo[3] { 1.0352762f, 1.4142137f, 3.8637035f };

    // This is 2 pi x 0.38 / factor, which puts the corner at 0.38 of the base rate whatever the
    // factor: about 16.8 kHz at 44.1 kHz.
    const auto w = 2.3876104f / (float) factor;
    const auto cw = std::cos (w);
    const auto sw = std::sin (w);

    OversamplingDesign design;

    for (int k = 0; k < 3; ++k)
    {
        const auto alpha = sw / qTimesTwo[k];
        const auto a0 = 1.0f + alpha;
        auto& s = design.sections[k];
        // With a0 divided out, each section passes DC at gain 1, so the cascade's level does not
        // depend on the factor.
        s.b0 = (1.0f - cw) / 2.0f / a0;
        s.b1 = (1.0f - cw) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0f * cw / a0;
        s.a2 = (1.0f - alpha) / a0;
    }

    return design;
}

namespace
{
    float runSection (const BiquadCoefficients& c, BiquadState& s, float x) noexcept
    {
        const auto y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
}

ColourLowPassDesign designColourLowPass (int bbdModel, float c, double sampleRate) noexcept
{
    const auto fc = colourCornerHz (bbdModel, c, sampleRate);
    const auto w = 6.2831855f * fc / (float) sampleRate;
    const auto cw = std::cos (w);
    const auto alpha = std::sin (w) * 0.707f;
    const auto oneMinusCos = 1.0f - cw;

    ColourLowPassDesign d;
    d.halfOneMinusCos = oneMinusCos / 2.0f;
    d.oneMinusCos = oneMinusCos;
    d.twoCos = 2.0f * cw;
    d.oneMinusAlpha = 1.0f - alpha;
    d.onePlusAlpha = 1.0f + alpha;
    d.inverseOnePlusAlpha = 1.0f / d.onePlusAlpha;
    return d;
}

float AnalogBbdProcessor::processOversampledSaturation (float x, float driveGain, int factor) noexcept
{
    // Returns before the design below would divide by a zero factor.
    if (factor <= 0)
        return 0.0f;

    return processOversampledSaturation (x, driveGain, factor, designOversamplingFilters (factor));
}

float AnalogBbdProcessor::processOversampledSaturation (float x, float driveGain, int factor,
                                                        const OversamplingDesign& design) noexcept
{
    auto output = 0.0f;

    for (int i = 0; i < factor; ++i)
    {
        // Zero stuffing, with the gain that restores the level after the interpolation filter.
        auto u = i == 0 ? x * (float) factor : 0.0f;

        for (int k = 0; k < 3; ++k)
            u = runSection (design.sections[k], upsampleState[k], u);

        // Dividing by the drive undoes its gain, so driveGain must not be zero.
        u = softClip (u * driveGain) / driveGain;

        for (int k = 0; k < 3; ++k)
            u = runSection (design.sections[k], downsampleState[k], u);

        // Keeping the last pass alone is the decimation; the earlier ones still have to run to
        // advance both cascades.
        output = u;
    }

    return output;
}

} // namespace Dorvane
