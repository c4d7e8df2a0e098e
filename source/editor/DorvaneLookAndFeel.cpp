/*
 * Draws the editor's standard controls through the hooks JUCE calls for measuring, layout and
 * painting. Hooks for the same control depend on each other's numbers: a menu item's measured
 * width must suit the margins used when it is drawn, and a combo box's text area must stop short
 * of its arrow. The rotary dial takes its radii, widths and angles from makeKnobDialGeometry and
 * is painted here in layers from back to front, so the order of the drawing calls is part of the
 * result.
 */
#include "DorvaneLookAndFeel.h"

#include "DesignPalettes.h"
#include "KnobDialGeometry.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{
namespace
{
// A component that never had the property set reads as false, so the special drawing modes are
// opt-in.
bool flag (const juce::Component& c, const juce::Identifier& key)
{
    return (bool) c.getProperties().getWithDefault (key, false);
}

// Outlines of width 1 lie inside the area they outline.
juce::Rectangle<float> reducedByHalf (juce::Rectangle<float> r)
{
    // A stroke of width 1 is centred on its path, so a 10 pixel width becomes 0.5 to 9.5 and the
    // stroke fills 0 to 10 without being clipped. Sizes below 1 become zero rather than negative.
    return { r.getX() + 0.5f, r.getY() + 0.5f,
             std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
}

// One source for measuring and drawing menu text; if the two used different fonts, the ideal width
// would no longer fit the text.
juce::Font popupMenuFont() { return juce::Font ("Inter", 13.0f, juce::Font::plain); }

juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Angles run clockwise from straight up, as in JUCE's addCentredArc, so ticks placed here line up
// with the arcs. Angle 0 gives the point above the centre and pi / 2 the one to its right; the
// cosine is subtracted because y grows downwards.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace

// These are defaults for the look and feel; a colour set on a component itself takes precedence,
// as DorvaneKnob does for its labels.
DorvaneLookAndFeel::DorvaneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, Colors::cardBackground);
    setColour (juce::ComboBox::textColourId, Colors::textLight);
    setColour (juce::ComboBox::outlineColourId, Colors::borderSubtle);
    setColour (juce::PopupMenu::backgroundColourId, Colors::panelBackground);
    setColour (juce::PopupMenu::textColourId, Colors::textWhite);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colors::bluePrimary);
    setColour (juce::PopupMenu::highlightedTextColourId, Colors::textWhite);
    setColour (juce::TextButton::textColourOffId, Colors::textMuted);
    setColour (juce::TextButton::textColourOnId, Colors::textWhite);
    setColour (juce::Label::textColourId, Colors::textMuted);
}

DorvaneLookAndFeel::~DorvaneLookAndFeel() = default;

void DorvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    const auto r = reducedByHalf (button.getLocalBounds().toFloat());
    const bool on = button.getToggleState();

    // The toggled state comes first, then pressed, then hover, so a button that is on shows no
    // change when pressed or hovered. The background colour JUCE passes in is not used.
    if (on)
        g.setColour (Colors::bluePrimary.withAlpha (0.85f));
    else if (down)
        g.setColour (Colors::cardBackground.darker (0.1f));
    else if (highlighted)
        g.setColour (Colors::cardBackground.brighter (0.08f));
    else
        g.setColour (Colors::cardBackground);
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (on ? Colors::blueBright : highlighted ? Colors::borderHighlight : Colors::borderSubtle);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font DorvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The floor keeps small buttons readable: a height of 24 would give 10.08 and gets 11, while
    // 40 gives 16.8.
    return juce::Font ("Segoe UI Semibold", std::max (0.42f * (float) buttonHeight, 11.0f), juce::Font::plain);
}

void DorvaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto b = button.getLocalBounds().toFloat();
    const bool on = button.getToggleState();

    // The switch is sized from the button's height and sits 2 pixels in from its right edge. A
    // height of 24 gives a track of 20.4 by 39.78; below about 14 pixels the track stays 12 high.
    // The button's text is not drawn here.
    const auto th = std::max (0.85f * b.getHeight(), 12.0f);
    const auto tw = 1.95f * th;
    const auto tx = b.getX() + b.getWidth() - tw - 2.0f;
    const auto ty = b.getY() + b.getHeight() / 2.0f - th / 2.0f;

    if (on)
    {
        g.setColour (Colors::bluePrimary.withAlpha (0.25f));
        // The halo extends 2 pixels beyond the track on all sides, and its radius grows with it so
        // the ends stay semicircular. It must precede the track, which covers its middle.
        g.fillRoundedRectangle ({ tx - 2.0f, ty - 2.0f, tw + 4.0f, th + 4.0f }, (th + 4.0f) / 2.0f);
    }

    const juce::Rectangle<float> track { tx, ty, tw, th };
    g.setColour (on ? Colors::bluePrimary : Colors::knobTrack);
    g.fillRoundedRectangle (track, th / 2.0f);
    g.setColour (on ? Colors::blueBright : Colors::borderSubtle);
    g.drawRoundedRectangle (track, th / 2.0f, 1.0f);

    // The disc is 4 pixels smaller than the track, leaving a 2 pixel margin at the top, the bottom
    // and whichever end it rests against.
    const auto d = th - 4.0f;
    g.setColour (Colors::textWhite);
    g.fillEllipse (on ? tx + tw - d - 2.0f : tx + 2.0f, ty + 2.0f, d, d);
}

void DorvaneLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto r = reducedByHalf ({ 0.0f, 0.0f, (float) width, (float) height });
    g.setColour (Colors::panelBackground);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (Colors::borderHighlight);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

void DorvaneLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool, const juce::String& text,
                                            const juce::String&, const juce::Drawable*,
                                            const juce::Colour* textColour)
{
    // A separator is a line one pixel high at mid-height, and returns before any text or tick is
    // drawn.
    if (isSeparator)
    {
        g.setColour (Colors::dividerLine);
        g.fillRect (area.getX() + 5, area.getY() + area.getHeight() / 2, std::max (area.getWidth() - 10, 0), 1);
        return;
    }

    // A disabled item gets no highlight even when the pointer is on it.
    if (isHighlighted && isActive)
    {
        g.setColour (Colors::bluePrimary);
        g.fillRoundedRectangle (juce::Rectangle<int> (area.getX() + 4, area.getY() + 1,
                                                      std::max (area.getWidth() - 8, 0),
                                                      std::max (area.getHeight() - 2, 0)).toFloat(),
                                4.0f);
    }

    // An item's own text colour applies only while it is active; a disabled item is dimmed
    // regardless.
    if (isActive)
        g.setColour (textColour != nullptr ? *textColour : Colors::textWhite);
    else
        g.setColour (Colors::textDim);
    g.setFont (popupMenuFont());
    g.drawText (text, juce::Rectangle<int> (area.getX() + 16, area.getY(), std::max (area.getWidth() - 32, 0), area.getHeight()),
                juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The tick takes the last 24 pixels of the row, or the whole row if it is narrower.
        const auto tickWidth = std::min (24, area.getWidth());
        g.setColour (Colors::textWhite);
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")),
                    juce::Rectangle<int> (area.getRight() - tickWidth, area.getY(), tickWidth, area.getHeight()),
                    juce::Justification::centred, false);
    }
}

juce::Font DorvaneLookAndFeel::getPopupMenuFont() { return popupMenuFont(); }

void DorvaneLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Only a minimum: drawPopupMenuItem stretches the line across whatever width the menu ends
        // up with.
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    // The 40 extra pixels are the 16 pixel left inset plus the 24 pixel tick column, so at the
    // ideal width the text ends just where the tick begins.
    idealWidth = popupMenuFont().getStringWidth (text) + 40;
    idealHeight = 28;
}

int DorvaneLookAndFeel::getPopupMenuBorderSize() { return 4; }

void DorvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    // The owner paints the row itself; the box is only its click target.
    if (flag (box, "invisibleOverlay"))
        return;

    // Passing false tests the box alone and leaves its child components out.
    const bool hovered = box.isMouseOver (false);
    const auto r = reducedByHalf ({ 0.0f, 0.0f, (float) width, (float) height });

    g.setColour (juce::Colour (hovered ? 0xFF0B2238u : 0xFF06192Cu));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (hovered ? Colors::bluePrimary.withAlpha (0.6f) : juce::Colour (0xFF193550u));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const auto w = (float) width, midY = (float) height / 2.0f;
    juce::Path chevron;
    // The arrow spans 23.5 to 14.5 pixels from the right edge. positionComboBoxText relies on
    // this, so moving the arrow means revisiting the label's width.
    chevron.startNewSubPath (w - 23.5f, midY - 2.8f);
    chevron.lineTo (w - 19.0f, midY + 2.8f);
    chevron.lineTo (w - 14.5f, midY - 2.8f);
    g.setColour (hovered ? Colors::textLight : Colors::textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

juce::Font DorvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font ("Segoe UI", 12.5f, juce::Font::plain);
}

void DorvaneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text starts at 12 and stops 32 pixels before the right edge, 8.5 pixels clear of the
    // arrow. In a box 200 wide the label covers 12 to 168 and the arrow 176.5 to 185.5.
    label.setBounds (12, 0, box.getWidth() - 44, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

// The label's own font stands, which lets DorvaneKnob rescale its title and value text in
// resized().
juce::Font DorvaneLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

// Paints ticks, track, value arc, shadow, body, cap and pointer in that order, each over the last.
// The geometry decides which of the optional parts exist.
void DorvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float proportion, float startAngle, float endAngle,
                                           juce::Slider& slider)
{
    const bool hero = flag (slider, "heroKnob");
    const bool bipolar = flag (slider, "bipolar");
    const bool enabled = slider.isEnabled();
    const auto k = makeKnobDialGeometry ({ x, y, width, height }, hero, bipolar,
                                         proportion, startAngle, endAngle, enabled);
    const auto c = k.centre;
    const auto s = k.scale;

    if (k.hasTicks)
    {
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks divide the sweep into ten equal steps, so index 5 is the exact middle.
            // With DorvaneKnob's range of 1.25 pi to 2.75 pi a step is 27 degrees and tick 5
            // stands at 2 pi, straight up.
            const auto angle = startAngle + ((float) i / 10.0f) * (endAngle - startAngle);
            const bool centreTick = bipolar && i == 5;
            juce::Path tick;
            tick.startNewSubPath (polar (c, k.tickInner, angle));
            tick.lineTo (polar (c, centreTick ? k.centreTickOuter : k.tickOuter, angle));
            g.setColour (centreTick ? DesignTokens::textSecondary.withAlpha (0.75f)
                                    : DesignTokens::knobTick.withAlpha (0.7f));
            g.strokePath (tick, roundStroke (k.tickWidth));
        }
    }

    const auto track = arc (c, k.arcRadius, startAngle, endAngle);
    g.setColour (DesignTokens::knobTrackBorder.withAlpha (0.55f));
    // The border is the same arc stroked 1.5 * s wider; once the well covers its middle, a rim of
    // 0.75 * s shows on either side.
    g.strokePath (track, roundStroke (k.trackWidth + 1.5f * s));
    g.setColour (DesignTokens::knobTrackWell);
    g.strokePath (track, roundStroke (k.trackWidth));

    if (k.hasValueArc)
    {
        const auto value = arc (c, k.arcRadius, k.arcFrom, k.arcTo);
        g.setColour (DesignTokens::accent.withAlpha (0.18f));
        // A faint stroke at 1.85 times the track width makes the glow, so it has to go under the
        // solid arc.
        g.strokePath (value, roundStroke (1.85f * k.trackWidth));
        const auto a = k.arcRadius;
        // The gradient runs from the lower left to the upper right corner of the square around the
        // arc. It is fixed to the dial, so a given position on the arc keeps its colour as the
        // value moves.
        g.setGradientFill (juce::ColourGradient (DesignTokens::accent, c.x - a, c.y + a,
                                                 DesignTokens::accentBright, c.x + a, c.y - a, false));
        g.strokePath (value, roundStroke (k.trackWidth));
    }

    // Without a body there is no cap or pointer either; the dial ends with its arcs.
    if (! k.hasBody)
        return;

    const auto e = k.bodyRadius;
    g.setColour (juce::Colours::black.withAlpha (0.16f));
    // Four translucent discs, largest first, add up to a soft shadow. Each moves down by as much
    // as its radius grows, so its top stays level with the body's and the spread shows below. For
    // e = 50 the largest grows by 6.4 and reaches 12.8 below the body.
    for (int i = 4; i >= 1; --i)
    {
        const auto grow = 0.032f * (float) i * e;
        fillDisc (g, { c.x + 0.012f * (float) i * e, c.y + grow }, e + grow);
    }

    g.setGradientFill (juce::ColourGradient (DesignTokens::knobMetalLight, c.x - 0.65f * e, c.y - 0.65f * e,
                                             DesignTokens::knobMetalDark, c.x + 0.65f * e, c.y + 0.65f * e, false));
    fillDisc (g, c, e);

    // The test includes dragging, so the ring stays lit when the pointer leaves the knob in the
    // middle of a drag.
    g.setColour (slider.isMouseOverOrDragging() ? DesignTokens::accentBright.withAlpha (0.85f)
                                                : DesignTokens::borderPanel);
    g.drawEllipse (c.x - e, c.y - e, 2.0f * e, 2.0f * e, k.ringWidth);

    const auto cap = k.capRadius;
    // The final true makes this gradient radial: the light spot sits up and left of the centre,
    // and the darker colour is reached about 1.5 cap radii away, towards the lower right.
    g.setGradientFill (juce::ColourGradient (DesignTokens::knobCapTop, c.x - 0.45f * cap, c.y - 0.55f * cap,
                                             DesignTokens::knobCapBottom, c.x + 0.5f * cap, c.y + 0.6f * cap, true));
    fillDisc (g, c, cap);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (c.x - cap, c.y - cap, 2.0f * cap, 2.0f * cap, k.capOutlineWidth);

    g.setColour (DesignTokens::textPrimary.withAlpha (0.14f));
    // A faint sheen just inside the cap's edge on its left side, from about 143 to 40 degrees
    // anticlockwise of the top.
    g.strokePath (arc (c, 0.88f * cap, -2.5f, -0.7f), roundStroke (k.highlightWidth));

    juce::Path pointer;
    const auto pw = k.pointerWidth;
    // The pointer is built around the origin, pointing straight up, because the rotation below
    // turns about the origin. Its place on the dial comes from the translation added afterwards;
    // the reverse order would swing it away from the centre.
    pointer.addRoundedRectangle (-pw / 2.0f, -k.pointerTip, pw, k.pointerTip - k.pointerFoot, 0.45f * pw);
    const auto turn = juce::AffineTransform::rotation (k.valueAngle);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow's offset is applied after the turn, so it falls one pixel down the screen at any
    // knob angle.
    g.fillPath (pointer, turn.translated (c.x, c.y + 1.0f));
    g.setColour (enabled ? DesignTokens::textPrimary : DesignTokens::textMuted);
    g.fillPath (pointer, turn.translated (c.x, c.y));
}

void DorvaneLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w, fh = (float) h;
    g.setColour (Colors::borderHighlight);
    // Three parallel diagonals cut across the bottom right corner, meeting the edges 4, 8 and 12
    // pixels from it.
    for (const auto d : { 4.0f, 8.0f, 12.0f })
        g.drawLine (fw - d, fh, fw, fh - d, 1.2f);
}

void DorvaneLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int,
                                                        const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    // Fills the whole clip region with a fixed colour; the window's own background colour, size
    // and border are not consulted.
    g.fillAll (Colors::backgroundDark);
}

} // namespace Dorvane
