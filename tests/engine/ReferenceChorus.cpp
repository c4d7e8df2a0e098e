// A plain sample-by-sample rendering of the chorus, kept apart from the engine: every value
// is computed in the order the effect defines, with the colouring designs made afresh for
// every sample. The engine's optimised block processing must match it bit for bit.
#include "ReferenceChorus.h"

#include "engine/ModulationShape.h"
#include "engine/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

namespace
{
    // Filters use the float constant and phases the double one. Swapping them would change the
    // last bits and break the exact match.
    constexpr float twoPiF = 6.2831855f;
    constexpr double twoPi = 6.283185307179586;

    float decibelsToGain (float dB) noexcept
    {
        return std::pow (10.0f, dB / 20.0f);
    }

    // floor rounds downwards, so negative phases wrap as well: -0.25 becomes 0.75. A negative
    // modPhase relies on this.
    double frac (double x) noexcept
    {
        return x - std::floor (x);
    }

    float runBiquad (const BiquadCoefficients& c, float& x1, float& x2, float& y1, float& y2, float x) noexcept
    {
        // The feedback terms are subtracted and a0 is already divided out of the coefficients. The
        // older samples must be moved to x2 and y2 before x1 and y1 are overwritten.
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
            // The step shrinks with the distance, so without the snap below the value could stay a
            // hair away from its target. Reaching exactly 0 matters for the mode, because
            // modulationValue then skips the matrix part.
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
            // Snapping within one step prevents the value from hopping back and forth around the
            // target. The full range of 20 ms takes about 800 samples, whatever the sample rate.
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
            // Automatic choice: two times when there is any drive, otherwise none. Unknown
            // settings also fall back to no oversampling.
            case 3:  return p.bbdDrive > 0.0f ? 2 : 1;
            default: return 1;
        }
    }

    // Drive saturation, four all-pass stages and the colour low-pass of one voice sample.
    float colourSample (AnalogBbdProcessor& bbd, float x, const ChorusParameters& p, float c,
                        int factor, int saturationFactor) noexcept
    {
        // This threshold differs from the one in oversamplingFactorFor: a drive of 0.005 dB
        // selects a factor of 2 there, yet skips the saturation here.
        if (p.bbdDrive > 0.01f)
        {
            const auto g = decibelsToGain (p.bbdDrive);

            if (factor == 1)
            {
                // Recording 1 marks the resampling filters as idle, so a later return to 2 or 4
                // sees a different factor and clears them first.
                bbd.oversamplingFactor = 1;
                x = softClip (x * g) / g;
            }
            else
            {
                // Samples kept from another factor, or from before a pause, do not belong to the
                // current signal, so the states are cleared once when the factor changes.
                if (bbd.oversamplingFactor != saturationFactor)
                {
                    for (auto& s : bbd.upsampleState)   s = {};
                    for (auto& s : bbd.downsampleState) s = {};
                    bbd.oversamplingFactor = saturationFactor;
                }

                x = bbd.processOversampledSaturation (x, g, saturationFactor);
            }
        }
        else
        {
            bbd.oversamplingFactor = 1;
        }

        const auto a = allpassCoefficient (p.bbdModel);

        // First-order all-pass stages in series, each with its own last input and output. The
        // order matters: each stage's output is the next one's input.
        for (int k = 0; k < 4; ++k)
        {
            const auto y = a * x + bbd.allpassX[k] - a * bbd.allpassY[k];
            bbd.allpassX[k] = x;
            bbd.allpassY[k] = y;
            x = y;
        }

        const auto fc = colourCornerHz (p.bbdModel, c, bbd.sampleRate);
        const auto w = twoPiF * fc / (float) bbd.sampleRate;
        const auto cw = std::cos (w);
        // This 0.707f is not the 0.70710677f of the tone filters. Making them the same would
        // change the output bits.
        const auto alpha = std::sin (w) * 0.707f;
        const auto oneMinusCos = 1.0f - cw;
        auto& s = bbd.lowpassState;

        // The division by 1 + alpha comes last, over the whole sum, instead of being folded into
        // the coefficients. The two are equal on paper but round differently.
        const auto y = (oneMinusCos / 2.0f * x + oneMinusCos * s.x1 + oneMinusCos / 2.0f * s.x2
                        + 2.0f * cw * s.y1 - (1.0f - alpha) * s.y2)
                       / (1.0f + alpha);

        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
}


void ReferenceChorus::prepare (double newSampleRate, int /*maximumBlockSize*/)
{
    // NaN, infinite, zero and negative rates leave everything as it was. If there was no earlier
    // valid call, the lines stay empty and processBlock returns without touching the audio.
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

void ReferenceChorus::reset() noexcept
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
    // Makes the next block take its targets at once, so the zeros above are never heard as a
    // glide.
    smoothersReady = false;

    feedbackState[0] = feedbackState[1] = 0.0f;
    hpfState = {};
    lpfState = {};
    sideHighPass[0] = sideHighPass[1] = 0.0f;

    // No usable cutoff lies within 0.1 of -1, so the next block designs both filters again. This
    // is also how a new sample rate reaches the coefficients, since prepare ends with reset.
    lastHpfHz = -1.0f;
    lastLpfHz = -1.0f;
}

void ReferenceChorus::updateFilters (float hpfHz, float lpfHz) noexcept
{
    // Compares with the last cutoff that was used, not the last one asked for, so slow changes add
    // up until they pass 0.1 Hz. The unclamped value is stored.
    if (std::abs (hpfHz - lastHpfHz) > 0.1f)
    {
        lastHpfHz = hpfHz;
        // The upper limit keeps the corner below half the sample rate: at 100 Hz it is 45 Hz.
        const auto f = hpfHz < 10.0f ? 10.0f : std::min (hpfHz, (float) (0.45 * sampleRate));
        const auto w = twoPiF * f / (float) sampleRate;
        const auto cw = std::cos (w);
        // The factor is 1 / (2Q) for Q = 0.7071, the Butterworth response, which has no peak at
        // the corner.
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


void ReferenceChorus::processBlock (juce::AudioBuffer<float>& buffer,
                                    const ChorusParameters& params,
                                    StereoVisualizerBuffer* queue) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Unprepared lines have no slots to write into.
    if (leftLines[0].size == 0)
        return;

    auto* L = buffer.getWritePointer (0);
    // In mono both pointers name the same samples. The loop therefore reads both inputs before
    // writing, and the right result, written last, is the one that stays.
    auto* R = numChannels >= 2 ? buffer.getWritePointer (1) : L;

    // Bypass passes the input on to the queue and freezes all state: no line is fed and no phase
    // or smoother moves, so processing resumes later where it stopped.
    if (params.bypass)
    {
        if (queue != nullptr)
            queue->writeStereoSamples (L, R, numSamples);
        return;
    }

    updateFilters (params.toneHpf, params.toneLpf);

    // Values that hold for the whole block.
    const float voiceGain[3] { decibelsToGain (params.voice1Level),
                               decibelsToGain (params.voice2Level),
                               decibelsToGain (params.voice3Level) };
    const auto numVoices = std::clamp (params.voiceCount, 1, 3);
    const auto s = std::clamp (params.spread / 100.0f, 0.0f, 1.0f);

    // Filled for the active voices only; the loops below read no further than numVoices.
    PanGain pan[3];
    for (int j = 0; j < numVoices; ++j)
        pan[j] = ChorusEngine::panGain (numVoices, s, j);

    const auto d = std::clamp (params.depth / 100.0f, 0.0f, 1.0f);
    const auto fb = params.feedbackEnabled ? std::clamp (params.feedback / 100.0f, -0.9f, 0.9f) : 0.0f;
    const auto outputGain = decibelsToGain (params.outputGain);
    const auto modeTarget = params.mode == 1 ? 1.0f : 0.0f;
    const auto deltaTarget = params.delta ? 1.0f : 0.0f;
    const auto offsetTarget = std::clamp (params.modOffset, 0.0f, 20.0f);
    const auto k = ChorusEngine::smoothingStep (sampleRate);

    const auto shape = params.modShape;
    const auto P = (double) params.modPhase / 360.0;
    // Full spread puts the right side a quarter cycle ahead of the left. It is computed in float
    // and widened afterwards, and that rounding is part of the expected result.
    const auto quarterSpread = s / 4.0f;
    const auto rightPhaseShift = (double) quarterSpread + P;

    // Cycles per sample of the matrix phase, at twice the LFO rate: 3 Hz at 48 kHz gives 0.000125.
    const auto m = 2.0 * (double) params.rate / sampleRate;
    const auto r = twoPi * m;
    const auto cosR = std::cos (r);
    const auto sinR = std::sin (r);
    // Starting again from matrixPhase at each block limits the rounding drift of the repeated
    // rotation to the length of one block.
    auto phasorCos = std::cos (twoPi * matrixPhase);
    auto phasorSin = std::sin (twoPi * matrixPhase);

    float sinThetaL[3] {}, cosThetaL[3] {}, sinThetaR[3] {}, cosThetaR[3] {};
    for (int j = 0; j < numVoices; ++j)
    {
        // Voices sit a third of a cycle apart. Each fixed angle is split into sine and cosine
        // once, so the sample loop can add the moving phase with the sum formula instead of
        // calling sin for each voice.
        const auto thetaL = twoPi * ((double) j / 3.0 + P + 0.25);
        const auto thetaR = thetaL + twoPi * (double) quarterSpread;
        sinThetaL[j] = (float) std::sin (thetaL);
        cosThetaL[j] = (float) std::cos (thetaL);
        sinThetaR[j] = (float) std::sin (thetaR);
        cosThetaR[j] = (float) std::cos (thetaR);
    }

    float weight[3];
    for (int j = 0; j < 3; ++j)
        weight[j] = ChorusEngine::matrixWeight (d, params.rate, j);

    const auto factor = oversamplingFactorFor (params);
    // With a factor of 1 this is 2, but colourSample then clips directly and does not use it.
    const auto saturationFactor = factor == 4 ? 4 : 2;

    const auto wet = std::clamp (params.mix / 100.0f, 0.0f, 1.0f);
    const auto dry = 1.0f - wet;
    // A modWidth of 50 leaves the side signal's level as it is, 0 removes it, and 100 or more
    // doubles it.
    const auto width = std::clamp (params.modWidth * 0.02f, 0.0f, 2.0f);
    const auto sideCoefficient = 1.0f / (1.0f + 753.98224f / (float) sampleRate);
    const auto c = params.color / 100.0f;
    const auto samplesPerMs = (float) sampleRate * 0.001f;
    const auto colouring = params.bbdModel != 0;
    const auto cubic = params.interpolation != 0;

    if (! smoothersReady)
    {
        smoothedMode = modeTarget;
        smoothedDelta = deltaTarget;
        smoothedOffsetMs = offsetTarget;
        smoothersReady = true;
    }

    const auto modulationValue = [&] (int j, bool rightSide) noexcept
    {
        float classic;

        // Held values ignore phase and spread, so both sides get the same one. The matrix part
        // below has no such case and evaluates shape 5 from its phase.
        if (shape == 5)
        {
            classic = lfo.sampleHold[j];
        }
        else
        {
            const auto shift = rightSide ? rightPhaseShift : P;
            classic = modulationShape (shape, (float) frac ((double) j / 3.0 + lfo.phase + shift));
        }

        if (smoothedMode <= 0.0f)
            return classic;

        float matrix;

        if (shape == 0)
        {
            const auto sinTheta = rightSide ? sinThetaR[j] : sinThetaL[j];
            const auto cosTheta = rightSide ? cosThetaR[j] : cosThetaL[j];
            // sin(theta + phase) written as a sum, moved from the range -1 to 1 into 0 to 1. The
            // products are in double, and only the result is rounded to float.
            matrix = 0.5f + 0.5f * (float) (sinTheta * phasorCos + cosTheta * phasorSin);
        }
        else
        {
            // The terms must be added in this order, with the spread last, because double addition
            // rounds at each step.
            auto q = (double) j / 3.0 + matrixPhase + P + 0.25;
            if (rightSide)
                q += (double) quarterSpread;
            matrix = modulationShape (shape, (float) frac (q));
        }

        // Scaling by smoothedMode turns a mode change into a crossfade. Some of the classic
        // modulation remains even in full matrix mode: a weight of 0.25 keeps 75 percent of it.
        const auto amount = weight[j] * smoothedMode;
        return std::clamp (classic * (1.0f - amount) + matrix * amount, 0.0f, 1.0f);
    };

    const auto readVoice = [&] (const DelayLine& line, int j, float v) noexcept
    {
        const auto D = ChorusEngine::delayInSamples (v, j, d, smoothedOffsetMs, samplesPerMs, line.size);
        // Splits the delay into whole samples and a fraction: 100.25 gives n = 100 and t = 0.25.
        const auto n = (int) D;
        const auto t = D - (float) n;
        return cubic ? line.readCubic (n, t) : line.readLinear (n, t);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = L[i];
        const auto inR = R[i];

        // feedbackState holds the wet output of the previous sample. tanh keeps it within -1 to 1,
        // so with fb at most 0.9 the feedback adds no more than 0.9 to the input.
        const auto xL = inL + fb * std::tanh (feedbackState[0]);
        const auto xR = inR + fb * std::tanh (feedbackState[1]);

        // All three lines are fed even when fewer voices sound, so raising voiceCount finds real
        // history in them. Writing comes before the reads below.
        for (int j = 0; j < 3; ++j)
        {
            leftLines[j].write (xL);
            rightLines[j].write (xR);
        }

        // The phases move before they are used, so the first sample of a block already sees one
        // step of motion.
        lfo.advance (params.rate);
        matrixPhase += m;
        if (matrixPhase >= 1.0)
            matrixPhase -= std::floor (matrixPhase);

        smoothTowards (smoothedMode, modeTarget, k);
        smoothTowards (smoothedDelta, deltaTarget, k);
        slewTowards (smoothedOffsetMs, offsetTarget);

        // The mode smoother has run just above, so on the first sample of a change to matrix mode
        // it is already over 0. The phasor then turns from that sample on and stays level with
        // matrixPhase, which has also advanced.
        if (smoothedMode > 0.0f && shape == 0)
        {
            // Both new values need the old pair, so neither may be stored before both are
            // computed.
            const auto newCos = phasorCos * cosR - phasorSin * sinR;
            const auto newSin = phasorSin * cosR + phasorCos * sinR;
            phasorCos = newCos;
            phasorSin = newSin;
        }

        auto sumL = 0.0f;
        auto sumR = 0.0f;

        for (int j = 0; j < numVoices; ++j)
        {
            auto yL = readVoice (leftLines[j], j, modulationValue (j, false));
            if (colouring)
                yL = colourSample (leftBbd[j], yL, params, c, factor, saturationFactor);

            auto yR = readVoice (rightLines[j], j, modulationValue (j, true));
            if (colouring)
                yR = colourSample (rightBbd[j], yR, params, c, factor, saturationFactor);

            sumL += pan[j].left * voiceGain[j] * yL;
            sumR += pan[j].right * voiceGain[j] * yR;
        }

        const auto hpL = runBiquad (hpfCoefficients, hpfState.x1[0], hpfState.x2[0], hpfState.y1[0], hpfState.y2[0], sumL);
        const auto hpR = runBiquad (hpfCoefficients, hpfState.x1[1], hpfState.x2[1], hpfState.y1[1], hpfState.y2[1], sumR);
        const auto hL = runBiquad (lpfCoefficients, lpfState.x1[0], lpfState.x2[0], lpfState.y1[0], lpfState.y2[0], hpL);
        const auto hR = runBiquad (lpfCoefficients, lpfState.x1[1], lpfState.x2[1], lpfState.y1[1], lpfState.y2[1], hpR);

        // With the same 0.7071 on the way back, the level is kept: hL = hR = 1 gives mid = 1.4142
        // and side = 0, and both outputs return to 1.
        const auto mid = (hL + hR) * 0.70710677f;
        const auto side = (hL - hR) * 0.70710677f;
        // A first-order high-pass on the side signal, with its last input in [0] and last output
        // in [1]. A constant difference between left and right fades away, so slow content moves
        // towards the centre.
        const auto h = sideCoefficient * (sideHighPass[1] + side - sideHighPass[0]);
        sideHighPass[0] = side;
        sideHighPass[1] = h;
        const auto wetL = (mid + h * width) * 0.70710677f;
        const auto wetR = (mid - h * width) * 0.70710677f;

        // Taken after the filters and the width but before mix and output gain, so those two do
        // not change how strongly the effect feeds back.
        feedbackState[0] = wetL;
        feedbackState[1] = wetR;

        // Delta fades out only the dry part. The wet level still follows mix, so a mix of 70
        // leaves 0.7 of the wet signal.
        const auto dryGain = dry * (1.0f - smoothedDelta);
        L[i] = (inL * dryGain + wetL * wet) * outputGain;
        R[i] = (inR * dryGain + wetR * wet) * outputGain;
    }

    if (queue != nullptr)
        queue->writeStereoSamples (L, R, numSamples);
}

} // namespace Dorvane
