#pragma once

#include <cstddef>
#include <vector>

namespace Dorvane
{

// Reads of a ring of samples in which `nextSlot` is the slot after the newest sample.
// The engine's sample loop reads its rings through these too, so there is one definition
// of each interpolation.
namespace RingRead
{
    // The sample written k samples ago (k = 0 is the newest, k = -1 the oldest slot).
    inline float sampleAgo (const float* ring, int size, int nextSlot, int k) noexcept
    {
        auto index = nextSlot - 1 - k;
        if (index < 0)
            index += size;
        return ring[index];
    }

    // Reads at a fractional delay n + t already clamped to [0, size - 5].
    inline float linear (const float* ring, int size, int nextSlot, int n, float t) noexcept
    {
        const auto s0 = sampleAgo (ring, size, nextSlot, n);
        const auto s1 = sampleAgo (ring, size, nextSlot, n + 1);
        return s0 + t * (s1 - s0);
    }

    // Four-point Catmull-Rom around the same point.
    inline float cubic (const float* ring, int size, int nextSlot, int n, float t) noexcept
    {
        const auto p0 = sampleAgo (ring, size, nextSlot, n - 1);
        const auto p1 = sampleAgo (ring, size, nextSlot, n);
        const auto p2 = sampleAgo (ring, size, nextSlot, n + 1);
        const auto p3 = sampleAgo (ring, size, nextSlot, n + 2);
        const auto c1 = 0.5f * (p2 - p0);
        const auto c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const auto c3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
        return p1 + t * (c1 + t * (c2 + t * c3));
    }
} // namespace RingRead

// One voice's ring of recent input samples on one side.
struct DelayLine
{
    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;

    // 60 ms of audio plus guard slots for the cubic read, and never fewer than 64 slots.
    static int sizeForSampleRate (double sampleRate) noexcept;

    void prepare (double sampleRate);
    void clear() noexcept;

    void write (float x) noexcept
    {
        buffer[(std::size_t) writeIndex] = x;
        if (++writeIndex == size)
            writeIndex = 0;
    }

    // The sample written k samples ago (k = 0 is the newest, k = -1 the oldest slot).
    float sampleAgo (int k) const noexcept { return RingRead::sampleAgo (buffer.data(), size, writeIndex, k); }

    // Reads at a fractional delay already clamped to [0, size - 5].
    float readLinear (int n, float t) const noexcept { return RingRead::linear (buffer.data(), size, writeIndex, n, t); }
    float readCubic (int n, float t) const noexcept { return RingRead::cubic (buffer.data(), size, writeIndex, n, t); }
};

} // namespace Dorvane
