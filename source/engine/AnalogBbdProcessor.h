#pragma once

#include "BiquadCoefficients.h"

namespace Dorvane
{

// The colouring state of one voice on one side: the oversampled saturation's filter
// histories, four all-pass stages and the colour low-pass.
class AnalogBbdProcessor
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // One base-rate sample through the soft clip at `factor` times the rate.
    float processOversampledSaturation (float x, float driveGain, int factor) noexcept;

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

} // namespace Dorvane
