/*
 * Carries text across the host boundary, cutting outgoing strings at a whole character and
 * checking incoming ones for strict UTF-8.
 */
#include "ClapText.h"

#include "processor/Utf8.h"

#include <cstring>

namespace Dorvane::ClapText
{

void copyUtf8 (const juce::String& text, char* destination, uint32_t capacity) noexcept
{
    if (destination == nullptr || capacity == 0)
        return;

    const auto* source = text.toRawUTF8();
    // One byte is kept for the terminator: "aé" (61 C3 A9) with capacity 3 starts at 2 and steps
    // back to 1.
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
    return isStrictUtf8 (text, text + std::strlen (text));
}

} // namespace Dorvane::ClapText
