#include "ModulationStage.h"

#include "ChorusEngine.h"
#include "ModulationShape.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace Dorvane
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    double frac (double x) noexcept { return x - std::floor (x); }

    // NaN comes out as the low end (a host may send one).
    float clampBetween (float x, float low, float high) noexcept { return std::min (high, std::max (low, x)); }

    void smoothTowards (float& value, float target, float k) noexcept
    {
        if (value != target)
        {
            value += (target - value) * k;
            if (std::abs (target - value) < 0.000001f)
                value = target;
        }
    }

    // The offset glides at a fixed 0.025 ms per sample, so that changing it never jumps the read.
    void slewTowards (float& value, float target) noexcept
    {
        if (value != target)
        {
            if (std::abs (target - value) <= 0.025f)
                value = target;
            else
                value += target > value ? 0.025f : -0.025f;
        }
    }

    // frac (phase + shift) for a phase and a shift both in [0, 1).
    double wrappedSum (double phase, double shift) noexcept
    {
        const auto sum = phase + shift;
        return sum >= 1.0 ? sum - 1.0 : sum;
    }

    // The same for a run of phases, taken as floats, two at a time without a branch.
    void wrappedSums (const double* phase, double shift, float* out, int count) noexcept
    {
        int f = 0;
       #if defined (__SSE2__)
        const auto s = _mm_set1_pd (shift);
        const auto one = _mm_set1_pd (1.0);
        for (; f + 2 <= count; f += 2)
        {
            const auto sum = _mm_add_pd (_mm_loadu_pd (phase + f), s);
            const auto wrapped = _mm_sub_pd (sum, _mm_and_pd (_mm_cmpge_pd (sum, one), one));
            _mm_storel_pi (reinterpret_cast<__m64*> (out + f), _mm_cvtpd_ps (wrapped));
        }
       #endif
        for (; f < count; ++f)
            out[f] = (float) wrappedSum (phase[f], shift);
    }
}

void ModulationStage::prepare (double sampleRate) noexcept
{
    lfo.prepare (sampleRate);
}

void ModulationStage::reset() noexcept
{
    designed = false;
    lfo.resetPhase();
    matrixPhase = 0.0;
    smoothedMode = smoothedDelta = smoothedOffsetMs = 0.0f;
    smoothersReady = false;
}

void ModulationStage::beginBlock (const ChorusParameters& p, int voices, double sampleRate, int lineSize) noexcept
{
    shape = p.modShape;
    numVoices = voices;

    const auto s = clampBetween (p.spread / 100.0f, 0.0f, 1.0f);
    const auto d = clampBetween (p.depth / 100.0f, 0.0f, 1.0f);
    const auto P = (double) p.modPhase / 360.0;
    const auto quarterSpread = (double) (s / 4.0f);

    // The phasor is read only while the mode amount is above 0; it is seeded from the
    // matrix phase at every block start in which it may be read.
    if (p.mode == 1 || smoothedMode > 0.0f || ! smoothersReady)
    {
        phasorCos = std::cos (twoPi * matrixPhase);
        phasorSin = std::sin (twoPi * matrixPhase);
    }

    // The rest depends on settings alone, which usually stay from block to block.
    const DesignKey key { p.rate, p.spread, p.modPhase, p.depth, sampleRate };
    if (designed && key == lastDesign)
        return finishBlock (p, sampleRate, lineSize);

    designed = true;
    lastDesign = key;

    phaseIncrement = lfo.phaseIncrement (p.rate);
    matrixStep = 2.0 * (double) p.rate / sampleRate;
    cosR = std::cos (twoPi * matrixStep);
    sinR = std::sin (twoPi * matrixStep);

    for (int lane = 0; lane < EngineChunk::numLanes; ++lane)
    {
        const auto j = lane % 3;
        const auto third = (double) j / 3.0;
        const auto side = lane >= 3 ? quarterSpread + P : P;
        classicShift[lane] = frac (third + side);
        matrixShift[lane] = frac (third + side + 0.25);

        const auto thetaL = twoPi * (third + P + 0.25);
        const auto theta = lane >= 3 ? thetaL + twoPi * quarterSpread : thetaL;
        sinTheta[lane] = (float) std::sin (theta);
        cosTheta[lane] = (float) std::cos (theta);
    }

    for (int j = 0; j < 3; ++j)
    {
        weight[j] = ChorusEngine::matrixWeight (d, p.rate, j);
        depthMs[j] = ChorusEngine::voiceDepthMs[j] * d;
    }

    k = ChorusEngine::smoothingStep (sampleRate);
    finishBlock (p, sampleRate, lineSize);
}

void ModulationStage::finishBlock (const ChorusParameters& p, double sampleRate, int lineSize) noexcept
{
    modeTarget = p.mode == 1 ? 1.0f : 0.0f;
    deltaTarget = p.delta ? 1.0f : 0.0f;
    offsetTarget = clampBetween (p.modOffset, 0.0f, 20.0f);
    samplesPerMs = (float) sampleRate * 0.001f;
    maxDelay = (float) (lineSize - 5);

    if (! smoothersReady)
    {
        smoothedMode = modeTarget;
        smoothedDelta = deltaTarget;
        smoothedOffsetMs = offsetTarget;
        smoothersReady = true;
    }
}

void ModulationStage::classicValues (int lane, int length, float* out) const noexcept
{
    const auto j = lane % 3;

    if (shape == 5)
    {
        for (int f = 0; f < length; ++f)
            out[f] = heldAt[f][j];
        return;
    }

    float phase[EngineChunk::maxLength];
    wrappedSums (classicPhaseAt, classicShift[lane], phase, length);

    if (shape == 0)
    {
        maths->halfSines (phase, out, length);
        return;
    }

    for (int f = 0; f < length; ++f)
        out[f] = modulationShape (shape, phase[f]);
}

void ModulationStage::blendMatrix (int lane, int length, float* values) const noexcept
{
    const auto w = weight[lane % 3];

    float matrix[EngineChunk::maxLength];
    if (shape == 0)
    {
        const auto sinT = (double) sinTheta[lane], cosT = (double) cosTheta[lane];
        for (int f = 0; f < length; ++f)
            matrix[f] = 0.5f + 0.5f * (float) (sinT * phasorCosAt[f] + cosT * phasorSinAt[f]);
    }
    else
    {
        for (int f = 0; f < length; ++f)
            matrix[f] = modulationShape (shape, (float) wrappedSum (matrixPhaseAt[f], matrixShift[lane]));
    }

    // A sample whose mode amount is 0 keeps its classic value unclamped.
    for (int f = 0; f < length; ++f)
    {
        const auto amount = w * modeAt[f];
        const auto blended = clampBetween (values[f] * (1.0f - amount) + matrix[f] * amount, 0.0f, 1.0f);
        values[f] = modeAt[f] > 0.0f ? blended : values[f];
    }
}

void ModulationStage::run (EngineChunk& chunk) noexcept
{
    const auto length = chunk.length;

    // Locals, which the chunk's arrays cannot alias, stay in registers through the loop.
    auto classicPhase = lfo.phase;
    auto matrix = matrixPhase;
    auto mode = smoothedMode, delta = smoothedDelta, offset = smoothedOffsetMs;
    auto pCos = phasorCos, pSin = phasorSin;

    // The matrix is read only while the mode amount is above 0: not at all in a chunk that
    // starts and stays in classic mode.
    matrixInChunk = mode > 0.0f || modeTarget > 0.0f;
    const auto rotate = shape == 0 && matrixInChunk;

    for (int f = 0; f < length; ++f)
    {
        if (LfoEngine::stepPhase (classicPhase, phaseIncrement))
            lfo.drawHeldValues();

        matrix += matrixStep;
        if (matrix >= 1.0)
            matrix -= std::floor (matrix);

        smoothTowards (mode, modeTarget, k);
        smoothTowards (delta, deltaTarget, k);
        slewTowards (offset, offsetTarget);

        // The phasor is rotated in every sample in which it is read, so its angle stays 2 pi
        // times the matrix phase.
        if (rotate && mode > 0.0f)
        {
            const auto newCos = pCos * cosR - pSin * sinR;
            const auto newSin = pSin * cosR + pCos * sinR;
            pCos = newCos;
            pSin = newSin;
        }

        // Kept in [0, 1) for the passes that add each side's shift to it.
        classicPhaseAt[f] = classicPhase >= 0.0 && classicPhase < 1.0 ? classicPhase : frac (classicPhase);
        offsetAt[f] = offset;
        chunk.delta[f] = delta;

        if (matrixInChunk)
        {
            matrixPhaseAt[f] = matrix >= 0.0 && matrix < 1.0 ? matrix : frac (matrix);
            phasorCosAt[f] = pCos;
            phasorSinAt[f] = pSin;
            modeAt[f] = mode;
        }

        if (shape == 5)
            for (int j = 0; j < 3; ++j)
                heldAt[f][j] = lfo.sampleHold[j];
    }

    matrixPhase = matrix;
    smoothedMode = mode;
    smoothedDelta = delta;
    smoothedOffsetMs = offset;
    phasorCos = pCos;
    phasorSin = pSin;
    lfo.phase = classicPhase;

    for (int lane = 0; lane < EngineChunk::numLanes; ++lane)
    {
        const auto j = lane % 3;
        if (j >= numVoices)
            continue;

        float value[EngineChunk::maxLength];
        classicValues (lane, length, value);

        if (matrixInChunk)
            blendMatrix (lane, length, value);

        const auto depth = depthMs[j];
        const auto base = ChorusEngine::voiceBaseMs[j];
        auto* delay = chunk.delay[lane];

        for (int f = 0; f < length; ++f)
            delay[f] = clampBetween ((value[f] * depth + (base + offsetAt[f])) * samplesPerMs, 0.0f, maxDelay);
    }
}

} // namespace Dorvane
