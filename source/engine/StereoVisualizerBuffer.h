#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Dorvane
{

// Lock-free single-producer single-consumer queue of stereo frames: the audio thread
// appends what the engine produced, the editor's visualiser drains it on the message thread.
//
// Only the reader ever moves the read position. Emptying the queue happens on the producer's
// side (the processor's prepare and reset, which hosts call on their audio thread), so it
// cannot reset the FIFO itself: it marks how many frames had been written by then, and the
// reader discards everything up to that mark before its next read.
class StereoVisualizerBuffer
{
public:
    static constexpr int capacity = 4096;

    StereoVisualizerBuffer();

    // Producer. Appends up to numFrames frames; what does not fit is dropped.
    void writeStereoSamples (const float* leftIn, const float* rightIn, int numFrames) noexcept;

    // Consumer. Copies up to maxCount of the oldest frames written since the last emptying,
    // removes them and returns how many were copied.
    int readStereoSamples (float* leftOut, float* rightOut, int maxCount) noexcept;

    // Producer. Empties the queue: no frame written before this call is read afterwards.
    // The free slots are zeroed at once, the others when the reader honours the emptying.
    void clear() noexcept;

    juce::AbstractFifo fifo { capacity };
    std::vector<float> left;
    std::vector<float> right;

private:
    void discardFramesBeforeMark() noexcept;

    std::uint64_t framesWritten = 0;            // producer only
    std::uint64_t framesRead = 0;               // consumer only
    std::uint64_t honouredMark = 0;             // consumer only
    std::atomic<std::uint64_t> discardMark { 0 };  // framesWritten at the latest emptying
};

} // namespace Dorvane
