#pragma once

#include "EngineChunk.h"
#include "FastMaths.h"
#include "VoiceLines.h"

namespace Dorvane
{

// The feedback pass: each sample's wet output, through a tanh and the feedback amount, goes
// into the lines together with the next input sample.
class FeedbackStage
{
public:
    void reset() noexcept { state[0] = state[1] = 0.0f; }

    void beginBlock (float feedbackAmount) noexcept { amount = feedbackAmount; }

    // The block's first sample, fed with the previous block's last wet output.
    void writeFirst (VoiceLines& lines, float inL, float inR) const noexcept;

    // The samples after each of the chunk's: those of the chunk itself, and then `nextL` and
    // `nextR` (the next chunk's first input) when `hasNext`.
    void run (VoiceLines& lines, EngineChunk& chunk, bool hasNext, float nextL, float nextR) noexcept;

    float state[2] {};   // the previous sample's wet output, left and right

    // The tanh kernel of this CPU's instruction set (tests may choose the baseline one).
    const FastMathsTable* maths = &selectedFastMaths();

private:
    float amount = 0.0f;
};

} // namespace Dorvane
