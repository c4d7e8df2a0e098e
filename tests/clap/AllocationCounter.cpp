#include "AllocationCounter.h"

#include <cstddef>
#include <cstring>

// The program's own malloc family takes precedence over the C library's for every object in
// the process, the dlopen'ed module included; each call forwards to the C library's allocator.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

inline void note() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
void* malloc (size_t size)                      { note(); return __libc_malloc (size); }
void* calloc (size_t n, size_t size)            { note(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size)            { note(); return __libc_realloc (p, size); }
void* memalign (size_t alignment, size_t size)  { note(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { note(); return __libc_memalign (alignment, size); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
}

namespace ClapTest
{

ScopedAllocationCount::ScopedAllocationCount() : start (allocations) { counting = true; }
ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }
long ScopedAllocationCount::count() const { return allocations - start; }

} // namespace ClapTest
