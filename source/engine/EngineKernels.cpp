// The engine's vector kernels for the baseline instruction set: four floats per 16-byte
// vector, the width every x86-64 CPU computes natively.
#include "ColouringKernel.h"
#include "ColouringKernelTable.h"
#include "FastMaths.h"
#include "FastMathsKernel.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace Dorvane
{
namespace
{
    struct BaselineOps
    {
        typedef float V __attribute__ ((vector_size (16)));
        typedef int I __attribute__ ((vector_size (16)));
        static constexpr int width = 4;

        static V mulAdd (V a, V b, V c) noexcept { return a * b + c; }
        static V mulSub (V a, V b, V c) noexcept { return c - a * b; }

        // With the SSE2 operations themselves where there are some: GCC turns the plain
        // bit-operation form into a scalar branch per lane.
        static V select (I mask, V a, V b) noexcept
        {
           #if defined (__SSE2__)
            const auto m = (__m128) mask;
            return (V) _mm_or_ps (_mm_and_ps (m, (__m128) a), _mm_andnot_ps (m, (__m128) b));
           #else
            return (V) ((mask & (I) a) | (~mask & (I) b));
           #endif
        }
    };

    using Colouring = ColouringKernel<BaselineOps>;
    using Maths = FastMathsKernel<BaselineOps>;

    void colourRun (ColouringLaneState& s, int groups, const ColouringSettings& c, EngineChunk& chunk) noexcept { Colouring::run (s, groups, c, chunk); }
    void colourLoad (ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Colouring::load (s, chains); }
    void colourStore (const ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Colouring::store (s, chains); }
    void halfSines (const float* p, float* out, int count) noexcept { Maths::halfSines (p, out, count); }
    void tanhs (const float* in, float* out, int count) noexcept { Maths::tanhs (in, out, count); }
}

const ColouringKernelTable& baselineColouringKernel() noexcept
{
    static const ColouringKernelTable table { 4, colourRun, colourLoad, colourStore };
    return table;
}

const FastMathsTable& baselineFastMaths() noexcept
{
    static const FastMathsTable table { halfSines, tanhs };
    return table;
}

} // namespace Dorvane
