#pragma once

#include "ChorusParameters.h"

#include <cmath>

namespace Dorvane
{

// A host can send NaN or infinity as any parameter value (JUCE's parameters pass them
// through). The engine reads its settings through this first, so one bad value costs at
// most the blocks in which it is present and never reaches a phase, a filter or a line:
// - "rate" becomes 0 Hz: the modulators hold still instead of taking a NaN phase for good;
// - the phase shift and the drive become 0, the colour its default of 50 %;
// - a voice level or the output gain counts as 0 dB (unity): a broken automation value
//   neither mutes the track nor makes it loud;
// - the feedback becomes 0 (its clamp alone would turn a NaN into -90 %).
// Depth, spread, offset, width and mix need nothing here: their clamps already map NaN to
// their low end and infinities to their limits. A NaN tone corner keeps the last design,
// as any corner that does not move does; infinite corners land on their limits.
inline ChorusParameters withFiniteSettings (const ChorusParameters& p) noexcept
{
    const auto finiteOr = [] (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    };

    auto safe = p;
    safe.rate = finiteOr (p.rate, 0.0f);
    safe.modPhase = finiteOr (p.modPhase, 0.0f);
    safe.bbdDrive = finiteOr (p.bbdDrive, 0.0f);
    safe.color = finiteOr (p.color, 50.0f);
    safe.feedback = std::isnan (p.feedback) ? 0.0f : p.feedback;
    safe.voice1Level = finiteOr (p.voice1Level, 0.0f);
    safe.voice2Level = finiteOr (p.voice2Level, 0.0f);
    safe.voice3Level = finiteOr (p.voice3Level, 0.0f);
    safe.outputGain = finiteOr (p.outputGain, 0.0f);
    return safe;
}

// Input samples that are not finite count as silence, so that they never enter the lines,
// the feedback path or a filter history.
inline void silenceNonFinite (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = std::abs (samples[i]) <= 3.4028235e38f ? samples[i] : 0.0f;
}

} // namespace Dorvane
