#pragma once

namespace Dorvane
{

// Normalised biquad coefficients: the design divides by its own a0 before storing, so the
// stored a0 stays 1 and the filter step never reads it.
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a0 = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// Direct-form-I history of one biquad channel.
struct BiquadState
{
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
};

} // namespace Dorvane
