#include "EditorTypefaces.h"

namespace Dorvane
{
namespace
{
bool isPlaceholder (const juce::String& family)
{
    return family == juce::Font::getDefaultSansSerifFontName()
        || family == juce::Font::getDefaultSerifFontName()
        || family == juce::Font::getDefaultMonospacedFontName();
}

// JUCE's FreeType lookup matches the family name exactly and takes any of its styles, so a
// family with no style at all is the one case it cannot serve. The placeholders have no styles
// of their own; JUCE maps them to real families first.
bool isMissing (const juce::String& family)
{
    return ! isPlaceholder (family) && juce::Font::findAllTypefaceStyles (family).isEmpty();
}
} // namespace

juce::Typeface::Ptr EditorTypefaces::FallbackLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (fallback != nullptr && isMissing (font.getTypefaceName()))
        return fallback;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// The fallback face is found as JUCE's Typeface::getFallbackTypeface finds it, while the previous
// default is still in place, so it is the very face JUCE has drawn the missing families' glyphs
// with: regular for a bold request too, as before.
EditorTypefaces::EditorTypefaces()
    : previousDefault (&juce::LookAndFeel::getDefaultLookAndFeel()),
      lookAndFeel (juce::Font (juce::Font::getFallbackFontName(), juce::Font::getFallbackFontStyle(), 10.0f)
                       .getTypefacePtr())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Typefaces found before are cached by family and style: they would keep the empty metrics.
    juce::Typeface::clearTypefaceCache();
}

EditorTypefaces::~EditorTypefaces()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault.get());
        juce::Typeface::clearTypefaceCache();
    }
}

} // namespace Dorvane
