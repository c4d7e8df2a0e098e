#pragma once

#include "processor/TailAnalysis.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace Dorvane
{

// Keeps the processor's tail in step with its settings. On the message thread it notices a
// change of the feedback loop's settings, measures the new tail in short slices and, when the
// answer differs from the last one, publishes it and tells `onChange`. The audio thread is
// never involved; any thread may read the published tail.
class TailTracker : private juce::Timer
{
public:
    TailTracker (std::function<ChorusParameters()> readSettings, std::function<double()> readSampleRate,
                 std::function<void()> onChange);
    ~TailTracker() override;

    // Starts following the settings; `readSettings` must be callable from then on.
    void start();

    double seconds() const noexcept { return published.load (std::memory_order_relaxed); }

    // One step of the work the timer does; the timer calls it, and so may tests.
    // `budgetMs` bounds the time spent measuring in this step; with none left, a change is
    // still noticed but nothing is rendered.
    void update (double budgetMs = sliceMs);

    static constexpr double sliceMs = 4.0;

private:
    void timerCallback() override;
    void publish (double tailSeconds);

    std::function<ChorusParameters()> readSettings;
    std::function<double()> readSampleRate;
    std::function<void()> onChange;
    TailAnalysis analysis;
    ChorusParameters measured, pending;
    double measuredRate = 0.0, pendingRate = 0.0;
    int stillTicks = 0;
    std::atomic<double> published { TailAnalysis::minimumSeconds };

    JUCE_DECLARE_NON_COPYABLE (TailTracker)
};

} // namespace Dorvane
