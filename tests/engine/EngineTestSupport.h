#pragma once

#include "engine/ChorusEngine.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Dorvane
{

// Read access to the engine's state for tests that check what a block moved.
struct ChorusEngineInspector
{
    static double sampleRate (const ChorusEngine& e)            { return e.sampleRate; }
    // The voices of a side share one line.
    static const DelayLine& leftLine (const ChorusEngine& e, int)  { return e.lines.left; }
    static const DelayLine& rightLine (const ChorusEngine& e, int) { return e.lines.right; }
    static const AnalogBbdProcessor& leftBbd (const ChorusEngine& e, int j) { return e.colouring.leftBbd[j]; }
    static const LfoEngine& lfo (const ChorusEngine& e)         { return e.modulation.lfo; }
    static double matrixPhase (const ChorusEngine& e)           { return e.modulation.matrixPhase; }
    static float smoothedMode (const ChorusEngine& e)           { return e.modulation.smoothedMode; }
    static float smoothedDelta (const ChorusEngine& e)          { return e.modulation.smoothedDelta; }
    static float smoothedOffsetMs (const ChorusEngine& e)       { return e.modulation.smoothedOffsetMs; }
    static bool smoothersReady (const ChorusEngine& e)          { return e.modulation.smoothersReady; }
    static const float* feedbackState (const ChorusEngine& e)   { return e.feedback.state; }
    static const BiquadCoefficients& hpf (const ChorusEngine& e) { return e.mix.hpfCoefficients; }
    static const BiquadCoefficients& lpf (const ChorusEngine& e) { return e.mix.lpfCoefficients; }
    static float lastHpfHz (const ChorusEngine& e)              { return e.mix.lastHpfHz; }
    static float lastLpfHz (const ChorusEngine& e)              { return e.mix.lastLpfHz; }

    // The kernels for the baseline instruction set, even on a CPU with AVX2 and FMA.
    static void useBaselineKernels (ChorusEngine& e)
    {
        e.colouring.useBaselineKernel();
        e.modulation.maths = &baselineFastMaths();
        e.feedback.maths = &baselineFastMaths();
    }
};

namespace TestSignals
{
    // Deterministic broadband test input: two tones and a little noise per channel. Every
    // sample depends only on its frame and channel, so any cut into blocks gives the same input.
    inline void fill (juce::AudioBuffer<float>& buffer, std::int64_t firstFrame, double sampleRate)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            const auto f = 220.0 * (ch + 1);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                auto h = (std::uint32_t) (firstFrame + i) * 2654435761u ^ (std::uint32_t) ch * 0x85ebca6bu;
                h ^= h >> 15;
                h *= 0x2c1b3c6du;
                h ^= h >> 12;
                const auto t = (double) (firstFrame + i) / sampleRate;
                data[i] = (float) (0.5 * std::sin (6.283185307179586 * f * t)
                                   + 0.2 * std::sin (6.283185307179586 * 3.1 * f * t))
                          + 0.1f * ((float) (h >> 8) * 0x1p-24f - 0.5f);
            }
        }
    }

}

// A reference set of parameters with the modulation and feedback stilled, for checks that
// need the voices to sit at a fixed delay.
inline ChorusParameters stillParameters()
{
    ChorusParameters p;
    p.depth = 0.0f;
    p.feedback = 0.0f;
    p.bbdModel = 0;
    return p;
}

} // namespace Dorvane
