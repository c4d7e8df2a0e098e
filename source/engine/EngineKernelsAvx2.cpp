// The engine's vector kernels compiled for AVX2 with FMA: eight floats per vector, so the
// six voice sides colour as one group. Only this file's functions use those instructions,
// and the engine calls them only on a CPU that reports both (see the two tables below).
#include "AnalogBbdProcessor.h"
#include "ColouringKernelTable.h"
#include "EngineChunk.h"
#include "FastMaths.h"

#include <cstring>
#include <initializer_list>

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")

 #include "ColouringKernel.h"
 #include "FastMathsKernel.h"

namespace Dorvane
{
namespace
{
    struct Avx2Ops
    {
        typedef float V __attribute__ ((vector_size (32)));
        typedef int I __attribute__ ((vector_size (32)));
        static constexpr int width = 8;

        static V mulAdd (V a, V b, V c) noexcept { return (V) _mm256_fmadd_ps ((__m256) a, (__m256) b, (__m256) c); }
        static V mulSub (V a, V b, V c) noexcept { return (V) _mm256_fnmadd_ps ((__m256) a, (__m256) b, (__m256) c); }
        static V select (I mask, V a, V b) noexcept { return (V) _mm256_blendv_ps ((__m256) b, (__m256) a, (__m256) mask); }
    };

    using Colouring = ColouringKernel<Avx2Ops>;
    using Maths = FastMathsKernel<Avx2Ops>;

    void colourRun (ColouringLaneState& s, int groups, const ColouringSettings& c, EngineChunk& chunk) noexcept { Colouring::run (s, groups, c, chunk); }
    void colourLoad (ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Colouring::load (s, chains); }
    void colourStore (const ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Colouring::store (s, chains); }
    void halfSines (const float* p, float* out, int count) noexcept { Maths::halfSines (p, out, count); }
    void tanhs (const float* in, float* out, int count) noexcept { Maths::tanhs (in, out, count); }
}
} // namespace Dorvane

 #pragma GCC pop_options

namespace Dorvane
{
namespace
{
    bool cpuHasAvx2AndFma() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
}

const ColouringKernelTable* avx2ColouringKernel() noexcept
{
    static const ColouringKernelTable table { 8, colourRun, colourLoad, colourStore };
    return cpuHasAvx2AndFma() ? &table : nullptr;
}

const FastMathsTable* avx2FastMaths() noexcept
{
    static const FastMathsTable table { halfSines, tanhs };
    return cpuHasAvx2AndFma() ? &table : nullptr;
}
} // namespace Dorvane

#else

namespace Dorvane
{
const ColouringKernelTable* avx2ColouringKernel() noexcept { return nullptr; }
const FastMathsTable* avx2FastMaths() noexcept { return nullptr; }
} // namespace Dorvane

#endif
