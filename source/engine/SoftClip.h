#pragma once

namespace Dorvane
{

// Cubic soft saturation that hands over to a hard limit of +-1 beyond +-1.5.
inline float softClip (float v) noexcept
{
    if (v > 1.5f)
        return 1.0f;

    if (v < -1.5f)
        return -1.0f;

    return v - 0.15f * v * v * v;
}

} // namespace Dorvane
