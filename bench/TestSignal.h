#pragma once

#include <vector>

namespace Dorvane
{

// The signal every subject of the peer comparison processes: noise under a few steady
// tones, different on each side, peaking below 0 dBFS.
struct TestSignal
{
    std::vector<float> left;
    std::vector<float> right;

    int numFrames() const noexcept { return (int) left.size(); }

    static TestSignal noiseAndTones (double sampleRate, double seconds);
};

} // namespace Dorvane
