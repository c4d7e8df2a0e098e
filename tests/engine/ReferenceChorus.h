#pragma once

#include "engine/ChorusEngine.h"

namespace Dorvane
{

// The chorus computed one sample at a time, straight through, for comparison with the
// engine's block processing. Same interface and state as the engine; no chunks, no lanes.
class ReferenceChorus
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void updateFilters (float hpfHz, float lpfHz) noexcept;
    void processBlock (juce::AudioBuffer<float>& buffer, const ChorusParameters& params,
                       StereoVisualizerBuffer* queue) noexcept;

private:
    struct StereoBiquadState
    {
        float x1[2] {};
        float x2[2] {};
        float y1[2] {};
        float y2[2] {};
    };

    double sampleRate = 44100.0;
    DelayLine leftLines[3];
    DelayLine rightLines[3];
    AnalogBbdProcessor leftBbd[3];
    AnalogBbdProcessor rightBbd[3];
    LfoEngine lfo;
    double matrixPhase = 0.0;
    float smoothedMode = 0.0f;
    float smoothedDelta = 0.0f;
    float smoothedOffsetMs = 0.0f;
    bool smoothersReady = false;
    float feedbackState[2] {};
    StereoBiquadState hpfState;
    StereoBiquadState lpfState;
    float sideHighPass[2] {};
    BiquadCoefficients hpfCoefficients;
    BiquadCoefficients lpfCoefficients;
    float lastHpfHz = -1.0f;
    float lastLpfHz = -1.0f;
};

} // namespace Dorvane
