#pragma once

#include "engine/ChorusEngine.h"
#include "engine/ChorusParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace Dorvane
{

// How long the chorus keeps sounding once its input stops: the time its feedback loop takes to
// fall 60 dB, or forever where the loop sustains itself. The loop's decay depends on all of it
// at once (the amount and sign of the feedback, the voices' levels, delays and modulation, the
// colouring, the tone filters, the width, the soft clip in the loop), and the modulation can
// keep a loop alive that would die at rest or kill one that would ring, so the answer is
// measured on a private copy of the engine rather than estimated from a formula.
//
// The measurement runs in slices on the message thread; it allocates when it starts.
class TailAnalysis
{
public:
    static constexpr double minimumSeconds = 0.2;

    // A loop still sounding this long after its input stopped counts as endless.
    static constexpr double longestFiniteSeconds = 20.0;

    // The settings with everything that leaves the loop alone (mix, output, delta, bypass)
    // put at one value, so that two settings with the same loop compare equal.
    static ChorusParameters loopOf (const ChorusParameters& settings) noexcept;
    static bool sameLoop (const ChorusParameters& a, const ChorusParameters& b) noexcept;

    // No feedback at all: nothing rings longer than the delays and filters, well inside the
    // minimum, and nothing needs measuring.
    static bool hasNoFeedback (const ChorusParameters& settings) noexcept;

    TailAnalysis();
    ~TailAnalysis();

    // The loop's timing follows the sample rate (its all-pass stages work per sample), so the
    // measurement runs at the rate the processor runs at.
    void start (const ChorusParameters& settings, double sampleRate);

    // Renders until the answer is known or about `budgetMs` of processor time has gone;
    // true once the answer is known.
    bool advance (double budgetMs);

    bool isRunning() const noexcept { return running; }

    // Abandons a measurement under way; its answer is never given.
    void stop() noexcept { running = false; }

    // The tail in seconds, infinity for an endless one; valid once advance() answered true.
    double seconds() const noexcept { return result; }

    // Runs a whole measurement at once (tests, and callers that can afford to wait).
    static double measure (const ChorusParameters& settings, double sampleRate);

    // The rate used when the processor has none yet.
    static constexpr double defaultRate = 48000.0;

private:
    bool renderWindow();
    void startPhase();
    void finishPhase (double ringSeconds);

    double analysisRate = defaultRate;
    int windowSize = 480;       // 10 ms

    std::unique_ptr<ChorusEngine> engine;
    juce::AudioBuffer<float> window;
    juce::Random noise;

    ChorusParameters loop;
    bool running = false;
    double result = minimumSeconds;

    int phase = 0;
    int feedWindows = 0;        // windows of noise before the input stops, for this phase
    int windowIndex = 0;
    double fedLevel = 0.0;      // the loudest of the last windows with input
    int lastAudibleWindow = -1;
    int quietWindows = 0;       // in a row, since the sound last was audible
    int confirmWindows = 0;     // how long the quiet must last to count as the end
    double longestRing = 0.0;
};

} // namespace Dorvane
