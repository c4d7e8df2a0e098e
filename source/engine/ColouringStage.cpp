/*
 * Prepares the colouring for a block, runs it on each chunk through the chosen kernel, and writes
 * the histories back at the end. Calls must go beginBlock, run for each chunk, endBlock, with run
 * skipped while active() is false. Two caches save work between blocks: the filter designs, keyed
 * by the settings they came from, and the lanes, reused while they still match the chains'
 * records. Code that changes a record between blocks must clear lanesInSync, or the next block
 * carries on from the old lanes.
 */
#include "ColouringStage.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

namespace
{
    int oversamplingFactorFor (const ChorusParameters& p) noexcept
    {
        switch (p.oversampling)
        {
            case 1:  return 2;
            case 2:  return 4;
            // Automatic choice: oversample only when there is drive.
            case 3:  return p.bbdDrive > 0.0f ? 2 : 1;
            default: return 1;
        }
    }
}

ColouringStage::ColouringStage() noexcept
{
    const auto* wide = avx2ColouringKernel();
    kernel = wide != nullptr ? wide : &baselineColouringKernel();
}

void ColouringStage::prepare (double sampleRate) noexcept
{
    designed = false;
    lanesInSync = false;
    for (int j = 0; j < 3; ++j)
    {
        leftBbd[j].prepare (sampleRate);
        rightBbd[j].prepare (sampleRate);
    }
}

void ColouringStage::reset() noexcept
{
    // The records are about to be zeroed while the lanes keep the old histories; without this the
    // next block could skip the load and bring the old tail back.
    lanesInSync = false;
    for (int j = 0; j < 3; ++j)
    {
        leftBbd[j].reset();
        rightBbd[j].reset();
    }
}

void ColouringStage::beginBlock (const ChorusParameters& p, int numVoices, double sampleRate) noexcept
{
    colouring = p.bbdModel != 0;
    // Leaves lanes and records as they are, so the histories resume when a model is chosen again.
    if (! colouring)
        return;

    const auto factor = oversamplingFactorFor (p);
    auto& c = settings;

    // The designs depend on settings alone, which usually stay from block to block.
    const DesignKey key { p.bbdModel, factor, p.bbdDrive, p.color, sampleRate };
    if (! (designed && key == lastDesign))
    {
        designed = true;
        lastDesign = key;
        c.driven = p.bbdDrive > 0.01f;
        // A drive above 0 but not above 0.01 can still yield factor 2, yet it counts as undriven
        // and runs without saturation.
        c.oversampled = c.driven && factor != 1;
        c.saturationFactor = factor == 4 ? 4 : 2;
        // Decibels to linear gain: 20 dB gives 10.
        c.driveGain = c.driven ? std::pow (10.0f, p.bbdDrive / 20.0f) : 1.0f;
        c.inverseDriveGain = 1.0f / c.driveGain;
        c.allpass = allpassCoefficient (p.bbdModel);
        c.lowPass = designColourLowPass (p.bbdModel, p.color / 100.0f, sampleRate);
        if (c.oversampled)
            c.saturation = designOversamplingFilters (c.saturationFactor);
    }

    auto highestLane = 0;
    for (int lane = 0; lane < 8; ++lane)
    {
        auto* bbd = chain (lane);
        // Lanes 0 to 2 and 3 to 5 both map to voices 0 to 2, so two voices activate lanes 0, 1, 3
        // and 4.
        activeChains[lane] = bbd != nullptr && lane % 3 < numVoices ? bbd : nullptr;
        if (activeChains[lane] == nullptr)
            continue;

        highestLane = lane;

        if (c.oversampled)
        {
            if (bbd->oversamplingFactor != c.saturationFactor)
            {
                // These histories belong to the other factor's filters. The all-pass and low-pass
                // ones run at the base rate and are kept.
                for (auto& st : bbd->upsampleState)   st = {};
                for (auto& st : bbd->downsampleState) st = {};
                bbd->oversamplingFactor = c.saturationFactor;
                lanesInSync = false;
            }
        }
        else
        {
            // Differs from 2 and 4, so the next oversampled block clears the stale saturation
            // histories.
            bbd->oversamplingFactor = 1;
        }
    }

    // Only the groups that hold an active chain run (one voice: lanes 0 and 3).
    groups = highestLane / kernel->groupWidth + 1;

    // The lanes still hold what the last block stored, unless a chain changed since.
    const auto sameChains = std::equal (activeChains, activeChains + 8, syncedChains);
    // The kernel is compared too, because another vector width lays the same states out
    // differently.
    if (! (lanesInSync && sameChains && kernel == syncedKernel))
        kernel->load (lanes, activeChains);
}

void ColouringStage::run (EngineChunk& chunk) noexcept
{
    kernel->run (lanes, groups, settings, chunk);
}

void ColouringStage::endBlock() noexcept
{
    if (! colouring)
        return;

    kernel->store (lanes, activeChains);
    lanesInSync = true;
    syncedKernel = kernel;
    std::copy (activeChains, activeChains + 8, syncedChains);
}

} // namespace Dorvane
