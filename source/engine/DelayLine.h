#pragma once

#include <cstddef>
#include <vector>

namespace Dorvane
{

// Reads of a ring of samples stored twice over, so that every read is a plain run of
// consecutive slots with no wrap to test: `newest` points at the newest sample of the
// second copy, and the sample written k samples ago is newest[-k].
namespace RingRead
{
    // The linear interpolation between the sample n ago (s0) and the one before it (s1).
    inline float between (float s0, float s1, float t) noexcept
    {
        return s0 + t * (s1 - s0);
    }

    // Reads at a fractional delay n + t already clamped to [0, size - 5].
    inline float linear (const float* newest, int n, float t) noexcept
    {
        return between (newest[-n], newest[-n - 1], t);
    }

    // Four-point Catmull-Rom around the same point.
    inline float cubic (const float* newest, int n, float t) noexcept
    {
        const auto p0 = newest[-n + 1];
        const auto p1 = newest[-n];
        const auto p2 = newest[-n - 1];
        const auto p3 = newest[-n - 2];
        const auto c1 = 0.5f * (p2 - p0);
        const auto c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const auto c3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
        return p1 + t * (c1 + t * (c2 + t * c3));
    }
} // namespace RingRead

// The ring of recent input samples on one side. Every voice of a side reads the same input,
// so the three voices share one ring. `buffer` holds the `size` slots twice over: slot i is
// stored at i and at i + size.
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
        buffer[(std::size_t) (writeIndex + size)] = x;
        if (++writeIndex == size)
            writeIndex = 0;
    }

    // The newest sample's second copy, for reads after writes up to `writeIndex`.
    const float* newest() const noexcept { return buffer.data() + writeIndex + size - 1; }

    // The sample written k samples ago (k = 0 is the newest, k = -1 the oldest slot).
    float sampleAgo (int k) const noexcept { return newest()[-k]; }

    // Reads at a fractional delay already clamped to [0, size - 5].
    float readLinear (int n, float t) const noexcept { return RingRead::linear (newest(), n, t); }
    float readCubic (int n, float t) const noexcept { return RingRead::cubic (newest(), n, t); }
};

} // namespace Dorvane
