#pragma once

#include <random>

namespace Dorvane
{

// The classic modulator's phase and its per-voice sample-and-hold values.
class LfoEngine
{
public:
    void prepare (double newSampleRate) noexcept;
    void resetPhase() noexcept { phase = 0.0; }

    // Phase movement per sample at rateHz.
    double phaseIncrement (float rateHz) const noexcept { return rateHz / sampleRate; }

    // One sample on; new held values for all three voices when the phase wraps.
    void advance (float rateHz) noexcept
    {
        if (stepPhase (phase, phaseIncrement (rateHz)))
            drawHeldValues();
    }

    // Moves a classic phase on by one sample; true when it wrapped. The engine's sample
    // loop steps a local copy of the phase through this.
    static bool stepPhase (double& classicPhase, double increment) noexcept
    {
        classicPhase += increment;

        if (classicPhase >= 1.0)
        {
            classicPhase -= 1.0;
            return true;
        }

        return false;
    }

    // The next three draws of the generator, one per voice.
    void drawHeldValues() noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;
    float sampleHold[3] { 0.5f, 0.5f, 0.5f };
    std::mt19937 rng { 5489u };
};

} // namespace Dorvane
