#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Dorvane
{

// Gives text in a font family this machine lacks the metrics of the face it is drawn in.
//
// The editor asks for its families by name ("Segoe UI" and "Segoe UI Semibold" cannot be had on
// Linux). For a family that is missing, JUCE's FreeType typeface finds no file, stays empty and
// keeps its initial ascent of the whole height with no descent, while every glyph is drawn from
// the fallback face. Text centred by those metrics sits on the bottom of its box and loses its
// descenders. JUCE finds every Font's typeface through the default look and feel, so while any
// editor lives this makes the default one that hands a missing family the fallback face itself:
// the same glyphs as before, now with that face's own ascent and descent. Installed families and
// the default placeholders go the usual way, untouched.
//
// Editors share one instance through juce::SharedResourcePointer, held ahead of all their
// components so that no font is looked up before it is in place: the first editor installs it,
// the last one puts the previous default back. Message thread only.
class EditorTypefaces
{
public:
    EditorTypefaces();
    ~EditorTypefaces();

private:
    class FallbackLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit FallbackLookAndFeel (juce::Typeface::Ptr fallbackFace) : fallback (std::move (fallbackFace)) {}
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    private:
        juce::Typeface::Ptr fallback;
    };

    juce::WeakReference<juce::LookAndFeel> previousDefault;
    FallbackLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorTypefaces)
};

} // namespace Dorvane
