#pragma once

namespace ClapTest
{

// Counts heap allocations and mutex locks made on the current thread while it lives, wherever
// they come from: the test program, or the loaded module, whose calls land here too.
class ScopedAudioThreadProbe
{
public:
    ScopedAudioThreadProbe();
    ~ScopedAudioThreadProbe();

    // False in a sanitizer build: the sanitizer owns the allocator and the locks there, and
    // nothing is counted.
    static bool available();

    long allocations() const;
    long locks() const;

private:
    long allocationsAtStart;
    long locksAtStart;
};

} // namespace ClapTest
