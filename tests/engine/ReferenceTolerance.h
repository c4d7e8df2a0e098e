#pragma once

#include "EngineTestSupport.h"
#include "ReferenceChorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Dorvane
{

// How far the engine's output lies from the plain reference rendering (peak absolute), and
// how far the reference itself moves when its single-precision functions return results one
// unit in the last place away, as equally exact functions may.
//
// The second figure is the rendering's own uncertainty: the tone high-pass at 80 Hz is a
// recursion whose rounding is amplified several thousand times at low frequencies, and the
// feedback path carries it round, so a last-bit difference anywhere before it (a sine, a
// tanh, a power) surfaces as 1e-5 or more at the output. Output within 1e-6 of the reference,
// or no further from it than the reference moves by itself (with room for the engine's own
// rounding, which is of the same kind), is as exact as the plain form can be.
//
// One more allowance where the voices are driven: the soft clip steps by 0.00625 where its
// hard limit takes over (at 1.5 before the drive gain), so a sample that lands on that edge
// may fall to either side under any rounding, and moves the output by up to that step
// (divided by the drive gain, times the gains after the clip, at most about two).
struct Deviation
{
    double engine = 0.0;
    double reference = 0.0;
    double clipEdge = 0.0;

    void allowClipEdge (const ChorusParameters& p)
    {
        if (p.bbdModel == 0 || ! (p.bbdDrive > 0.01f))
            return;

        const auto gain = [] (float dB) { return std::pow (10.0, dB / 20.0); };
        const auto voices = std::max ({ gain (p.voice1Level), gain (p.voice2Level), gain (p.voice3Level) });
        clipEdge = std::max (clipEdge, 2.0 * 0.00625 / gain (p.bbdDrive) * voices * gain (p.outputGain));
    }

    void add (const float* engineOut, const float* referenceOut, const float* movedOut, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            engine = std::max (engine, (double) std::abs (engineOut[i] - referenceOut[i]));
            reference = std::max (reference, (double) std::abs (movedOut[i] - referenceOut[i]));
        }
    }

    double allowed() const { return 1.0e-6 + 4.0 * reference + clipEdge; }
    bool acceptable() const
    {
        if (std::getenv ("OMBRAVA_PRINT_DEVIATIONS") != nullptr)
            std::printf ("deviation: %s\n", describe().c_str());
        return std::isfinite (engine) && engine <= allowed();
    }

    std::string describe() const
    {
        return "engine " + std::to_string (engine) + " from the reference, the reference itself "
               + std::to_string (reference) + " (allowed " + std::to_string (allowed()) + ")";
    }
};

// The engine's two instruction-set paths: the one this CPU selects, and the baseline that
// every x86-64 CPU runs (the same one when the CPU has no AVX2 and FMA).
enum class KernelPath { selected, baseline };

inline const char* describe (KernelPath path) { return path == KernelPath::baseline ? "baseline path" : "selected path"; }

// One engine and the two reference renderings driven with the same blocks.
struct ComparedRenders
{
    explicit ComparedRenders (KernelPath path = KernelPath::selected)
    {
        if (path == KernelPath::baseline)
            ChorusEngineInspector::useBaselineKernels (engine);
    }

    ChorusEngine engine;
    ReferenceChorus reference { ReferenceChorus::Functions::library };
    ReferenceChorus moved { ReferenceChorus::Functions::lastBitMoved, 0 };
    ReferenceChorus movedOtherwise { ReferenceChorus::Functions::lastBitMoved, 1 };
    Deviation deviation;

    void prepare (double rate)
    {
        engine.prepare (rate, 512);
        reference.prepare (rate, 512);
        moved.prepare (rate, 512);
        movedOtherwise.prepare (rate, 512);
    }

    // Processes `input` through all three; `input` is left holding the engine's output.
    void process (juce::AudioBuffer<float>& input, const ChorusParameters& p,
                  StereoVisualizerBuffer* engineQueue = nullptr, StereoVisualizerBuffer* referenceQueue = nullptr)
    {
        deviation.allowClipEdge (p);
        juce::AudioBuffer<float> r (input), e (input), o (input);
        engine.processBlock (input, p, engineQueue);
        reference.processBlock (r, p, referenceQueue);
        moved.processBlock (e, p, nullptr);
        movedOtherwise.processBlock (o, p, nullptr);

        for (int ch = 0; ch < input.getNumChannels(); ++ch)
        {
            deviation.add (input.getReadPointer (ch), r.getReadPointer (ch), e.getReadPointer (ch), input.getNumSamples());
            deviation.add (input.getReadPointer (ch), r.getReadPointer (ch), o.getReadPointer (ch), input.getNumSamples());
        }
    }
};

} // namespace Dorvane
