#include "processor/TailTracker.h"

namespace Dorvane
{
namespace
{
    // A change is picked up within a tick; each tick spends at most a few milliseconds of the
    // message thread on measuring, so the editor stays smooth while a long tail is measured.
    constexpr int tickMs = 40;
    constexpr int ticksToHoldStill = 5;
} // namespace

TailTracker::TailTracker (std::function<ChorusParameters()> readSettingsIn, std::function<double()> readSampleRateIn,
                          std::function<void()> onChangeIn)
    : readSettings (std::move (readSettingsIn)), readSampleRate (std::move (readSampleRateIn)), onChange (std::move (onChangeIn))
{
}

void TailTracker::start()
{
    // Settings at their defaults have almost no feedback and the minimum tail, which is what
    // is published until a change. Without a message thread (a processor used outside any
    // program's event loop) nothing would ever run the timer.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (tickMs);
}

TailTracker::~TailTracker()
{
    stopTimer();
}

void TailTracker::timerCallback()
{
    // One slice per tick for all the plug-in's instances together, not for each: a project
    // that opens with many of them measuring keeps its message thread for the user. Every
    // tracker runs on the message thread, so the shared figures need no lock.
    static double tickStartMs = 0.0, spentMs = 0.0;

    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    if (startMs - tickStartMs >= tickMs)
    {
        tickStartMs = startMs;
        spentMs = 0.0;
    }

    update (juce::jmax (0.0, sliceMs - spentMs));
    spentMs += juce::Time::getMillisecondCounterHiRes() - startMs;
}

void TailTracker::update (double budgetMs)
{
    if (readSettings == nullptr)
        return;

    const auto now = readSettings();
    const auto rate = readSampleRate != nullptr && readSampleRate() > 0.0 ? readSampleRate() : TailAnalysis::defaultRate;

    // Before the first change there is nothing to measure: the defaults' tail is published.
    if (measuredRate == 0.0)
        measuredRate = pendingRate = rate;

    if (! TailAnalysis::sameLoop (now, measured) || rate != measuredRate)
    {
        if (TailAnalysis::hasNoFeedback (now))
        {
            measured = pending = now;
            measuredRate = pendingRate = rate;
            analysis.stop();
            publish (TailAnalysis::minimumSeconds);
            return;
        }

        // A loop that is still moving (a knob being dragged, automation) is measured once it
        // holds still: a measurement begun anew on every tick would cost the message thread of
        // every such instance without ever finishing.
        if (! TailAnalysis::sameLoop (now, pending) || rate != pendingRate)
        {
            pending = now;
            pendingRate = rate;
            stillTicks = 0;
            return;
        }

        if (++stillTicks < ticksToHoldStill)
            return;

        measured = now;
        measuredRate = rate;
        analysis.start (now, rate);
    }

    if (budgetMs > 0.0 && analysis.isRunning() && analysis.advance (budgetMs))
        publish (analysis.seconds());
}

void TailTracker::publish (double tailSeconds)
{
    if (published.exchange (tailSeconds) != tailSeconds && onChange != nullptr)
        onChange();
}

} // namespace Dorvane
