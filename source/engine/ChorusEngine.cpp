#include "ChorusEngine.h"

#include "FiniteSettings.h"

#include "ModulationShape.h"
#include "SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "VoiceLanes.h"

namespace Dorvane
{

namespace
{
    constexpr float twoPiF = 6.2831855f;
    constexpr double twoPi = 6.283185307179586;

    float decibelsToGain (float dB) noexcept
    {
        return std::pow (10.0f, dB / 20.0f);
    }

    double frac (double x) noexcept
    {
        return x - std::floor (x);
    }

    // The same for an argument known to lie in [0, 2^31): there the floor is the truncation,
    // which costs two conversions instead of a floor.
    double fracOfNonNegative (double x) noexcept
    {
        return x - (double) (std::int32_t) x;
    }

    // Clamps in the form the compiler turns into min and max instructions; for every number
    // they select exactly what std::clamp selects. A NaN (from a host that sent one as a
    // parameter value) comes out as the low end: a delay can never index outside its line,
    // and a clamped setting never carries the NaN into the audio.
    float clampBetween (float x, float low, float high) noexcept
    {
        return std::min (high, std::max (low, x));
    }

    float runBiquad (const BiquadCoefficients& c, float& x1, float& x2, float& y1, float& y2, float x) noexcept
    {
        const auto y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Exponential approach that lands exactly on the target once it is close enough.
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

    int oversamplingFactorFor (const ChorusParameters& p) noexcept
    {
        switch (p.oversampling)
        {
            case 1:  return 2;
            case 2:  return 4;
            case 3:  return p.bbdDrive > 0.0f ? 2 : 1;
            default: return 1;
        }
    }

    // What the colouring of every voice sample shares within one block.
    struct BlockColouring
    {
        bool driven = false;
        float driveGain = 1.0f;
        int factor = 1;
        int saturationFactor = 2;
        OversamplingDesign saturationDesign;
        float allpass = 0.28f;
        ColourLowPassDesign lowPass;
    };

    BlockColouring designColouring (const ChorusParameters& p, float c, double sampleRate) noexcept
    {
        BlockColouring b;
        b.driven = p.bbdDrive > 0.01f;
        b.factor = oversamplingFactorFor (p);
        b.saturationFactor = b.factor == 4 ? 4 : 2;
        b.allpass = allpassCoefficient (p.bbdModel);
        b.lowPass = designColourLowPass (p.bbdModel, c, sampleRate);

        if (b.driven)
        {
            b.driveGain = decibelsToGain (p.bbdDrive);
            if (b.factor != 1)
                b.saturationDesign = designOversamplingFilters (b.saturationFactor);
        }

        return b;
    }
}

ChorusEngine::ChorusEngine() = default;
ChorusEngine::~ChorusEngine() = default;

void ChorusEngine::prepare (double newSampleRate, int /*maximumBlockSize*/)
{
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;

    for (int j = 0; j < 3; ++j)
    {
        leftLines[j].prepare (sampleRate);
        rightLines[j].prepare (sampleRate);
        leftBbd[j].prepare (sampleRate);
        rightBbd[j].prepare (sampleRate);
    }

    lfo.prepare (sampleRate);
    reset();
}

void ChorusEngine::reset() noexcept
{
    for (int j = 0; j < 3; ++j)
    {
        leftLines[j].clear();
        rightLines[j].clear();
        leftBbd[j].reset();
        rightBbd[j].reset();
    }

    lfo.resetPhase();
    matrixPhase = 0.0;

    smoothedMode = 0.0f;
    smoothedDelta = 0.0f;
    smoothedOffsetMs = 0.0f;
    smoothersReady = false;

    feedbackState[0] = feedbackState[1] = 0.0f;
    hpfState = {};
    lpfState = {};
    sideHighPass[0] = sideHighPass[1] = 0.0f;

    lastHpfHz = -1.0f;
    lastLpfHz = -1.0f;
}

void ChorusEngine::updateFilters (float hpfHz, float lpfHz) noexcept
{
    if (std::abs (hpfHz - lastHpfHz) > 0.1f)
    {
        lastHpfHz = hpfHz;
        const auto f = hpfHz < 10.0f ? 10.0f : std::min (hpfHz, (float) (0.45 * sampleRate));
        const auto w = twoPiF * f / (float) sampleRate;
        const auto cw = std::cos (w);
        const auto alpha = std::sin (w) * 0.70710677f;
        const auto a0 = 1.0f + alpha;
        hpfCoefficients.b0 = (1.0f + cw) / 2.0f / a0;
        hpfCoefficients.b1 = -(1.0f + cw) / a0;
        hpfCoefficients.b2 = hpfCoefficients.b0;
        hpfCoefficients.a1 = -2.0f * cw / a0;
        hpfCoefficients.a2 = (1.0f - alpha) / a0;
    }

    if (std::abs (lpfHz - lastLpfHz) > 0.1f)
    {
        lastLpfHz = lpfHz;
        const auto f = lpfHz < 500.0f ? 500.0f : std::min (lpfHz, (float) (0.48 * sampleRate));
        const auto w = twoPiF * f / (float) sampleRate;
        const auto cw = std::cos (w);
        const auto alpha = std::sin (w) * 0.70710677f;
        const auto a0 = 1.0f + alpha;
        lpfCoefficients.b0 = (1.0f - cw) / 2.0f / a0;
        lpfCoefficients.b1 = (1.0f - cw) / a0;
        lpfCoefficients.b2 = lpfCoefficients.b0;
        lpfCoefficients.a1 = -2.0f * cw / a0;
        lpfCoefficients.a2 = (1.0f - alpha) / a0;
    }
}

PanGain ChorusEngine::panGain (int numVoices, float s, int j) noexcept
{
    constexpr auto quarterPi = 0.7853982f;
    auto angle = quarterPi;

    if (numVoices == 2)
        angle = (j == 0 ? 1.0f - 0.85f * s : 1.0f + 0.85f * s) * quarterPi;
    else if (numVoices >= 3 && j != 1)
        angle = (j == 0 ? 1.0f - 0.85f * s : 1.0f + 0.85f * s) * quarterPi;

    const auto norm = std::sqrt ((float) numVoices);
    return { std::cos (angle) * 1.4142135f / norm, std::sin (angle) * 1.4142135f / norm };
}

float ChorusEngine::smoothingStep (double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (0.015 * rate)));
}

float ChorusEngine::matrixWeight (float d, float rateHz, int j) noexcept
{
    const auto p = d * rateHz;
    const auto limit = p > 1.2f ? 1.2f / p : 1.0f;
    return matrixWeightBase[j] * limit;
}

float ChorusEngine::delayInSamples (float v, int j, float d, float offsetMs,
                                    float samplesPerMs, int lineSize) noexcept
{
    const auto ms = v * (voiceDepthMs[j] * d) + (voiceBaseMs[j] + offsetMs);
    return clampBetween (ms * samplesPerMs, 0.0f, (float) (lineSize - 5));
}

void ChorusEngine::processBlock (juce::AudioBuffer<float>& buffer,
                                 const ChorusParameters& hostParams,
                                 StereoVisualizerBuffer* queue) noexcept
{
    using VoiceLanes::Lanes;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Unprepared lines have no slots to write into.
    if (leftLines[0].size == 0)
        return;

    auto* L = buffer.getWritePointer (0);
    auto* R = numChannels >= 2 ? buffer.getWritePointer (1) : L;

    if (hostParams.bypass)
    {
        if (queue != nullptr)
            queue->writeStereoSamples (L, R, numSamples);
        return;
    }

    silenceNonFinite (L, numSamples);
    if (R != L)
        silenceNonFinite (R, numSamples);

    const auto params = withFiniteSettings (hostParams);
    updateFilters (params.toneHpf, params.toneLpf);

    // Values that hold for the whole block.
    const float voiceGain[3] { decibelsToGain (params.voice1Level),
                               decibelsToGain (params.voice2Level),
                               decibelsToGain (params.voice3Level) };
    const auto numVoices = std::clamp (params.voiceCount, 1, 3);
    const auto s = clampBetween (params.spread / 100.0f, 0.0f, 1.0f);

    // Pan gain times voice gain, in the order the sum multiplies them.
    float panVoiceL[3] {}, panVoiceR[3] {};
    for (int j = 0; j < numVoices; ++j)
    {
        const auto pan = panGain (numVoices, s, j);
        panVoiceL[j] = pan.left * voiceGain[j];
        panVoiceR[j] = pan.right * voiceGain[j];
    }

    const auto d = clampBetween (params.depth / 100.0f, 0.0f, 1.0f);
    const auto fb = params.feedbackEnabled ? clampBetween (params.feedback / 100.0f, -0.9f, 0.9f) : 0.0f;
    const auto outputGain = decibelsToGain (params.outputGain);
    const auto modeTarget = params.mode == 1 ? 1.0f : 0.0f;
    const auto deltaTarget = params.delta ? 1.0f : 0.0f;
    const auto offsetTarget = clampBetween (params.modOffset, 0.0f, 20.0f);
    const auto k = smoothingStep (sampleRate);

    const auto shape = params.modShape;
    const auto rate = params.rate;
    const auto P = (double) params.modPhase / 360.0;
    const auto quarterSpread = s / 4.0f;
    const auto rightPhaseShift = (double) quarterSpread + P;

    const auto m = 2.0 * (double) rate / sampleRate;
    const auto r = twoPi * m;
    const auto cosR = std::cos (r);
    const auto sinR = std::sin (r);
    auto phasorCos = std::cos (twoPi * matrixPhase);
    auto phasorSin = std::sin (twoPi * matrixPhase);

    double voiceThird[3];
    float sinThetaL[3] {}, cosThetaL[3] {}, sinThetaR[3] {}, cosThetaR[3] {};
    for (int j = 0; j < 3; ++j)
    {
        voiceThird[j] = (double) j / 3.0;
        if (j >= numVoices)
            continue;

        const auto thetaL = twoPi * (voiceThird[j] + P + 0.25);
        const auto thetaR = thetaL + twoPi * (double) quarterSpread;
        sinThetaL[j] = (float) std::sin (thetaL);
        cosThetaL[j] = (float) std::cos (thetaL);
        sinThetaR[j] = (float) std::sin (thetaR);
        cosThetaR[j] = (float) std::cos (thetaR);
    }

    float weight[3], depthMs[3];
    for (int j = 0; j < 3; ++j)
    {
        weight[j] = matrixWeight (d, rate, j);
        depthMs[j] = voiceDepthMs[j] * d;
    }

    const auto wet = clampBetween (params.mix / 100.0f, 0.0f, 1.0f);
    const auto dry = 1.0f - wet;
    const auto width = clampBetween (params.modWidth * 0.02f, 0.0f, 2.0f);
    const auto sideCoefficient = 1.0f / (1.0f + 753.98224f / (float) sampleRate);
    const auto c = params.color / 100.0f;
    const auto samplesPerMs = (float) sampleRate * 0.001f;
    const auto cubic = params.interpolation != 0;
    const auto maxDelay = (float) (leftLines[0].size - 5);

    // Colouring: the designs are the same for every sample of the block, and the factor
    // bookkeeping of each active chain settles on the block's first sample, so both are
    // done here; the chains' states run in lanes for the block and are stored back after it.
    const auto colouring = params.bbdModel != 0;
    const auto colour = designColouring (params, c, sampleRate);
    const auto oversampled = colour.driven && colour.factor != 1;
    AnalogBbdProcessor* chains[VoiceLanes::numChains] { &leftBbd[0], &leftBbd[1], &leftBbd[2],
                                                        &rightBbd[0], &rightBbd[1], &rightBbd[2] };
    bool activeChain[VoiceLanes::numChains] {};
    VoiceLanes::ColourState colourState;

    if (colouring)
    {
        for (int l = 0; l < VoiceLanes::numChains; ++l)
        {
            activeChain[l] = l % 3 < numVoices;
            if (! activeChain[l])
                continue;

            auto& bbd = *chains[l];

            if (oversampled)
            {
                if (bbd.oversamplingFactor != colour.saturationFactor)
                {
                    for (auto& st : bbd.upsampleState)   st = {};
                    for (auto& st : bbd.downsampleState) st = {};
                    bbd.oversamplingFactor = colour.saturationFactor;
                }
            }
            else
            {
                bbd.oversamplingFactor = 1;
            }
        }

        colourState.load (chains, activeChain);
    }

    if (! smoothersReady)
    {
        smoothedMode = modeTarget;
        smoothedDelta = deltaTarget;
        smoothedOffsetMs = offsetTarget;
        smoothersReady = true;
    }

    const auto hpf = hpfCoefficients;
    const auto lpf = lpfCoefficients;
    const auto phaseIncrement = lfo.phaseIncrement (rate);

    // The six lines are prepared, cleared and written together, so they share one write
    // position; it is kept here for the block and handed back to every line after it.
    const auto lineSize = leftLines[0].size;
    auto writeIndex = leftLines[0].writeIndex;
    float* const leftData[3] { leftLines[0].buffer.data(), leftLines[1].buffer.data(), leftLines[2].buffer.data() };
    float* const rightData[3] { rightLines[0].buffer.data(), rightLines[1].buffer.data(), rightLines[2].buffer.data() };

    // Every phase argument is a sum of non-negative terms below 3 and the block's phase shift,
    // so with a shift of at least 0 (and not absurdly large) they all lie in [0, 2^31).
    const auto phasesNonNegative = P >= 0.0 && P < 0x1p30 && lfo.phase >= 0.0 && phaseIncrement >= 0.0
                                   && lfo.phase + phaseIncrement * numSamples < 0x1p30;

    // Every read is at least this many samples old: modulation values, depths and the offset
    // are never negative, so no delay is shorter than voice 1's base delay (the cubic read
    // reaches one sample newer). That bounds the chunk length below.
    constexpr int maxChunk = 16;
    const auto shortestDelay = std::min (voiceBaseMs[0] * samplesPerMs, maxDelay);
    const auto youngestAge = (int) shortestDelay - (cubic ? 1 : 0);
    const auto chunkSize = std::clamp (youngestAge + 1, 1, maxChunk);

    // The sample loop, compiled once per shape and read mode so that neither is decided per sample.
    //
    // The samples run in chunks, and each chunk in passes: the modulators and smoothers, then
    // one voice side at a time its modulation value and line read, then the colouring of all
    // six chains side by side, then tone, width and mix, and last the feedback into the lines.
    // A voice never reads a sample younger than its shortest delay, so within a chunk no
    // longer than that every read sees only samples written before the chunk began, exactly
    // as a sample-by-sample run would; every value is computed by the same operations as
    // there, the passes only give the processor independent work to overlap.
    const auto runSamples = [&] (auto shapeTag, auto cubicTag) noexcept
    {
        constexpr int shapeIndex = decltype (shapeTag)::value;
        constexpr bool cubicRead = decltype (cubicTag)::value;

        auto mode = smoothedMode;
        auto classicPhase = lfo.phase;
        auto delta = smoothedDelta;
        auto offsetMs = smoothedOffsetMs;
        auto matrix = matrixPhase;
        auto pCos = phasorCos;
        auto pSin = phasorSin;
        auto fbL = feedbackState[0], fbR = feedbackState[1];
        auto hpfX1L = hpfState.x1[0], hpfX2L = hpfState.x2[0], hpfY1L = hpfState.y1[0], hpfY2L = hpfState.y2[0];
        auto hpfX1R = hpfState.x1[1], hpfX2R = hpfState.x2[1], hpfY1R = hpfState.y1[1], hpfY2R = hpfState.y2[1];
        auto lpfX1L = lpfState.x1[0], lpfX2L = lpfState.x2[0], lpfY1L = lpfState.y1[0], lpfY2L = lpfState.y2[0];
        auto lpfX1R = lpfState.x1[1], lpfX2R = lpfState.x2[1], lpfY1R = lpfState.y1[1], lpfY2R = lpfState.y2[1];
        auto sideX1 = sideHighPass[0], sideY1 = sideHighPass[1];
        auto index = writeIndex;

        // Per-sample values of one chunk, handed from pass to pass.
        int readIndexAt[maxChunk];
        double classicPhaseAt[maxChunk], matrixPhaseAt[maxChunk], phasorCosAt[maxChunk], phasorSinAt[maxChunk];
        float modeAt[maxChunk], deltaAt[maxChunk], offsetAt[maxChunk], heldAt[maxChunk][3];
        alignas (32) float voiceAt[maxChunk][8] {};
        float inputL[maxChunk], inputR[maxChunk], wetLAt[maxChunk], wetRAt[maxChunk];

        // Feeds one sample, with feedback from the previous sample's wet output, into all six lines.
        const auto writeInput = [&] (float inL, float inR, float previousWetL, float previousWetR, int slot) noexcept
        {
            const auto xL = inL + fb * std::tanh (previousWetL);
            const auto xR = inR + fb * std::tanh (previousWetR);

            for (int j = 0; j < 3; ++j)
            {
                leftData[j][slot] = xL;
                rightData[j][slot] = xR;
            }
        };

        // Reads a line n + t samples back, `readIndex` being the position after the sample's own write.
        const auto read = [lineSize] (const float* line, int readIndex, int n, float t) noexcept
        {
            if constexpr (cubicRead)
                return RingRead::cubic (line, lineSize, readIndex, n, t);
            else
                return RingRead::linear (line, lineSize, readIndex, n, t);
        };

        writeInput (L[0], R[0], fbL, fbR, index);

        for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
        {
            const auto chunkLength = std::min (chunkSize, numSamples - chunkStart);

            // Modulators and smoothers.
            for (int f = 0; f < chunkLength; ++f)
            {
                if (++index == lineSize)
                    index = 0;
                readIndexAt[f] = index;

                if (LfoEngine::stepPhase (classicPhase, phaseIncrement))
                    lfo.drawHeldValues();

                matrix += m;
                if (matrix >= 1.0)
                    matrix -= std::floor (matrix);

                smoothTowards (mode, modeTarget, k);
                smoothTowards (delta, deltaTarget, k);
                slewTowards (offsetMs, offsetTarget);

                if constexpr (shapeIndex == 0)
                {
                    if (mode > 0.0f)
                    {
                        const auto newCos = pCos * cosR - pSin * sinR;
                        const auto newSin = pSin * cosR + pCos * sinR;
                        pCos = newCos;
                        pSin = newSin;
                    }
                }

                classicPhaseAt[f] = classicPhase;
                matrixPhaseAt[f] = matrix;
                phasorCosAt[f] = pCos;
                phasorSinAt[f] = pSin;
                modeAt[f] = mode;
                deltaAt[f] = delta;
                offsetAt[f] = offsetMs;

                if constexpr (shapeIndex == 5)
                    for (int j = 0; j < 3; ++j)
                        heldAt[f][j] = lfo.sampleHold[j];
            }

            // Each voice side: modulation value, delay time and line read.
            for (int lane = 0; lane < VoiceLanes::numChains; ++lane)
            {
                const auto j = lane % 3;
                if (j >= numVoices)
                    continue;

                const auto rightSide = lane >= 3;
                const auto* line = rightSide ? rightData[j] : leftData[j];
                const auto classicShift = voiceThird[j];
                const auto sideShift = rightSide ? rightPhaseShift : P;
                const auto sinTheta = rightSide ? sinThetaR[j] : sinThetaL[j];
                const auto cosTheta = rightSide ? cosThetaR[j] : cosThetaL[j];
                const auto w = weight[j];
                const auto depth = depthMs[j];
                const auto base = voiceBaseMs[j];

                // The classic value, in simple loops of their own: the phase wrap runs on
                // whole vectors and the shape's sine calls keep little else alive around them.
                float classicAt[maxChunk];

                if constexpr (shapeIndex == 5)
                {
                    for (int f = 0; f < chunkLength; ++f)
                        classicAt[f] = heldAt[f][j];
                }
                else
                {
                    float phaseOf[maxChunk];

                    if (phasesNonNegative)
                        for (int f = 0; f < chunkLength; ++f)
                            phaseOf[f] = (float) fracOfNonNegative (classicShift + classicPhaseAt[f] + sideShift);
                    else
                        for (int f = 0; f < chunkLength; ++f)
                            phaseOf[f] = (float) frac (classicShift + classicPhaseAt[f] + sideShift);

                    for (int f = 0; f < chunkLength; ++f)
                        classicAt[f] = modulationShape (shapeIndex, phaseOf[f]);
                }

                float valueAt[maxChunk];

                for (int f = 0; f < chunkLength; ++f)
                {
                    const auto classic = classicAt[f];
                    auto v = classic;
                    const auto modeAmount = modeAt[f];

                    if (modeAmount > 0.0f)
                    {
                        float matrixValue;

                        if constexpr (shapeIndex == 0)
                        {
                            matrixValue = 0.5f + 0.5f * (float) (sinTheta * phasorCosAt[f] + cosTheta * phasorSinAt[f]);
                        }
                        else
                        {
                            auto q = voiceThird[j] + matrixPhaseAt[f] + P + 0.25;
                            if (rightSide)
                                q += (double) quarterSpread;
                            matrixValue = modulationShape (shapeIndex, (float) (phasesNonNegative ? fracOfNonNegative (q) : frac (q)));
                        }

                        const auto amount = w * modeAmount;
                        v = clampBetween (classic * (1.0f - amount) + matrixValue * amount, 0.0f, 1.0f);
                    }

                    valueAt[f] = v;
                }

                // Delay times for the whole chunk, then the reads.
                int wholeAt[maxChunk];
                float fractionAt[maxChunk];

                for (int f = 0; f < chunkLength; ++f)
                {
                    const auto ms = valueAt[f] * depth + (base + offsetAt[f]);
                    const auto D = clampBetween (ms * samplesPerMs, 0.0f, maxDelay);
                    wholeAt[f] = (int) D;
                    fractionAt[f] = D - (float) wholeAt[f];
                }

                for (int f = 0; f < chunkLength; ++f)
                    voiceAt[f][lane] = read (line, readIndexAt[f], wholeAt[f], fractionAt[f]);
            }

            // Colouring, all six chains at once.
            if (colouring)
            {
                for (int f = 0; f < chunkLength; ++f)
                {
                    Lanes voice;
                    std::memcpy (&voice, voiceAt[f], sizeof (voice));

                    if (colour.driven)
                    {
                        if (colour.factor == 1)
                            voice = VoiceLanes::softClip (voice * colour.driveGain) / colour.driveGain;
                        else
                            voice = VoiceLanes::saturateOversampled (colourState, colour.saturationDesign, voice,
                                                                     colour.driveGain, colour.saturationFactor);
                    }

                    voice = VoiceLanes::allPassAndLowPass (colourState, colour.allpass, colour.lowPass, voice);
                    std::memcpy (voiceAt[f], &voice, sizeof (voice));
                }
            }

            // Pan and sum, tone, width and mix.
            for (int f = 0; f < chunkLength; ++f)
            {
                const auto i = chunkStart + f;
                inputL[f] = L[i];
                inputR[f] = R[i];

                auto sumL = 0.0f;
                auto sumR = 0.0f;

                for (int j = 0; j < numVoices; ++j)
                {
                    sumL += panVoiceL[j] * voiceAt[f][j];
                    sumR += panVoiceR[j] * voiceAt[f][j + 3];
                }

                const auto hpL = runBiquad (hpf, hpfX1L, hpfX2L, hpfY1L, hpfY2L, sumL);
                const auto hpR = runBiquad (hpf, hpfX1R, hpfX2R, hpfY1R, hpfY2R, sumR);
                const auto hL = runBiquad (lpf, lpfX1L, lpfX2L, lpfY1L, lpfY2L, hpL);
                const auto hR = runBiquad (lpf, lpfX1R, lpfX2R, lpfY1R, lpfY2R, hpR);

                const auto mid = (hL + hR) * 0.70710677f;
                const auto side = (hL - hR) * 0.70710677f;
                const auto h = sideCoefficient * (sideY1 + side - sideX1);
                sideX1 = side;
                sideY1 = h;
                const auto wetL = (mid + h * width) * 0.70710677f;
                const auto wetR = (mid - h * width) * 0.70710677f;
                wetLAt[f] = wetL;
                wetRAt[f] = wetR;

                const auto dryGain = dry * (1.0f - deltaAt[f]);
                L[i] = (inputL[f] * dryGain + wetL * wet) * outputGain;
                R[i] = (inputR[f] * dryGain + wetR * wet) * outputGain;
            }

            // x - x is 0 for every finite x, so the sum stays 0 unless a state or the
            // output went non-finite somewhere in the chunk (an overflowing gain, say).
            auto nonFinite = 0.0f;
            for (int f = 0; f < chunkLength; ++f)
                nonFinite += (wetLAt[f] - wetLAt[f]) + (wetRAt[f] - wetRAt[f])
                             + (L[chunkStart + f] - L[chunkStart + f]) + (R[chunkStart + f] - R[chunkStart + f]);

            if (nonFinite != 0.0f || std::isnan (nonFinite))
            {
                // Start from silence at once rather than carry the fault into every later block.
                for (int j = 0; j < 3; ++j)
                {
                    std::fill (leftLines[j].buffer.begin(), leftLines[j].buffer.end(), 0.0f);
                    std::fill (rightLines[j].buffer.begin(), rightLines[j].buffer.end(), 0.0f);
                }

                colourState = {};
                hpfX1L = hpfX2L = hpfY1L = hpfY2L = hpfX1R = hpfX2R = hpfY1R = hpfY2R = 0.0f;
                lpfX1L = lpfX2L = lpfY1L = lpfY2L = lpfX1R = lpfX2R = lpfY1R = lpfY2R = 0.0f;
                sideX1 = sideY1 = 0.0f;

                for (int f = 0; f < chunkLength; ++f)
                {
                    wetLAt[f] = wetRAt[f] = 0.0f;
                    const auto dryGain = dry * (1.0f - deltaAt[f]);
                    const auto i = chunkStart + f;
                    L[i] = inputL[f] * dryGain * outputGain;
                    R[i] = inputR[f] * dryGain * outputGain;
                    L[i] = std::isfinite (L[i]) ? L[i] : 0.0f;
                    R[i] = std::isfinite (R[i]) ? R[i] : 0.0f;
                }
            }

            // Feedback: each sample's wet output goes into the lines with the next input.
            for (int f = 0; f < chunkLength; ++f)
            {
                const auto next = chunkStart + f + 1;
                if (next >= numSamples)
                    break;

                const auto slot = readIndexAt[f];
                if (f + 1 < chunkLength)
                    writeInput (inputL[f + 1], inputR[f + 1], wetLAt[f], wetRAt[f], slot);
                else
                    writeInput (L[next], R[next], wetLAt[f], wetRAt[f], slot);
            }

            fbL = wetLAt[chunkLength - 1];
            fbR = wetRAt[chunkLength - 1];
        }

        smoothedMode = mode;
        smoothedDelta = delta;
        smoothedOffsetMs = offsetMs;
        matrixPhase = matrix;
        lfo.phase = classicPhase;
        feedbackState[0] = fbL;
        feedbackState[1] = fbR;
        hpfState.x1[0] = hpfX1L; hpfState.x2[0] = hpfX2L; hpfState.y1[0] = hpfY1L; hpfState.y2[0] = hpfY2L;
        hpfState.x1[1] = hpfX1R; hpfState.x2[1] = hpfX2R; hpfState.y1[1] = hpfY1R; hpfState.y2[1] = hpfY2R;
        lpfState.x1[0] = lpfX1L; lpfState.x2[0] = lpfX2L; lpfState.y1[0] = lpfY1L; lpfState.y2[0] = lpfY2L;
        lpfState.x1[1] = lpfX1R; lpfState.x2[1] = lpfX2R; lpfState.y1[1] = lpfY1R; lpfState.y2[1] = lpfY2R;
        sideHighPass[0] = sideX1;
        sideHighPass[1] = sideY1;
        writeIndex = index;
    };

    const auto runWithReadMode = [&] (auto shapeTag) noexcept
    {
        if (cubic)
            runSamples (shapeTag, std::true_type {});
        else
            runSamples (shapeTag, std::false_type {});
    };

    switch (shape)
    {
        case 0:  runWithReadMode (std::integral_constant<int, 0> {}); break;
        case 1:  runWithReadMode (std::integral_constant<int, 1> {}); break;
        case 2:  runWithReadMode (std::integral_constant<int, 2> {}); break;
        case 3:  runWithReadMode (std::integral_constant<int, 3> {}); break;
        case 4:  runWithReadMode (std::integral_constant<int, 4> {}); break;
        case 5:  runWithReadMode (std::integral_constant<int, 5> {}); break;
        default: runWithReadMode (std::integral_constant<int, -1> {}); break;
    }

    for (int j = 0; j < 3; ++j)
    {
        leftLines[j].writeIndex = writeIndex;
        rightLines[j].writeIndex = writeIndex;
    }

    if (colouring)
        colourState.store (chains, activeChain);

    if (queue != nullptr)
        queue->writeStereoSamples (L, R, numSamples);
}

} // namespace Dorvane
