/*
 * Turns the voice lanes of a chunk into the stereo output. beginBlock derives filter coefficients
 * and gains from the settings, and run applies them in three loops: panning, then tone filters and
 * side high-pass, then the final mix. The filter histories carry over from chunk to chunk, so
 * chunks must come in playing order. run also leaves the input and wet signal in the chunk, where
 * the feedback pass reads them; when it returns false, recover rebuilds that same chunk from the
 * saved input.
 */
#include "MixStage.h"

#include "ChorusEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Dorvane
{

namespace
{
    // The argument order matters: a NaN x fails the comparison inside std::max, which then returns
    // low. With the arguments swapped the NaN would pass through.
    float clampBetween (float x, float low, float high) noexcept { return std::min (high, std::max (low, x)); }

    float decibelsToGain (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }

    // Second-order Butterworth section (Q = 0.7071) by the bilinear transform. Everything is
    // divided by a0 here, so the sample loop needs no division.
    BiquadCoefficients design (float f, double sampleRate, bool highPass) noexcept
    {
        const auto w = 6.2831855f * f / (float) sampleRate;
        const auto cw = std::cos (w);
        const auto alpha = std::sin (w) * 0.70710677f;
        const auto a0 = 1.0f + alpha;
        BiquadCoefficients c;
        c.b0 = (highPass ? 1.0f + cw : 1.0f - cw) / 2.0f / a0;
        c.b1 = (highPass ? -(1.0f + cw) : 1.0f - cw) / a0;
        c.b2 = c.b0;
        c.a1 = -2.0f * cw / a0;
        c.a2 = (1.0f - alpha) / a0;
        return c;
    }
}

void MixStage::reset() noexcept
{
    gainsMade = false;
    hpfState = {};
    lpfState = {};
    sideHighPass[0] = sideHighPass[1] = 0.0f;
    // A corner of zero or more is over 0.1 Hz away from -1, so the next updateFilters designs both
    // filters afresh.
    lastHpfHz = lastLpfHz = -1.0f;
}

void MixStage::updateFilters (float hpfHz, float lpfHz, double sampleRate) noexcept
{
    // The comparison is with the last designed corner, not the last block's, so slow drift adds
    // up: 100, 100.06, 100.12 Hz redesigns at the third. The sample rate is not compared, so a new
    // rate needs a reset first.
    if (std::abs (hpfHz - lastHpfHz) > 0.1f)
    {
        lastHpfHz = hpfHz;
        // The upper limit stays below half the sample rate (19845 Hz at 44.1 kHz), which keeps sin
        // (w) positive and the filter stable.
        hpfCoefficients = design (hpfHz < 10.0f ? 10.0f : std::min (hpfHz, (float) (0.45 * sampleRate)), sampleRate, true);
    }

    if (std::abs (lpfHz - lastLpfHz) > 0.1f)
    {
        lastLpfHz = lpfHz;
        lpfCoefficients = design (lpfHz < 500.0f ? 500.0f : std::min (lpfHz, (float) (0.48 * sampleRate)), sampleRate, false);
    }
}

void MixStage::beginBlock (const ChorusParameters& p, int voices, double sampleRate) noexcept
{
    // Runs ahead of the early return because the tone corners are not part of the gain key.
    updateFilters (p.toneHpf, p.toneLpf, sampleRate);

    // Gains depend on settings alone, which usually stay from block to block.
    const GainKey key { p.voice1Level, p.voice2Level, p.voice3Level, p.spread, p.mix, p.modWidth, p.outputGain, voices, sampleRate };
    if (gainsMade && key == lastGains)
        return;

    gainsMade = true;
    lastGains = key;
    numVoices = voices;

    const float voiceGain[3] { decibelsToGain (p.voice1Level), decibelsToGain (p.voice2Level), decibelsToGain (p.voice3Level) };
    const auto s = clampBetween (p.spread / 100.0f, 0.0f, 1.0f);

    for (int j = 0; j < 3; ++j)
    {
        const auto pan = j < numVoices ? ChorusEngine::panGain (numVoices, s, j) : PanGain {};
        panVoiceL[j] = pan.left * voiceGain[j];
        panVoiceR[j] = pan.right * voiceGain[j];
    }

    wet = clampBetween (p.mix / 100.0f, 0.0f, 1.0f);
    dry = 1.0f - wet;
    // A setting of 50 gives 1 and leaves the side signal's level alone, 0 gives mono, and 100
    // doubles it.
    width = clampBetween (p.modWidth * 0.02f, 0.0f, 2.0f);
    // One-pole high-pass with its corner near 120 Hz (753.98 is 2 pi x 120); at 48 kHz the
    // coefficient is about 0.9845.
    sideCoefficient = 1.0f / (1.0f + 753.98224f / (float) sampleRate);
    outputGain = decibelsToGain (p.outputGain);
}

bool MixStage::run (EngineChunk& chunk, float* left, float* right) noexcept
{
    const auto n = chunk.length;

    // Pan and sum (each sample on its own, so the loop runs on whole vectors).
    float sumL[EngineChunk::maxLength], sumR[EngineChunk::maxLength];
    for (int f = 0; f < n; ++f)
    {
        const auto* v = chunk.voice[f];
        auto l = 0.0f, r = 0.0f;
        for (int j = 0; j < numVoices; ++j)
        {
            l += panVoiceL[j] * v[j];
            r += panVoiceR[j] * v[j + 3];
        }
        sumL[f] = l;
        sumR[f] = r;
    }

    // Tone and width, sample after sample: the two sides' high-pass and low-pass run side by
    // side in one vector (lanes 0 and 1), then the side signal's one-pole high-pass.
    float hL[EngineChunk::maxLength], hR[EngineChunk::maxLength], sideHigh[EngineChunk::maxLength];
    {
        typedef float Pair __attribute__ ((vector_size (16)));
        const auto coefficients = [] (const BiquadCoefficients& c)
        {
            return std::array<Pair, 5> { Pair {} + c.b0, Pair {} + c.b1, Pair {} + c.b2, Pair {} + c.a1, Pair {} + c.a2 };
        };
        const auto hp = coefficients (hpfCoefficients);
        const auto lp = coefficients (lpfCoefficients);

        Pair hx1 { hpfState.x1[0], hpfState.x1[1] }, hx2 { hpfState.x2[0], hpfState.x2[1] };
        Pair hy1 { hpfState.y1[0], hpfState.y1[1] }, hy2 { hpfState.y2[0], hpfState.y2[1] };
        Pair lx1 { lpfState.x1[0], lpfState.x1[1] }, lx2 { lpfState.x2[0], lpfState.x2[1] };
        Pair ly1 { lpfState.y1[0], lpfState.y1[1] }, ly2 { lpfState.y2[0], lpfState.y2[1] };
        auto sx1 = sideHighPass[0], sy1 = sideHighPass[1];

        for (int f = 0; f < n; ++f)
        {
            // The previous output enters last, so each sample waits on the last one for one
            // multiply and one subtraction only.
            const Pair x { sumL[f], sumR[f] };
            const auto hy = ((hp[0] * x + hp[1] * hx1) + (hp[2] * hx2 - hp[4] * hy2)) - hp[3] * hy1;
            // The older slot is filled first; the other way round both would hold the newest
            // sample.
            hx2 = hx1; hx1 = x; hy2 = hy1; hy1 = hy;
            const auto ly = ((lp[0] * hy + lp[1] * lx1) + (lp[2] * lx2 - lp[4] * ly2)) - lp[3] * ly1;
            lx2 = lx1; lx1 = hy; ly2 = ly1; ly1 = ly;

            hL[f] = ly[0];
            hR[f] = ly[1];

            const auto side = (ly[0] - ly[1]) * 0.70710677f;
            // A steady side signal decays to zero here, so low frequencies end up in the mid
            // alone, equal on both sides.
            const auto h = sideCoefficient * ((side - sx1) + sy1);
            sx1 = side;
            sy1 = h;
            sideHigh[f] = h;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            // Written back so that the next chunk continues the filters without a click.
            hpfState.x1[ch] = hx1[ch]; hpfState.x2[ch] = hx2[ch]; hpfState.y1[ch] = hy1[ch]; hpfState.y2[ch] = hy2[ch];
            lpfState.x1[ch] = lx1[ch]; lpfState.x2[ch] = lx2[ch]; lpfState.y1[ch] = ly1[ch]; lpfState.y2[ch] = ly2[ch];
        }
        sideHighPass[0] = sx1;
        sideHighPass[1] = sy1;
    }

    // Wet, dry, delta and output gain, each sample on its own.
    auto nonFinite = 0.0f;
    for (int f = 0; f < n; ++f)
    {
        // Both inputs are read before either output is written, since left and right may be the
        // same array.
        const auto inL = left[f];
        const auto inR = right[f];
        chunk.inputL[f] = inL;
        chunk.inputR[f] = inR;

        // Mid and side each carry a factor of 0.7071 twice, so width 1 restores the levels: hL =
        // 1, hR = 0 with the side fully passed gives wetL = 1, wetR = 0. Width 0 gives 0.5 on
        // both.
        const auto mid = (hL[f] + hR[f]) * 0.70710677f;
        const auto wetL = (mid + sideHigh[f] * width) * 0.70710677f;
        const auto wetR = (mid - sideHigh[f] * width) * 0.70710677f;
        chunk.wetL[f] = wetL;
        chunk.wetR[f] = wetR;

        // A delta of 1 removes the dry part and leaves the wet signal at its mix level.
        const auto dryGain = dry * (1.0f - chunk.delta[f]);
        const auto outL = (inL * dryGain + wetL * wet) * outputGain;
        const auto outR = (inR * dryGain + wetR * wet) * outputGain;

        // x - x is 0 for every finite x, so the sum stays 0 unless something went non-finite.
        nonFinite += (wetL - wetL) + (wetR - wetR) + (outL - outL) + (outR - outR);
        left[f] = outL;
        right[f] = outR;
    }

    // Infinity minus itself is NaN, which never equals 0, so a single bad sample fails the whole
    // chunk.
    return nonFinite == 0.0f;
}

void MixStage::recover (EngineChunk& chunk, float* left, float* right) noexcept
{
    // A NaN in a recursive history would feed itself into every later output, so the histories are
    // cleared while coefficients and gains stay.
    hpfState = {};
    lpfState = {};
    sideHighPass[0] = sideHighPass[1] = 0.0f;

    for (int f = 0; f < chunk.length; ++f)
    {
        // With the wet signal zeroed, the feedback pass writes plain input into the lines.
        chunk.wetL[f] = chunk.wetR[f] = 0.0f;
        const auto dryGain = dry * (1.0f - chunk.delta[f]);
        const auto outL = chunk.inputL[f] * dryGain * outputGain;
        const auto outR = chunk.inputR[f] * dryGain * outputGain;
        // The dry part alone can still overflow under a huge output gain, hence the check.
        left[f] = std::isfinite (outL) ? outL : 0.0f;
        right[f] = std::isfinite (outR) ? outR : 0.0f;
    }
}

} // namespace Dorvane
