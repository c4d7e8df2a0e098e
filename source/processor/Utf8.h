#pragma once

namespace Dorvane
{

// Strict UTF-8 over [begin, end): no stray continuation bytes, no overlong forms, no
// surrogates, nothing beyond U+10FFFF and no NUL. Used wherever text from outside (a saved
// state, a host's typed value) must be whole before anything reads it.
bool isStrictUtf8 (const char* begin, const char* end) noexcept;

} // namespace Dorvane
