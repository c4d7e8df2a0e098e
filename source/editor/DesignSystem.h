#pragma once

#include <juce_graphics/juce_graphics.h>

// Stateless drawing of the surfaces that recur all over the editor. Message thread only.
// Each function leaves the context's fill changed; only drawNoiseOverlay restores it.
namespace Dorvane::DesignSystem
{

// Tiles the grain over the area (rounded when cornerRadius > 0). The tile is anchored at the
// context's origin, so every overlay of one component continues the same pattern.
void drawNoiseOverlay (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// A raised panel (standard or elevated) or a recessed one (inset, which wins over elevated
// for everything but the border colour).
void drawPanelSurface (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                       bool elevated, bool inset);

// A section title on one line; text that does not fit is cut off, never ellipsised.
void drawSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                        float fontHeight, juce::Justification justification);

// A pill-shaped on/off switch with a round thumb, showing exactly the state it is given.
void drawHardwareSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool hovered);

// The one 128 x 128 grain texture of the program, built on first use.
const juce::Image& getGrainTile();

} // namespace Dorvane::DesignSystem
