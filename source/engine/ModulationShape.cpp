/*
 * Maps a phase to a modulation level by shape number, with triangle feeding the bent triangle.
 */
#include "ModulationShape.h"

#include <cmath>

namespace Dorvane
{

namespace
{
    float triangle (float p) noexcept
    {
        return p < 0.5f ? 2.0f * p : 2.0f * (1.0f - p);
    }

    // The triangle with its top and bottom 15 % bent into parabolas that arrive flat.
    float hyperTriangle (float p) noexcept
    {
        const auto a = triangle (p);

        if (a > 0.85f)
        {
            const auto x = (a - 0.85f) / 0.15f;
            // At a = 0.925, x is 0.5 and the result 0.9625; x = 0 gives 0.85, meeting the straight
            // part.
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

float modulationShape (int shape, float p) noexcept
{
    switch (shape)
    {
        // Starts at 0.5 and peaks at p = 0.25, while the triangle starts at 0 and peaks at 0.5.
        case 0:  return 0.5f + 0.5f * std::sin (6.2831855f * p);
        case 1:  return triangle (p);
        case 2:  return hyperTriangle (p);
        case 3:  return 1.0f - p;
        case 4:  return p < 0.5f ? 1.0f : 0.0f;
        case 5:  return p < 0.5f ? 0.25f : 0.75f;
        default: return 0.5f;
    }
}

} // namespace Dorvane
