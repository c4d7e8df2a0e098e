#include "processor/TailTracker.h"

namespace Dorvane
{
namespace
{
    // A change is picked up within a tick; each tick spends at most a few milliseconds of the
    // message thread on measuring, so the editor stays smooth while a long tail is measured.
    constexpr int tickMs = 40;
    constexpr double sliceMs = 4.0;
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

void TailTracker::update()
{
    if (readSettings == nullptr)
        return;

    const auto now = readSettings();
    const auto rate = readSampleRate != nullptr && readSampleRate() > 0.0 ? readSampleRate() : TailAnalysis::defaultRate;

    // Before the first change there is nothing to measure: the defaults' tail is published.
    if (measuredRate == 0.0)
        measuredRate = rate;

    if (! TailAnalysis::sameLoop (now, measured) || rate != measuredRate)
    {
        measured = now;
        measuredRate = rate;

        if (TailAnalysis::hasNoFeedback (now))
        {
            publish (TailAnalysis::minimumSeconds);
            return;
        }

        analysis.start (now, rate);
    }

    if (analysis.isRunning() && analysis.advance (sliceMs))
        publish (analysis.seconds());
}

void TailTracker::publish (double tailSeconds)
{
    if (published.exchange (tailSeconds) != tailSeconds && onChange != nullptr)
        onChange();
}

} // namespace Dorvane
