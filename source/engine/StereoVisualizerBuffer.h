#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Dorvane
{

// Lock-free single-producer single-consumer queue of stereo frames: the audio thread
// appends what the engine produced, the editor's visualiser drains it on the message thread.
class StereoVisualizerBuffer
{
public:
    static constexpr int capacity = 4096;

    StereoVisualizerBuffer();

    // Audio thread. Appends up to numFrames frames; what does not fit is dropped.
    void writeStereoSamples (const float* leftIn, const float* rightIn, int numFrames) noexcept;

    // Message thread. Copies up to maxCount of the oldest frames, removes them and
    // returns how many were copied.
    int readStereoSamples (float* leftOut, float* rightOut, int maxCount) noexcept;

    // Empties the queue and zeroes both sample vectors (processor's prepare and reset).
    void clear() noexcept;

    juce::AbstractFifo fifo { capacity };
    std::vector<float> left;
    std::vector<float> right;
};

} // namespace Dorvane
