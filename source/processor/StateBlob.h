#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Dorvane
{

// The processor's saved state is JUCE's binary-wrapped XML: a magic number, the length of the
// XML text, the text. It arrives from project files and hosts, so it may be cut short, damaged
// or made up. JUCE's XML parser recurses once per nesting level, reads its numbers without
// bounds and trusts the text it is given, so the reading here checks the bytes before the
// parser sees them and the parsed tree before the processor uses it, and refuses the whole
// state on the first thing that is not what the processor itself writes.
struct StateLimits
{
    // The largest state the processor writes is about 21 KB: 25 parameters and 2000 characters
    // of notes that JUCE writes as numeric character references (up to 10 bytes each).
    static constexpr int maxXmlBytes = 128 * 1024;
    static constexpr int maxValueBytes = 32 * 1024;
    static constexpr int maxNameBytes = 64;
    static constexpr int maxNumberLength = 32;
    // The root "Parameters" and its elements.
    static constexpr int maxDepth = 2;
};

// The state's XML when the blob is one the processor writes in form: whole, valid UTF-8, root
// "Parameters" (in any case) holding at most one PARAM per known parameter id, each with a plain
// finite decimal value, and at most one "UserNotes" element with its text. Nothing otherwise.
std::unique_ptr<juce::XmlElement> readRestorableStateXml (const void* data, int sizeInBytes);

// True when the processor would restore this blob.
bool isRestorableState (const void* data, int sizeInBytes);

} // namespace Dorvane
