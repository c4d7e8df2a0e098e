#pragma once

#include "BiquadCoefficients.h"

namespace Dorvane
{

struct OversamplingDesign;

// The colouring state of one voice on one side: the oversampled saturation's filter
// histories, four all-pass stages and the colour low-pass.
class AnalogBbdProcessor
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // One base-rate sample through the soft clip at `factor` times the rate.
    float processOversampledSaturation (float x, float driveGain, int factor) noexcept;

    // The same with the filter design already made for `factor` (it depends on nothing else,
    // so a caller may design it once for many samples).
    float processOversampledSaturation (float x, float driveGain, int factor,
                                        const OversamplingDesign& design) noexcept;

    double sampleRate = 44100.0;
    int oversamplingFactor = 1;
    BiquadState upsampleState[3];
    BiquadState downsampleState[3];
    float allpassX[4] {};
    float allpassY[4] {};
    BiquadState lowpassState;
};

// Corner of the colour low-pass for a model (2 "Vintage", any other "Analog") at colour c
// (colour / 100, unclamped), kept between 100 Hz and 0.45 x the sample rate so that the
// design stays stable at any rate.
float colourCornerHz (int bbdModel, float c, double sampleRate) noexcept;

// All-pass coefficient of a model (2 "Vintage", any other "Analog").
inline float allpassCoefficient (int bbdModel) noexcept
{
    return bbdModel == 2 ? 0.42f : 0.28f;
}

// The three sections of the sixth-order Butterworth low-pass around the oversampled soft clip.
struct OversamplingDesign
{
    BiquadCoefficients sections[3];
};

OversamplingDesign designOversamplingFilters (int factor) noexcept;

// Terms of the colour low-pass for one corner, in the form the colouring step uses them.
struct ColourLowPassDesign
{
    float halfOneMinusCos = 0.0f;   // (1 - cos w) / 2
    float oneMinusCos = 0.0f;       // 1 - cos w
    float twoCos = 0.0f;            // 2 cos w
    float oneMinusAlpha = 0.0f;
    float onePlusAlpha = 1.0f;
    float inverseOnePlusAlpha = 1.0f;
};

ColourLowPassDesign designColourLowPass (int bbdModel, float c, double sampleRate) noexcept;

} // namespace Dorvane
