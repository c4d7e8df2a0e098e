#include "processor/ParameterValueTexts.h"

namespace Dorvane::ValueTexts
{
namespace
{
    juce::String decimals (float value, int places) { return juce::String (value, places); }

    // Truncation, not rounding: a depth of 35.5 reads 35 %.
    juce::String whole (float value) { return juce::String (static_cast<int> (value)); }

    // Only a clearly positive value earns a "+"; negatives carry their own "-".
    juce::String plusSign (float value) { return value > 0.001f ? "+" : ""; }
} // namespace

juce::String rate (float value, int) { return decimals (value, 2) + " Hz"; }
juce::String percent (float value, int) { return whole (value) + " %"; }
juce::String drive (float value, int) { return plusSign (value) + decimals (value, 1) + " dB"; }
juce::String feedback (float value, int) { return plusSign (value) + whole (value) + " %"; }

juce::String degrees (float value, int)
{
    return whole (value) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String milliseconds (float value, int) { return decimals (value, 2) + " ms"; }
juce::String hertz (float value, int) { return whole (value) + " Hz"; }

// The low-pass range starts at 1 kHz, so it always reads in kHz.
juce::String kilohertz (float value, int) { return decimals (value * 0.001f, 1) + " kHz"; }

juce::String level (float value, int) { return decimals (value, 1) + " dB"; }
juce::String gain (float value, int) { return plusSign (value) + decimals (value, 2) + " dB"; }

} // namespace Dorvane::ValueTexts
