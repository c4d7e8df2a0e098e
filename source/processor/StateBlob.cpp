#include "processor/StateBlob.h"
#include "processor/ParameterIds.h"
#include "processor/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Dorvane
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int headerSize = 8;

using Byte = unsigned char;

bool isSpace (Byte c) noexcept        { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit (Byte c) noexcept        { return c >= '0' && c <= '9'; }
bool isNameStart (Byte c) noexcept    { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool isNameChar (Byte c) noexcept     { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

int hexDigitValue (Byte c) noexcept
{
    if (isDigit (c))          return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isXmlCharacter (juce::uint32 code) noexcept
{
    return (code >= 0x20 || code == '\t' || code == '\n' || code == '\r')
        && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

// Walks the XML text in the form JUCE writes it (an optional declaration, then elements with
// quoted attributes and nothing but white space between them) before JUCE's parser sees it.
// It bounds what the parser would otherwise take unbounded: the nesting depth (the parser
// recurses per level), every name's and value's length, and character references (the parser
// accumulates their digits and steps past the end of a cut one).
class XmlTextCheck
{
public:
    XmlTextCheck (const Byte* text, const Byte* textEnd) noexcept : p (text), end (textEnd) {}

    bool passes() noexcept
    {
        skipSpace();

        if (startsWith ("<?xml") && ! skipDeclaration())
            return false;

        skipSpace();

        if (! element (1))
            return false;

        skipSpace();
        return p == end;
    }

private:
    const Byte* p;
    const Byte* const end;

    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    }

    void skipSpace() noexcept
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    bool skip (Byte expected) noexcept
    {
        if (p == end || *p != expected)
            return false;

        ++p;
        return true;
    }

    bool skipDeclaration() noexcept
    {
        constexpr int maxDeclarationBytes = 256;

        for (int n = 0; p != end && n < maxDeclarationBytes; ++p, ++n)
        {
            if (startsWith ("?>"))
            {
                p += 2;
                return true;
            }

            if (*p < 0x20 || *p > 0x7e)
                return false;
        }

        return false;
    }

    bool name (const Byte*& start, size_t& length) noexcept
    {
        start = p;

        if (p == end || ! isNameStart (*p))
            return false;

        while (p != end && isNameChar (*p))
            ++p;

        length = (size_t) (p - start);
        return length <= (size_t) StateLimits::maxNameBytes;
    }

    bool element (int depth) noexcept
    {
        if (depth > StateLimits::maxDepth || ! skip ('<'))
            return false;

        const Byte* tag = nullptr;
        size_t tagLength = 0;

        if (! name (tag, tagLength))
            return false;

        for (;;)
        {
            const bool spaced = p != end && isSpace (*p);
            skipSpace();

            if (skip ('/'))
                return skip ('>');

            if (skip ('>'))
                break;

            if (! spaced || ! attribute())
                return false;
        }

        for (;;)
        {
            skipSpace();

            if (startsWith ("</"))
            {
                p += 2;
                const Byte* closing = nullptr;
                size_t closingLength = 0;

                if (! name (closing, closingLength) || closingLength != tagLength
                    || std::memcmp (closing, tag, tagLength) != 0)
                    return false;

                skipSpace();
                return skip ('>');
            }

            // Text, comments and anything else between elements is not part of a state.
            if (p == end || *p != '<' || ! element (depth + 1))
                return false;
        }
    }

    bool attribute() noexcept
    {
        const Byte* attributeName = nullptr;
        size_t nameLength = 0;

        if (! name (attributeName, nameLength))
            return false;

        skipSpace();

        if (! skip ('='))
            return false;

        skipSpace();

        if (p == end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;
        const auto* valueStart = p;

        while (p != end && *p != quote)
        {
            if (p - valueStart >= StateLimits::maxValueBytes)
                return false;

            if (*p == '<' || (*p < 0x20 && ! isSpace (*p)))
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        return skip (quote);
    }

    bool reference() noexcept
    {
        ++p;

        for (const auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }
        }

        if (! skip ('#'))
            return false;

        const bool hex = skip ('x');
        const int maxDigits = hex ? 6 : 7;
        juce::uint32 code = 0;
        int digits = 0;

        for (; p != end && *p != ';'; ++p)
        {
            const auto digit = hex ? hexDigitValue (*p) : (isDigit (*p) ? *p - '0' : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        return digits > 0 && skip (';') && isXmlCharacter (code);
    }
};

// The form in which the processor writes a value: an optional minus, digits with an optional
// fraction, an optional short exponent ("0.800000011920929", "-25.0", "1.0e-06"). JUCE's own
// number reading takes "nan", "inf" and exponents that overflow its accumulator.
bool isPlainDecimal (const juce::String& text)
{
    if (text.isEmpty() || text.length() > StateLimits::maxNumberLength)
        return false;

    auto t = text.getCharPointer();
    const auto digitsFrom = [&t]
    {
        int count = 0;

        for (; *t >= '0' && *t <= '9'; ++t)
            ++count;

        return count;
    };

    if (*t == '-')
        ++t;

    if (digitsFrom() == 0)
        return false;

    if (*t == '.')
    {
        ++t;

        if (digitsFrom() == 0)
            return false;
    }

    if (*t == 'e' || *t == 'E')
    {
        ++t;

        if (*t == '-' || *t == '+')
            ++t;

        const auto exponentDigits = digitsFrom();

        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }

    return *t == 0 && std::isfinite ((float) text.getDoubleValue());
}

bool isKnownParameterId (const juce::String& id)
{
    for (const auto* known : parameterIds)
        if (id == known)
            return true;

    return false;
}

// Every attribute of the element is one of the allowed names, each at most once.
bool hasOnlyAttributes (const juce::XmlElement& element, std::initializer_list<const char*> allowed)
{
    juce::StringArray seen;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto attributeName = element.getAttributeName (i);

        if (seen.contains (attributeName)
            || std::none_of (allowed.begin(), allowed.end(), [&] (const char* a) { return attributeName == a; }))
            return false;

        seen.add (attributeName);
    }

    return true;
}

// Names are matched ignoring case. JUCE's hasTagName does so too, but asserts on every match
// that differs in case, so a debug build would stop on a state it should simply load.
bool hasNameIgnoringCase (const juce::XmlElement& element, const char* name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

// The parsed tree holds nothing that the parameter tree would keep and write again, so a
// restored state saves back as it was loaded.
bool holdsOnlyWhatTheProcessorWrites (const juce::XmlElement& root)
{
    if (! hasNameIgnoringCase (root, "Parameters") || root.getNumAttributes() != 0)
        return false;

    juce::StringArray ids;
    bool hasNotes = false;

    for (auto* child : root.getChildIterator())
    {
        if (child->isTextElement() || child->getNumChildElements() != 0)
            return false;

        if (child->getTagName() == "PARAM")
        {
            const auto id = child->getStringAttribute ("id");

            if (! hasOnlyAttributes (*child, { "id", "value" }) || ! isKnownParameterId (id) || ids.contains (id))
                return false;

            // A PARAM without a value takes the parameter's default, as a missing PARAM does.
            if (child->hasAttribute ("value") && ! isPlainDecimal (child->getStringAttribute ("value")))
                return false;

            ids.add (id);
        }
        else if (hasNameIgnoringCase (*child, "UserNotes"))
        {
            if (hasNotes || ! hasOnlyAttributes (*child, { "text" }))
                return false;

            hasNotes = true;
        }
        else
        {
            return false;
        }
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readRestorableStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize
        || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength == 0 || declaredLength > (juce::uint32) StateLimits::maxXmlBytes
        || declaredLength > (juce::uint32) (sizeInBytes - headerSize))
        return {};

    const auto* text = static_cast<const Byte*> (data) + headerSize;
    const auto* textEnd = text + declaredLength;

    if (! isStrictUtf8 (reinterpret_cast<const char*> (text), reinterpret_cast<const char*> (textEnd))
        || ! XmlTextCheck (text, textEnd).passes())
        return {};

    // A terminated copy of exactly the declared text: JUCE's parser reads until it meets a NUL.
    const std::string terminated (reinterpret_cast<const char*> (text), declaredLength);
    juce::XmlDocument document (juce::String (juce::CharPointer_UTF8 (terminated.c_str())));
    auto xml = document.getDocumentElement();

    if (xml == nullptr || document.getLastParseError().isNotEmpty() || ! holdsOnlyWhatTheProcessorWrites (*xml))
        return {};

    return xml;
}

bool isRestorableState (const void* data, int sizeInBytes)
{
    return readRestorableStateXml (data, sizeInBytes) != nullptr;
}

} // namespace Dorvane
