#pragma once

#include "AnalogBbdProcessor.h"
#include "ChorusParameters.h"
#include "EngineChunk.h"
#include "VoiceLanes.h"

namespace Dorvane
{

// The colouring pass: drive saturation (at the base rate or oversampled), four all-pass
// stages and the colour low-pass of every active voice side, the six chains side by side in
// vector lanes. The chains' states live in `leftBbd` and `rightBbd` between blocks and in
// lanes during one.
class ColouringStage
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Designs the block's colouring and loads the active chains into lanes; the factor
    // bookkeeping of each chain settles here, as it would on the block's first sample.
    void beginBlock (const ChorusParameters& p, int numVoices, double sampleRate) noexcept;
    void run (EngineChunk& chunk) noexcept;
    void endBlock() noexcept;

    // Silence in every active chain (after a non-finite state).
    void clearLanes() noexcept { groups[0] = groups[1] = {}; }

    bool active() const noexcept { return colouring; }

    AnalogBbdProcessor leftBbd[3], rightBbd[3];

private:
    // Lanes 0 to 2 are the left sides of voices 1 to 3, lanes 3 to 5 their right sides; lanes
    // 0 to 3 form the first group of four, 4 to 7 the second (6 and 7 idle).
    static constexpr int numGroupLanes = 8;
    AnalogBbdProcessor* chain (int lane) noexcept
    {
        return lane < 3 ? &leftBbd[lane] : lane < 6 ? &rightBbd[lane - 3] : nullptr;
    }

    void runGroup (int group, EngineChunk& chunk) noexcept;

    bool colouring = false;
    bool driven = false;
    bool oversampled = false;
    int saturationFactor = 2;
    float driveGain = 1.0f, inverseDriveGain = 1.0f;
    float allpass = 0.28f;
    OversamplingDesign saturationDesign;
    ColourLowPassDesign lowPass;
    int numGroups = 2;
    bool activeChain[numGroupLanes] {};
    VoiceLanes::ColourState groups[2];
};

} // namespace Dorvane
