#pragma once

#include <cstring>
#include <initializer_list>

namespace Dorvane
{

// The steps of the fast sine and tanh for a vector of `Ops::width` floats. `Ops` supplies the
// vector types, a lane select and a multiply-add, so the same steps compile for the baseline
// instruction set and, in a file of their own, for AVX2 with FMA.
template <typename Ops>
struct FastMathsKernel
{
    using V = typename Ops::V;
    using I = typename Ops::I;
    static constexpr int width = Ops::width;

    static V splat (float x) noexcept { V v {}; for (int i = 0; i < width; ++i) v[i] = x; return v; }

    // Rounds to the nearest integer (ties to even) for |x| < 2^22, by the float format itself.
    static V nearest (V x) noexcept
    {
        const auto shifter = splat (12582912.0f); // 1.5 x 2^23
        return (x + shifter) - shifter;
    }

    // sin x for 0 <= x <= 2 pi + a little, by its odd series (to x^15) on [-pi/2, pi/2]
    // after folding: sin x = sin (pi - x) = sin (x - 2 pi). Each fold subtracts from a
    // constant within a factor of two of x, which is exact, and then the constant's remainder.
    static V sinOfTurnAngle (V x) noexcept
    {
        const auto nearPi = (x > 1.5707964f) & (x <= 4.712389f);
        const auto nearTwoPi = x > 4.712389f;
        const auto y = Ops::select (nearPi, (3.1415927f - x) - 8.7422777e-8f,
                                    Ops::select (nearTwoPi, (x - 6.2831855f) + 1.7484555e-7f, x));
        const auto y2 = y * y;

        auto s = splat (-7.6471637e-13f);
        for (const auto c : { 1.6059044e-10f, -2.5052108e-8f, 2.7557319e-6f, -1.9841270e-4f, 8.3333333e-3f, -1.6666667e-1f })
            s = Ops::mulAdd (s, y2, splat (c));
        return Ops::mulAdd (y * y2, s, y);
    }

    // tanh x for any finite x. Below |x| = 1/2 by its odd series (to x^17), which stays within
    // a unit in the last place; beyond, as expm1 (2|x|) / (expm1 (2|x|) + 2) with the sign of
    // x, expm1 from exp by a power of two and a series (there exp (2|x|) - 1 is at least 1.7,
    // so the subtraction costs no accuracy).
    static V tanh (V x) noexcept
    {
        const auto negative = x < 0.0f;
        const auto ax = Ops::select (negative, -x, x);

        const auto x2 = ax * ax;
        auto series = splat (5.9002744e-4f);
        for (const auto c : { -1.4558344e-3f, 3.5921280e-3f, -8.8632355e-3f, 2.1869488e-2f, -5.3968254e-2f,
                              1.3333333e-1f, -3.3333334e-1f })
            series = Ops::mulAdd (series, x2, splat (c));
        const auto small = Ops::mulAdd (ax * x2, series, ax);

        auto y = ax + ax;
        y = Ops::select (y < 40.0f, y, splat (40.0f));
        const auto k = nearest (y * 1.4426950f);
        const auto r = Ops::mulSub (k, splat (1.42860677e-6f), Ops::mulSub (k, splat (0.693145752f), y));
        auto e = splat (1.9841270e-4f);
        for (const auto c : { 1.3888889e-3f, 8.3333338e-3f, 4.1666668e-2f, 1.6666667e-1f, 0.5f, 1.0f, 1.0f })
            e = Ops::mulAdd (e, r, splat (c));
        const auto twoToK = (V) ((__builtin_convertvector (k, I) + 127) << 23);
        const auto m = e * twoToK - 1.0f;
        const auto large = m / (m + 2.0f);

        const auto t = Ops::select (ax < 0.5f, small, large);
        return Ops::select (negative, -t, t);
    }

    template <typename Step>
    static void apply (const float* in, float* out, int count, Step step) noexcept
    {
        int i = 0;

        for (; i + 2 * width <= count; i += 2 * width)
        {
            V a, b;
            std::memcpy (&a, in + i, sizeof (a));
            std::memcpy (&b, in + i + width, sizeof (b));
            a = step (a);
            b = step (b);
            std::memcpy (out + i, &a, sizeof (a));
            std::memcpy (out + i + width, &b, sizeof (b));
        }

        for (; i + width <= count; i += width)
        {
            V a;
            std::memcpy (&a, in + i, sizeof (a));
            a = step (a);
            std::memcpy (out + i, &a, sizeof (a));
        }

        for (; i < count; i += width)
        {
            V a {};
            for (int q = 0; q < width && i + q < count; ++q)
                a[q] = in[i + q];
            a = step (a);
            for (int q = 0; q < width && i + q < count; ++q)
                out[i + q] = a[q];
        }
    }

    static void halfSines (const float* p, float* out, int count) noexcept
    {
        apply (p, out, count, [] (V v) noexcept { return Ops::mulAdd (splat (0.5f), sinOfTurnAngle (v * 6.2831855f), splat (0.5f)); });
    }

    static void tanhs (const float* in, float* out, int count) noexcept
    {
        apply (in, out, count, [] (V v) noexcept { return tanh (v); });
    }
};

} // namespace Dorvane
