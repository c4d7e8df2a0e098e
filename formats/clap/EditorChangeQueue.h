#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace Dorvane
{

// Parameter changes made inside the plug-in (the editor, presets) on their way to the host.
// Producers are message-thread code and may contend with each other, so they share a spin
// lock; the single consumer is whoever runs process() or flush(), and never waits.
class EditorChangeQueue
{
public:
    enum class Kind : std::uint8_t { value, gestureBegin, gestureEnd };

    struct Change
    {
        Kind kind = Kind::value;
        int parameterIndex = 0;
        float value = 0.0f;
    };

    // False when the queue is full; the change is then lost to the host, not to the plug-in.
    bool push (const Change& change) noexcept
    {
        const juce::SpinLock::ScopedLockType producer (producerLock);
        const auto scope = fifo.write (1);

        if (scope.blockSize1 == 1)
            slots[(size_t) scope.startIndex1] = change;
        else if (scope.blockSize2 == 1)
            slots[(size_t) scope.startIndex2] = change;
        else
            return false;

        return true;
    }

    // Hands the oldest changes to `send` until it answers false (that change stays queued).
    template <typename Send>
    void drain (Send&& send) noexcept
    {
        while (fifo.getNumReady() > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);

            if (size1 + size2 == 0 || ! send (slots[(size_t) (size1 > 0 ? start1 : start2)]))
                return;

            fifo.finishedRead (1);
        }
    }

    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

private:
    static constexpr int capacity = 2048;

    juce::AbstractFifo fifo { capacity };
    std::array<Change, (size_t) capacity> slots {};
    juce::SpinLock producerLock;
};

} // namespace Dorvane
