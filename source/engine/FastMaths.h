#pragma once

namespace Dorvane
{

// Sine and hyperbolic tangent over arrays, in place of the C library's per-sample calls.
// Plain IEEE arithmetic only (no fast-math), so a CPU computes the same bits on every run.
// Both stay within about two units in the last place of the exact value, as the C library's
// own single-precision functions do within one to two.
struct FastMathsTable
{
    // out[i] = 0.5 + 0.5 sin (2 pi p[i]) for phases p in [0, 1] (the "Sine" shape).
    void (*halfSines) (const float* p, float* out, int count) noexcept;
    // out[i] = tanh (in[i]) for finite values; `in` and `out` may be the same array.
    void (*tanhs) (const float* in, float* out, int count) noexcept;
};

// Plain SSE2 (every x86-64 CPU), and AVX2 with FMA where the CPU has them (null otherwise).
const FastMathsTable& baselineFastMaths() noexcept;
const FastMathsTable* avx2FastMaths() noexcept;

// The table for this CPU.
inline const FastMathsTable& selectedFastMaths() noexcept
{
    static const FastMathsTable* const selected = avx2FastMaths();
    return selected != nullptr ? *selected : baselineFastMaths();
}

} // namespace Dorvane
