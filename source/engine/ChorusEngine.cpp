/*
 * Runs a block through the stages in short chunks: modulation sets the read positions, the lines
 * are read, the voices are coloured and mixed into the buffer in place, and feedback then writes
 * the lines for the samples to come. The chunk carries the data between stages. Its length is
 * limited so that a whole chunk can be read before its own feedback exists. Settings are taken
 * once per block, before the loop.
 */
#include "ChorusEngine.h"

#include "FiniteSettings.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

namespace
{
    // NaN comes out as the low end (a host may send one).
    float clampBetween (float x, float low, float high) noexcept
    {
        // The argument order matters: std::max returns its first argument when the comparison with
        // NaN fails.
        return std::min (high, std::max (low, x));
    }
}

ChorusEngine::ChorusEngine() = default;
ChorusEngine::~ChorusEngine() = default;

void ChorusEngine::prepare (double newSampleRate, int /*maximumBlockSize*/)
{
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    lines.prepare (sampleRate);
    colouring.prepare (sampleRate);
    modulation.prepare (sampleRate);
    reset();
}

void ChorusEngine::reset() noexcept
{
    lines.clear();
    colouring.reset();
    modulation.reset();
    feedback.reset();
    mix.reset();
}

void ChorusEngine::updateFilters (float hpfHz, float lpfHz) noexcept
{
    mix.updateFilters (hpfHz, lpfHz, sampleRate);
}

// The first voice leans left, the last right, and the middle one of three stays centred. Three
// voices at s = 1 give voice 0 about 0.81 left and 0.10 right; a centred voice gets 1 / sqrt
// (numVoices) on both sides. numVoices must be at least 1.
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
    // One-pole step for a 15 ms time constant, about 0.00151 at 44.1 kHz.
    return (float) (1.0 - std::exp (-1.0 / (0.015 * rate)));
}

float ChorusEngine::matrixWeight (float d, float rateHz, int j) noexcept
{
    const auto p = d * rateHz;
    // Holds limit x p at 1.2 or below: p = 2.4 halves the weight. A p of zero takes the other
    // branch and is never a divisor.
    const auto limit = p > 1.2f ? 1.2f / p : 1.0f;
    return matrixWeightBase[j] * limit;
}

float ChorusEngine::delayInSamples (float v, int j, float d, float offsetMs,
                                    float samplesPerMs, int lineSize) noexcept
{
    // For voice 0 with v = 1, d = 0.5 and no offset this is 1.25 + 0.5 = 1.75 ms, or about 77.2
    // samples at 44.1 kHz.
    const auto ms = v * (voiceDepthMs[j] * d) + (voiceBaseMs[j] + offsetMs);
    return clampBetween (ms * samplesPerMs, 0.0f, (float) (lineSize - 5));
}

void ChorusEngine::processBlock (juce::AudioBuffer<float>& buffer,
                                 const ChorusParameters& hostParams,
                                 StereoVisualizerBuffer* queue) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Nothing to do, or unprepared lines with no slots to write into.
    if (numChannels <= 0 || numSamples <= 0 || ! lines.prepared())
        return;

    auto* L = buffer.getWritePointer (0);
    auto* R = numChannels >= 2 ? buffer.getWritePointer (1) : L;

    // Returns before any stage is touched, so their states wait unchanged until bypass ends.
    if (hostParams.bypass)
    {
        if (queue != nullptr)
            queue->writeStereoSamples (L, R, numSamples);
        return;
    }

    silenceNonFinite (L, numSamples);
    if (R != L)
        silenceNonFinite (R, numSamples);

    const auto p = withFiniteSettings (hostParams);
    const auto numVoices = std::clamp (p.voiceCount, 1, 3);
    const auto cubic = p.interpolation != 0;

    mix.beginBlock (p, numVoices, sampleRate);
    modulation.beginBlock (p, numVoices, sampleRate, lines.size());
    colouring.beginBlock (p, numVoices, sampleRate);
    feedback.beginBlock (p.feedbackEnabled ? clampBetween (p.feedback / 100.0f, -0.9f, 0.9f) : 0.0f);

    // No read is younger than voice 1's base delay (the cubic read reaches one sample newer),
    // which bounds the chunk length.
    const auto samplesPerMs = (float) sampleRate * 0.001f;
    const auto shortestDelay = std::min (voiceBaseMs[0] * samplesPerMs, (float) (lines.size() - 5));
    const auto youngestAge = (int) shortestDelay - (cubic ? 1 : 0);
    // Sample k of a chunk may reach back no later than the chunk's first sample, whose input is
    // already written, so k can be at most youngestAge; hence the + 1. At 44.1 kHz the
    // 22.05-sample delay gives chunks of up to 23, or 22 with cubic reads. The lower limit of 1
    // keeps the loop advancing.
    const auto chunkSize = std::clamp (youngestAge + 1, 1, EngineChunk::maxLength);

    // Must come before the loop, while L[0] and R[0] still hold input that the mix will overwrite.
    feedback.writeFirst (lines, L[0], R[0]);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        chunk.length = std::min (chunkSize, numSamples - start);

        modulation.run (chunk);
        lines.read (chunk, numVoices, cubic);
        if (colouring.active())
            colouring.run (chunk);

        if (! mix.run (chunk, L + start, R + start))
        {
            // A state went non-finite: start from silence at once rather than carry the fault
            // into every later block.
            lines.clear();
            // During a block the live histories are in the lanes, so clearing the chains' own
            // records would not help; endBlock stores the zeros back.
            colouring.clearLanes();
            mix.recover (chunk, L + start, R + start);
        }

        const auto next = start + chunk.length;
        // The sample at next has not been mixed yet and is still input. At the block's end zeros
        // go in its place, so nothing is read past the buffer.
        feedback.run (lines, chunk, next < numSamples, next < numSamples ? L[next] : 0.0f, next < numSamples ? R[next] : 0.0f);
    }

    colouring.endBlock();

    if (queue != nullptr)
        queue->writeStereoSamples (L, R, numSamples);
}

} // namespace Dorvane
