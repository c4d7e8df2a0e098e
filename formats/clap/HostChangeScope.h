#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace Dorvane
{

// The threads that are applying values which came from the host (its events on the audio
// thread, its saved state on the main thread) right now. The wrapper's parameter listener
// ignores changes made on a marked thread, so the host never receives its own values back.
//
// Each thread marks itself in a slot of its own: a host may load a state on its main thread
// while its audio thread applies events, and neither may end or hide the other's mark.
// No thread-local storage: inside a loaded module its first use on a new thread allocates.
class HostChangeMarks
{
public:
    bool isCurrentThreadMarked() const noexcept
    {
        const auto self = juce::Thread::getCurrentThreadId();

        for (const auto& slot : slots)
            if (slot.load (std::memory_order_relaxed) == self)
                return true;

        return false;
    }

private:
    friend class HostChangeScope;

    // Host threads that apply values at the same moment: its main thread, its audio thread,
    // and room for hosts that nest a call or use more threads. Should they all be taken, a
    // further thread stays unmarked: its values would be echoed, never lost.
    static constexpr size_t maxThreads = 8;
    std::array<std::atomic<juce::Thread::ThreadID>, maxThreads> slots {};
};

// Marks the current thread for as long as the scope lives.
class HostChangeScope
{
public:
    explicit HostChangeScope (HostChangeMarks& marksIn) noexcept
    {
        const auto self = juce::Thread::getCurrentThreadId();

        for (auto& candidate : marksIn.slots)
        {
            juce::Thread::ThreadID empty = nullptr;

            if (candidate.compare_exchange_strong (empty, self, std::memory_order_relaxed))
            {
                slot = &candidate;
                return;
            }
        }
    }

    ~HostChangeScope()
    {
        if (slot != nullptr)
            slot->store (nullptr, std::memory_order_relaxed);
    }

private:
    std::atomic<juce::Thread::ThreadID>* slot = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostChangeScope)
};

} // namespace Dorvane
