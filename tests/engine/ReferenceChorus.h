#pragma once

#include "engine/ChorusParameters.h"
#include "engine/StereoVisualizerBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace Dorvane
{

// The chorus computed one sample at a time, straight through, in the plain form the effect
// is defined in, for comparison with the engine's block processing. It shares nothing with
// the engine but the two records at its border: the lines, modulators, colouring chains and
// every helper are its own frozen copies, so a fault in an engine helper cannot hide here.
class ReferenceChorus
{
public:
    // Which single-precision functions the rendering calls. The C library's are the
    // reference. The other choice moves each of their results by one unit in the last place,
    // up or down in a fixed pseudo-random pattern: what any other single-precision function
    // that keeps within one unit of the exact value might return. It measures how far the
    // rendering itself moves when its functions change in their last bit.
    enum class Functions { library, lastBitMoved };

    // `pattern` picks one of many patterns of moved results.
    explicit ReferenceChorus (Functions functions = Functions::library, unsigned pattern = 0)
        : maths { functions, pattern * 0x9e3779b9u } {}

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void processBlock (juce::AudioBuffer<float>& buffer, const ChorusParameters& params,
                       StereoVisualizerBuffer* queue) noexcept;

private:
    struct Maths
    {
        Functions functions;
        mutable unsigned calls = 0;

        float sin (float x) const noexcept;
        float cos (float x) const noexcept;
        float tanh (float x) const noexcept;
        float pow10 (float x) const noexcept;
        float moved (float result) const noexcept;
    };

    struct Line
    {
        std::vector<float> buffer;
        int size = 0;
        int writeIndex = 0;

        float ago (int k) const noexcept;
    };

    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct History
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    struct Chain
    {
        int oversamplingFactor = 1;
        History up[3], down[3];
        float allpassX[4] {}, allpassY[4] {};
        History lowPass;
    };

    float modulationValue (int j, bool rightSide, const ChorusParameters& p) const noexcept;
    float shape (int index, float p) const noexcept;
    float readVoice (const Line& line, int j, float v, float d, bool cubic) const noexcept;
    float colour (Chain& chain, float x, const ChorusParameters& p) noexcept;
    float oversampledSaturation (Chain& chain, float x, float driveGain, int factor) const noexcept;
    void updateFilters (float hpfHz, float lpfHz) noexcept;

    Maths maths;
    double sampleRate = 44100.0;
    Line leftLines[3], rightLines[3];
    Chain leftChains[3], rightChains[3];

    double classicPhase = 0.0;
    float sampleHold[3] { 0.5f, 0.5f, 0.5f };
    std::mt19937 rng { 5489u };
    double matrixPhase = 0.0;

    float smoothedMode = 0.0f, smoothedDelta = 0.0f, smoothedOffsetMs = 0.0f;
    bool smoothersReady = false;
    float feedbackState[2] {};
    History hpfState[2], lpfState[2];
    float sideX1 = 0.0f, sideY1 = 0.0f;
    Biquad hpf, lpf;
    float lastHpfHz = -1.0f, lastLpfHz = -1.0f;

    // Per-block values the per-sample steps read.
    int numVoices = 3;
    double phaseShift = 0.0, quarterSpread = 0.0;
    double phasorCos = 1.0, phasorSin = 0.0;
    float sinThetaL[3] {}, cosThetaL[3] {}, sinThetaR[3] {}, cosThetaR[3] {};
    float weight[3] {};
};

} // namespace Dorvane
