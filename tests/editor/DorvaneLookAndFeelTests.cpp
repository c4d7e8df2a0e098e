/*
 * Tests the dial's drawing measurements as plain numbers first, then the look and feel that styles
 * the editor's controls. The geometry tests go through one helper that builds a square dial, so
 * they need no graphics context. The look-and-feel tests call its methods directly, and where a
 * result can be seen only in pixels they draw into an in-memory image and sample it. Both halves
 * share the same start and end angles, which lets the pixel positions be worked out from the
 * geometry numbers.
 */
#include "editor/DesignPalettes.h"
#include "editor/DorvaneLookAndFeel.h"
#include "editor/KnobDialGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Dorvane;

// The sweep is 1.5 pi, and its middle falls on 2 pi, which is 12 o'clock. The bipolar cases rely
// on that midpoint.
constexpr float knobStart = 1.25f * juce::MathConstants<float>::pi;
constexpr float knobEnd = 2.75f * juce::MathConstants<float>::pi;

// Builds a dial in a square at the origin, so its radius is side / 2. The defaults suit size
// tests, where the position does not matter.
KnobDialGeometry dial (int side, bool hero, bool bipolar = false, float pos = 0.5f, bool enabled = true)
{
    return makeKnobDialGeometry ({ 0, 0, side, side }, hero, bipolar, pos, knobStart, knobEnd, enabled);
}

TEST (KnobDialGeometry, SizesAtTheReferenceRadius)
{
    struct Case
    {
        bool hero, bipolar;
        int side;
        float trackWidth, arcRadius, tickInner, tickOuter, centreTickOuter, tickWidth;
        float body, ring, cap, pointerWidth, pointerFoot, pointerTip;
    };
    // At radius 45 (standard) or 60 (hero) the scale is 1 and the sizes appear unscaled. The parts
    // do not overlap: the standard track's outer edge is 37.75 + 4.5 / 2 = 40, and the ticks start
    // 1.2 further out at 41.2; the hero has 51 + 3 = 54 and 55.2. The pointer's tip stays 2.5
    // inside the cap. Being bipolar changes a single value, the centre tick, which reaches 1.4
    // further out.
    const Case cases[] = {
        { false, false,  90, 4.5f, 37.75f, 41.2f, 43.6f, 43.6f, 1.1f, 31.0f, 1.0f,    26.0f, 2.2f,  9.0f, 23.5f },
        { false, true,   90, 4.5f, 37.75f, 41.2f, 43.6f, 45.0f, 1.1f, 31.0f, 1.0f,    26.0f, 2.2f,  9.0f, 23.5f },
        { true,  false, 120, 6.0f, 51.0f,  55.2f, 58.4f, 58.4f, 1.1f, 42.5f, 1.0625f, 36.0f, 2.8f, 13.0f, 33.5f },
        { true,  true,  120, 6.0f, 51.0f,  55.2f, 58.4f, 59.8f, 1.1f, 42.5f, 1.0625f, 36.0f, 2.8f, 13.0f, 33.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hero " << c.hero << " bipolar " << c.bipolar);
        const auto k = dial (c.side, c.hero, c.bipolar);
        EXPECT_FLOAT_EQ (k.scale, 1.0f);
        EXPECT_EQ (k.centre, juce::Point<float> ((float) c.side / 2, (float) c.side / 2));
        EXPECT_TRUE (k.hasTicks);
        EXPECT_TRUE (k.hasBody);
        EXPECT_FLOAT_EQ (k.trackWidth, c.trackWidth);
        EXPECT_FLOAT_EQ (k.arcRadius, c.arcRadius);
        EXPECT_FLOAT_EQ (k.tickInner, c.tickInner);
        EXPECT_FLOAT_EQ (k.tickOuter, c.tickOuter);
        EXPECT_FLOAT_EQ (k.centreTickOuter, c.centreTickOuter);
        EXPECT_FLOAT_EQ (k.tickWidth, c.tickWidth);
        EXPECT_FLOAT_EQ (k.bodyRadius, c.body);
        EXPECT_FLOAT_EQ (k.ringWidth, c.ring);
        EXPECT_FLOAT_EQ (k.capRadius, c.cap);
        EXPECT_FLOAT_EQ (k.pointerWidth, c.pointerWidth);
        EXPECT_FLOAT_EQ (k.pointerFoot, c.pointerFoot);
        EXPECT_FLOAT_EQ (k.pointerTip, c.pointerTip);
    }
}

TEST (KnobDialGeometry, SmallDialsDropTicksThenTheirBodyAndKeepAWideEnoughTrack)
{
    struct Case { bool hero; int side; bool ticks, body; float trackWidth; };
    // Ticks are present at radius 22.5 and gone at 22, for both kinds. The body goes once its
    // scaled radius is down to about 4: for a hero, 42.5 * 6 / 60 = 4.25 keeps it and 42.5 * 5.5 /
    // 60 = 3.90 drops it. The track never gets thinner than 2.5, even on a dial of size 0, which
    // also shows that an empty area is accepted.
    const Case cases[] = {
        { false, 60, true,  true,  3.0f },             // R 30: 4.5 * 30 / 45
        { true,  60, true,  true,  3.0f },             // R 30: 6 * 30 / 60
        { false, 45, true,  true,  2.5f },             // 4.5 * 22.5 / 45 = 2.25, clamped
        { false, 44, false, true,  2.5f },
        { true,  45, true,  true,  2.5f },             // 6 * 22.5 / 60 = 2.25, clamped
        { true,  44, false, true,  2.5f },
        { false, 50, true,  true,  2.5f },             // R 25: both geometries reach the clamp
        { true,  50, true,  true,  2.5f },
        { false, 40, false, true,  2.5f },
        { false, 12, false, true,  2.5f },             // R 6 > 180/31: body radius 4.13
        { false, 11, false, false, 2.5f },             // R 5.5: body radius 3.79
        { true,  12, false, true,  2.5f },             // R 6 > 96/17
        { true,  11, false, false, 2.5f },
        { false,  0, false, false, 2.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hero " << c.hero << " side " << c.side);
        const auto k = dial (c.side, c.hero);
        EXPECT_EQ (k.hasTicks, c.ticks);
        EXPECT_EQ (k.hasBody, c.body);
        EXPECT_FLOAT_EQ (k.trackWidth, c.trackWidth);
    }
}

TEST (KnobDialGeometry, ValueArcRunsFromTheStartOrTheCentreAndVanishesWhenTooShort)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    struct Case { bool bipolar; float pos; bool enabled; bool arc; float from, to; };
    // The shortest arc drawn is about 0.01 radians: 0.0021 * 1.5 pi = 0.0099 is left out, 0.0022 *
    // 1.5 pi = 0.0104 is drawn. A bipolar arc grows from 2 pi to either side, with arcFrom kept as
    // the smaller angle, so position 0 runs from knobStart up to 2 pi. Disabling clears the flag
    // but still computes the angles: bipolar 0.75 gives 2 pi + 0.25 * 1.5 pi.
    const Case cases[] = {
        { false, 0.0f,    true,  false, knobStart, knobStart },
        { false, 0.0021f, true,  false, knobStart, knobStart + 0.0021f * 1.5f * juce::MathConstants<float>::pi },
        { false, 0.0022f, true,  true,  knobStart, knobStart + 0.0022f * 1.5f * juce::MathConstants<float>::pi },
        { false, 1.0f,    true,  true,  knobStart, knobEnd },
        { false, 1.0f,    false, false, knobStart, knobEnd },   // disabled
        { false, -0.5f,   true,  false, knobStart, knobStart }, // drawn as 0
        { false, 1.7f,    true,  true,  knobStart, knobEnd },   // drawn as 1
        { true,  0.5f,    true,  false, twoPi, twoPi },
        { true,  0.0f,    true,  true,  knobStart, twoPi },
        { true,  1.0f,    true,  true,  twoPi, knobEnd },
        { true,  0.75f,   false, false, twoPi, twoPi + 0.25f * 1.5f * juce::MathConstants<float>::pi },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bipolar " << c.bipolar << " pos " << c.pos << " enabled " << c.enabled);
        const auto k = dial (90, false, c.bipolar, c.pos, c.enabled);
        EXPECT_EQ (k.hasValueArc, c.arc);
        EXPECT_NEAR (k.arcFrom, c.from, 1.0e-5f);
        EXPECT_NEAR (k.arcTo, c.to, 1.0e-5f);
        // The pointer sits at the moving end of the arc. Below the bipolar centre that is arcFrom,
        // because the other end is fixed at 2 pi; otherwise it is arcTo.
        EXPECT_NEAR (k.valueAngle, c.bipolar && c.pos < 0.5f ? c.from : c.to, 1.0e-5f);
    }
}

TEST (DorvaneLookAndFeel, SetsItsColoursOverTheBase)
{
    DorvaneLookAndFeel lf;
    // Values are ARGB with alpha first. The window background has alpha 0, so what lies behind it
    // shows through; the others are opaque.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ResizableWindow::backgroundColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0xFF071321 },
        { juce::ComboBox::textColourId, 0xFF9EADBD },
        { juce::ComboBox::outlineColourId, 0xFF1B2D40 },
        { juce::PopupMenu::backgroundColourId, 0xFF0B1928 },
        { juce::PopupMenu::textColourId, 0xFFE7EDF5 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFF1668FA },
        { juce::PopupMenu::highlightedTextColourId, 0xFFE7EDF5 },
        { juce::TextButton::textColourOffId, 0xFF9EADBD },
        { juce::TextButton::textColourOnId, 0xFFE7EDF5 },
        { juce::Label::textColourId, 0xFF9EADBD },
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (DorvaneLookAndFeel, MenuItemsMeasureTheirTextInTheMenuFont)
{
    DorvaneLookAndFeel lf;
    // Widths are measured here and not written as constants, because they depend on the fonts
    // installed. The font has to match the menu's own, which the end of this test checks.
    const juce::Font menuFont ("Inter", 13.0f, juce::Font::plain);
    struct Case { const char* text; bool separator; int standardHeight; int width, height; };
    // A separator is a fixed 50 x 8 whatever its text. Other items are the text's width plus 40,
    // so an empty one is 40 wide, and 28 high even when the caller suggests 17 or 60.
    const Case cases[] = {
        { "",                       true,  0,  50,  8 },
        { "Anything",               true,  40, 50,  8 },
        { "Init",                   false, 0,  menuFont.getStringWidth ("Init") + 40, 28 },
        { "Deep Vintage Ensemble",  false, 17, menuFont.getStringWidth ("Deep Vintage Ensemble") + 40, 28 },
        { "",                       false, 60, 40, 28 },
    };
    for (const auto& c : cases)
    {
        // Starting from -1 makes an output that was never written fail the comparison.
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSize (c.text, c.separator, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << c.text;
        EXPECT_EQ (h, c.height) << c.text;
    }
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 4);
    EXPECT_EQ (lf.getPopupMenuFont().getTypefaceName(), "Inter");
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 13.0f);
}

TEST (DorvaneLookAndFeel, TextButtonFontGrowsWithTheButtonAboveItsFloor)
{
    DorvaneLookAndFeel lf;
    juce::TextButton button;
    // The font is 0.42 of the button's height but at least 11: a height of 26 gives 10.92 and is
    // raised to 11, while 27 gives 11.34, the first whole height above the floor.
    for (const auto& [height, fontHeight] : { std::pair { 10, 11.0f }, { 26, 11.0f }, { 27, 11.34f }, { 40, 16.8f } })
    {
        const auto font = lf.getTextButtonFont (button, height);
        EXPECT_EQ (font.getTypefaceName(), "Segoe UI Semibold");
        // The weight comes from the typeface name, so the bold style flag stays off; setting it
        // too would ask for a bolder face.
        EXPECT_FALSE (font.isBold());
        EXPECT_NEAR (font.getHeight(), fontHeight, 1.0e-4f) << "button height " << height;
    }
}

TEST (DorvaneLookAndFeel, ComboBoxTextSitsBesideTheChevronInItsOwnFont)
{
    DorvaneLookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 180, 26);
    juce::Label label;
    lf.positionComboBoxText (box, label);
    // The text starts 12 from the left and ends at 12 + 136 = 148, which leaves 180 - 148 = 32 on
    // the right for the chevron.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (12, 0, 136, 26));
    EXPECT_EQ (label.getFont().getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.5f);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    box.setLookAndFeel (nullptr);
}

// Counts pixels with an alpha above zero, so faint antialiased edges count too. A result of 0
// therefore means that nothing was left on a cleared image.
int opaquePixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
    return n;
}

TEST (DorvaneLookAndFeel, InvisibleOverlayComboBoxDrawsNothing)
{
    DorvaneLookAndFeel lf;
    for (const bool overlay : { false, true })
    {
        juce::ComboBox box;
        // The property is set in both passes, so its value has to decide, not its mere presence.
        box.getProperties().set ("invisibleOverlay", overlay);
        // The last argument clears the image to transparent, which the pixel count depends on.
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        {
            // The inner scope ends the Graphics object, and with it the drawing, before the pixels
            // are read.
            juce::Graphics g (image);
            lf.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box);
        }
        if (overlay)
            EXPECT_EQ (opaquePixels (image), 0);
        else
            EXPECT_GT (opaquePixels (image), 120 * 24 / 2);
    }
}

// A 90 x 90 standard dial at its end position: the top of the track (12 o'clock) lies inside
// the value arc exactly when the arc is drawn.
TEST (DorvaneLookAndFeel, DisabledDialShowsNoValueArcAndAMutedPointer)
{
    DorvaneLookAndFeel lf;
    for (const bool enabled : { true, false })
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 90, 90, true);
        {
            juce::Graphics g (image);
            // An opaque black ground makes the sampled channels show the blended brightness, so a
            // dim or missing part reads as a low number.
            g.fillAll (juce::Colours::black);
            lf.drawRotarySlider (g, 0, 0, 90, 90, 1.0f, knobStart, knobEnd, slider);
        }
        // The arc's radius at this size is 37.75, so 38 above the centre lands on the track.
        const auto arcTop = image.getPixelAt (45, 45 - 38);
        // Position 1 points to 135 degrees, where x and y offsets are equal. An offset of 12 each
        // way is about 17 from the centre, between the pointer's foot at 9 and its tip at 23.5.
        const auto pointer = image.getPixelAt (45 + 12, 45 + 12); // the pointer at 3π/4 (lower right)
        SCOPED_TRACE (testing::Message() << "enabled " << enabled);
        if (enabled)
        {
            EXPECT_GT (arcTop.getBlue(), 0xC0);
            EXPECT_GT (pointer.getRed(), 0xC0);
        }
        else
        {
            EXPECT_LT (arcTop.getBlue(), 0x30);
            // A disabled pointer is dimmed, not hidden: red must lie within 20 of 104, well above
            // black and well below the 192 that an enabled one exceeds.
            EXPECT_NEAR (pointer.getRed(), 0x68, 0x14);
        }
    }
}
} // namespace
