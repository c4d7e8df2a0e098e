#pragma once

#include "MeasuredEffect.h"
#include "engine/ChorusEngine.h"

#include <vector>

namespace Dorvane
{

// Our engine driven directly with a parameter record, the way the processor drives it:
// in place, denormals flushed, the visualiser queue fed.
class EngineEffect final : public MeasuredEffect
{
public:
    EngineEffect (std::string label, const ChorusParameters& setting,
                  double sampleRate, int maximumBlockSize);

    const std::string& name() const noexcept override { return label; }
    void process (const float* left, const float* right, int numFrames) noexcept override;
    const float* output (int channel) const noexcept override;

private:
    std::string label;
    ChorusParameters params;
    ChorusEngine engine;
    StereoVisualizerBuffer queue;
    std::vector<float> channelData[2];
    std::vector<float> drain[2];
};

} // namespace Dorvane
