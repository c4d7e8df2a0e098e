/*
 * Builds the complete parameter list handed to the value tree. Three small helpers wrap the
 * choice, switch and float types, and createParameterLayout appends each parameter in turn before
 * passing ownership to the layout. Ranges and defaults are in plain units, and the order and
 * defaults match the fields of ChorusParameters.
 */
#include "processor/PluginProcessor.h"
#include "processor/ParameterValueTexts.h"

#include <memory>
#include <vector>

namespace Dorvane
{
namespace
{
    using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
    using TextFunction = juce::String (*) (float, int);

    // Hosts key automation on these IDs, so version hint 0 stays forever.
    juce::ParameterID idOf (const char* id) { return juce::ParameterID { id, 0 }; }

    void addChoice (Parameters& params, const char* id, const char* name,
                    const juce::StringArray& choices, int defaultIndex)
    {
        // The parameter's plain value is the index into choices, so reordering the labels changes
        // what a stored number selects.
        params.push_back (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex));
    }

    void addBool (Parameters& params, const char* id, const char* name, bool defaultValue)
    {
        params.push_back (std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue));
    }

    // The skew goes to the range as it is, not derived from a centre value, so the knob travel
    // matches what saved automation expects.
    void addFloat (Parameters& params, const char* id, const char* name,
                   float start, float end, float interval, float skew, float defaultValue,
                   TextFunction text)
    {
        // The text function only formats the value for display; range, step and skew decide the
        // value itself.
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            idOf (id), name, juce::NormalisableRange<float> (start, end, interval, skew), defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OmbravaAudioProcessor::createParameterLayout()
{
    namespace T = ValueTexts;
    Parameters params;
    params.reserve (25);

    // The order below is the host order.
    addChoice (params, "mode", "Mode", { "Classic Ensemble", "Pro Matrix" }, 0);
    // Both bounds are inclusive, so the plain value is the voice count itself and not a zero-based
    // index.
    params.push_back (std::make_unique<juce::AudioParameterInt> (idOf ("voice_count"), "Voices", 1, 3, 3));
    addChoice (params, "bbd_model", "BBD Model", { "Clean", "Analog", "Vintage" }, 1);
    addChoice (params, "interpolation", "Interpolation", { "Vintage (Linear)", "Hermite", "Sinc" }, 0);
    addChoice (params, "oversampling", "Oversampling", { "Off", "2x", "4x", "Auto (Drive > 0 dB)" }, 3);
    // A skew below 1 gives low values more travel: halfway is 0.05 + 9.95 * 0.5^(1 / 0.4), about
    // 1.81 Hz.
    addFloat (params, "rate", "Rate", 0.05f, 10.0f, 0.01f, 0.4f, 0.8f, T::rate);
    addFloat (params, "depth", "Depth", 0.0f, 100.0f, 0.5f, 1.0f, 35.0f, T::percent);
    addFloat (params, "spread", "Spread", 0.0f, 100.0f, 0.5f, 1.0f, 100.0f, T::percent);
    addFloat (params, "bbd_drive", "BBD Drive", 0.0f, 18.0f, 0.1f, 1.0f, 0.0f, T::drive);
    addFloat (params, "color", "Color", 0.0f, 100.0f, 0.5f, 1.0f, 50.0f, T::percent);
    addFloat (params, "feedback", "Feedback", -90.0f, 90.0f, 0.5f, 1.0f, 12.0f, T::feedback);
    addBool (params, "feedback_enabled", "Feedback Enable", true);
    // Label positions must follow the case numbers in modulationShape, where 5 is S&H.
    addChoice (params, "mod_shape", "Shape", { "Sine", "Triangle", "HyperTri", "Ramp", "Square", "S&H" }, 0);
    addFloat (params, "mod_phase", "Phase", 0.0f, 360.0f, 1.0f, 1.0f, 0.0f, T::degrees);
    addFloat (params, "mod_offset", "Offset", 0.0f, 20.0f, 0.1f, 0.7f, 0.0f, T::milliseconds);
    addFloat (params, "mod_width", "Width", 0.0f, 200.0f, 1.0f, 1.0f, 50.0f, T::percent);
    addFloat (params, "tone_hpf", "HPF", 20.0f, 500.0f, 1.0f, 0.35f, 80.0f, T::hertz);
    addFloat (params, "tone_lpf", "LPF", 1000.0f, 20000.0f, 10.0f, 0.35f, 13500.0f, T::kilohertz);
    // A skew above 1 favours the top of the range: halfway is -60 + 66 * 0.5^(1 / 2), about -13.3
    // dB.
    addFloat (params, "voice1_level", "Voice 1 Level", -60.0f, 6.0f, 0.1f, 2.0f, 0.0f, T::level);
    addFloat (params, "voice2_level", "Voice 2 Level", -60.0f, 6.0f, 0.1f, 2.0f, 0.0f, T::level);
    addFloat (params, "voice3_level", "Voice 3 Level", -60.0f, 6.0f, 0.1f, 2.0f, 0.0f, T::level);
    addFloat (params, "mix", "MIX", 0.0f, 100.0f, 0.5f, 1.0f, 50.0f, T::percent);
    addFloat (params, "output_gain", "OUTPUT", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, T::gain);
    addBool (params, "bypass", "Bypass", false);
    addBool (params, "delta", "Delta", false);

    // The layout moves the pointers out of the vector, so params must not be used afterwards.
    return { params.begin(), params.end() };
}

} // namespace Dorvane
