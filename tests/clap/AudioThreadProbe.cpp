#include "AudioThreadProbe.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

// A sanitizer replaces the allocator and intercepts the locks itself; memory from the C
// library's allocator would then be released into the sanitizer's. Such builds count nothing.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define OMBRAVA_PROBE_COUNTS 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define OMBRAVA_PROBE_COUNTS 0
 #endif
#endif

#ifndef OMBRAVA_PROBE_COUNTS
 #define OMBRAVA_PROBE_COUNTS 1
#endif

// The program's own malloc family and mutex lock take precedence over the C library's for every
// object in the process, the dlopen'ed module included; each call forwards to the C library.
#if OMBRAVA_PROBE_COUNTS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
// Per thread, so work on other threads is not counted and the counters need no atomics.
thread_local bool probing = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

inline void noteAllocation() noexcept
{
    if (probing)
        ++allocationCount;
}

using LockFunction = int (*) (pthread_mutex_t*);

// RTLD_NEXT skips this program's own definition; a plain lookup could find the replacement again
// and recurse without end.
LockFunction libraryFunction (const char* name) noexcept
{
    return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
}

const LockFunction libraryLock = libraryFunction ("pthread_mutex_lock");
const LockFunction libraryTryLock = libraryFunction ("pthread_mutex_trylock");
} // namespace

// Visible to the dynamic linker whatever the build's default visibility.
#define OMBRAVA_PROBE extern "C" __attribute__ ((visibility ("default")))

OMBRAVA_PROBE void* malloc (size_t size)                          { noteAllocation(); return __libc_malloc (size); }
OMBRAVA_PROBE void* calloc (size_t n, size_t size)                { noteAllocation(); return __libc_calloc (n, size); }
// Counts once per call, even when the block shrinks or stays in place.
OMBRAVA_PROBE void* realloc (void* p, size_t size)                { noteAllocation(); return __libc_realloc (p, size); }
OMBRAVA_PROBE void* memalign (size_t alignment, size_t size)      { noteAllocation(); return __libc_memalign (alignment, size); }
OMBRAVA_PROBE void* aligned_alloc (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }

OMBRAVA_PROBE int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

OMBRAVA_PROBE int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (probing)
        ++lockCount;

    // A lock can be taken before this file's statics are initialised, when the pointer is still
    // null; the function is then looked up on the spot.
    return (libraryLock != nullptr ? libraryLock : libraryFunction ("pthread_mutex_lock")) (mutex);
}

OMBRAVA_PROBE int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (probing)
        ++lockCount;

    return (libraryTryLock != nullptr ? libraryTryLock : libraryFunction ("pthread_mutex_trylock")) (mutex);
}
#else
namespace
{
thread_local bool probing = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;
} // namespace
#endif

namespace ClapTest
{

ScopedAudioThreadProbe::ScopedAudioThreadProbe()
    : allocationsAtStart (allocationCount), locksAtStart (lockCount)
{
    probing = true;
}

ScopedAudioThreadProbe::~ScopedAudioThreadProbe() { probing = false; }
bool ScopedAudioThreadProbe::available() { return OMBRAVA_PROBE_COUNTS != 0; }
long ScopedAudioThreadProbe::allocations() const { return allocationCount - allocationsAtStart; }
long ScopedAudioThreadProbe::locks() const { return lockCount - locksAtStart; }

} // namespace ClapTest
