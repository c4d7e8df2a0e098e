// Times the engine's block processing for the settings that matter: the defaults, the
// heaviest combination, and the uncoloured path. Reports nanoseconds per frame and how many
// times faster than real time one core runs the effect.

#include "EngineSettings.h"
#include "engine/ChorusEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Dorvane::ChorusParameters;

void fillInput (juce::AudioBuffer<float>& input)
{
    std::uint32_t noise = 12345u;
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            input.setSample (ch, i, 0.5f * (float) std::sin (0.03 * i * (ch + 1))
                                        + 0.2f * ((float) (noise >> 8) * 0x1p-24f - 0.5f));
        }
}

void processBlock (benchmark::State& state, ChorusParameters (*setting)())
{
    Dorvane::ChorusEngine engine;
    Dorvane::StereoVisualizerBuffer queue;
    engine.prepare (sampleRate, blockSize);
    const auto params = setting();

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    fillInput (input);
    float drainLeft[blockSize], drainRight[blockSize];

    // The host's processor flushes denormals around every block; so does this.
    juce::ScopedNoDenormals noDenormals;

    // Past the first blocks, so smoothers and filters are in their running state.
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        engine.processBlock (buffer, params, &queue);
        queue.readStereoSamples (drainLeft, drainRight, blockSize);
    }

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        engine.processBlock (buffer, params, &queue);
        queue.readStereoSamples (drainLeft, drainRight, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = elapsed.count() * 1.0e9 / frames;
    state.counters["x_realtime"] = frames / sampleRate / elapsed.count();
}

} // namespace

BENCHMARK_CAPTURE (processBlock, Defaults, Dorvane::defaultSetting)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlock, Heaviest, Dorvane::heaviestSetting)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlock, CleanThreeVoices, Dorvane::cleanThreeVoicesSetting)->Repetitions (5)->ReportAggregatesOnly (true);

BENCHMARK_MAIN();
