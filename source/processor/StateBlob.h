#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Dorvane
{

// The processor's saved state is JUCE's binary-wrapped XML. These read it strictly: a blob
// that was cut short or damaged gives nothing, where JUCE's own reader would parse the part
// that is left and let a restore reset every parameter whose value was cut off.
std::unique_ptr<juce::XmlElement> readCompleteStateXml (const void* data, int sizeInBytes);

// True when the processor would restore this blob: it is whole and its root is the
// parameter tree's state ("Parameters", in any case).
bool isRestorableState (const void* data, int sizeInBytes);

} // namespace Dorvane
