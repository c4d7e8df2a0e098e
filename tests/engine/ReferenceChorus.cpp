// A plain sample-by-sample rendering of the chorus: every value is computed in the order the
// effect defines it, every design made afresh where the definition makes it, with the C
// library's single-precision functions. Frozen: the engine is compared against it, so it is
// changed only when the effect's definition changes.
#include "ReferenceChorus.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

namespace
{
    constexpr float twoPiF = 6.2831855f;
    constexpr double twoPi = 6.283185307179586;
    constexpr float voiceBaseMs[3] { 0.5f, 1.5f, 3.0f };
    constexpr float voiceDepthMs[3] { 2.5f, 4.0f, 6.0f };
    constexpr float matrixWeightBase[3] { 0.25f, 0.5f, 0.35f };

    double frac (double x) noexcept { return x - std::floor (x); }

    float softClip (float v) noexcept
    {
        if (v > 1.5f)
            return 1.0f;
        if (v < -1.5f)
            return -1.0f;
        return v - 0.15f * v * v * v;
    }

    float runBiquad (float b0, float b1, float b2, float a1, float a2, float& x1, float& x2, float& y1, float& y2, float x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // One-pole glide that lands exactly on the target once within 0.000001. modulationValue and
    // the phasor update test smoothedMode against zero, so without the landing the matrix branch
    // would go on running long after a switch to classic.
    void smoothTowards (float& value, float target, float k) noexcept
    {
        if (value != target)
        {
            value += (target - value) * k;
            if (std::abs (target - value) < 0.000001f)
                value = target;
        }
    }

    // Constant-speed glide of 0.025 per sample, whatever the sample rate: an offset change from 0
    // to 20 ms takes about 800 samples.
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

    struct Pan { float left, right; };

    // Spreads the outer voices about the centre angle; a single voice and the middle one of three
    // stay centred. Dividing by the square root of the count limits the level as voices are added.
    // With n = 2 and s = 1, voice 0 gets about 0.993 left and 0.118 right.
    template <typename Maths>
    Pan panGain (int n, float s, int j, const Maths& maths) noexcept
    {
        constexpr auto quarterPi = 0.7853982f;
        auto angle = quarterPi;
        if (n == 2 || (n == 3 && j != 1))
            angle = (j == 0 ? 1.0f - 0.85f * s : 1.0f + 0.85f * s) * quarterPi;
        const auto norm = std::sqrt ((float) n);
        return { maths.cos (angle) * 1.4142135f / norm, maths.sin (angle) * 1.4142135f / norm };
    }
}

// Shifts a result to the neighbouring float, up or down in size by a hash of the call count,
// unless the library functions are selected. The direction depends on how many calls came before,
// so adding, dropping or reordering Maths calls changes the later shifts. Zero is left as it is.
float ReferenceChorus::Maths::moved (float result) const noexcept
{
    if (functions == Functions::library || result == 0.0f)
        return result;

    auto h = ++calls * 2654435761u;
    h ^= h >> 16;
    return std::nextafter (result, (h & 1u) != 0 ? 2.0f * result : 0.0f);
}

float ReferenceChorus::Maths::sin (float x) const noexcept   { return moved (std::sin (x)); }
float ReferenceChorus::Maths::cos (float x) const noexcept   { return moved (std::cos (x)); }
float ReferenceChorus::Maths::tanh (float x) const noexcept  { return moved (std::tanh (x)); }
float ReferenceChorus::Maths::pow10 (float x) const noexcept { return moved (std::pow (10.0f, x)); }

// writeIndex is the next slot to fill, so ago (0) is the newest sample and ago (-1) the oldest in
// the ring. One wrap suffices for k up to size - 1.
float ReferenceChorus::Line::ago (int k) const noexcept
{
    auto index = writeIndex - 1 - k;
    if (index < 0)
        index += size;
    return buffer[(std::size_t) index];
}

void ReferenceChorus::prepare (double newSampleRate, int)
{
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    // At 44.1 kHz this is 2646 + 16 = 2662 slots; at 100 Hz the floor of 48 applies and gives 64.
    const auto size = std::max ((int) std::ceil (0.06 * sampleRate), 48) + 16;

    for (auto* lines : { leftLines, rightLines })
        for (int j = 0; j < 3; ++j)
        {
            lines[j].size = size;
            lines[j].buffer.assign ((std::size_t) size, 0.0f);
        }

    classicPhase = 0.0;
    // Held values and the random sequence restart here but not in reset, so a reset alone carries
    // on with the sequence.
    for (auto& v : sampleHold)
        v = 0.5f;
    rng.seed (1337u);
    reset();
}

void ReferenceChorus::reset() noexcept
{
    for (auto* lines : { leftLines, rightLines })
        for (int j = 0; j < 3; ++j)
        {
            std::fill (lines[j].buffer.begin(), lines[j].buffer.end(), 0.0f);
            lines[j].writeIndex = 0;
        }

    for (auto* chains : { leftChains, rightChains })
        for (int j = 0; j < 3; ++j)
        {
            const auto factor = chains[j].oversamplingFactor;
            // Clears the filter histories but keeps the factor they belong to, so colour sees no
            // change of oversampling after a reset.
            chains[j] = {};
            chains[j].oversamplingFactor = factor;
        }

    classicPhase = 0.0;
    matrixPhase = 0.0;
    smoothedMode = smoothedDelta = smoothedOffsetMs = 0.0f;
    smoothersReady = false;
    feedbackState[0] = feedbackState[1] = 0.0f;
    hpfState[0] = hpfState[1] = lpfState[0] = lpfState[1] = {};
    sideX1 = sideY1 = 0.0f;
    // An impossible frequency forces updateFilters to design both filters at the next rendered
    // block.
    lastHpfHz = lastLpfHz = -1.0f;
}

// Redesigns a filter only when its request is over 0.1 Hz from the one last designed for. The
// comparison uses the unclamped request, and slow drift adds up: from 1000 Hz, 1000.05 is skipped
// and 1000.15 is taken. Filter histories are kept across a redesign.
void ReferenceChorus::updateFilters (float hpfHz, float lpfHz) noexcept
{
    if (std::abs (hpfHz - lastHpfHz) > 0.1f)
    {
        lastHpfHz = hpfHz;
        const auto f = hpfHz < 10.0f ? 10.0f : std::min (hpfHz, (float) (0.45 * sampleRate));
        const auto w = twoPiF * f / (float) sampleRate;
        const auto cw = maths.cos (w);
        const auto alpha = maths.sin (w) * 0.70710677f;
        const auto a0 = 1.0f + alpha;
        hpf.b0 = (1.0f + cw) / 2.0f / a0;
        hpf.b1 = -(1.0f + cw) / a0;
        hpf.b2 = hpf.b0;
        hpf.a1 = -2.0f * cw / a0;
        hpf.a2 = (1.0f - alpha) / a0;
    }

    if (std::abs (lpfHz - lastLpfHz) > 0.1f)
    {
        lastLpfHz = lpfHz;
        const auto f = lpfHz < 500.0f ? 500.0f : std::min (lpfHz, (float) (0.48 * sampleRate));
        const auto w = twoPiF * f / (float) sampleRate;
        const auto cw = maths.cos (w);
        const auto alpha = maths.sin (w) * 0.70710677f;
        const auto a0 = 1.0f + alpha;
        lpf.b0 = (1.0f - cw) / 2.0f / a0;
        lpf.b1 = (1.0f - cw) / a0;
        lpf.b2 = lpf.b0;
        lpf.a1 = -2.0f * cw / a0;
        lpf.a2 = (1.0f - alpha) / a0;
    }
}

float ReferenceChorus::shape (int index, float p) const noexcept
{
    const auto triangle = [] (float q) { return q < 0.5f ? 2.0f * q : 2.0f * (1.0f - q); };

    switch (index)
    {
        case 0: return 0.5f + 0.5f * maths.sin (twoPiF * p);
        case 1: return triangle (p);
        // Triangle with rounded tips: the parabolas meet the straight part at 0.15 and 0.85 and
        // flatten out at 0 and 1. For example a = 0.925 gives x = 0.5 and returns 0.9625.
        case 2:
        {
            const auto a = triangle (p);
            if (a > 0.85f)
            {
                const auto x = (a - 0.85f) / 0.15f;
                return 0.85f + 0.15f * (2.0f * x - x * x);
            }
            if (a < 0.15f)
            {
                const auto x = a / 0.15f;
                return 0.15f * (x * x);
            }
            return a;
        }
        case 3: return 1.0f - p;
        case 4: return p < 0.5f ? 1.0f : 0.0f;
        case 5: return p < 0.5f ? 0.25f : 0.75f;
        default: return 0.5f;
    }
}

// Blends two modulators into one value from 0 to 1. Voices sit a third of a cycle apart, and the
// right side runs ahead by quarterSpread, except in classic sample and hold, where both sides
// share the held value.
float ReferenceChorus::modulationValue (int j, bool rightSide, const ChorusParameters& p) const noexcept
{
    float classic;

    if (p.modShape == 5)
        classic = sampleHold[j];
    else
        classic = shape (p.modShape, (float) frac ((double) j / 3.0 + classicPhase + (rightSide ? quarterSpread + phaseShift : phaseShift)));

    if (smoothedMode <= 0.0f)
        return classic;

    float matrix;

    if (p.modShape == 0)
    {
        // Angle-sum identity: sin (theta + phase) comes from values set up per block and the
        // running phasor, so no sine is taken per sample.
        const auto sinTheta = rightSide ? sinThetaR[j] : sinThetaL[j];
        const auto cosTheta = rightSide ? cosThetaR[j] : cosThetaL[j];
        matrix = 0.5f + 0.5f * (float) (sinTheta * phasorCos + cosTheta * phasorSin);
    }
    else
    {
        auto q = (double) j / 3.0 + matrixPhase + phaseShift + 0.25;
        if (rightSide)
            q += quarterSpread;
        matrix = shape (p.modShape, (float) frac (q));
    }

    const auto amount = weight[j] * smoothedMode;
    return std::clamp (classic * (1.0f - amount) + matrix * amount, 0.0f, 1.0f);
}

float ReferenceChorus::readVoice (const Line& line, int j, float v, float d, bool cubic) const noexcept
{
    const auto ms = v * (voiceDepthMs[j] * d) + (voiceBaseMs[j] + smoothedOffsetMs);
    // With no offset, voice 2 at v = 0.5 and d = 0.5 gives 2.5 ms, or 110.25 samples at 44.1 kHz:
    // n = 110, t = 0.25. The upper clamp keeps n + 2 inside the ring for the cubic.
    const auto D = std::clamp (ms * ((float) sampleRate * 0.001f), 0.0f, (float) (line.size - 5));
    const auto n = (int) D;
    const auto t = D - (float) n;

    if (! cubic)
        return line.ago (n) + t * (line.ago (n + 1) - line.ago (n));

    // Catmull-Rom through four samples: t = 0 returns p1 exactly and t near 1 approaches p2. Below
    // one sample of delay p0 is the oldest slot, as there is no newer one.
    const auto p0 = line.ago (n - 1), p1 = line.ago (n), p2 = line.ago (n + 1), p3 = line.ago (n + 2);
    const auto c1 = 0.5f * (p2 - p0);
    const auto c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const auto c3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
    return p1 + t * (c1 + t * (c2 + t * c3));
}

float ReferenceChorus::oversampledSaturation (Chain& chain, float x, float driveGain, int factor) const noexcept
{
    static constexpr float qTimesTwo[3] { 1.0352762f, 1.4142137f, 3.8637035f };
    // Dividing by the factor holds the corner at 0.38 of the base rate whichever factor is used.
    const auto w = 2.3876104f / (float) factor;
    const auto cw = maths.cos (w);
    const auto sw = maths.sin (w);
    Biquad sections[3];

    for (int k = 0; k < 3; ++k)
    {
        const auto alpha = sw / qTimesTwo[k];
        const auto a0 = 1.0f + alpha;
        sections[k] = { (1.0f - cw) / 2.0f / a0, (1.0f - cw) / a0, (1.0f - cw) / 2.0f / a0, -2.0f * cw / a0, (1.0f - alpha) / a0 };
    }

    auto output = 0.0f;

    for (int i = 0; i < factor; ++i)
    {
        // Zeros fill the added steps, which cuts the level by the factor; scaling the one real
        // sample makes up for it.
        auto u = i == 0 ? x * (float) factor : 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const auto& s = sections[k];
            auto& h = chain.up[k];
            u = runBiquad (s.b0, s.b1, s.b2, s.a1, s.a2, h.x1, h.x2, h.y1, h.y2, u);
        }

        u = softClip (u * driveGain) / driveGain;

        for (int k = 0; k < 3; ++k)
        {
            const auto& s = sections[k];
            auto& h = chain.down[k];
            u = runBiquad (s.b0, s.b1, s.b2, s.a1, s.a2, h.x1, h.x2, h.y1, h.y2, u);
        }

        // Keeps the last step of the group as the base-rate sample; the earlier ones still have to
        // run to advance the filter histories.
        output = u;
    }

    return output;
}

float ReferenceChorus::colour (Chain& chain, float x, const ChorusParameters& p) noexcept
{
    const auto factor = oversamplingFactorFor (p);

    if (p.bbdDrive > 0.01f)
    {
        const auto g = maths.pow10 (p.bbdDrive / 20.0f);

        if (factor == 1)
        {
            // Records that the oversampling filters went unused, so a return to 2x or 4x clears
            // them first.
            chain.oversamplingFactor = 1;
            x = softClip (x * g) / g;
        }
        else
        {
            const auto saturationFactor = factor == 4 ? 4 : 2;
            if (chain.oversamplingFactor != saturationFactor)
            {
                for (auto& h : chain.up)   h = {};
                for (auto& h : chain.down) h = {};
                chain.oversamplingFactor = saturationFactor;
            }

            x = oversampledSaturation (chain, x, g, saturationFactor);
        }
    }
    else
    {
        chain.oversamplingFactor = 1;
    }

    const auto a = p.bbdModel == 2 ? 0.42f : 0.28f;

    for (int k = 0; k < 4; ++k)
    {
        // First-order all-pass, changing phase but not level; the output feeds the next stage.
        const auto y = a * x + chain.allpassX[k] - a * chain.allpassY[k];
        chain.allpassX[k] = x;
        chain.allpassY[k] = y;
        x = y;
    }

    const auto c = p.color / 100.0f;
    const auto corner = p.bbdModel == 2 ? 5500.0f * c + 3500.0f : 10000.0f * c + 5000.0f;
    // At least 100 Hz, and never above 0.45 x the rate, so the design stays stable at any rate.
    const auto fc = std::min (std::max (corner, 100.0f), (float) (0.45 * sampleRate));
    const auto w = twoPiF * fc / (float) sampleRate;
    const auto cw = maths.cos (w);
    // This 0.707 is shorter than the constant in updateFilters; merging the two would alter the
    // render.
    const auto alpha = maths.sin (w) * 0.707f;
    const auto oneMinusCos = 1.0f - cw;
    auto& s = chain.lowPass;

    const auto y = (oneMinusCos / 2.0f * x + oneMinusCos * s.x1 + oneMinusCos / 2.0f * s.x2
                    + 2.0f * cw * s.y1 - (1.0f - alpha) * s.y2)
                   / (1.0f + alpha);

    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// The order within a sample is fixed: write the lines, advance phases and smoothers, read and
// colour the voices, filter the sum, set the width, store the feedback, mix.
void ReferenceChorus::processBlock (juce::AudioBuffer<float>& buffer, const ChorusParameters& p,
                                    StereoVisualizerBuffer* queue) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0 || leftLines[0].size == 0)
        return;

    auto* L = buffer.getWritePointer (0);
    // With one channel both pointers name the same data, so the right result, stored last, is the
    // mono output.
    auto* R = numChannels >= 2 ? buffer.getWritePointer (1) : L;

    // Returns before any state moves: lines, phases and smoothers stay frozen and resume where
    // they stopped.
    if (p.bypass)
    {
        if (queue != nullptr)
            queue->writeStereoSamples (L, R, numSamples);
        return;
    }

    updateFilters (p.toneHpf, p.toneLpf);

    const float gain[3] { maths.pow10 (p.voice1Level / 20.0f), maths.pow10 (p.voice2Level / 20.0f), maths.pow10 (p.voice3Level / 20.0f) };
    numVoices = std::clamp (p.voiceCount, 1, 3);
    const auto s = std::clamp (p.spread / 100.0f, 0.0f, 1.0f);
    const auto d = std::clamp (p.depth / 100.0f, 0.0f, 1.0f);
    // The cap and the tanh below limit what feedback adds to a line to 0.9, however loud the wet
    // signal.
    const auto fb = p.feedbackEnabled ? std::clamp (p.feedback / 100.0f, -0.9f, 0.9f) : 0.0f;
    const auto outputGain = maths.pow10 (p.outputGain / 20.0f);
    const auto modeTarget = p.mode == 1 ? 1.0f : 0.0f;
    const auto deltaTarget = p.delta ? 1.0f : 0.0f;
    const auto offsetTarget = std::clamp (p.modOffset, 0.0f, 20.0f);
    const auto k = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));

    Pan pan[3] {};
    for (int j = 0; j < numVoices; ++j)
        pan[j] = panGain (numVoices, s, j, maths);

    phaseShift = (double) p.modPhase / 360.0;
    quarterSpread = (double) (s / 4.0f);

    const auto step = 2.0 * (double) p.rate / sampleRate;
    const auto cosR = std::cos (twoPi * step);
    const auto sinR = std::sin (twoPi * step);
    // The phasor is rebuilt from matrixPhase at the block start, so rounding in the per-sample
    // rotation cannot build up from block to block.
    phasorCos = std::cos (twoPi * matrixPhase);
    phasorSin = std::sin (twoPi * matrixPhase);

    for (int j = 0; j < numVoices; ++j)
    {
        const auto thetaL = twoPi * ((double) j / 3.0 + phaseShift + 0.25);
        const auto thetaR = thetaL + twoPi * quarterSpread;
        sinThetaL[j] = (float) std::sin (thetaL);
        cosThetaL[j] = (float) std::cos (thetaL);
        sinThetaR[j] = (float) std::sin (thetaR);
        cosThetaR[j] = (float) std::cos (thetaR);
    }

    // Reduces the matrix share for deep, fast settings: depth 80 % at 2.5 Hz gives 2.0, a limit of
    // 0.6 and a weight of 0.3 for voice 2.
    const auto depthTimesRate = d * p.rate;
    const auto limit = depthTimesRate > 1.2f ? 1.2f / depthTimesRate : 1.0f;
    for (int j = 0; j < 3; ++j)
        weight[j] = matrixWeightBase[j] * limit;

    const auto wet = std::clamp (p.mix / 100.0f, 0.0f, 1.0f);
    const auto dry = 1.0f - wet;
    const auto width = std::clamp (p.modWidth * 0.02f, 0.0f, 2.0f);
    // One-pole high-pass with its corner at 120 Hz, as 753.98224 is 2 pi x 120.
    const auto sideCoefficient = 1.0f / (1.0f + 753.98224f / (float) sampleRate);
    const auto colouring = p.bbdModel != 0;
    const auto cubic = p.interpolation != 0;

    if (! smoothersReady)
    {
        smoothedMode = modeTarget;
        smoothedDelta = deltaTarget;
        smoothedOffsetMs = offsetTarget;
        smoothersReady = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = L[i];
        const auto inR = R[i];
        const auto xL = inL + fb * maths.tanh (feedbackState[0]);
        const auto xR = inR + fb * maths.tanh (feedbackState[1]);

        // Lines of unused voices are written too, so a voice added later finds recent audio.
        // Writing before reading makes ago (0) the current sample.
        for (int j = 0; j < 3; ++j)
        {
            for (auto [line, x] : { std::pair { &leftLines[j], xL }, { &rightLines[j], xR } })
            {
                line->buffer[(std::size_t) line->writeIndex] = x;
                if (++line->writeIndex == line->size)
                    line->writeIndex = 0;
            }
        }

        classicPhase += p.rate / sampleRate;
        if (classicPhase >= 1.0)
        {
            // Three draws are taken at a wrap whichever shape is selected, so the random sequence
            // depends on elapsed cycles and not on shape changes.
            classicPhase -= 1.0;
            for (auto& v : sampleHold)
                v = (float) rng() * 0x1p-32f;
        }

        matrixPhase += step;
        if (matrixPhase >= 1.0)
            matrixPhase -= std::floor (matrixPhase);

        smoothTowards (smoothedMode, modeTarget, k);
        smoothTowards (smoothedDelta, deltaTarget, k);
        slewTowards (smoothedOffsetMs, offsetTarget);

        if (smoothedMode > 0.0f && p.modShape == 0)
        {
            // Both new values need the old pair, so neither may be stored before the other is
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
            auto yL = readVoice (leftLines[j], j, modulationValue (j, false, p), d, cubic);
            if (colouring)
                yL = colour (leftChains[j], yL, p);

            auto yR = readVoice (rightLines[j], j, modulationValue (j, true, p), d, cubic);
            if (colouring)
                yR = colour (rightChains[j], yR, p);

            sumL += pan[j].left * gain[j] * yL;
            sumR += pan[j].right * gain[j] * yR;
        }

        float h[2];
        const float sum[2] { sumL, sumR };
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& hs = hpfState[ch];
            auto& ls = lpfState[ch];
            const auto hp = runBiquad (hpf.b0, hpf.b1, hpf.b2, hpf.a1, hpf.a2, hs.x1, hs.x2, hs.y1, hs.y2, sum[ch]);
            h[ch] = runBiquad (lpf.b0, lpf.b1, lpf.b2, lpf.a1, lpf.a2, ls.x1, ls.x2, ls.y1, ls.y2, hp);
        }

        // The side signal loses its lows below, so deep bass in the wet sound comes out centred.
        // The two 0.7071 scalings cancel over the round trip.
        const auto mid = (h[0] + h[1]) * 0.70710677f;
        const auto side = (h[0] - h[1]) * 0.70710677f;
        const auto sideHigh = sideCoefficient * (sideY1 + side - sideX1);
        sideX1 = side;
        sideY1 = sideHigh;
        const auto wetL = (mid + sideHigh * width) * 0.70710677f;
        const auto wetR = (mid - sideHigh * width) * 0.70710677f;

        // Taken after the width stage but before mix, delta and output gain, so those three leave
        // the feedback loop unchanged.
        feedbackState[0] = wetL;
        feedbackState[1] = wetR;

        const auto dryGain = dry * (1.0f - smoothedDelta);
        L[i] = (inL * dryGain + wetL * wet) * outputGain;
        R[i] = (inR * dryGain + wetR * wet) * outputGain;
    }

    if (queue != nullptr)
        queue->writeStereoSamples (L, R, numSamples);
}

} // namespace Dorvane
