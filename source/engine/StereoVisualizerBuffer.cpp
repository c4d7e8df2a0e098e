/*
 * Moves stereo frames through a ring: the fifo tracks only positions, while the samples sit in two
 * vectors that share its indices. Both directions ask for ranges, copy, then report the count.
 */
#include "StereoVisualizerBuffer.h"

#include <algorithm>

namespace Dorvane
{

StereoVisualizerBuffer::StereoVisualizerBuffer()
    : left ((std::size_t) capacity, 0.0f),
      right ((std::size_t) capacity, 0.0f)
{
}

void StereoVisualizerBuffer::writeStereoSamples (const float* leftIn, const float* rightIn, int numFrames) noexcept
{
    if (numFrames < 1)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // A request that crosses the end of the ring comes back as two ranges; their sum falls below
    // numFrames when space is short.
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    std::copy (leftIn, leftIn + size1, left.begin() + start1);
    std::copy (rightIn, rightIn + size1, right.begin() + start1);
    std::copy (leftIn + size1, leftIn + size1 + size2, left.begin() + start2);
    std::copy (rightIn + size1, rightIn + size1 + size2, right.begin() + start2);

    // Published only after copying, so the reader cannot see unfilled frames.
    fifo.finishedWrite (size1 + size2);
}

int StereoVisualizerBuffer::readStereoSamples (float* leftOut, float* rightOut, int maxCount) noexcept
{
    const auto ready = fifo.getNumReady();

    if (ready <= 0)
        return 0;

    const auto n = std::min (ready, maxCount);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (n, start1, size1, start2, size2);

    std::copy (left.begin() + start1, left.begin() + start1 + size1, leftOut);
    std::copy (right.begin() + start1, right.begin() + start1 + size1, rightOut);
    std::copy (left.begin() + start2, left.begin() + start2 + size2, leftOut + size1);
    std::copy (right.begin() + start2, right.begin() + start2 + size2, rightOut + size1);

    // Frees the slots for the writer, so it must follow the copies.
    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}

void StereoVisualizerBuffer::clear() noexcept
{
    // Resetting moves both positions, so neither side may be mid-transfer.
    fifo.reset();
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

} // namespace Dorvane
