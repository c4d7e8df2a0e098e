#pragma once

namespace ClapTest
{

// Counts heap allocations made on the current thread while it lives, wherever they come
// from: the test program, or the loaded module, whose malloc calls land here too.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long count() const;

private:
    long start;
};

} // namespace ClapTest
