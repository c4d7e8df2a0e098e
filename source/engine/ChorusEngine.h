#pragma once

#include "ChorusParameters.h"
#include "ColouringStage.h"
#include "EngineChunk.h"
#include "FeedbackStage.h"
#include "MixStage.h"
#include "ModulationStage.h"
#include "StereoVisualizerBuffer.h"
#include "VoiceLines.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Dorvane
{

struct PanGain
{
    float left = 0.0f;
    float right = 0.0f;
};

// The whole audio path: three modulated, coloured delay voices per side, tone filters,
// stereo width, feedback and the dry/wet/delta/output stage.
class ChorusEngine
{
public:
    ChorusEngine();
    ~ChorusEngine();

    // The only operation that allocates. A sample rate that is not a positive finite
    // number is ignored and the previous preparation stays.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void updateFilters (float hpfHz, float lpfHz) noexcept;

    // Processes channels 0 and 1 in place (a mono buffer feeds both sides from channel 0)
    // and appends the block's output to `queue` when one is given. Before the first
    // prepare the block passes through unchanged and nothing is appended.
    void processBlock (juce::AudioBuffer<float>& buffer,
                       const ChorusParameters& params,
                       StereoVisualizerBuffer* queue) noexcept;

    // Pan gain of voice j among numVoices active voices at spread amount s (0 to 1).
    static PanGain panGain (int numVoices, float s, int j) noexcept;

    // Per-sample step of the 15 ms mode and delta smoothers.
    static float smoothingStep (double sampleRate) noexcept;

    // Share of the Pro Matrix modulator in voice j at full mode amount; shrinks once depth
    // amount d times rate passes 1.2 so fast, deep settings do not overshoot.
    static float matrixWeight (float d, float rateHz, int j) noexcept;

    // Read position of voice j for modulation value v, clamped into a line of lineSize slots.
    static float delayInSamples (float v, int j, float d, float offsetMs,
                                 float samplesPerMs, int lineSize) noexcept;

    static constexpr float voiceBaseMs[3] { 0.5f, 1.5f, 3.0f };
    static constexpr float voiceDepthMs[3] { 2.5f, 4.0f, 6.0f };
    static constexpr float matrixWeightBase[3] { 0.25f, 0.5f, 0.35f };

private:
    friend struct ChorusEngineInspector;

    // The block loop's passes, in the order each chunk runs through them, each with the
    // state it owns.
    double sampleRate = 44100.0;
    ModulationStage modulation;
    VoiceLines lines;
    ColouringStage colouring;
    MixStage mix;
    FeedbackStage feedback;

    // What the passes hand each other, kept from block to block: the colouring runs every
    // lane of it, used or not, so the lanes of voices that are off (and the two spare ones)
    // must hold numbers from the start.
    EngineChunk chunk {};
};

} // namespace Dorvane
