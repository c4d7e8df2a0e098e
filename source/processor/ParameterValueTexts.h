#pragma once

#include <juce_core/juce_core.h>

namespace Dorvane::ValueTexts
{

// The texts hosts show for the float parameters. Each takes the plain value and the host's
// maximum length, which is deliberately ignored: a clipped "13.5 kHz" would mislead more than
// an over-long one.
juce::String rate (float value, int maximumLength);        // "0.80 Hz"
juce::String percent (float value, int maximumLength);     // "35 %"
juce::String drive (float value, int maximumLength);       // "+3.5 dB"
juce::String feedback (float value, int maximumLength);    // "+12 %"
juce::String degrees (float value, int maximumLength);     // "180" and the degree sign
juce::String milliseconds (float value, int maximumLength); // "7.40 ms"
juce::String hertz (float value, int maximumLength);       // "80 Hz"
juce::String kilohertz (float value, int maximumLength);   // "13.5 kHz"
juce::String level (float value, int maximumLength);       // "-6.0 dB"
juce::String gain (float value, int maximumLength);        // "+0.10 dB"

} // namespace Dorvane::ValueTexts
