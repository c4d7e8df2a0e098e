/*
 * Pins the look of the shared drawing code by its values: the palette colours, the grain texture,
 * and chosen pixels of drawn panels and switches. The drawing tests take one path: an opaque black
 * canvas, a draw call inside a block of its own, then pixel reads once the Graphics object has
 * gone. Checks use thresholds where grain, gradients or blended edges shift the result, and exact
 * colours where the value is fixed or nothing may be drawn.
 */
#include "editor/DesignPalettes.h"
#include "editor/DesignSystem.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace Dorvane;

// Refers to the palette's own colour rather than copying it, so the check reads the object that
// drawing code would use. The name appears only in the failure message.
struct PaletteEntry
{
    const char* name;
    const juce::Colour& colour;
    juce::uint32 argb;
};

TEST (DesignPalettes, EveryEntryHoldsItsArgbValue)
{
    // The top byte is alpha: most rows are opaque at 0xFF, but borderTopSpec has 0x48 (72 of 255)
    // and blueGlow 0x38 (56 of 255). Equal names need not mean equal values: Colors::textMuted
    // matches DesignTokens::textSecondary, while DesignTokens::textMuted matches Colors::textDim.
    const PaletteEntry entries[] = {
        { "DesignTokens::bgCanvas",         DesignTokens::bgCanvas,         0xFF06111D },
        { "DesignTokens::bgCanvasVignette", DesignTokens::bgCanvasVignette, 0xFF040C15 },
        { "DesignTokens::bgPanel",          DesignTokens::bgPanel,          0xFF0B1928 },
        { "DesignTokens::bgPanelElevated",  DesignTokens::bgPanelElevated,  0xFF102235 },
        { "DesignTokens::bgPanelInner",     DesignTokens::bgPanelInner,     0xFF071321 },
        { "DesignTokens::bgPanelHeader",    DesignTokens::bgPanelHeader,    0xFF091624 },
        { "DesignTokens::borderPanel",      DesignTokens::borderPanel,      0xFF26394C },
        { "DesignTokens::borderSubtle",     DesignTokens::borderSubtle,     0xFF1B2D40 },
        { "DesignTokens::borderTopSpec",    DesignTokens::borderTopSpec,    0x48587B9E },
        { "DesignTokens::dividerLine",      DesignTokens::dividerLine,      0xFF1B2D40 },
        { "DesignTokens::accent",           DesignTokens::accent,           0xFF1668FA },
        { "DesignTokens::accentBright",     DesignTokens::accentBright,     0xFF318BFF },
        { "DesignTokens::accentDeep",       DesignTokens::accentDeep,       0xFF0E46B0 },
        { "DesignTokens::accentCyan",       DesignTokens::accentCyan,       0xFF5EC2FF },
        { "DesignTokens::accentDim",        DesignTokens::accentDim,        0xFF0B3375 },
        { "DesignTokens::textPrimary",      DesignTokens::textPrimary,      0xFFE7EDF5 },
        { "DesignTokens::textSecondary",    DesignTokens::textSecondary,    0xFF9EADBD },
        { "DesignTokens::textMuted",        DesignTokens::textMuted,        0xFF687C91 },
        { "DesignTokens::knobTrackWell",    DesignTokens::knobTrackWell,    0xFF071321 },
        { "DesignTokens::knobTrackBorder",  DesignTokens::knobTrackBorder,  0xFF182B3E },
        { "DesignTokens::knobMetalLight",   DesignTokens::knobMetalLight,   0xFF294159 },
        { "DesignTokens::knobMetalDark",    DesignTokens::knobMetalDark,    0xFF060F19 },
        { "DesignTokens::knobCapTop",       DesignTokens::knobCapTop,       0xFF13273B },
        { "DesignTokens::knobCapBottom",    DesignTokens::knobCapBottom,    0xFF071320 },
        { "DesignTokens::knobTick",         DesignTokens::knobTick,         0xFF364F69 },
        { "DesignTokens::meterOff",         DesignTokens::meterOff,         0xFF0D1E30 },
        { "Colors::backgroundDark",         Colors::backgroundDark,         0xFF06111D },
        { "Colors::panelBackground",        Colors::panelBackground,        0xFF0B1928 },
        { "Colors::cardBackground",         Colors::cardBackground,         0xFF071321 },
        { "Colors::graphBackground",        Colors::graphBackground,        0xFF071321 },
        { "Colors::borderSubtle",           Colors::borderSubtle,           0xFF1B2D40 },
        { "Colors::borderHighlight",        Colors::borderHighlight,        0xFF26394C },
        { "Colors::gridLine",               Colors::gridLine,               0xFF10263B },
        { "Colors::gridZeroLine",           Colors::gridZeroLine,           0xFF1D3D5C },
        { "Colors::dividerLine",            Colors::dividerLine,            0xFF1B2D40 },
        { "Colors::bluePrimary",            Colors::bluePrimary,            0xFF1668FA },
        { "Colors::blueBright",             Colors::blueBright,             0xFF318BFF },
        { "Colors::blueGlow",               Colors::blueGlow,               0x381668FA },
        { "Colors::blueDim",                Colors::blueDim,                0xFF0B3375 },
        { "Colors::textWhite",              Colors::textWhite,              0xFFE7EDF5 },
        { "Colors::textLight",              Colors::textLight,              0xFF9EADBD },
        { "Colors::textMuted",              Colors::textMuted,              0xFF9EADBD },
        { "Colors::textDim",                Colors::textDim,                0xFF687C91 },
        { "Colors::knobTrack",              Colors::knobTrack,              0xFF071321 },
        { "Colors::knobBody",               Colors::knobBody,               0xFF13273B },
        { "Colors::knobBodyBorder",         Colors::knobBodyBorder,         0xFF26394C },
    };

    // Counts the rows of this table, 26 tokens and 20 colours, so a row dropped by accident fails
    // here. A colour added to a palette needs its own row and a higher number.
    EXPECT_EQ (std::size (entries), 46u);
    for (const auto& e : entries)
        EXPECT_EQ (e.colour.getARGB(), e.argb) << e.name;
}

TEST (GrainTile, IsOneFixedPatternOfFaintWhiteAndBlackPixels)
{
    const auto& tile = DesignSystem::getGrainTile();
    // Format and size are asserted first, because the pixel reads below make sense only for a 128
    // x 128 image with alpha.
    ASSERT_EQ (tile.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (tile.getWidth(), 128);
    ASSERT_EQ (tile.getHeight(), 128);
    // Equal addresses show that a second call hands back the same image instead of building
    // another.
    EXPECT_EQ (&tile, &DesignSystem::getGrainTile());

    // Fixes the sequence itself; the totals further down would also accept the same pixels in
    // another order.
    const std::array<bool, 16> rowZeroStartsWhite { true, false, true, false, false, false, false, false,
                                                   false, false, true, true, false, false, true, false };
    // getPixelAt divides the stored alpha back out, so a white pixel of alpha 3 still reads red
    // 255 and a black one reads 0.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ (tile.getPixelAt (x, 0).getRed() == 255, rowZeroStartsWhite[(size_t) x]) << "x = " << x;

    int white = 0, other = 0;
    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const auto c = tile.getPixelAt (x, y);
            const bool isWhite = c.getARGB() == 0x03FFFFFFu;
            white += isWhite ? 1 : 0;
            other += (! isWhite && c.getARGB() != 0x03000000u) ? 1 : 0;
        }
    }
    // Of the 16384 pixels 8152 are white, and with no others allowed the remaining 8232 are black.
    // Both colours have alpha 3.
    EXPECT_EQ (white, 8152);
    EXPECT_EQ (other, 0);
}

// Renders onto an opaque canvas so that every probed pixel is a plain blend of what was drawn.
juce::Image canvas (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    return image;
}

int blueAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBlue(); }

TEST (PanelSurface, OnlyRaisedPanelsCarryTheTopHighlight)
{
    struct Case { bool elevated, inset, highlight; };
    // All four combinations are drawn, which shows that inset alone decides about the highlight:
    // elevated changes nothing in either pair.
    for (const auto c : { Case { false, false, true }, Case { true, false, true },
                          Case { false, true, false }, Case { true, true, false } })
    {
        auto image = canvas (100, 50);
        {
            juce::Graphics g (image);
            DesignSystem::drawPanelSurface (g, { 0, 0, 100, 50 }, 10.0f, c.elevated, c.inset);
        }
        // Row 1 holds half of the highlight line; row 3 only the body gradient and grain.
        const auto lift = blueAt (image, 50, 1) - blueAt (image, 50, 3);
        // Both rows come from one image, so the panel's body colour largely cancels out. The limit
        // of 3 leaves room for gradient and grain, and the distance up to 12 keeps a real
        // highlight apart from them.
        if (c.highlight)
            EXPECT_GE (lift, 12) << "elevated " << c.elevated;
        else
            EXPECT_LE (std::abs (lift), 3) << "elevated " << c.elevated;
    }
}

TEST (PanelSurface, TooSmallAnAreaDrawsNothing)
{
    // One side is 3.9 and the other 20, once each way round, so a short width or a short height
    // has to stop the drawing on its own.
    for (const auto area : { juce::Rectangle<float> (2, 2, 3.9f, 20), juce::Rectangle<float> (2, 2, 20, 3.9f) })
    {
        auto image = canvas (30, 30);
        {
            juce::Graphics g (image);
            DesignSystem::drawPanelSurface (g, area, 2.0f, true, false);
        }
        // The whole canvas is searched, as a stray shadow or outline could land outside the area.
        // ASSERT stops at the first changed pixel instead of reporting up to 900.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xFF000000u) << x << ", " << y;
    }
}

TEST (HardwareSwitch, ThumbSitsAtTheEndOfItsState)
{
    // A 40 x 20 switch: the 15-pixel thumb is centred at (30, 10) when on, (10, 10) when off.
    for (const bool on : { false, true })
    {
        auto image = canvas (40, 20);
        {
            juce::Graphics g (image);
            DesignSystem::drawHardwareSwitch (g, { 0, 0, 40, 20 }, on, false);
        }
        // The thumb covers 22.5 to 37.5 when on and 2.5 to 17.5 when off, so the two places do not
        // overlap and the empty side shows bare track.
        const auto thumbSide = on ? 30 : 10, emptySide = on ? 10 : 30;
        // Red tells the light thumb from the track in both states: above 0xB0 on one side, below
        // 0x30 on the other.
        EXPECT_GT (image.getPixelAt (thumbSide, 10).getRed(), 0xB0) << "on " << on;
        EXPECT_LT (image.getPixelAt (emptySide, 10).getRed(), 0x30) << "on " << on;
    }
}

TEST (HardwareSwitch, HoverOutlinesInFullBrightAccentWhateverTheState)
{
    auto outlineAt = [] (bool on, bool hovered)
    {
        auto image = canvas (40, 20);
        {
            juce::Graphics g (image);
            DesignSystem::drawHardwareSwitch (g, { 0, 0, 40, 20 }, on, hovered);
        }
        return image.getPixelAt (20, 0); // top edge, midway: outline over the track
    };
    const auto offHovered = outlineAt (false, true), onHovered = outlineAt (true, true);
    const auto offPlain = outlineAt (false, false);
    EXPECT_GT (offHovered.getBlue(), offPlain.getBlue() + 60);
    // Not exact, since the outline lies over tracks that differ between on and off.
    EXPECT_NEAR (offHovered.getBlue(), onHovered.getBlue(), 40);
}
} // namespace
