#pragma once

#include <cmath>

namespace Dorvane
{

namespace ModulationShapeDetail
{
    inline float triangle (float p) noexcept
    {
        return p < 0.5f ? 2.0f * p : 2.0f * (1.0f - p);
    }

    // The triangle with its top and bottom 15 % bent into parabolas that arrive flat.
    inline float hyperTriangle (float p) noexcept
    {
        const auto a = triangle (p);

        if (a > 0.85f)
        {
            const auto x = (a - 0.85f) / 0.15f;
            return 0.85f + 0.15f * (2.0f * x - x * x);
        }

        if (a < 0.15f)
        {
            const auto x = a / 0.15f;
            return 0.15f * (x * x);
        }

        return a;
    }
}

// Value in [0, 1] of modulation shape `shape` at phase p in [0, 1). For "S&H" (5) this is the
// Pro Matrix square between 0.25 and 0.75; the classic modulator uses its held values instead.
inline float modulationShape (int shape, float p) noexcept
{
    switch (shape)
    {
        case 0:  return 0.5f + 0.5f * std::sin (6.2831855f * p);
        case 1:  return ModulationShapeDetail::triangle (p);
        case 2:  return ModulationShapeDetail::hyperTriangle (p);
        case 3:  return 1.0f - p;
        case 4:  return p < 0.5f ? 1.0f : 0.0f;
        case 5:  return p < 0.5f ? 0.25f : 0.75f;
        default: return 0.5f;
    }
}

} // namespace Dorvane
