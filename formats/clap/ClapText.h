#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Dorvane::ClapText
{

// Copies `text` as UTF-8 into a host's fixed buffer: always terminated, cut to the buffer,
// and never through the middle of a character.
void copyUtf8 (const juce::String& text, char* destination, uint32_t capacity) noexcept;

// Strict UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool isValidUtf8 (const char* text) noexcept;

} // namespace Dorvane::ClapText
