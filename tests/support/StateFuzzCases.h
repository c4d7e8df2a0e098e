#pragma once

// Damaged and made-up saved states for the tests that feed them through the processor and
// through the CLAP module: a table of crafted states, and states grown from a real one (every
// truncation, single-byte changes at every position, framings whose declared length lies),
// and random blobs.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Dorvane::Testing
{

using StateBytes = std::vector<uint8_t>;
using StateVisitor = std::function<void (const StateBytes& state, const juce::String& what)>;

struct FuzzCounts
{
    int tried = 0;
    int refused = 0;
    int accepted = 0;
};

// A real state's parts, as the processor writes them: framing, the XML text, the terminator.
inline StateBytes framed (const std::string& xml)
{
    StateBytes bytes (8 + xml.size() + 1, 0);
    const auto length = (uint32_t) xml.size();
    const uint32_t words[] { 0x21324356, length };
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t) (w * 4 + b)] = (uint8_t) (words[w] >> (8 * b));
    std::copy (xml.begin(), xml.end(), bytes.begin() + 8);
    return bytes;
}

// Framing around raw bytes, which need not be valid UTF-8 or XML; without the terminator
// the text ends where the data does.
inline StateBytes blobOfBytes (const std::string& text, bool terminated = true)
{
    auto bytes = framed (text);
    if (! terminated)
        bytes.pop_back();
    return bytes;
}

inline std::string param (const char* id, const std::string& value)
{
    return std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

inline std::string stateWith (const std::string& inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>" + param ("mix", "20.0") + inside
         + "</Parameters>";
}

inline std::string nested (int depth)
{
    std::string text = "<Parameters>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Parameters>";
}

// Valid in every other way, with the notes or the space between elements as large as asked.
inline std::string withNotesOfBytes (size_t bytes) { return stateWith ("<UserNotes text=\"" + std::string (bytes, 'n') + "\"/>"); }
inline std::string withSpaceOfBytes (size_t bytes) { return stateWith (std::string (bytes, ' ')); }

struct CraftedState
{
    juce::String what;
    StateBytes blob;
};

// States from damaged or made-up project files that the strict reading refuses whole.
inline std::vector<CraftedState> refusedStates()
{
    std::vector<CraftedState> cases {
        // Depth: JUCE's parser recurses per level (30,000 overflow the stack).
        { "nested 30,000 deep", blobOfBytes (nested (30000)) },
        { "nested 5,000 deep", blobOfBytes (nested (5000)) },
        { "an element inside a PARAM", blobOfBytes (stateWith ("<PARAM id=\"depth\" value=\"5.0\"><x/></PARAM>")) },
        // Size: megabytes take seconds to parse.
        { "2 MB of notes", blobOfBytes (withNotesOfBytes (2u << 20)) },
        { "notes of 33 KB", blobOfBytes (withNotesOfBytes (33u * 1024)) },
        { "129 KB of space between elements", blobOfBytes (withSpaceOfBytes (129u * 1024)) },
        // Cut inside a character reference or a UTF-8 sequence, with nothing after the text.
        { "cut inside a hex reference", blobOfBytes (stateWith ("") + "<UserNotes text=\"a&#x1F6", false) },
        { "cut inside a decimal reference", blobOfBytes (stateWith ("") + "<UserNotes text=\"a&#1285", false) },
        { "cut inside a named entity", blobOfBytes (stateWith ("") + "<UserNotes text=\"a&am", false) },
        { "cut inside a UTF-8 sequence", blobOfBytes (stateWith ("") + "<UserNotes text=\"a\xf0\x9f\x98", false) },
        // Text that is not UTF-8, or ends before its declared length.
        { "a byte that is not UTF-8", blobOfBytes (stateWith ("<UserNotes text=\"caf\xe9\"/>")) },
        { "an overlong UTF-8 form", blobOfBytes (stateWith ("<UserNotes text=\"\xc0\xaf\"/>")) },
        { "a UTF-16 surrogate", blobOfBytes (stateWith ("<UserNotes text=\"\xed\xa0\x80\"/>")) },
        { "a NUL inside the declared text", blobOfBytes (stateWith (std::string ("<UserNotes text=\"a\0b\"/>", 22))) },
        // References that JUCE reads past, overflows or turns into characters XML forbids.
        { "a reference to NUL", blobOfBytes (stateWith ("<UserNotes text=\"&#0;\"/>")) },
        { "a reference to a surrogate", blobOfBytes (stateWith ("<UserNotes text=\"&#xD800;\"/>")) },
        { "a reference beyond Unicode", blobOfBytes (stateWith ("<UserNotes text=\"&#99999999999;\"/>")) },
        { "an unknown entity", blobOfBytes (stateWith ("<UserNotes text=\"&nbsp;\"/>")) },
        // Doubles and strangers the parameter tree would keep, so the state changes on re-saving.
        { "a doubled value attribute", blobOfBytes (stateWith ("<PARAM id=\"depth\" value=\"5.0\" value=\"7.0\"/>")) },
        { "a doubled PARAM id", blobOfBytes (stateWith (param ("mix", "30.0"))) },
        { "an id on an element that is not PARAM", blobOfBytes (stateWith ("<Knob id=\"depth\" value=\"5.0\"/>")) },
        { "a PARAM in lower case", blobOfBytes (stateWith ("<param id=\"depth\" value=\"5.0\"/>")) },
        { "an unknown parameter id", blobOfBytes (stateWith (param ("wobble", "1.0"))) },
        { "a PARAM without an id", blobOfBytes (stateWith ("<PARAM value=\"5.0\"/>")) },
        { "an unknown attribute", blobOfBytes (stateWith ("<PARAM id=\"depth\" value=\"5.0\" colour=\"red\"/>")) },
        { "an attribute on the root", blobOfBytes ("<Parameters version=\"2\">" + param ("mix", "1.0") + "</Parameters>") },
        { "an unknown element", blobOfBytes (stateWith ("<Extra/>")) },
        { "two notes elements", blobOfBytes (stateWith ("<UserNotes text=\"one\"/><UserNotes text=\"two\"/>")) },
        { "notes with another attribute", blobOfBytes (stateWith ("<UserNotes text=\"one\" by=\"me\"/>")) },
        { "text between elements", blobOfBytes (stateWith ("loose words")) },
        { "a comment", blobOfBytes (stateWith ("<!-- hi -->")) },
        { "a document type", blobOfBytes ("<!DOCTYPE Parameters []>" + stateWith ("")) },
    };

    // Values: only the plain decimal form the processor writes, finite as a float.
    for (const char* value : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e39", "-1e39", "1e400",
                               "1e9999999999", "1e-9999999999", "", " 5", "5 ", "+5", "0x10", "5abc", ".5",
                               "5.", "-", "1e", "1e+", "1e1234", "5,0", "1.2.3", "--5",
                               "0.0000000000000000000000000000000001" })
        cases.push_back ({ "value \"" + juce::String (value) + "\"", blobOfBytes (stateWith (param ("depth", value))) });

    return cases;
}

inline void forEachCraftedState (const StateVisitor& visit)
{
    for (const auto& c : refusedStates())
        visit (c.blob, c.what);
}

inline void forEachTruncation (const StateBytes& real, const StateVisitor& visit)
{
    for (size_t length = 0; length < real.size(); ++length)
        visit (StateBytes (real.begin(), real.begin() + (std::ptrdiff_t) length), "cut to " + juce::String ((int) length));
}

// At every position, bytes that change the syntax (quotes, brackets, references, digits and
// exponents, bytes that break UTF-8) and single-bit flips.
inline void forEachMutation (const StateBytes& real, size_t from, size_t to, const StateVisitor& visit)
{
    static constexpr uint8_t replacements[] { 0x00, 0xff, 0x80, 0xc3, 0xf0, '<', '>', '/', '"', '\'', '=', '&', '#',
                                              ';', ' ', 'e', '-', '.', '9', 'x', 'n' };
    static constexpr uint8_t flips[] { 0x01, 0x08, 0x20, 0x80 };

    for (size_t i = from; i < std::min (to, real.size()); ++i)
    {
        auto mutated = real;
        const auto visitWith = [&] (uint8_t byte)
        {
            if (byte == real[i])
                return;
            mutated[i] = byte;
            visit (mutated, "byte " + juce::String ((int) i) + " set to " + juce::String ((int) byte));
        };

        for (auto byte : replacements)
            visitWith (byte);
        for (auto flip : flips)
            visitWith ((uint8_t) (real[i] ^ flip));
    }
}

// Random bytes inside and outside a valid framing, and random text from XML's own alphabet.
inline void forEachRandomBlob (int count, int64_t seed, const StateVisitor& visit)
{
    juce::Random random (seed);
    const std::string alphabet = "<>/=\"'&#;: \n\t.-+eExX0123456789PARAMParametersUserNotesidvaluetext";

    for (int n = 0; n < count; ++n)
    {
        const auto size = (size_t) random.nextInt (n % 10 == 0 ? 20000 : 600);
        std::string text (size, ' ');
        for (auto& c : text)
            c = n % 3 == 0 ? (char) random.nextInt (256) : alphabet[(size_t) random.nextInt ((int) alphabet.size())];

        if (n % 2 == 0)
            visit (framed ("<Parameters>" + text + "</Parameters>"), "random framed text " + juce::String (n));
        else
            visit (StateBytes (text.begin(), text.end()), "random bytes " + juce::String (n));
    }
}

inline void forEachLyingLength (const StateBytes& real, const StateVisitor& visit)
{
    const auto trueLength = (uint32_t) (real.size() - 9);

    for (uint32_t length : { 0u, 1u, trueLength - 1, trueLength + 1, trueLength + 2, 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        auto lying = real;
        for (int b = 0; b < 4; ++b)
            lying[(size_t) (4 + b)] = (uint8_t) (length >> (8 * b));
        visit (lying, "declared length " + juce::String ((juce::int64) length));
    }
}

} // namespace Dorvane::Testing
