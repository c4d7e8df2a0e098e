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
    fifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    std::copy (leftIn, leftIn + size1, left.begin() + start1);
    std::copy (rightIn, rightIn + size1, right.begin() + start1);
    std::copy (leftIn + size1, leftIn + size1 + size2, left.begin() + start2);
    std::copy (rightIn + size1, rightIn + size1 + size2, right.begin() + start2);

    fifo.finishedWrite (size1 + size2);
    framesWritten += (std::uint64_t) (size1 + size2);
}

void StereoVisualizerBuffer::zeroSlot (int index) noexcept
{
    left[(std::size_t) index] = 0.0f;
    right[(std::size_t) index] = 0.0f;
}

void StereoVisualizerBuffer::discardFramesBeforeMark() noexcept
{
    // The acquire pairs with the release in clear(): every frame before the mark was
    // published by finishedWrite before the mark was stored, so all of them are ready.
    const auto mark = discardMark.load (std::memory_order_acquire);

    if (mark <= framesRead)
        return;

    const auto stale = (int) std::min<std::uint64_t> (mark - framesRead, (std::uint64_t) fifo.getNumReady());

    if (stale <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (stale, start1, size1, start2, size2);

    // These slots belong to the reader until finishedRead, and the one kept empty behind
    // them is never written while they wait, so zeroing them races with nothing.
    zeroSlot ((start1 + capacity - 1) % capacity);
    std::fill (left.begin() + start1, left.begin() + start1 + size1, 0.0f);
    std::fill (right.begin() + start1, right.begin() + start1 + size1, 0.0f);
    std::fill (left.begin() + start2, left.begin() + start2 + size2, 0.0f);
    std::fill (right.begin() + start2, right.begin() + start2 + size2, 0.0f);

    fifo.finishedRead (size1 + size2);
    framesRead += (std::uint64_t) (size1 + size2);
}

int StereoVisualizerBuffer::readStereoSamples (float* leftOut, float* rightOut, int maxCount) noexcept
{
    discardFramesBeforeMark();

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

    fifo.finishedRead (size1 + size2);
    framesRead += (std::uint64_t) (size1 + size2);
    return size1 + size2;
}

void StereoVisualizerBuffer::clear() noexcept
{
    // The free slots, and the one kept empty behind them, lie outside anything the reader
    // copies: the producer may zero them without publishing anything.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (capacity, start1, size1, start2, size2);

    std::fill (left.begin() + start1, left.begin() + start1 + size1, 0.0f);
    std::fill (right.begin() + start1, right.begin() + start1 + size1, 0.0f);
    std::fill (left.begin() + start2, left.begin() + start2 + size2, 0.0f);
    std::fill (right.begin() + start2, right.begin() + start2 + size2, 0.0f);

    if (size1 + size2 > 0)
        zeroSlot ((start1 + size1 + size2) % capacity);

    discardMark.store (framesWritten, std::memory_order_release);
}

} // namespace Dorvane
