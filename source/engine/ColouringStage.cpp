#include "ColouringStage.h"

#include <cmath>
#include <cstring>

namespace Dorvane
{

void ColouringStage::prepare (double sampleRate) noexcept
{
    for (int j = 0; j < 3; ++j)
    {
        leftBbd[j].prepare (sampleRate);
        rightBbd[j].prepare (sampleRate);
    }
}

void ColouringStage::reset() noexcept
{
    for (int j = 0; j < 3; ++j)
    {
        leftBbd[j].reset();
        rightBbd[j].reset();
    }
}

void ColouringStage::beginBlock (const ChorusParameters& p, int numVoices, double sampleRate) noexcept
{
    colouring = p.bbdModel != 0;
    if (! colouring)
        return;

    const auto factor = [&p]
    {
        switch (p.oversampling)
        {
            case 1:  return 2;
            case 2:  return 4;
            case 3:  return p.bbdDrive > 0.0f ? 2 : 1;
            default: return 1;
        }
    }();

    driven = p.bbdDrive > 0.01f;
    oversampled = driven && factor != 1;
    saturationFactor = factor == 4 ? 4 : 2;
    driveGain = driven ? std::pow (10.0f, p.bbdDrive / 20.0f) : 1.0f;
    inverseDriveGain = 1.0f / driveGain;
    allpass = allpassCoefficient (p.bbdModel);
    lowPass = designColourLowPass (p.bbdModel, p.color / 100.0f, sampleRate);
    if (oversampled)
        saturationDesign = designOversamplingFilters (saturationFactor);

    for (int lane = 0; lane < numGroupLanes; ++lane)
    {
        activeChain[lane] = lane < EngineChunk::numLanes && lane % 3 < numVoices;
        if (! activeChain[lane])
            continue;

        auto& bbd = *chain (lane);

        if (oversampled)
        {
            if (bbd.oversamplingFactor != saturationFactor)
            {
                for (auto& st : bbd.upsampleState)   st = {};
                for (auto& st : bbd.downsampleState) st = {};
                bbd.oversamplingFactor = saturationFactor;
            }
        }
        else
        {
            bbd.oversamplingFactor = 1;
        }
    }

    // One voice uses lanes 0 and 3 only, both in the first group.
    numGroups = numVoices == 1 ? 1 : 2;
    AnalogBbdProcessor* chains[numGroupLanes];
    for (int lane = 0; lane < numGroupLanes; ++lane)
        chains[lane] = chain (lane);
    for (int g = 0; g < numGroups; ++g)
        groups[g].load (chains + VoiceLanes::width * g, activeChain + VoiceLanes::width * g);
}

void ColouringStage::run (EngineChunk& chunk) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        runGroup (g, chunk);
}

void ColouringStage::runGroup (int group, EngineChunk& chunk) noexcept
{
    using VoiceLanes::Lanes;

    // A local copy of the states, which the chunk's samples cannot alias, stays in registers.
    auto state = groups[group];
    const auto firstLane = VoiceLanes::width * group;
    const auto design = saturationDesign;
    const auto lp = lowPass;

    for (int f = 0; f < chunk.length; ++f)
    {
        Lanes voice;
        std::memcpy (&voice, chunk.voice[f] + firstLane, sizeof (voice));

        if (oversampled)
            voice = VoiceLanes::saturateOversampled (state, design, voice, driveGain, inverseDriveGain, saturationFactor);
        else if (driven)
            voice = VoiceLanes::softClip (voice * driveGain) / driveGain;

        voice = VoiceLanes::allPassAndLowPass (state, allpass, lp, voice);
        std::memcpy (chunk.voice[f] + firstLane, &voice, sizeof (voice));
    }

    groups[group] = state;
}

void ColouringStage::endBlock() noexcept
{
    if (! colouring)
        return;

    AnalogBbdProcessor* chains[numGroupLanes];
    for (int lane = 0; lane < numGroupLanes; ++lane)
        chains[lane] = chain (lane);
    for (int g = 0; g < numGroups; ++g)
        groups[g].store (chains + VoiceLanes::width * g, activeChain + VoiceLanes::width * g);
}

} // namespace Dorvane
