// Host-typed parameter text. The low-pass frequency shows itself in kilohertz ("13.5 kHz"), so
// its text is read back with the unit; every other parameter keeps its own text reading.

#include "ClapJuceWrapper.h"
#include "ClapText.h"

#include <cmath>
#include <limits>

namespace Dorvane
{
namespace
{
    // An optional sign, then digits with at most one point and at least one digit.
    bool isPlainDecimal (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();

        if (*p == '+' || *p == '-')
            ++p;

        auto digits = 0;
        auto points = 0;

        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && ++points == 1)
                continue;
            else
                return false;
        }

        return digits > 0;
    }

    // The frequency in hertz that the text names, or false when it names none.
    bool readFrequency (const char* utf8, float& hertz)
    {
        if (! ClapText::isValidUtf8 (utf8))
            return false;

        auto text = juce::String::fromUTF8 (utf8).trim();
        auto factor = 1.0f;

        if (text.endsWithIgnoreCase ("kHz"))
        {
            text = text.dropLastCharacters (3).trim();
            factor = 1000.0f;
        }
        else if (text.endsWithIgnoreCase ("Hz"))
        {
            text = text.dropLastCharacters (2).trim();
        }

        if (text.isEmpty() || ! isPlainDecimal (text))
            return false;

        // Narrowing a double beyond the float range is undefined, so such numbers are
        // turned away before the float arithmetic.
        const auto number = text.getDoubleValue();

        if (! (std::abs (number) <= (double) std::numeric_limits<float>::max()))
            return false;

        const auto frequency = factor * (float) number;

        if (! std::isfinite (frequency))
            return false;

        hertz = frequency;
        return true;
    }
} // namespace

bool ClapJuceWrapper::paramsTextToValue (clap_id paramId, const char* text, double* value) noexcept
{
    const auto* entry = findParam (paramId);

    if (entry == nullptr || text == nullptr || value == nullptr)
        return false;

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (entry->parameter);

    if (ranged != nullptr && ranged->getParameterID() == "tone_lpf")
    {
        auto hertz = 0.0f;

        if (! readFrequency (text, hertz))
            return false;

        // Snaps to the 10 Hz step and clamps to the range.
        *value = (double) ranged->convertTo0to1 (hertz);
        return true;
    }

    // Byte by byte, as the parameter's own reading has always received it. That reading turns
    // "nan" into a value no host can use, so such a result is refused rather than passed on.
    const auto read = entry->parameter->getValueForText (juce::String (juce::CharPointer_ASCII (text)));

    if (! std::isfinite (read))
        return false;

    *value = (double) read;
    return true;
}

} // namespace Dorvane
