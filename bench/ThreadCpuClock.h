#pragma once

#include <ctime>

namespace Dorvane
{

// CPU time the calling thread has used, in seconds: what the effect costs, without the time
// other programs on a shared machine take from it.
inline double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

} // namespace Dorvane
