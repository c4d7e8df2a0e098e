/*
 * Checks the eight-byte header in front of a saved state, then parses the XML behind it, giving
 * either the whole document or null.
 */
#include "processor/StateBlob.h"

namespace Dorvane
{

std::unique_ptr<juce::XmlElement> readCompleteStateXml (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;
    constexpr juce::uint32 xmlMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= headerSize
        || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A blob of 108 bytes may declare up to 100; cut to 60 bytes it still declares 100, more than
    // the 52 left, and is refused.
    if (declaredLength == 0 || declaredLength > (juce::uint32) (sizeInBytes - headerSize))
        return {};

    juce::XmlDocument document (juce::String::fromUTF8 (static_cast<const char*> (data) + headerSize,
                                                        (int) declaredLength));
    auto xml = document.getDocumentElement();

    // The parser can return an element and still report an error, so both are checked.
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return {};

    return xml;
}

bool isRestorableState (const void* data, int sizeInBytes)
{
    const auto xml = readCompleteStateXml (data, sizeInBytes);
    return xml != nullptr && xml->hasTagName ("Parameters");
}

} // namespace Dorvane
