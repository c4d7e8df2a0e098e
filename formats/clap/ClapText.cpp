/*
 * Moves text safely across the C boundary: one function cuts outgoing strings to a host's buffer,
 * the other vets incoming bytes before they are decoded.
 */
#include "ClapText.h"

#include <cstring>

namespace Dorvane::ClapText
{

// "aé" takes three bytes; with a capacity of 3 the cut falls at two, inside the "é", so the loop
// steps back and only "a" is written.
void copyUtf8 (const juce::String& text, char* destination, uint32_t capacity) noexcept
{
    if (destination == nullptr || capacity == 0)
        return;

    const auto* source = text.toRawUTF8();
    auto length = juce::jmin ((size_t) (capacity - 1), std::strlen (source));

    // Step back over continuation bytes so that the last character is whole.
    if (length < std::strlen (source))
        while (length > 0 && (((unsigned char) source[length]) & 0xc0) == 0x80)
            --length;

    std::memcpy (destination, source, length);
    destination[length] = '\0';
}

bool isValidUtf8 (const char* text) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);

    while (*s != 0)
    {
        const auto lead = *s++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        uint32_t codePoint = 0;
        uint32_t smallest = 0;

        if ((lead & 0xe0) == 0xc0)       { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0)  { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0)  { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                             return false;

        for (int i = 0; i < extra; ++i)
        {
            // The terminating zero is no continuation byte, so a sequence cut short fails here
            // before reading past the end.
            const auto next = *s++;

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Bytes C0 AF decode to 0x2F, below the two-byte minimum of 0x80, and are refused.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

} // namespace Dorvane::ClapText
