#include "editor/DorvaneKnob.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace Dorvane::Testing
{
namespace
{

bool isInstalled (const juce::String& family) { return ! juce::Font::findAllTypefaceStyles (family).isEmpty(); }

// The face JUCE draws a missing family's glyphs with, found the toolkit's own way.
juce::Typeface::Ptr toolkitFallback()
{
    return juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getFallbackFontName(),
                                                              juce::Font::getFallbackFontStyle(), 10.0f));
}

void expectRealMetrics (const juce::Font& font)
{
    EXPECT_GT (font.getDescent(), 0.0f);
    EXPECT_LT (font.getAscent(), font.getHeight());
    EXPECT_FLOAT_EQ (font.getAscent() + font.getDescent(), font.getHeight());
}

class EditorTypefacesTest : public ::testing::Test
{
protected:
    OmbravaAudioProcessor processor;
    std::unique_ptr<OmbravaAudioProcessorEditor> editor = std::make_unique<OmbravaAudioProcessorEditor> (processor);
};

// The editor's own labels ask for "Segoe UI" (titles) and "Segoe UI Semibold" (values).
TEST_F (EditorTypefacesTest, MissingFamiliesAreDrawnInTheFallbackFaceWithItsMetrics)
{
    const auto fallback = toolkitFallback();
    ASSERT_NE (fallback, nullptr);

    struct Case
    {
        const char* family;
        int style;
    };
    const Case cases[] = {
        { "Segoe UI", juce::Font::plain },
        { "Segoe UI", juce::Font::bold },
        { "Segoe UI Semibold", juce::Font::plain },
        { "Dorvane No Such Family", juce::Font::italic },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.family << " style " << c.style);
        if (isInstalled (c.family))
            continue; // then it is the installed family's own business

        const juce::Font font (c.family, 21.0f, c.style);
        EXPECT_EQ (font.getTypefaceName(), c.family); // still asked for by name
        const auto face = font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), fallback->getName());
        EXPECT_EQ (face->getStyle(), fallback->getStyle());
        EXPECT_FLOAT_EQ (face->getAscent(), fallback->getAscent());
        expectRealMetrics (font);
    }

    editor->setSize (1244, 672);
    for (auto* child : editor->getChildren())
        if (auto* knob = dynamic_cast<DorvaneKnob*> (child))
            for (const auto* label : { &knob->getTitleLabel(), &knob->getValueLabel() })
                if (! isInstalled (label->getFont().getTypefaceName()))
                {
                    SCOPED_TRACE (label->getText());
                    expectRealMetrics (label->getFont());
                }
}

TEST_F (EditorTypefacesTest, InstalledFamiliesAndThePlaceholdersAreLeftAlone)
{
    ASSERT_TRUE (isInstalled ("Inter")) << "fonts-inter is one of the project's packages";

    const juce::Font fonts[] = {
        { "Inter", 15.0f, juce::Font::plain },
        { "Inter", 15.0f, juce::Font::bold },
        { juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain },
        { juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::bold },
    };
    for (const auto& font : fonts)
    {
        SCOPED_TRACE (testing::Message() << font.getTypefaceName() << " " << font.getTypefaceStyle());
        const auto usual = juce::Font::getDefaultTypefaceForFont (font);
        const auto face = font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), usual->getName());
        EXPECT_EQ (face->getStyle(), usual->getStyle());
        EXPECT_FLOAT_EQ (face->getAscent(), usual->getAscent());
    }
}

// Hosts open several editors at once and close them in any order.
TEST (EditorTypefacesLifetime, TheLastEditorToCloseRestoresThePreviousDefault)
{
    auto* const previous = &juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::String missing ("Dorvane No Such Family");
    ASSERT_FALSE (isInstalled (missing));

    OmbravaAudioProcessor first, second;
    auto a = std::make_unique<OmbravaAudioProcessorEditor> (first);
    auto b = std::make_unique<OmbravaAudioProcessorEditor> (second);
    auto* const installed = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (installed, previous);
    EXPECT_NE (installed, &a->getLookAndFeel()); // the editor's own look stays its own

    a.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), installed);
    expectRealMetrics (juce::Font (missing, 18.0f, juce::Font::plain));

    b.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), previous);

    // A new editor after all have closed takes over again.
    auto c = std::make_unique<OmbravaAudioProcessorEditor> (first);
    expectRealMetrics (juce::Font (missing, 18.0f, juce::Font::plain));
    c.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), previous);
}

} // namespace
} // namespace Dorvane::Testing
