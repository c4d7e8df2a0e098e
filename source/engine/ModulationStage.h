#pragma once

#include "ChorusParameters.h"
#include "EngineChunk.h"
#include "FastMaths.h"
#include "LfoEngine.h"

namespace Dorvane
{

// The modulation pass: the classic and Pro Matrix modulators, the mode, delta and offset
// smoothers, and from them every voice side's read position, sample by sample.
class ModulationStage
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // The block's constants; the first block after a reset starts its smoothers at their targets.
    void beginBlock (const ChorusParameters& p, int numVoices, double sampleRate, int lineSize) noexcept;

    // Fills the chunk's read positions and delta values, advancing the modulators and smoothers.
    void run (EngineChunk& chunk) noexcept;

    LfoEngine lfo;
    double matrixPhase = 0.0;
    float smoothedMode = 0.0f;
    float smoothedDelta = 0.0f;
    float smoothedOffsetMs = 0.0f;
    bool smoothersReady = false;

    // The sine kernel of this CPU's instruction set (tests may choose the baseline one).
    const FastMathsTable* maths = &selectedFastMaths();

private:
    void finishBlock (const ChorusParameters& p, double sampleRate, int lineSize) noexcept;
    void classicValues (int lane, int length, float* out) const noexcept;
    void blendMatrix (int lane, int length, float* values) const noexcept;

    // The settings the block's designs were made for (a NaN never equals itself, so it only
    // costs a fresh design).
    struct DesignKey
    {
        float rate, spread, phase, depth;
        double sampleRate;
        bool operator== (const DesignKey&) const = default;
    };

    bool designed = false;
    DesignKey lastDesign {};

    // Per block.
    int shape = 0;
    int numVoices = 3;
    double phaseIncrement = 0.0, matrixStep = 0.0, cosR = 1.0, sinR = 0.0;
    double phasorCos = 1.0, phasorSin = 0.0;
    double classicShift[EngineChunk::numLanes] {}, matrixShift[EngineChunk::numLanes] {};
    float sinTheta[EngineChunk::numLanes] {}, cosTheta[EngineChunk::numLanes] {};
    float weight[3] {}, depthMs[3] {};
    float modeTarget = 0.0f, deltaTarget = 0.0f, offsetTarget = 0.0f, k = 0.0f;
    float samplesPerMs = 44.1f, maxDelay = 0.0f;

    // Per sample of the current chunk.
    double classicPhaseAt[EngineChunk::maxLength] {}, matrixPhaseAt[EngineChunk::maxLength] {};
    double phasorCosAt[EngineChunk::maxLength] {}, phasorSinAt[EngineChunk::maxLength] {};
    float modeAt[EngineChunk::maxLength] {}, offsetAt[EngineChunk::maxLength] {};
    float heldAt[EngineChunk::maxLength][3] {};
    bool matrixInChunk = false;
};

} // namespace Dorvane
