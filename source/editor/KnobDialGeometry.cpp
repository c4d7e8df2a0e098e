/*
 * Turns a knob's rectangle, value and flags into the numbers needed to draw its dial, without any
 * drawing or stored state. Lengths are reference sizes times one scale factor, and the stroke
 * widths have lower limits that keep them visible on small dials.
 */
#include "KnobDialGeometry.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

KnobDialGeometry makeKnobDialGeometry (juce::Rectangle<int> area, bool hero, bool bipolar,
                                       float proportion, float startAngle, float endAngle,
                                       bool enabled)
{
    KnobDialGeometry k;
    const auto width = (float) area.getWidth(), height = (float) area.getHeight();

    k.outerRadius = std::min (width, height) / 2.0f;
    // A hero knob in a 120 by 90 area has radius 45 and scale 0.75.
    const auto s = k.scale = k.outerRadius / (hero ? 60.0f : 45.0f);
    k.centre = { (float) area.getX() + width / 2.0f, (float) area.getY() + height / 2.0f };
    const auto range = endAngle - startAngle;

    const auto base = (hero ? 54.0f : 40.0f) * s;
    k.trackWidth = std::max ((hero ? 6.0f : 4.5f) * s, 2.5f);
    // The stroke is centred on this radius, so its outer edge lands on base: a hero dial at scale
    // 1 covers 48 to 54.
    k.arcRadius = base - k.trackWidth / 2.0f;

    k.hasTicks = k.outerRadius > 22.0f;
    k.tickInner = base + 1.2f * s;
    k.tickOuter = k.tickInner + (hero ? 3.2f : 2.4f) * s;
    k.centreTickOuter = bipolar ? k.tickOuter + 1.4f * s : k.tickOuter;
    k.tickWidth = std::max (1.1f * s, 1.0f);

    k.valueAngle = startAngle + std::clamp (proportion, 0.0f, 1.0f) * range;
    if (bipolar)
    {
        // A bipolar arc grows from the middle to either side. With angles from -2 to 2, a
        // proportion of 0.25 gives a value angle of -1 and an arc from -1 to 0.
        const auto centreAngle = (startAngle + endAngle) / 2.0f;
        k.arcFrom = std::min (k.valueAngle, centreAngle);
        k.arcTo = std::max (k.valueAngle, centreAngle);
    }
    else
    {
        k.arcFrom = startAngle;
        k.arcTo = k.valueAngle;
    }
    // A bipolar knob at its middle, or a plain one at its start, has no span and gets no arc.
    k.hasValueArc = enabled && std::abs (k.arcTo - k.arcFrom) > 0.01f;

    const auto e = k.bodyRadius = (hero ? 42.5f : 31.0f) * s;
    k.hasBody = e > 4.0f;
    k.ringWidth = std::max (0.025f * e, 1.0f);
    k.capRadius = (hero ? 36.0f : 26.0f) * s;
    k.capOutlineWidth = std::max (0.02f * e, 1.0f);
    k.highlightWidth = std::max (1.4f * s, 1.0f);

    k.pointerWidth = std::max ((hero ? 2.8f : 2.2f) * s, 1.8f);
    k.pointerTip = (hero ? 33.5f : 23.5f) * s;
    k.pointerFoot = (hero ? 13.0f : 9.0f) * s;
    return k;
}

} // namespace Dorvane
