/*
 * Paints the header's controls in one pass. DorvaneHeader::paint derives a single scale factor, d,
 * from the component's size and hands it to the helpers, so glyph sizes, stroke widths and insets
 * grow together. It takes the control bounds and the hover and active flags as already set, and
 * reads the preset name, active slot and bypass state at paint time. Most helpers set their own
 * colour; stroke and drawPowerGlyph use whatever colour the caller has just set.
 */
#include "editor/DesignPalettes.h"
#include "editor/DorvaneHeader.h"

namespace Dorvane
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Shared between the preset display and the hovered delta button, so a change to the hover
    // fill or the outline shows in both.
    const juce::Colour displayFillHover { 0xFF06192Cu };
    const juce::Colour displayFillIdle  { 0xFF020F1Cu };
    const juce::Colour displayOutline   { 0xFF142C44u };

    // Strokes in the current colour with rounded ends; only the joint style is left to the caller.
    void stroke (juce::Graphics& g, const juce::Path& path, float width,
                 juce::PathStrokeType::JointStyle joints)
    {
        g.strokePath (path, juce::PathStrokeType (width, joints, juce::PathStrokeType::rounded));
    }

    void drawChevron (juce::Graphics& g, juce::Point<float> centre, float d, bool pointsLeft, bool hovered)
    {
        // The sign of tip alone turns the arrow: for a left one tip is -3d, so the path starts 3d
        // right of the centre, reaches its point 3d left of it and returns.
        const auto tip = pointsLeft ? -3.0f * d : 3.0f * d;

        juce::Path chevron;
        chevron.startNewSubPath (centre.x - tip, centre.y - 5.0f * d);
        chevron.lineTo (centre.x + tip, centre.y);
        chevron.lineTo (centre.x - tip, centre.y + 5.0f * d);

        g.setColour (hovered ? Colors::textWhite : Colors::textMuted);
        stroke (g, chevron, 1.8f * d, juce::PathStrokeType::mitered);
    }

    // The reload icon and its mirror image, the forward arrow: an open circle with an arrow
    // head at its upper left (reload) or upper right (forward) end.
    void drawCircularArrow (juce::Graphics& g, juce::Rectangle<float> area, float d, bool mirrored, bool hovered)
    {
        const auto c = area.getCentre();
        const auto r = 6.5f * d;
        const auto side = mirrored ? 1.0f : -1.0f;

        // JUCE measures arc angles clockwise from twelve o'clock. Both arcs sweep 1.2 pi (216
        // degrees); the mirrored one negates and swaps the end angles, which moves the end
        // carrying the head from upper left to upper right.
        juce::Path icon;
        if (mirrored)
            icon.addCentredArc (c.x, c.y, r, r, 0.0f, -0.8f * pi, 0.4f * pi, true);
        else
            icon.addCentredArc (c.x, c.y, r, r, 0.0f, -0.4f * pi, 0.8f * pi, true);

        const auto headX = c.x + side * r;
        // A new sub-path keeps the head from being joined to the arc by a line, yet lets one
        // stroke draw both in the same colour and width.
        icon.startNewSubPath (headX - 3.0f * d, c.y - d);
        icon.lineTo (headX, c.y - 4.5f * d);
        icon.lineTo (headX + 3.0f * d, c.y - d);

        g.setColour (hovered ? Colors::textWhite : Colors::textMuted);
        stroke (g, icon, 1.6f * d, juce::PathStrokeType::curved);
    }

    void drawDeltaButton (juce::Graphics& g, juce::Rectangle<float> area, float d, bool active, bool hovered)
    {
        // Active wins over hover: an active button looks the same whether or not the pointer is on
        // it.
        if (active)
        {
            g.setColour (Colors::bluePrimary.withAlpha (0.22f));
            g.fillRoundedRectangle (area, 5.0f * d);
            g.setColour (Colors::bluePrimary.withAlpha (0.75f));
            g.drawRoundedRectangle (area, 5.0f * d, 1.1f * d);
        }
        else if (hovered)
        {
            g.setColour (displayFillHover);
            g.fillRoundedRectangle (area, 5.0f * d);
            g.setColour (displayOutline);
            g.drawRoundedRectangle (area, 5.0f * d, d);
        }

        g.setColour (active ? Colors::blueBright : hovered ? Colors::textLight : Colors::textMuted);

        const auto c = area.getCentre();
        const auto r = 6.5f * d;
        // The drop by d balances the glyph about the area's centre. The curve peaks at y0 -
        // 5.625d, so with half its stroke it reaches about 5.4d above the centre, while the cups
        // end at y0 + 4.55d, about 5.55d below it.
        const auto y0 = c.y + d;

        juce::Path band;
        band.startNewSubPath (c.x - r, y0 + 1.5f * d);
        band.cubicTo (c.x - r, y0 - r - 1.5f * d,
                      c.x + r, y0 - r - 1.5f * d,
                      c.x + r, y0 + 1.5f * d);
        stroke (g, band, 1.6f * d, juce::PathStrokeType::curved);

        const auto cupWidth = 3.5f * d;
        for (const auto cupX : { c.x - r, c.x + r })
            g.fillRoundedRectangle (cupX - cupWidth / 2.0f, y0 - 2.45f * d, cupWidth, 7.0f * d, 1.75f * d);
    }

    void drawTwinRings (juce::Graphics& g, juce::Rectangle<float> area, float d, bool active, bool hovered)
    {
        const auto c = area.getCentre();
        const auto r = 6.5f * d;
        // The centres lie 8.4d apart and each ring is 13d across, so the rings overlap by 4.6d.
        const float centresX[] = { c.x - 4.2f * d, c.x + 4.2f * d };

        if (active)
        {
            // Both glows go down before either ring; drawn pairwise, the second glow would tint
            // the first ring where they overlap.
            g.setColour (Colors::blueGlow);
            for (const auto x : centresX)
                g.drawEllipse (x - (r + 2.0f * d), c.y - (r + 2.0f * d), 2.0f * (r + 2.0f * d), 2.0f * (r + 2.0f * d), 2.5f * d);
        }

        g.setColour (active ? Colors::bluePrimary : hovered ? Colors::textLight : Colors::textMuted);
        for (const auto x : centresX)
            g.drawEllipse (x - r, c.y - r, 2.0f * r, 2.0f * r, 1.8f * d);
    }

    void drawOptionsDots (juce::Graphics& g, juce::Rectangle<float> area, float d, bool hovered)
    {
        const auto c = area.getCentre();
        const auto diameter = 3.2f * d;

        g.setColour (hovered ? Colors::textWhite : Colors::textMuted);
        // With 4.8d between centres and 3.2d discs, the gaps are 1.6d and the row is 12.8d wide.
        for (const auto offset : { -4.8f * d, 0.0f, 4.8f * d })
            g.fillEllipse (c.x + offset - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter);
    }

    // Draws in the current colour, so drawBypassButton can lay the same shape down twice in
    // different widths and colours.
    void drawPowerGlyph (juce::Graphics& g, juce::Point<float> c, float d, float arcWidth, float stemWidth)
    {
        const auto r = 8.0f * d;

        juce::Path arc;
        // The arc leaves 0.46 pi (about 83 degrees) open at the top, where the stem passes through
        // and rises 1.2d beyond the circle.
        arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.23f * pi, 1.77f * pi, true);
        stroke (g, arc, arcWidth, juce::PathStrokeType::curved);

        g.drawLine (c.x, c.y - r - 1.2f * d, c.x, c.y, stemWidth);
    }

    void drawBypassButton (juce::Graphics& g, juce::Rectangle<float> area, float d, bool bypassed, bool hovered)
    {
        const auto c = area.getCentre();

        // The glyph is lit while the plug-in is not bypassed: a wide translucent pass forms the
        // glow and the narrow pass below covers its middle. Hover matters only in the bypassed
        // state.
        if (! bypassed)
        {
            g.setColour (Colors::bluePrimary.withAlpha (0.28f));
            drawPowerGlyph (g, c, d, 4.0f * d, 3.6f * d);
            g.setColour (Colors::blueBright);
        }
        else
        {
            g.setColour (hovered ? Colors::textMuted : Colors::textDim);
        }

        drawPowerGlyph (g, c, d, 1.8f * d, 1.8f * d);
    }
} // namespace

void DorvaneHeader::paint (juce::Graphics& g)
{
    // No background: the editor's surface and the rule under the header show around the controls.
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The tighter dimension decides: 1244 by 48 gives d = 1, and 1244 by 96 still gives 1, so
    // extra height alone does not enlarge the glyphs.
    const auto d = juce::jmin (H / 48.0f, W / 1244.0f);

    // Word mark: the first letter white, the rest blue, on one baseline.
    {
        g.setFont (juce::Font ("Segoe UI", 31.0f * d, juce::Font::bold));
        const auto font = g.getCurrentFont();
        // Setting the baseline 0.36 of the ascent below the middle centres capitals that are about
        // 0.72 of the ascent tall.
        const auto baseline = (int) (H / 2.0f + 0.36f * font.getAscent());
        const juce::String first ("O"), rest ("MBRAVA");

        g.setColour (Colors::textWhite);
        g.drawSingleLineText (first, (int) logoBounds.getX(), baseline, juce::Justification::left);
        g.setColour (Colors::bluePrimary);
        // The second part starts after the first letter's width, measured in the same font, plus a
        // gap of 2d. A font change between the two draws would break the spacing.
        g.drawSingleLineText (rest, (int) (logoBounds.getX() + font.getStringWidthFloat (first) + 2.0f * d),
                              baseline, juce::Justification::left);
    }

    // Preset display.
    g.setColour (presetHover ? displayFillHover : displayFillIdle);
    g.fillRoundedRectangle (presetBounds, 8.0f * d);
    g.setColour (presetHover ? Colors::bluePrimary.withAlpha (0.6f) : displayOutline);
    g.drawRoundedRectangle (presetBounds, 8.0f * d, 1.1f * d);

    drawChevron (g, { presetBounds.getX() + 24.0f * d, presetBounds.getCentreY() }, d, true, prevHover);

    {
        auto nameArea = presetBounds;
        // setX moves the rectangle and keeps its width, so the next line must take off both 40d
        // margins. The arrows reach 27d in from each edge, which leaves 13d before the name; jmax
        // keeps the width from going negative on a narrow display.
        nameArea.setX (presetBounds.getX() + 40.0f * d);
        nameArea.setWidth (juce::jmax (0.0f, presetBounds.getWidth() - 80.0f * d));

        g.setFont (juce::Font ("Inter", 15.0f * d, juce::Font::plain));
        g.setColour (Colors::textWhite);
        g.drawText (presetManager.getPresetName (presetManager.getCurrentPresetIndex()),
                    toWholePixels (nameArea), juce::Justification::centred, true);
    }

    drawChevron (g, { presetBounds.getRight() - 24.0f * d, presetBounds.getCentreY() }, d, false, nextHover);

    drawCircularArrow (g, reloadBounds, d, false, reloadHover);
    drawCircularArrow (g, forwardBounds, d, true, forwardHover);
    drawDeltaButton (g, deltaBounds, d, deltaActive, deltaHover);

    // Slot letters: the active one white, whatever the hover.
    {
        // Slot 0 is A; any other index lights B.
        const auto aIsActive = presetManager.getActiveSlot() == 0;
        const auto letterColour = [] (bool active, bool hovered)
        {
            return active ? Colors::textWhite : hovered ? Colors::textLight : Colors::textMuted;
        };

        g.setFont (juce::Font ("Inter", 16.0f * d, juce::Font::plain));
        g.setColour (letterColour (aIsActive, slotAHover));
        g.drawText ("A", toWholePixels (slotABounds), juce::Justification::centred, true);
        g.setColour (letterColour (! aIsActive, slotBHover));
        g.drawText ("B", toWholePixels (slotBBounds), juce::Justification::centred, true);
    }

    drawTwinRings (g, ringBounds, d, ringActive, ringHover);
    drawOptionsDots (g, optionsBounds, d, optionsHover);

    // Drawn from the live value, so a host's change shows at the very next paint.
    drawBypassButton (g, bypassBounds, d, isBypassedNow(), bypassHover);
}

} // namespace Dorvane
