#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Dorvane::Testing
{

// A left-button press at a point of the component's own coordinates, for handing straight
// to its mouse handlers.
inline juce::MouseEvent pressAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, position, now, 1, false };
}

} // namespace Dorvane::Testing
