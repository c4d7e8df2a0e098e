#pragma once

#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace Dorvane::FastMaths
{

// Sine and hyperbolic tangent over arrays, in place of the C library's per-sample calls:
// four floats per 16-byte vector (the width every x86-64 CPU has), plain IEEE arithmetic only
// (no fast-math), so every CPU computes the same bits. The sine stays within 1.3 units in the
// last place of the exact value, the tanh within 3; the C library's own come within 1 to 2.
typedef float Floats __attribute__ ((vector_size (16)));
typedef int Ints __attribute__ ((vector_size (16)));

inline Floats splat (float x) noexcept { return Floats { x, x, x, x }; }

// a where the mask is set, b elsewhere, as bit operations. Written with the SSE2 operations
// themselves where there are some: GCC turns the plain form into a scalar branch per lane.
inline Floats select (Ints mask, Floats a, Floats b) noexcept
{
#if defined (__SSE2__)
    const auto m = (__m128) mask;
    return (Floats) _mm_or_ps (_mm_and_ps (m, (__m128) a), _mm_andnot_ps (m, (__m128) b));
#else
    return (Floats) ((mask & (Ints) a) | (~mask & (Ints) b));
#endif
}

// Rounds to the nearest integer (ties to even) for |x| < 2^22, by the float format itself.
inline Floats nearest (Floats x) noexcept
{
    const auto shifter = splat (12582912.0f); // 1.5 x 2^23
    return (x + shifter) - shifter;
}

// sin x for 0 <= x <= 2 pi + a little (the shape's argument 2 pi p with p in [0, 1)).
inline Floats sinOfTurnAngle (Floats x) noexcept
{
    // x = k pi/2 + r with |r| <= pi/4; pi/2 in three parts so that k times the first is exact.
    const auto k = nearest (x * 0.63661977f);
    const auto r = ((x - k * 1.5703125f) - k * 4.8375129699707031e-4f) - k * 7.5497894158615964e-8f;
    const auto r2 = r * r;

    const auto s = r + r * r2 * (-1.6666667e-1f + r2 * (8.3333338e-3f + r2 * (-1.9841270e-4f + r2 * 2.7557319e-6f)));
    const auto c = 1.0f + r2 * (-0.5f + r2 * (4.1666668e-2f + r2 * (-1.3888889e-3f + r2 * (2.4801587e-5f + r2 * -2.7557319e-7f))));

    // Quadrant k mod 4: 0 sin r, 1 cos r, 2 -sin r, 3 -cos r (k is 0 to 4 here).
    const auto odd = (k == 1.0f) | (k == 3.0f);
    const auto negative = (k == 2.0f) | (k == 3.0f);
    const auto v = select (odd, c, s);
    return select (negative, -v, v);
}

// tanh x for any finite x: expm1 (2|x|) / (expm1 (2|x|) + 2) with the sign of x; expm1 by its
// series where 2|x| is small (no cancellation), else from exp by a power of two and a series.
inline Floats tanh (Floats x) noexcept
{
    const auto negative = x < 0.0f;
    auto y = select (negative, -x, x);
    y = y + y;
    y = select (y < 40.0f, y, splat (40.0f));

    const auto small = y * (1.0f + y * (0.5f + y * (1.6666667e-1f + y * (4.1666668e-2f + y * (8.3333338e-3f
                     + y * (1.3888889e-3f + y * (1.9841270e-4f + y * 2.4801587e-5f)))))));

    const auto k = nearest (y * 1.4426950f);
    const auto r = (y - k * 0.693145752f) - k * 1.42860677e-6f;
    const auto e = 1.0f + r * (1.0f + r * (0.5f + r * (1.6666667e-1f + r * (4.1666668e-2f + r * (8.3333338e-3f
                 + r * (1.3888889e-3f + r * 1.9841270e-4f))))));
    const auto twoToK = (Floats) ((__builtin_convertvector (k, Ints) + 127) << 23);
    const auto large = e * twoToK - 1.0f;

    const auto m = select (y < 0.34657359f, small, large);
    const auto t = m / (m + 2.0f);
    return select (negative, -t, t);
}

enum class Function { sinOfTurnAngle, tanh };

template <Function function>
inline Floats evaluate (Floats v) noexcept
{
    if constexpr (function == Function::tanh)
        return tanh (v);
    else
        return sinOfTurnAngle (v);
}

// `out[i] = function (in[i])` for `count` floats; `in` and `out` may be the same array.
// Eight values at a time, as two independent vectors the processor can overlap.
template <Function function>
inline void apply (const float* in, float* out, int count) noexcept
{
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        Floats a, b;
        std::memcpy (&a, in + i, sizeof (a));
        std::memcpy (&b, in + i + 4, sizeof (b));
        a = evaluate<function> (a);
        b = evaluate<function> (b);
        std::memcpy (out + i, &a, sizeof (a));
        std::memcpy (out + i + 4, &b, sizeof (b));
    }

    for (; i < count; i += 4)
    {
        Floats a {};
        for (int q = 0; q < 4 && i + q < count; ++q)
            a[q] = in[i + q];
        a = evaluate<function> (a);
        for (int q = 0; q < 4 && i + q < count; ++q)
            out[i + q] = a[q];
    }
}

} // namespace Dorvane::FastMaths
