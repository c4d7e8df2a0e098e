#pragma once

#include "BiquadCoefficients.h"
#include "ChorusParameters.h"
#include "EngineChunk.h"

namespace Dorvane
{

// The mix pass: pan and sum of the voices, the tone high-pass and low-pass, the stereo width
// with its high-passed side signal, and the dry/wet/delta/output stage.
class MixStage
{
public:
    void reset() noexcept;

    // Redesigns a tone filter when its corner moved by more than 0.1 Hz since its last design.
    void updateFilters (float hpfHz, float lpfHz, double sampleRate) noexcept;

    void beginBlock (const ChorusParameters& p, int numVoices, double sampleRate) noexcept;

    // Writes the chunk's output over `left` and `right` (the same channel for a mono buffer)
    // and keeps its input and wet signal in the chunk. Returns false when a state or the
    // output went non-finite (an overflowing gain, say).
    bool run (EngineChunk& chunk, float* left, float* right) noexcept;

    // After a non-finite state: silence in every history, and the chunk's output the dry part.
    void recover (EngineChunk& chunk, float* left, float* right) noexcept;

    struct StereoHistory
    {
        float x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };

    BiquadCoefficients hpfCoefficients, lpfCoefficients;
    StereoHistory hpfState, lpfState;
    float sideHighPass[2] {};   // {x1, y1}
    float lastHpfHz = -1.0f, lastLpfHz = -1.0f;

private:
    // The settings the block's gains were made for (a NaN never equals itself, so it only
    // costs fresh gains).
    struct GainKey
    {
        float voice1, voice2, voice3, spread, mix, width, output;
        int voices;
        double sampleRate;
        bool operator== (const GainKey&) const = default;
    };

    bool gainsMade = false;
    GainKey lastGains {};
    int numVoices = 3;
    float panVoiceL[3] {}, panVoiceR[3] {};
    float wet = 0.5f, dry = 0.5f, width = 1.0f, sideCoefficient = 1.0f, outputGain = 1.0f;
};

} // namespace Dorvane
