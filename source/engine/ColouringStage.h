#pragma once

#include "AnalogBbdProcessor.h"
#include "ChorusParameters.h"
#include "ColouringKernelTable.h"
#include "EngineChunk.h"

namespace Dorvane
{

// The colouring pass: drive saturation (at the base rate or oversampled), four all-pass
// stages and the colour low-pass of every active voice side, the chains side by side in
// vector lanes. The chains' states live in `leftBbd` and `rightBbd` between blocks and in
// lanes during one.
class ColouringStage
{
public:
    ColouringStage() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Designs the block's colouring and loads the active chains into lanes; the factor
    // bookkeeping of each chain settles here, as it would on the block's first sample.
    void beginBlock (const ChorusParameters& p, int numVoices, double sampleRate) noexcept;
    void run (EngineChunk& chunk) noexcept;
    void endBlock() noexcept;

    // Silence in every active chain (after a non-finite state).
    void clearLanes() noexcept { lanes = {}; }

    bool active() const noexcept { return colouring; }

    // The kernel for the baseline instruction set even where the CPU has AVX2 and FMA, so
    // that both can be tested on one machine.
    void useBaselineKernel() noexcept { kernel = &baselineColouringKernel(); }
    bool usesBaselineKernel() const noexcept { return kernel == &baselineColouringKernel(); }

    AnalogBbdProcessor leftBbd[3], rightBbd[3];

private:
    // Lanes 0 to 2 are the left sides of voices 1 to 3, lanes 3 to 5 their right sides, 6 and 7 idle.
    AnalogBbdProcessor* chain (int lane) noexcept
    {
        return lane < 3 ? &leftBbd[lane] : lane < 6 ? &rightBbd[lane - 3] : nullptr;
    }

    // The settings the block's designs were made for (a NaN never equals itself, so it only
    // costs a fresh design).
    struct DesignKey
    {
        int model, factor;
        float drive, colour;
        double sampleRate;
        bool operator== (const DesignKey&) const = default;
    };

    bool designed = false;
    DesignKey lastDesign {};
    const ColouringKernelTable* kernel = nullptr;
    bool colouring = false;
    int groups = 1;
    ColouringSettings settings;
    AnalogBbdProcessor* activeChains[8] {};
    ColouringLaneState lanes;

    // Whether `lanes` holds exactly what the last block stored into these chains.
    bool lanesInSync = false;
    const ColouringKernelTable* syncedKernel = nullptr;
    AnalogBbdProcessor* syncedChains[8] {};
};

} // namespace Dorvane
