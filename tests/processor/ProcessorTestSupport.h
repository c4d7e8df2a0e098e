/*
 * Shared helpers for setting up a processor, reading it back, moving its state through memory
 * blocks and making repeatable test noise. A Values map carries plain parameter values between
 * them: setAll() writes one through the parameters and allValues() reads one back. What comes back
 * may differ slightly from what was written, because each parameter snaps to its range.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace Dorvane::Testing
{

// Decides what allValues() reads, so a parameter left out of this list goes unchecked in every
// comparison built on it. The list is created on first use and then shared.
inline const juce::StringArray& parameterIds()
{
    static const juce::StringArray ids {
        "mode", "voice_count", "bbd_model", "interpolation", "oversampling", "rate", "depth",
        "spread", "bbd_drive", "color", "feedback", "feedback_enabled", "mod_shape", "mod_phase",
        "mod_offset", "mod_width", "tone_hpf", "tone_lpf", "voice1_level", "voice2_level",
        "voice3_level", "mix", "output_gain", "bypass", "delta"
    };
    return ids;
}

// The id must exist in the tree; jassert reports an unknown one in debug builds only.
inline juce::RangedAudioParameter& parameter (OmbravaAudioProcessor& p, const juce::String& id)
{
    auto* param = p.apvts.getParameter (id);
    jassert (param != nullptr);
    return *param;
}

// Gives the value in the parameter's own units, such as 35 for depth, not the normalised 0 to 1.
// The id must exist.
inline float plainValue (OmbravaAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Through the parameter, as a host or the editor would.
inline void setPlain (OmbravaAudioProcessor& p, const juce::String& id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

using Values = std::map<juce::String, float>;

inline Values allValues (OmbravaAudioProcessor& p)
{
    Values values;
    for (auto& id : parameterIds())
        values[id] = plainValue (p, id);
    return values;
}

// Parameters missing from the map keep their current values, so a partial map is allowed.
inline void setAll (OmbravaAudioProcessor& p, const Values& values)
{
    for (auto& [id, value] : values)
        setPlain (p, id, value);
}

// A setting in which every parameter is away from its default.
inline Values sessionSetting()
{
    return { { "mode", 1.0f }, { "voice_count", 2.0f }, { "bbd_model", 2.0f }, { "interpolation", 1.0f },
             { "oversampling", 1.0f }, { "rate", 1.25f }, { "depth", 62.5f }, { "spread", 40.0f },
             { "bbd_drive", 6.5f }, { "color", 71.0f }, { "feedback", -25.0f }, { "feedback_enabled", 0.0f },
             { "mod_shape", 5.0f }, { "mod_phase", 90.0f }, { "mod_offset", 3.2f }, { "mod_width", 150.0f },
             { "tone_hpf", 120.0f }, { "tone_lpf", 8000.0f }, { "voice1_level", -3.0f },
             { "voice2_level", -6.5f }, { "voice3_level", 2.0f }, { "mix", 65.0f },
             { "output_gain", -1.5f }, { "bypass", 1.0f }, { "delta", 1.0f } };
}

// The session setting as the tree holds it, after each parameter snapped the value to its range.
inline Values sessionValues()
{
    OmbravaAudioProcessor p;
    setAll (p, sessionSetting());
    return allValues (p);
}

inline juce::MemoryBlock saveState (OmbravaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (OmbravaAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Blob framing written by juce::AudioProcessor::copyXmlToBinary, for hand-made states.
inline juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // With false the stream starts at the beginning of the block instead of appending to it.
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length is in UTF-8 bytes, not characters, and leaves out the closing zero. For "<a/>" it
    // is 4, and the whole blob takes 4 + 4 + 4 + 1 = 13 bytes.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    // The stream may reserve more room than it has filled; flushing trims the block to the bytes
    // written before it is returned.
    out.flush();
    return block;
}

// The same seed and size give identical samples, which the exact comparisons rely on. Values run
// from -0.5 up to just below 0.5. Channels are filled in turn from one random sequence, so they
// differ from each other, and a mono buffer equals the first channel of a stereo one with the same
// seed and length.
inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.0f - 0.5f);
    return buffer;
}

} // namespace Dorvane::Testing
