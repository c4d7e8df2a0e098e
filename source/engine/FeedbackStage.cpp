/*
 * Feeds the wet signal back one sample late: the tanh of wet sample f, times amount, joins input f
 * + 1.
 */
#include "FeedbackStage.h"

namespace Dorvane
{

void FeedbackStage::writeFirst (VoiceLines& lines, float inL, float inR) const noexcept
{
    float t[2] { state[0], state[1] };
    maths->tanhs (t, t, 2);
    lines.write (inL + amount * t[0], inR + amount * t[1]);
}

void FeedbackStage::run (VoiceLines& lines, EngineChunk& chunk, bool hasNext, float nextL, float nextR) noexcept
{
    const auto n = chunk.length;
    float tanhL[EngineChunk::maxLength], tanhR[EngineChunk::maxLength];
    maths->tanhs (chunk.wetL, tanhL, n);
    maths->tanhs (chunk.wetR, tanhR, n);

    // Input 0 is already in the lines, from writeFirst or the previous chunk's hasNext write.
    for (int f = 0; f + 1 < n; ++f)
        lines.write (chunk.inputL[f + 1] + amount * tanhL[f], chunk.inputR[f + 1] + amount * tanhR[f]);

    if (hasNext)
        lines.write (nextL + amount * tanhL[n - 1], nextR + amount * tanhR[n - 1]);

    // Kept before the tanh, because writeFirst applies it.
    state[0] = chunk.wetL[n - 1];
    state[1] = chunk.wetR[n - 1];
}

} // namespace Dorvane
