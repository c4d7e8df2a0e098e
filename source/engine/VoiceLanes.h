#pragma once

#include "AnalogBbdProcessor.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace Dorvane::VoiceLanes
{

// Four colouring chains of one sample side by side, in a 16-byte vector (the width every
// x86-64 CPU computes natively). The engine's six chains run as two such groups.
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int LaneMask __attribute__ ((vector_size (16)));

constexpr int width = 4;

struct SectionState
{
    Lanes x1 {}, x2 {}, y1 {}, y2 {};
};

// The previous output enters last, so each sample waits on the last one for one multiply
// and one subtraction only.
inline Lanes section (const BiquadCoefficients& c, SectionState& s, Lanes x) noexcept
{
    const Lanes y = ((c.b0 * x + c.b1 * s.x1) + (c.b2 * s.x2 - c.a2 * s.y2)) - c.a1 * s.y1;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// a where the mask is set, b elsewhere, as bit operations. Written with the SSE2 operations
// themselves where there are some: GCC turns the plain form into a scalar branch per lane.
inline Lanes select (LaneMask mask, Lanes a, Lanes b) noexcept
{
#if defined (__SSE2__)
    const auto m = (__m128) mask;
    return (Lanes) _mm_or_ps (_mm_and_ps (m, (__m128) a), _mm_andnot_ps (m, (__m128) b));
#else
    return (Lanes) (((LaneMask) a & mask) | ((LaneMask) b & ~mask));
#endif
}

inline Lanes softClip (Lanes v) noexcept
{
    const Lanes one = Lanes {} + 1.0f;
    const Lanes cubic = v - 0.15f * v * v * v;
    return select (v > 1.5f, one, select (v < -1.5f, -one, cubic));
}

// The colouring state of the active chains, held in lanes for the length of one block.
struct ColourState
{
    SectionState up[3], down[3];
    Lanes allpassX[4] {}, allpassY[4] {};
    SectionState lowPass;

    // `chains` and `active` hold one entry per lane.
    void load (AnalogBbdProcessor* const* chains, const bool* active) noexcept
    {
        for (int l = 0; l < width; ++l)
        {
            if (! active[l])
                continue;

            const auto& p = *chains[l];
            for (int k = 0; k < 3; ++k)
            {
                loadSection (up[k], p.upsampleState[k], l);
                loadSection (down[k], p.downsampleState[k], l);
            }
            for (int k = 0; k < 4; ++k)
            {
                allpassX[k][l] = p.allpassX[k];
                allpassY[k][l] = p.allpassY[k];
            }
            loadSection (lowPass, p.lowpassState, l);
        }
    }

    void store (AnalogBbdProcessor* const* chains, const bool* active) const noexcept
    {
        for (int l = 0; l < width; ++l)
        {
            if (! active[l])
                continue;

            auto& p = *chains[l];
            for (int k = 0; k < 3; ++k)
            {
                storeSection (up[k], p.upsampleState[k], l);
                storeSection (down[k], p.downsampleState[k], l);
            }
            for (int k = 0; k < 4; ++k)
            {
                p.allpassX[k] = allpassX[k][l];
                p.allpassY[k] = allpassY[k][l];
            }
            storeSection (lowPass, p.lowpassState, l);
        }
    }

private:
    static void loadSection (SectionState& s, const BiquadState& b, int l) noexcept
    {
        s.x1[l] = b.x1;
        s.x2[l] = b.x2;
        s.y1[l] = b.y1;
        s.y2[l] = b.y2;
    }

    static void storeSection (const SectionState& s, BiquadState& b, int l) noexcept
    {
        b.x1 = s.x1[l];
        b.x2 = s.x2[l];
        b.y1 = s.y1[l];
        b.y2 = s.y2[l];
    }
};

// The soft clip at `factor` times the rate: zero stuffing, interpolation cascade, clip,
// decimation cascade, once per pass; the last pass's output is the result.
inline Lanes saturateOversampled (ColourState& st, const OversamplingDesign& design,
                                  Lanes x, float driveGain, float inverseDriveGain, int factor) noexcept
{
    Lanes output {};

    for (int i = 0; i < factor; ++i)
    {
        Lanes u = i == 0 ? x * (float) factor : Lanes {};

        for (int k = 0; k < 3; ++k)
            u = section (design.sections[k], st.up[k], u);

        u = softClip (u * driveGain) * inverseDriveGain;

        for (int k = 0; k < 3; ++k)
            u = section (design.sections[k], st.down[k], u);

        output = u;
    }

    return output;
}

inline Lanes allPassAndLowPass (ColourState& st, float a, const ColourLowPassDesign& lp, Lanes x) noexcept
{
    for (int k = 0; k < 4; ++k)
    {
        const Lanes y = (a * x + st.allpassX[k]) - a * st.allpassY[k];
        st.allpassX[k] = x;
        st.allpassY[k] = y;
        x = y;
    }

    auto& s = st.lowPass;
    const Lanes y = ((lp.halfOneMinusCos * x + lp.oneMinusCos * s.x1) + (lp.halfOneMinusCos * s.x2 - lp.oneMinusAlpha * s.y2)
                     + lp.twoCos * s.y1)
                    * lp.inverseOnePlusAlpha;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

} // namespace Dorvane::VoiceLanes
