// The colouring kernel compiled for AVX2 with FMA: eight chains per vector, so the six voice
// sides run as one group. Only this file's functions use those instructions, and the engine
// calls them only on a CPU that reports both (see avx2ColouringKernel).
#include "AnalogBbdProcessor.h"
#include "EngineChunk.h"

#include <cstring>

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")

 #include "ColouringKernel.h"

namespace Dorvane
{
namespace
{
    struct Avx2Ops
    {
        typedef float V __attribute__ ((vector_size (32)));
        static constexpr int width = 8;

        static V mulAdd (V a, V b, V c) noexcept { return (V) _mm256_fmadd_ps ((__m256) a, (__m256) b, (__m256) c); }
        static V mulSub (V a, V b, V c) noexcept { return (V) _mm256_fnmadd_ps ((__m256) a, (__m256) b, (__m256) c); }

        template <typename Mask>
        static V select (Mask mask, V a, V b) noexcept
        {
            return (V) _mm256_blendv_ps ((__m256) b, (__m256) a, (__m256) mask);
        }
    };

    using Kernel = ColouringKernel<Avx2Ops>;

    void run (ColouringLaneState& s, int groups, const ColouringSettings& c, EngineChunk& chunk) noexcept { Kernel::run (s, groups, c, chunk); }
    void load (ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Kernel::load (s, chains); }
    void store (const ColouringLaneState& s, AnalogBbdProcessor* const* chains) noexcept { Kernel::store (s, chains); }
}
} // namespace Dorvane

 #pragma GCC pop_options

namespace Dorvane
{
const ColouringKernelTable* avx2ColouringKernel() noexcept
{
    static const ColouringKernelTable table { 8, run, load, store };
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? &table : nullptr;
}
} // namespace Dorvane

#else

 #include "ColouringKernel.h"

namespace Dorvane
{
const ColouringKernelTable* avx2ColouringKernel() noexcept { return nullptr; }
} // namespace Dorvane

#endif
