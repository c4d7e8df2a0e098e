#pragma once

#include <cstddef>
#include <vector>

namespace Dorvane
{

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
    float sampleAgo (int k) const noexcept
    {
        auto index = writeIndex - 1 - k;
        if (index < 0)
            index += size;
        return buffer[(std::size_t) index];
    }

    // Reads at a fractional delay already clamped to [0, size - 5].
    float readLinear (int n, float t) const noexcept
    {
        const auto s0 = sampleAgo (n);
        const auto s1 = sampleAgo (n + 1);
        return s0 + t * (s1 - s0);
    }

    float readCubic (int n, float t) const noexcept
    {
        const auto p0 = sampleAgo (n - 1);
        const auto p1 = sampleAgo (n);
        const auto p2 = sampleAgo (n + 1);
        const auto p3 = sampleAgo (n + 2);
        const auto c1 = 0.5f * (p2 - p0);
        const auto c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const auto c3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
        return p1 + t * (c1 + t * (c2 + t * c3));
    }
};

} // namespace Dorvane
