#include "VoiceLines.h"

namespace Dorvane
{

void VoiceLines::prepare (double sampleRate)
{
    left.prepare (sampleRate);
    right.prepare (sampleRate);
}

void VoiceLines::clear() noexcept
{
    left.clear();
    right.clear();
}

void VoiceLines::read (EngineChunk& chunk, int numVoices, bool cubic) const noexcept
{
    for (int lane = 0; lane < EngineChunk::numLanes; ++lane)
    {
        if (lane % 3 >= numVoices)
            continue;

        const auto& line = lane < 3 ? left : right;
        const auto* ring = line.buffer.data();
        const auto newest = line.writeIndex + line.size - 1;
        const auto* delay = chunk.delay[lane];

        // Sample f of the chunk reads relative to a newest sample f slots on; its shortest
        // delay keeps every slot it reads at or before the newest one written.
        for (int f = 0; f < chunk.length; ++f)
        {
            const auto D = delay[f];
            const auto n = (int) D;
            const auto t = D - (float) n;
            const auto* at = ring + (newest + f - n);
            chunk.voice[f][lane] = cubic ? RingRead::cubic (at, 0, t) : RingRead::linear (at, 0, t);
        }
    }
}

} // namespace Dorvane
