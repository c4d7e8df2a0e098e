#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's two palettes. Each entry is defined once for the whole program (inline), built
// while the module loads and never changed afterwards, so every drawing that includes this
// header shares the same objects. Several entries of the two palettes hold the same value on
// purpose: each palette belongs to its own group of drawings and may drift on its own.
namespace Dorvane
{

namespace DesignTokens
{
    inline const juce::Colour bgCanvas         { 0xFF06111Du };
    inline const juce::Colour bgCanvasVignette { 0xFF040C15u };
    inline const juce::Colour bgPanel          { 0xFF0B1928u };
    inline const juce::Colour bgPanelElevated  { 0xFF102235u };
    inline const juce::Colour bgPanelInner     { 0xFF071321u };
    inline const juce::Colour bgPanelHeader    { 0xFF091624u };
    inline const juce::Colour borderPanel      { 0xFF26394Cu };
    inline const juce::Colour borderSubtle     { 0xFF1B2D40u };
    inline const juce::Colour borderTopSpec    { 0x48587B9Eu };
    inline const juce::Colour dividerLine      { 0xFF1B2D40u };
    inline const juce::Colour accent           { 0xFF1668FAu };
    inline const juce::Colour accentBright     { 0xFF318BFFu };
    inline const juce::Colour accentDeep       { 0xFF0E46B0u };
    inline const juce::Colour accentCyan       { 0xFF5EC2FFu };
    inline const juce::Colour accentDim        { 0xFF0B3375u };
    inline const juce::Colour textPrimary      { 0xFFE7EDF5u };
    inline const juce::Colour textSecondary    { 0xFF9EADBDu };
    inline const juce::Colour textMuted        { 0xFF687C91u };
    inline const juce::Colour knobTrackWell    { 0xFF071321u };
    inline const juce::Colour knobTrackBorder  { 0xFF182B3Eu };
    inline const juce::Colour knobMetalLight   { 0xFF294159u };
    inline const juce::Colour knobMetalDark    { 0xFF060F19u };
    inline const juce::Colour knobCapTop       { 0xFF13273Bu };
    inline const juce::Colour knobCapBottom    { 0xFF071320u }; // one step off bgPanelInner, as drawn
    inline const juce::Colour knobTick         { 0xFF364F69u };
    inline const juce::Colour meterOff         { 0xFF0D1E30u };
} // namespace DesignTokens

namespace Colors
{
    inline const juce::Colour backgroundDark  { 0xFF06111Du };
    inline const juce::Colour panelBackground { 0xFF0B1928u };
    inline const juce::Colour cardBackground  { 0xFF071321u };
    inline const juce::Colour graphBackground { 0xFF071321u };
    inline const juce::Colour borderSubtle    { 0xFF1B2D40u };
    inline const juce::Colour borderHighlight { 0xFF26394Cu };
    inline const juce::Colour gridLine        { 0xFF10263Bu };
    inline const juce::Colour gridZeroLine    { 0xFF1D3D5Cu };
    inline const juce::Colour dividerLine     { 0xFF1B2D40u };
    inline const juce::Colour bluePrimary     { 0xFF1668FAu };
    inline const juce::Colour blueBright      { 0xFF318BFFu };
    inline const juce::Colour blueGlow        { 0x381668FAu };
    inline const juce::Colour blueDim         { 0xFF0B3375u };
    inline const juce::Colour textWhite       { 0xFFE7EDF5u };
    inline const juce::Colour textLight       { 0xFF9EADBDu };
    inline const juce::Colour textMuted       { 0xFF9EADBDu }; // equals textLight: hover keeps its colour
    inline const juce::Colour textDim         { 0xFF687C91u };
    inline const juce::Colour knobTrack       { 0xFF071321u };
    inline const juce::Colour knobBody        { 0xFF13273Bu };
    inline const juce::Colour knobBodyBorder  { 0xFF26394Cu };
} // namespace Colors

} // namespace Dorvane
