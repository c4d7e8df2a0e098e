#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Dorvane
{

// Every size and angle of a knob dial, worked out apart from the drawing so that each can be
// checked on its own. Radii are from the centre; angles in radians, clockwise from 12 o'clock.
struct KnobDialGeometry
{
    float outerRadius = 0;     // R: half the smaller side of the rotary area
    float scale = 0;           // s: 1 at the reference dial size (R 60 hero, 45 standard)
    juce::Point<float> centre;

    float trackWidth = 0;
    float arcRadius = 0;       // the track and value arc run along this radius

    bool hasTicks = false;     // small dials have no room for them
    float tickInner = 0, tickOuter = 0, centreTickOuter = 0, tickWidth = 0;

    float valueAngle = 0;
    bool hasValueArc = false;  // disabled, or too short an arc to see
    float arcFrom = 0, arcTo = 0;

    bool hasBody = false;      // shadow, body, ring, cap, highlight and pointer
    float bodyRadius = 0, ringWidth = 0;
    float capRadius = 0, capOutlineWidth = 0, highlightWidth = 0;
    float pointerWidth = 0, pointerTip = 0, pointerFoot = 0;
};

KnobDialGeometry makeKnobDialGeometry (juce::Rectangle<int> area, bool hero, bool bipolar,
                                       float proportion, float startAngle, float endAngle,
                                       bool enabled);

} // namespace Dorvane
