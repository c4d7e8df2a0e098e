#pragma once

#include "AnalogBbdProcessor.h"
#include "EngineChunk.h"

namespace Dorvane
{

// What the colouring of every voice sample shares within one block.
struct ColouringSettings
{
    bool driven = false;
    bool oversampled = false;
    int saturationFactor = 2;
    float driveGain = 1.0f, inverseDriveGain = 1.0f;
    float allpass = 0.28f;
    OversamplingDesign saturation;
    ColourLowPassDesign lowPass;
};

// Room for the colouring chains' states in vector lanes, whichever width a kernel uses.
struct alignas (32) ColouringLaneState
{
    float storage[288];
};

// The colouring kernel of one instruction set, as the stage calls it.
struct ColouringKernelTable
{
    int groupWidth;
    void (*run) (ColouringLaneState&, int groups, const ColouringSettings&, EngineChunk&) noexcept;
    void (*load) (ColouringLaneState&, AnalogBbdProcessor* const*) noexcept;
    void (*store) (const ColouringLaneState&, AnalogBbdProcessor* const*) noexcept;
};

// Plain SSE2 (every x86-64 CPU), and AVX2 with FMA where the CPU has them (null otherwise).
const ColouringKernelTable& baselineColouringKernel() noexcept;
const ColouringKernelTable* avx2ColouringKernel() noexcept;

} // namespace Dorvane
