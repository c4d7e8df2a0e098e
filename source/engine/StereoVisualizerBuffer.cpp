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

void StereoVisualizerBuffer::discardFramesBeforeMark() noexcept
{
    // The acquire pairs with the release in clear(): every frame before the mark was
    // published by finishedWrite before the mark was stored, so all of them are ready.
    const auto mark = discardMark.load (std::memory_order_acquire);

    if (mark == honouredMark)
        return;

    honouredMark = mark;

    // The slot just behind the read position is the one the FIFO keeps empty: the producer
    // never writes it, so it is the reader's to zero. The FIFO is never reset, so the read
    // position is the count of frames read, modulo the capacity.
    const auto keptEmpty = (framesRead + (std::uint64_t) capacity - 1) % (std::uint64_t) capacity;
    left[(std::size_t) keptEmpty] = 0.0f;
    right[(std::size_t) keptEmpty] = 0.0f;

    // A read that began before the emptying may already have taken frames past the mark.
    if (mark > framesRead)
    {
        const auto stale = (int) std::min<std::uint64_t> (mark - framesRead, (std::uint64_t) fifo.getNumReady());

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (stale, start1, size1, start2, size2);

        // These slots belong to the reader until finishedRead, so zeroing them races with nothing.
        std::fill (left.begin() + start1, left.begin() + start1 + size1, 0.0f);
        std::fill (right.begin() + start1, right.begin() + start1 + size1, 0.0f);
        std::fill (left.begin() + start2, left.begin() + start2 + size2, 0.0f);
        std::fill (right.begin() + start2, right.begin() + start2 + size2, 0.0f);

        fifo.finishedRead (size1 + size2);
        framesRead += (std::uint64_t) (size1 + size2);
    }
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
    // The free slots lie outside anything the reader copies: the producer may zero them
    // without publishing anything. The waiting ones, and the slot the FIFO keeps empty, are
    // zeroed by the reader when it honours the mark.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (capacity, start1, size1, start2, size2);

    std::fill (left.begin() + start1, left.begin() + start1 + size1, 0.0f);
    std::fill (right.begin() + start1, right.begin() + start1 + size1, 0.0f);
    std::fill (left.begin() + start2, left.begin() + start2 + size2, 0.0f);
    std::fill (right.begin() + start2, right.begin() + start2 + size2, 0.0f);

    discardMark.store (framesWritten, std::memory_order_release);
}

} // namespace Dorvane
