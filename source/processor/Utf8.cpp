/*
 * Decodes one sequence at a time and stops at the first fault; an empty range passes.
 */
#include "processor/Utf8.h"

#include <cstdint>

namespace Dorvane
{

bool isStrictUtf8 (const char* begin, const char* end) noexcept
{
    // Where char is signed, bytes from 0x80 up would be negative and pass as ASCII.
    const auto* p = reinterpret_cast<const unsigned char*> (begin);
    const auto* last = reinterpret_cast<const unsigned char*> (end);

    while (p != last)
    {
        const auto lead = *p++;

        if (lead < 0x80)
        {
            if (lead == 0)
                return false;
            continue;
        }

        int continuation = 0;
        std::uint32_t code = 0, lowest = 0;

        // C0 80 decodes to 0, below its lowest of 0x80, so the range check rejects it.
        if ((lead & 0xe0) == 0xc0)      { continuation = 1; code = lead & 0x1fu; lowest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { continuation = 2; code = lead & 0x0fu; lowest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { continuation = 3; code = lead & 0x07u; lowest = 0x10000; }
        else return false;

        // Keeps the loop below from reading past the end when a sequence is cut short.
        if (last - p < continuation)
            return false;

        for (int i = 0; i < continuation; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        // ED A0 80 is well formed byte by byte but decodes to 0xd800.
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

} // namespace Dorvane
