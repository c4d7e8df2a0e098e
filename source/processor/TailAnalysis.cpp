#include "processor/TailAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Dorvane
{
namespace
{
    // The modulation decides how the loop's gain moves, so where in its cycle the input stops
    // changes how long it rings: several stopping points across a cycle are tried.
    constexpr int stoppingPoints = 8;

    // The stopping points sample the cycle; the worst point between two of them can ring a
    // little longer than either.
    constexpr double betweenPointsMargin = 1.2;

    // A loop that loses 60 dB within this at the first stopping point is far inside the
    // minimum at every other (stopping points differ by a few times at most): the everyday
    // settings with a little feedback are answered after one short render.
    constexpr double plainlyShortRing = 0.04;

    constexpr double shortestFeedSeconds = 0.1;
    constexpr double longestCycleSpread = 2.0;  // slower cycles are sampled over their first 2 s
    constexpr double fedLevelSeconds = 0.05;     // the level the decay is measured from
    constexpr double audibleRatio = 1.0e-3;      // -60 dB
    constexpr double fadingRatio = 1.0e-4;       // -80 dB

    // The modulation can raise the loop's gain above one for part of its cycle: a sound that
    // fell below -60 dB may swell again until the cycle has come round. It has ended once it
    // stayed down for a whole cycle and kept falling, or stayed down for two.
    constexpr double longestConfirmSeconds = 4.0;
    constexpr double shortestConfirmSeconds = 0.25;

    double windowRms (const juce::AudioBuffer<float>& buffer) noexcept
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += (double) buffer.getSample (ch, i) * (double) buffer.getSample (ch, i);

        return std::sqrt (sum / (double) (buffer.getNumChannels() * buffer.getNumSamples()));
    }
} // namespace

ChorusParameters TailAnalysis::loopOf (const ChorusParameters& settings) noexcept
{
    auto p = settings;
    p.mix = 100.0f;       // the whole wet signal, which is the loop's output
    p.outputGain = 0.0f;
    p.bypass = false;     // a bypassed engine keeps its loop for when it resumes
    p.delta = false;
    return p;
}

bool TailAnalysis::sameLoop (const ChorusParameters& a, const ChorusParameters& b) noexcept
{
    const auto x = loopOf (a), y = loopOf (b);

    // Bitwise, so that a NaN setting compares equal to itself.
    auto same = [] (float u, float v) { return std::memcmp (&u, &v, sizeof (float)) == 0; };

    return x.mode == y.mode && x.voiceCount == y.voiceCount && x.bbdModel == y.bbdModel
        && x.interpolation == y.interpolation && x.oversampling == y.oversampling && same (x.rate, y.rate)
        && same (x.depth, y.depth) && same (x.spread, y.spread) && same (x.bbdDrive, y.bbdDrive)
        && same (x.color, y.color) && same (x.feedback, y.feedback) && x.feedbackEnabled == y.feedbackEnabled
        && x.modShape == y.modShape && same (x.modPhase, y.modPhase) && same (x.modOffset, y.modOffset)
        && same (x.modWidth, y.modWidth) && same (x.toneHpf, y.toneHpf) && same (x.toneLpf, y.toneLpf)
        && same (x.voice1Level, y.voice1Level) && same (x.voice2Level, y.voice2Level)
        && same (x.voice3Level, y.voice3Level);
}

bool TailAnalysis::hasNoFeedback (const ChorusParameters& settings) noexcept
{
    // The engine's own clamp: a NaN amount becomes the low end, which is feedback.
    const auto fb = std::min (0.9f, std::max (-0.9f, settings.feedback / 100.0f));
    return ! settings.feedbackEnabled || fb == 0.0f;
}

TailAnalysis::TailAnalysis() = default;
TailAnalysis::~TailAnalysis() = default;

void TailAnalysis::start (const ChorusParameters& settings, double sampleRate)
{
    loop = loopOf (settings);

    if (! std::isfinite (sampleRate) || sampleRate < 8000.0 || sampleRate > 768000.0)
        sampleRate = defaultRate;

    result = minimumSeconds;
    longestRing = 0.0;
    phase = 0;
    running = ! hasNoFeedback (loop);

    if (! running)
        return;

    if (engine == nullptr || sampleRate != analysisRate)
    {
        analysisRate = sampleRate;
        windowSize = juce::jmax (1, juce::roundToInt (sampleRate * 0.01));
        window.setSize (2, windowSize);
        engine = std::make_unique<ChorusEngine>();
        engine->prepare (analysisRate, windowSize);
    }

    startPhase();
}

void TailAnalysis::startPhase()
{
    engine->reset();
    noise.setSeed (0x0b5a7a + phase);

    const auto rate = std::min (10.0f, std::max (0.05f, loop.rate));
    const auto cycle = 1.0 / (double) rate;
    const auto feedSeconds = shortestFeedSeconds + std::min (longestCycleSpread, cycle) * phase / stoppingPoints;
    const auto confirmSeconds = juce::jlimit (shortestConfirmSeconds, longestConfirmSeconds, cycle);
    const auto windowSeconds = windowSize / analysisRate;

    feedWindows = juce::jmax (1, (int) std::ceil (feedSeconds / windowSeconds));
    confirmWindows = juce::jmax (1, (int) std::ceil (confirmSeconds / windowSeconds));
    windowIndex = 0;
    fedLevel = 0.0;
    lastAudibleWindow = -1;
    quietWindows = 0;
}

void TailAnalysis::finishPhase (double ringSeconds)
{
    longestRing = std::max (longestRing, ringSeconds);

    if (std::isinf (ringSeconds) || ++phase == stoppingPoints || (phase == 1 && ringSeconds <= plainlyShortRing))
    {
        running = false;
        result = std::isinf (longestRing) ? std::numeric_limits<double>::infinity()
                                          : std::max (minimumSeconds, longestRing * betweenPointsMargin);
        return;
    }

    startPhase();
}

// One window of the current stopping point; true when that point is finished.
bool TailAnalysis::renderWindow()
{
    const auto fed = windowIndex < feedWindows;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < windowSize; ++i)
            window.setSample (ch, i, fed ? noise.nextFloat() * 0.6f - 0.3f : 0.0f);

    {
        const juce::ScopedNoDenormals noDenormals;
        engine->processBlock (window, loop, nullptr);
    }

    const auto level = windowRms (window);
    const auto windowSeconds = windowSize / analysisRate;

    if (fed)
    {
        if (windowIndex >= feedWindows - (int) std::ceil (fedLevelSeconds / windowSeconds))
            fedLevel = std::max (fedLevel, level);
    }
    else
    {
        const auto after = windowIndex - feedWindows;

        // Whatever is not clearly 60 dB down still sounds, a NaN included.
        if (! (level <= fedLevel * audibleRatio))
        {
            lastAudibleWindow = after;
            quietWindows = 0;
        }
        else
        {
            ++quietWindows;
        }

        const auto ended = (quietWindows >= confirmWindows && level <= fedLevel * fadingRatio)
                        || quietWindows >= 2 * confirmWindows;

        if (fedLevel <= 0.0 || ended)
        {
            finishPhase ((lastAudibleWindow + 1) * windowSeconds);
            return true;
        }

        if ((after + 1) * windowSeconds >= longestFiniteSeconds)
        {
            finishPhase (std::numeric_limits<double>::infinity());
            return true;
        }
    }

    ++windowIndex;
    return false;
}

bool TailAnalysis::advance (double budgetMs)
{
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();

    while (running)
    {
        renderWindow();

        if (juce::Time::getMillisecondCounterHiRes() - startedAt >= budgetMs)
            break;
    }

    return ! running;
}

double TailAnalysis::measure (const ChorusParameters& settings, double sampleRate)
{
    TailAnalysis analysis;
    analysis.start (settings, sampleRate);

    while (! analysis.advance (1000.0)) {}

    return analysis.seconds();
}

} // namespace Dorvane
