#pragma once

#include "ColouringKernelTable.h"
#include "EngineChunk.h"

#include <cstring>

namespace Dorvane
{

// The colouring of the chunk's active chains, side by side in vector lanes of `Ops::width`
// floats: lanes 0 to 2 the left sides of voices 1 to 3, lanes 3 to 5 their right sides, in
// groups of `width` (the chunk's eight voice slots hold two groups of four or one of eight).
// `Ops` supplies the vector type and its few operations, so the same steps compile for the
// baseline instruction set and, in a file of its own, for AVX2 with FMA.
template <typename Ops>
struct ColouringKernel
{
    using V = typename Ops::V;
    static constexpr int width = Ops::width;
    static constexpr int numGroups = 8 / width;

    struct Section { V x1 {}, x2 {}, y1 {}, y2 {}; };

    struct State
    {
        Section up[3], down[3];
        V allpassX[4] {}, allpassY[4] {};
        Section lowPass;
    };

    static_assert (sizeof (State) * numGroups <= sizeof (ColouringLaneState));

    static V splat (float x) noexcept { return V {} + x; }

    // The previous output enters last, so each sample waits on the last one for one multiply
    // and one subtraction only.
    static V section (const BiquadCoefficients& c, Section& s, V x) noexcept
    {
        const auto y = Ops::mulSub (splat (c.a1), s.y1,
                                    Ops::mulAdd (splat (c.b0), x, splat (c.b1) * s.x1)
                                        + Ops::mulSub (splat (c.a2), s.y2, splat (c.b2) * s.x2));
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    static V softClip (V v) noexcept
    {
        const auto one = splat (1.0f);
        const auto cubic = v - 0.15f * v * v * v;
        return Ops::select (v > 1.5f, one, Ops::select (v < -1.5f, -one, cubic));
    }

    // The soft clip at `factor` times the rate: zero stuffing, interpolation cascade, clip,
    // decimation cascade, once per pass; the last pass's output is the result. Each section
    // takes all passes in turn before the next section starts: every section still sees its
    // passes in order, but the passes of one sample no longer wait on each other's whole
    // cascade, only on the section's own previous output.
    template <int factor>
    static V saturateOversampled (State& st, const ColouringSettings& c, V x) noexcept
    {
        V u[(std::size_t) factor] {};
        u[0] = x * (float) factor;

        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < factor; ++i)
                u[i] = section (c.saturation.sections[k], st.up[k], u[i]);

        for (int i = 0; i < factor; ++i)
            u[i] = softClip (u[i] * c.driveGain) * c.inverseDriveGain;

        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < factor; ++i)
                u[i] = section (c.saturation.sections[k], st.down[k], u[i]);

        return u[factor - 1];
    }

    static V allPassAndLowPass (State& st, const ColouringSettings& c, V x) noexcept
    {
        const auto a = splat (c.allpass);

        for (int k = 0; k < 4; ++k)
        {
            const auto y = Ops::mulSub (a, st.allpassY[k], Ops::mulAdd (a, x, st.allpassX[k]));
            st.allpassX[k] = x;
            st.allpassY[k] = y;
            x = y;
        }

        const auto& lp = c.lowPass;
        auto& s = st.lowPass;
        const auto sum = Ops::mulAdd (splat (lp.twoCos), s.y1,
                                      Ops::mulAdd (splat (lp.halfOneMinusCos), x, splat (lp.oneMinusCos) * s.x1)
                                          + Ops::mulSub (splat (lp.oneMinusAlpha), s.y2, splat (lp.halfOneMinusCos) * s.x2));
        const auto y = sum * lp.inverseOnePlusAlpha;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    // How a block's samples are driven: not at all, at the base rate, or oversampled.
    enum class Drive { none, baseRate, twice, fourTimes };

    template <Drive drive>
    static void runFrames (State& st, const ColouringSettings& c, EngineChunk& chunk, int firstLane) noexcept
    {
        for (int f = 0; f < chunk.length; ++f)
        {
            V voice;
            std::memcpy (&voice, chunk.voice[f] + firstLane, sizeof (voice));

            if constexpr (drive == Drive::fourTimes)
                voice = saturateOversampled<4> (st, c, voice);
            else if constexpr (drive == Drive::twice)
                voice = saturateOversampled<2> (st, c, voice);
            else if constexpr (drive == Drive::baseRate)
                voice = softClip (voice * c.driveGain) / c.driveGain;

            voice = allPassAndLowPass (st, c, voice);
            std::memcpy (chunk.voice[f] + firstLane, &voice, sizeof (voice));
        }
    }

    static void run (ColouringLaneState& storage, int groups, const ColouringSettings& c, EngineChunk& chunk) noexcept
    {
        for (int g = 0; g < groups; ++g)
        {
            // A local copy of the states, which the chunk's samples cannot alias, stays in registers.
            State st;
            std::memcpy (static_cast<void*> (&st), storage.storage + g * (int) (sizeof (State) / sizeof (float)), sizeof (State));
            const auto firstLane = width * g;

            if (c.oversampled)
            {
                if (c.saturationFactor == 4)
                    runFrames<Drive::fourTimes> (st, c, chunk, firstLane);
                else
                    runFrames<Drive::twice> (st, c, chunk, firstLane);
            }
            else if (c.driven)
            {
                runFrames<Drive::baseRate> (st, c, chunk, firstLane);
            }
            else
            {
                runFrames<Drive::none> (st, c, chunk, firstLane);
            }

            std::memcpy (storage.storage + g * (int) (sizeof (State) / sizeof (float)), &st, sizeof (State));
        }
    }

    // Between the chains' own records (`chains[lane]`, null for idle lanes) and the lanes.
    static void load (ColouringLaneState& storage, AnalogBbdProcessor* const* chains) noexcept
    {
        State st[(std::size_t) numGroups];

        for (int lane = 0; lane < 8; ++lane)
            if (const auto* p = chains[lane])
            {
                auto& s = st[lane / width];
                const auto l = lane % width;
                for (int k = 0; k < 3; ++k)
                {
                    loadSection (s.up[k], p->upsampleState[k], l);
                    loadSection (s.down[k], p->downsampleState[k], l);
                }
                for (int k = 0; k < 4; ++k)
                {
                    s.allpassX[k][l] = p->allpassX[k];
                    s.allpassY[k][l] = p->allpassY[k];
                }
                loadSection (s.lowPass, p->lowpassState, l);
            }

        std::memcpy (storage.storage, st, sizeof (st));
    }

    static void store (const ColouringLaneState& storage, AnalogBbdProcessor* const* chains) noexcept
    {
        State st[(std::size_t) numGroups];
        std::memcpy (static_cast<void*> (st), storage.storage, sizeof (st));

        for (int lane = 0; lane < 8; ++lane)
            if (auto* p = chains[lane])
            {
                const auto& s = st[lane / width];
                const auto l = lane % width;
                for (int k = 0; k < 3; ++k)
                {
                    storeSection (s.up[k], p->upsampleState[k], l);
                    storeSection (s.down[k], p->downsampleState[k], l);
                }
                for (int k = 0; k < 4; ++k)
                {
                    p->allpassX[k] = s.allpassX[k][l];
                    p->allpassY[k] = s.allpassY[k][l];
                }
                storeSection (s.lowPass, p->lowpassState, l);
            }
    }

    static void loadSection (Section& s, const BiquadState& b, int l) noexcept
    {
        s.x1[l] = b.x1;
        s.x2[l] = b.x2;
        s.y1[l] = b.y1;
        s.y2[l] = b.y2;
    }

    static void storeSection (const Section& s, BiquadState& b, int l) noexcept
    {
        b.x1 = s.x1[l];
        b.x2 = s.x2[l];
        b.y1 = s.y1[l];
        b.y2 = s.y2[l];
    }
};

} // namespace Dorvane
