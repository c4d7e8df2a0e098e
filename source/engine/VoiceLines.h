#pragma once

#include "DelayLine.h"
#include "EngineChunk.h"

namespace Dorvane
{

// The line-read pass and the lines it reads: one ring per side, which the three voices of
// the side share (they are all fed the same sample), written once per sample.
class VoiceLines
{
public:
    void prepare (double sampleRate);
    void clear() noexcept;

    int size() const noexcept { return left.size; }
    bool prepared() const noexcept { return left.size > 0; }

    // Feeds one sample per side into the rings.
    void write (float xL, float xR) noexcept
    {
        left.write (xL);
        right.write (xR);
    }

    // Reads every active voice side at its position for each sample of the chunk. The chunk's
    // first sample is the one after the newest written; each later sample is one further on.
    void read (EngineChunk& chunk, int numVoices, bool cubic) const noexcept;

    DelayLine left, right;
};

} // namespace Dorvane
