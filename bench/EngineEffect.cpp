#include "EngineEffect.h"

#include <algorithm>

namespace Dorvane
{

EngineEffect::EngineEffect (std::string labelToUse, const ChorusParameters& setting,
                            double sampleRate, int maximumBlockSize)
    : label (std::move (labelToUse)), params (setting)
{
    engine.prepare (sampleRate, maximumBlockSize);
    for (auto& channel : channelData)
        channel.assign ((size_t) maximumBlockSize, 0.0f);
    for (auto& channel : drain)
        channel.assign ((size_t) maximumBlockSize, 0.0f);
}

void EngineEffect::process (const float* left, const float* right, int numFrames) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    std::copy_n (left, numFrames, channelData[0].data());
    std::copy_n (right, numFrames, channelData[1].data());

    // A buffer over our own channel memory: no allocation per block, any block length.
    float* channels[2] { channelData[0].data(), channelData[1].data() };
    juce::AudioBuffer<float> buffer (channels, 2, numFrames);
    engine.processBlock (buffer, params, &queue);

    // The editor drains the queue on its own thread; a copy of one block, a fraction of a
    // per cent of the block's cost, keeps the queue in the state it has with the editor open.
    queue.readStereoSamples (drain[0].data(), drain[1].data(), numFrames);
}

const float* EngineEffect::output (int channel) const noexcept
{
    return channelData[channel == 0 ? 0 : 1].data();
}

} // namespace Dorvane
