#pragma once

#include <string>

namespace Dorvane
{

// One effect the peer comparison times: it takes a stereo block, copies it into buffers of
// its own (as a host copies a track into a plug-in's buffers) and processes it.
class MeasuredEffect
{
public:
    virtual ~MeasuredEffect() = default;

    virtual const std::string& name() const noexcept = 0;

    // numFrames is at most the block size the effect was prepared for.
    virtual void process (const float* left, const float* right, int numFrames) noexcept = 0;

    // The last block's output of channel 0 (left) or 1 (right).
    virtual const float* output (int channel) const noexcept = 0;
};

} // namespace Dorvane
