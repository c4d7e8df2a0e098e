#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Dorvane
{

// Marks the current thread as the one applying values that came from the host (its events, its
// saved state) for as long as the scope lives. The wrapper's parameter listener ignores changes
// made on that thread, so the host never receives its own values back.
class HostChangeScope
{
public:
    explicit HostChangeScope (std::atomic<juce::Thread::ThreadID>& slotIn) noexcept
        : slot (slotIn), previous (slot.exchange (juce::Thread::getCurrentThreadId())) {}

    ~HostChangeScope() { slot.store (previous); }

private:
    std::atomic<juce::Thread::ThreadID>& slot;
    juce::Thread::ThreadID previous;

    JUCE_DECLARE_NON_COPYABLE (HostChangeScope)
};

} // namespace Dorvane
