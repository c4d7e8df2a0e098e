#pragma once

namespace Dorvane
{

// What the passes of the block loop hand to each other for one chunk of samples.
//
// A block runs in chunks, and each chunk through the passes in turn: modulation, line reads,
// colouring, mix and feedback. No voice reads a sample younger than its shortest delay, so
// within a chunk no longer than that every read finds only samples written before the chunk
// began, exactly as a sample-by-sample run would; the feedback of the chunk's samples is
// written after its mix. The six voice sides are lanes: 0 to 2 the left sides of voices 1 to
// 3, 3 to 5 their right sides (6 and 7 idle, for eight-wide vectors).
struct EngineChunk
{
    static constexpr int maxLength = 32;
    static constexpr int numLanes = 6;

    int length = 0;
    alignas (32) float delay[numLanes][maxLength];   // read position in samples
    alignas (32) float voice[maxLength][8];          // a read (then coloured) sample per lane
    float delta[maxLength];                          // the delta smoother per sample
    float inputL[maxLength], inputR[maxLength];      // the chunk's input, before the mix overwrites it
    float wetL[maxLength], wetR[maxLength];          // wet output after width: the next samples' feedback
};

} // namespace Dorvane
