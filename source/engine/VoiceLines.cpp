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
        // delay keeps every slot it reads at or before the newest one written. Positions,
        // fractions and the interpolation run over whole vectors; only the loads go one by one.
        const auto length = chunk.length;
        int slot[EngineChunk::maxLength];
        float t[EngineChunk::maxLength];
        for (int f = 0; f < length; ++f)
        {
            const auto n = (int) delay[f];
            t[f] = delay[f] - (float) n;
            slot[f] = newest + f - n;
        }

        if (cubic)
        {
            for (int f = 0; f < length; ++f)
                chunk.voice[f][lane] = RingRead::cubic (ring + slot[f], 0, t[f]);
        }
        else
        {
            float s0[EngineChunk::maxLength], s1[EngineChunk::maxLength];
            for (int f = 0; f < length; ++f)
            {
                s0[f] = ring[slot[f]];
                s1[f] = ring[slot[f] - 1];
            }
            for (int f = 0; f < length; ++f)
                chunk.voice[f][lane] = RingRead::between (s0[f], s1[f], t[f]);
        }
    }
}

} // namespace Dorvane
