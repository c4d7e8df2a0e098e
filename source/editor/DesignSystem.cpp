/*
 * Paints panels, section titles and switches in layers, back to front: shadow, gradient fill,
 * grain, outline, highlight. The functions hold no state between calls apart from the grain tile,
 * which is built once and then shared by every overlay. The order of the layers matters, since
 * each one covers part of those before it.
 */
#include "DesignSystem.h"

#include "DesignPalettes.h"

#include <algorithm>
#include <cstdint>

namespace Dorvane::DesignSystem
{
namespace
{
// The 1-pixel outline lies inside the area it outlines.
juce::Rectangle<float> outlineArea (juce::Rectangle<float> area)
{
    // A 1-pixel stroke is centred on its path, so a 100 x 20 area at the origin gives a path of 99
    // x 19 at (0.5, 0.5), and the stroke ends flush with the area. The clamp keeps tiny areas from
    // getting a negative size.
    return { area.getX() + 0.5f, area.getY() + 0.5f,
             std::max (area.getWidth() - 1.0f, 0.0f), std::max (area.getHeight() - 1.0f, 0.0f) };
}

void fillVertical (juce::Graphics& g, juce::Colour top, juce::Colour bottom, juce::Rectangle<float> area)
{
    // Sets the fill and draws nothing; the caller fills its own shape next, before choosing
    // another colour.
    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(),
                                             bottom, area.getX(), area.getBottom(), false));
}

juce::Image buildGrainTile()
{
    constexpr int size = 128;
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto white = juce::Colour::fromRGBA (255, 255, 255, 3);
        const auto black = juce::Colour::fromRGBA (0, 0, 0, 3);

        // A fixed xorshift32 sequence, one step per pixel in row-major order, so the grain is
        // the same on every machine and in every run.
        std::uint32_t s = 0x4F4D4252u;
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                // The state must start non-zero: from zero, xorshift yields zero for good and
                // every pixel would come out black. The lowest bit of each new state picks the
                // speck's colour.
                s ^= s << 13;
                s ^= s >> 17;
                s ^= s << 5;
                pixels.setPixelColour (x, y, (s & 1u) != 0 ? white : black);
            }
        }
    }
    return image;
}
} // namespace

const juce::Image& getGrainTile()
{
    static const juce::Image tile = buildGrainTile();
    return tile;
}

void drawNoiseOverlay (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    if (area.getWidth() < 2.0f || area.getHeight() < 2.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setTiledImageFill (getGrainTile(), 0, 0, 1.0f);

    if (cornerRadius > 0.0f)
        g.fillRoundedRectangle (area, cornerRadius);
    else
        g.fillRect (area);
}

void drawPanelSurface (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                       bool elevated, bool inset)
{
    if (area.getWidth() < 4.0f || area.getHeight() < 4.0f)
        return;

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = cornerRadius;

    if (! inset)
    {
        g.setColour (juce::Colours::black.withAlpha (elevated ? 0.34f : 0.22f));
        // The shadow goes down first and the panel covers most of it. For y = 10 and h = 20 it
        // spans 11.5 to 32.5, so 2.5 pixels show below the panel's bottom edge at 30.
        g.fillRoundedRectangle ({ x - 0.5f, y + 1.5f, w + 1.0f, h + 1.0f }, r + 0.5f);
    }

    if (inset)
        fillVertical (g, DesignTokens::bgPanelInner, juce::Colour (0xFF050E19u), area);
    else if (elevated)
        fillVertical (g, DesignTokens::bgPanelElevated, DesignTokens::bgPanel, area);
    else
        fillVertical (g, juce::Colour (0xFF0D1D2Eu), DesignTokens::bgPanelInner, area);
    g.fillRoundedRectangle (area, r);

    // Grain lies over the fill but under the outline and the highlight, which therefore stay even
    // in tone.
    drawNoiseOverlay (g, area, r);

    g.setColour (elevated ? DesignTokens::borderPanel : DesignTokens::borderSubtle);
    g.drawRoundedRectangle (outlineArea (area), r, 1.0f);

    if (! inset)
    {
        g.setColour (DesignTokens::borderTopSpec);
        // The highlight stops short of the rounded corners: with w = 100 and r = 8 it runs from x
        // + 8 to x + 92.
        g.drawLine (x + r, y + 1.0f, x + w - r, y + 1.0f, 1.0f);
    }
}

void drawSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                        float fontHeight, juce::Justification justification)
{
    g.setFont (juce::Font ("Segoe UI Semibold", fontHeight, juce::Font::plain)
                   .withExtraKerningFactor (0.06f));
    g.setColour (DesignTokens::textSecondary);
    g.drawText (text, area, justification, false);
}

void drawHardwareSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool hovered)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto pill = h / 2.0f;

    if (on)
        fillVertical (g, DesignTokens::accentDeep, DesignTokens::accent, area);
    else
        fillVertical (g, DesignTokens::bgPanelInner, juce::Colour (0xFF050D17u), area);
    g.fillRoundedRectangle (area, pill);

    if (hovered)
        g.setColour (DesignTokens::accentBright);
    else
        g.setColour (on ? DesignTokens::accentBright.withAlpha (0.75f) : DesignTokens::borderPanel);
    g.drawRoundedRectangle (outlineArea (area), pill, 1.0f);

    // A switch 5 pixels high or less has no room for a thumb.
    const auto d = h - 5.0f;
    if (d <= 0.0f)
        return;

    const auto ty = y + 2.5f;
    // The thumb keeps 2.5 pixels of margin on either side. In a 40 x 20 switch d is 15, so it
    // starts at x + 2.5 when off and at x + 22.5 when on.
    const auto tx = on ? x + w - d - 2.5f : x + 2.5f;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (tx, ty + 1.0f, d, d);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE7EDF5u), tx, ty,
                                             juce::Colour (0xFF9EADBDu), tx, ty + d, false));
    g.fillEllipse (tx, ty, d, d);
}

} // namespace Dorvane::DesignSystem
