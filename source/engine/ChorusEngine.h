#pragma once

#include "ChorusParameters.h"
#include "StereoVisualizerBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Dorvane
{

// Public surface of the chorus engine; the DSP members are declared by the engine itself.
class ChorusEngine
{
public:
    ChorusEngine();
    ~ChorusEngine();

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void updateFilters (float hpfHz, float lpfHz) noexcept;
    void processBlock (juce::AudioBuffer<float>& buffer,
                       const ChorusParameters& params,
                       StereoVisualizerBuffer* queue) noexcept;
};

} // namespace Dorvane
