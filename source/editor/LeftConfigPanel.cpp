/*
 * Lays out, paints and animates the column, and carries the notes' text between the text editor
 * and two callbacks. resized() places the child components and stores the rectangles that paint()
 * later fills in beneath them; both take their factors from Scale, so painted and real parts stay
 * aligned. The timer advances the waves, runs down the delay before typed notes are handed over,
 * and otherwise looks for text changed elsewhere. lastNotes holds the text last exchanged in
 * either direction and decides whether there is anything to pass on.
 */
#include "LeftConfigPanel.h"

#include "DesignPalettes.h"
#include "DesignSystem.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{
namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.2831855f;
// At the 30 ticks a second requested by the constructor this is 1.2 radians a second, so the waves
// repeat after a little over five seconds.
constexpr float wavePhaseStep = 0.04f;

const juce::Colour glyphColour { 0xFF2997FFu };

// Each number is cut separately, so the right edge can fall short: x 18.9 and width 100.9 become
// 18 and 100, ending at 118 instead of 119.8.
juce::Rectangle<int> truncated (float x, float y, float w, float h)
{
    return { (int) x, (int) y, (int) w, (int) h };
}

juce::Font uiFont (float height) { return { "Segoe UI", height, juce::Font::plain }; }
juce::Font uiSemiboldFont (float height) { return { "Segoe UI Semibold", height, juce::Font::plain }; }

// Factors against a reference panel of 234 by 590: sx for horizontal places, sy for vertical ones,
// and the smaller of the two for fonts, icons and strokes, which must not be stretched. A panel of
// 468 by 590 has sx 2, sy 1, s 1 and an inner width of 396.
struct Scale
{
    explicit Scale (const juce::Component& c)
        : w ((float) c.getWidth()), h ((float) c.getHeight()),
          sx (w / 234.0f), sy (h / 590.0f), s (std::min (sx, sy)),
          innerWidth (w - (18.0f * sx + 18.0f * sx)) {}

    // Members are initialised in the order they are declared, and the later ones are computed from
    // the earlier, so this order must stay.
    float w, h, sx, sy, s, innerWidth;
};
} // namespace

LeftConfigPanel::LeftConfigPanel (juce::AudioProcessorValueTreeState& treeToUse, NotesGetter getter, NotesSetter setter)
    : tree (treeToUse),
      getNotes (std::move (getter)),
      setNotes (std::move (setter)),
      modeSelector ({ "Ensemble", "Pro Matrix" }),
      voicesSelector ({ "1", "2", "3" })
{
    addAndMakeVisible (modeSelector);
    modeSelector.attachToParameter (tree, "mode");
    addAndMakeVisible (voicesSelector);
    voicesSelector.attachToParameter (tree, "voice_count");

    // Each attachment comes after its box holds its items, so the box shows the current
    // choice at once. The labels stand for the choices by position.
    setUpChoiceBox (bbdModelBox, { "Clean", "Analog", "Vintage" });
    bbdModelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "bbd_model", bbdModelBox);
    setUpChoiceBox (interpolationBox, { "Vintage (Linear)", "Hermite", "Hermite (Cubic)" });
    interpolationAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "interpolation", interpolationBox);
    setUpChoiceBox (oversamplingBox, { "Off", "2x", "4x", "Auto (Drive > 0 dB)" });
    oversamplingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "oversampling", oversamplingBox);

    setUpNotesEditor();

    if (getNotes)
    {
        // The first text goes in before onTextChange is set and without a change message, so
        // opening the panel schedules no hand-back.
        lastNotes = getNotes();
        notesEditor.setText (lastNotes, false);
    }

    // Each change starts the count again, so steady typing is handed over only after a pause of
    // nine ticks, about 0.3 seconds.
    notesEditor.onTextChange = [this] { commitCountdown = commitDelayTicks; };
    notesEditor.onEscapeKey = [this] { releaseNotesFocus(); };
    notesEditor.onFocusLost = [this] { commitNotes(); };

    addAndMakeVisible (notesEditor);
    startTimerHz (30);
}

LeftConfigPanel::~LeftConfigPanel()
{
    // The editor still exists here, so a pending change can be read and handed over. Whatever
    // setNotes reaches must therefore outlive this panel.
    commitNotes();
    stopTimer();
}

void LeftConfigPanel::setUpChoiceBox (juce::ComboBox& box, const juce::StringArray& items)
{
    // Item IDs start at 1 because JUCE reserves 0 for no selection.
    box.addItemList (items, 1);
    box.setJustificationType (juce::Justification::centredLeft);

    // The box's own text is hidden as well; paint() reads it with getText() and draws it in the
    // row.
    for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                           juce::ComboBox::textColourId, juce::ComboBox::arrowColourId })
        box.setColour (id, juce::Colours::transparentBlack);

    // The look and feel leaves the box undrawn: the panel paints the row beneath it.
    box.getProperties().set ("invisibleOverlay", true);
    // The chosen text is painted by the panel, so repainting the box alone would leave the old
    // choice on show.
    box.onChange = [this] { repaint(); };
    addAndMakeVisible (box);
}

void LeftConfigPanel::setUpNotesEditor()
{
    notesEditor.setMultiLine (true, true);
    notesEditor.setReturnKeyStartsNewLine (true);
    notesEditor.setScrollbarsShown (true);
    notesEditor.setPopupMenuEnabled (true);
    // Limits what can be entered; commitNotes() applies the same limit to what it hands over.
    notesEditor.setInputRestrictions (maxNotesLength);

    notesEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    notesEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    notesEditor.setColour (juce::TextEditor::focusedOutlineColourId, DesignTokens::accentBright.withAlpha (0.45f));
    notesEditor.setColour (juce::TextEditor::textColourId, DesignTokens::textPrimary);
    notesEditor.setColour (juce::TextEditor::highlightColourId, DesignTokens::accent.withAlpha (0.35f));
    notesEditor.setColour (juce::CaretComponent::caretColourId, DesignTokens::accentCyan);
    notesEditor.setTextToShowWhenEmpty ("Write session notes...", DesignTokens::textMuted);
    notesEditor.setFont (uiFont (13.5f));
}

bool LeftConfigPanel::notesHaveFocus() const
{
    // Passing true counts focus held by a child of the text editor as well.
    return notesEditor.hasKeyboardFocus (true);
}

void LeftConfigPanel::commitNotes()
{
    // Cleared first, so a commit by focus loss or Escape also cancels the one the timer was
    // counting down to.
    commitCountdown = 0;

    if (! setNotes)
        return;

    const auto text = notesEditor.getText().substring (0, maxNotesLength);

    if (text != lastNotes)
    {
        // Recorded before the call, so a commit made again from within setNotes finds equal text
        // and stops there.
        lastNotes = text;
        setNotes (text);
    }
}

bool LeftConfigPanel::isNotesTarget (const juce::Component* c) const
{
    // isParentOf() is false for the component itself, hence the separate comparison.
    return c != nullptr && (c == &notesEditor || notesEditor.isParentOf (c));
}

void LeftConfigPanel::releaseNotesFocus()
{
    if (! notesHaveFocus())
        return;

    // Moving the focus away fires onFocusLost and so commits a second time, which finds the text
    // unchanged and does nothing.
    commitNotes();

    if (auto* parent = getParentComponent())
        parent->grabKeyboardFocus();
    else
        notesEditor.giveAwayKeyboardFocus();
}

float LeftConfigPanel::nextWavePhase (float phase) noexcept
{
    phase += wavePhaseStep;
    // Subtracting a full turn, rather than starting at 0, keeps the motion even: 6.27 plus the
    // step is 6.31 and becomes about 0.027, where the sines have the same values.
    return phase > twoPi ? phase - twoPi : phase;
}

void LeftConfigPanel::timerCallback()
{
    wavePhase = nextWavePhase (wavePhase);

    // While a hand-back is pending the other branch is not reached, so typed text cannot be
    // replaced by the older text that getNotes() still returns.
    if (commitCountdown > 0)
    {
        if (--commitCountdown == 0)
            commitNotes();
    }
    else if (getNotes && ! notesHaveFocus())
    {
        // Taken over without a change notification, so no hand-back is scheduled.
        const auto current = getNotes();
        if (current != lastNotes)
        {
            lastNotes = current;
            notesEditor.setText (current, false);
        }
    }

    repaint();
}

void LeftConfigPanel::resized()
{
    const Scale k (*this);
    const auto icon = std::max (30.0f * k.s, 22.0f);
    const auto left = 18.0f * k.sx;
    const auto selectorHeight = std::max (32.0f * k.sy, 24.0f);
    const auto boxHeight = std::max (38.0f * k.sy, 30.0f);

    modeSelector.setBounds (truncated (left, 34.0f * k.sy, k.innerWidth, selectorHeight));
    voicesSelector.setBounds (truncated (left, 98.0f * k.sy, k.innerWidth, selectorHeight));
    waveArea = { left, 142.0f * k.sy, k.innerWidth, 68.0f * k.sy };

    bbdModelIcon = { left, 234.0f * k.sy, icon, icon };
    // The box covers the icon too, so a press anywhere on the row opens its list. At the reference
    // size the row is 38 high and the icon 30, which centres the icon with 4 above and below. The
    // next two rows follow at steps of 46.
    bbdModelBox.setBounds (truncated (left, 230.0f * k.sy, k.innerWidth, boxHeight));
    interpolationIcon = { left, 280.0f * k.sy, icon, icon };
    interpolationBox.setBounds (truncated (left, 276.0f * k.sy, k.innerWidth, boxHeight));
    oversamplingIcon = { left, 326.0f * k.sy, icon, icon };
    oversamplingBox.setBounds (truncated (left, 322.0f * k.sy, k.innerWidth, boxHeight));

    // At the reference height this is 172, from 404 to 576, which leaves 14 below the box. The
    // lower limit keeps some lines of text visible in a short panel.
    notesBox = { left, 404.0f * k.sy, k.innerWidth, std::max (k.h - 418.0f * k.sy, 72.0f) };

    // Setting the font alone would affect only text entered later; this restyles the existing
    // notes, and the true makes new text follow.
    notesEditor.applyFontToAllText (uiFont (std::clamp (14.0f * k.s, 12.0f, 18.0f)), true);

    const auto textArea = juce::Rectangle<float> (notesBox.getX() + 5.0f * k.sx,
                                                  notesBox.getY() + 4.0f * k.sy,
                                                  std::max (notesBox.getWidth() - 10.0f * k.sx, 0.0f),
                                                  std::max (notesBox.getHeight() - 8.0f * k.sy, 0.0f));
    notesEditor.setBounds (textArea.toNearestInt());
}

void LeftConfigPanel::paint (juce::Graphics& g)
{
    // The headers use the same factors as resized(): MODE spans 10 to 32 above a selector at 34,
    // and VOICES spans 74 to 96 above one at 98.
    const Scale k (*this);
    const auto s = k.s;
    const auto headerHeight = std::clamp (16.5f * s, 13.0f, 22.0f);
    const auto left = 18.0f * k.sx;

    DesignSystem::drawSectionHeader (g, truncated (left, 10.0f * k.sy, k.innerWidth, 22.0f * k.sy), "MODE",
                                     headerHeight, juce::Justification::centredLeft);
    DesignSystem::drawSectionHeader (g, truncated (left, 74.0f * k.sy, k.innerWidth, 22.0f * k.sy), "VOICES",
                                     headerHeight, juce::Justification::centredLeft);

    // The wave panel's margin is in fixed pixels, not scaled.
    const auto wavePanel = waveArea.expanded (4.0f, 3.0f);
    DesignSystem::drawPanelSurface (g, wavePanel, 6.0f * s, false, true);

    // The margin is equal above and below, so this line lies at the height around which
    // paintWaves() swings its curves.
    const auto centreY = wavePanel.getY() + 0.5f * wavePanel.getHeight();
    g.setColour (DesignTokens::borderSubtle.withAlpha (0.5f));
    g.drawLine (wavePanel.getX() + 6.0f, centreY, wavePanel.getRight() - 6.0f, centreY, 0.8f);

    g.setColour (DesignTokens::dividerLine);
    // Halfway between the end of the wave area at 210 and the first choice row at 230, in
    // reference units.
    g.drawLine (left, 220.0f * k.sy, k.w - left, 220.0f * k.sy, 1.0f);

    {
        // Keeps the wide glow strokes off the wave panel's border, and ends with the block so that
        // the rows below are not clipped.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (wavePanel.reduced (2.0f).toNearestInt());
        paintWaves (g, s);
    }

    const auto glyphFont = juce::Font ("Inter", std::clamp (15.0f * s, 12.0f, 20.0f), juce::Font::bold);

    // Row 1: a sine glyph, one full period rising first.
    DesignSystem::drawPanelSurface (g, bbdModelIcon, 7.0f * s, false, true);
    {
        const auto c = bbdModelIcon.getCentre();
        // Half the glyph's width, with half its height next: an icon of 30 gets a sine 16.8 wide
        // and 10.2 high.
        const auto q = 0.28f * bbdModelIcon.getWidth();
        const auto a = 0.17f * bbdModelIcon.getHeight();
        juce::Path sine;
        for (int j = 0; j <= 24; ++j)
        {
            const auto u = (float) j / 24.0f;
            // y grows downwards, so the sine is subtracted to make the curve rise first.
            const juce::Point<float> p { c.x - q + 2.0f * q * u, c.y - std::sin (2.0f * pi * u) * a };
            if (j == 0)
                sine.startNewSubPath (p);
            else
                sine.lineTo (p);
        }
        g.setColour (glyphColour);
        g.strokePath (sine, juce::PathStrokeType (1.8f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    paintRowText (g, bbdModelIcon, "BBD Model", bbdModelBox.getText());

    DesignSystem::drawPanelSurface (g, interpolationIcon, 7.0f * s, false, true);
    g.setColour (glyphColour);
    g.setFont (glyphFont);
    g.drawText ("</>", interpolationIcon.toNearestInt(), juce::Justification::centred, false);
    paintRowText (g, interpolationIcon, "Interpolation", interpolationBox.getText());

    DesignSystem::drawPanelSurface (g, oversamplingIcon, 7.0f * s, false, true);
    g.setColour (glyphColour);
    g.setFont (glyphFont);
    g.drawText (juce::String::fromUTF8 ("2\xc3\x97"), oversamplingIcon.toNearestInt(), juce::Justification::centred, false);
    auto oversampling = oversamplingBox.getText();
    // Must match the label given to the box in the constructor exactly. Only this local copy gets
    // the line break, which puts the condition on the second line of the row's text.
    if (oversampling == "Auto (Drive > 0 dB)")
        oversampling = "Auto\n(Drive > 0 dB)";
    paintRowText (g, oversamplingIcon, "Oversampling", oversampling);

    DesignSystem::drawSectionHeader (g, truncated (left, 380.0f * k.sy, k.innerWidth, 20.0f * k.sy), "NOTES",
                                     headerHeight, juce::Justification::centredLeft);
    // Shows through the text editor above it, whose background is transparent.
    DesignSystem::drawPanelSurface (g, notesBox, 6.0f * s, false, true);
}

void LeftConfigPanel::paintWaves (juce::Graphics& g, float s) const
{
    struct Wave
    {
        float offset;
        const juce::Colour& colour;
        float lineAlpha;
    };
    // The offsets are a third of a turn apart. The faintest wave comes first, so the brightest
    // ends up on top where they cross.
    const Wave waves[] {
        { 4.0f * pi / 3.0f, DesignTokens::accent, 0.35f },
        { 2.0f * pi / 3.0f, DesignTokens::accentBright, 0.55f },
        { 0.0f, DesignTokens::accentCyan, 0.95f },
    };

    const auto m = waveArea.getY() + 0.5f * waveArea.getHeight();
    // With the envelope at its peak a curve reaches 0.34 of the height from the middle, which
    // leaves 0.16 above and below for the stroke's width.
    const auto amplitude = 0.34f * waveArea.getHeight();
    const juce::PathStrokeType glow (4.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line (1.7f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (const auto& wave : waves)
    {
        // One and a half periods under an envelope that is 0.4 at the ends and 1 in the middle.
        juce::Path path;
        // 96 steps over one and a half periods make 64 for each period, close enough together for
        // the lines to look curved.
        for (int k = 0; k <= 96; ++k)
        {
            const auto t = (float) k / 96.0f;
            const auto envelope = 0.4f + 0.6f * std::sin (pi * t);
            const juce::Point<float> p { waveArea.getX() + waveArea.getWidth() * t,
                                         m - envelope * std::sin (3.0f * pi * t + wavePhase + wave.offset) * amplitude };
            if (k == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        // A wide, faint stroke under the thin one gives the halo; for the brightest wave its alpha
        // is about 0.21 against 0.95.
        g.setColour (wave.colour.withAlpha (0.22f * wave.lineAlpha));
        g.strokePath (path, glow);
        g.setColour (wave.colour.withAlpha (wave.lineAlpha));
        g.strokePath (path, line);
    }
}

void LeftConfigPanel::paintRowText (juce::Graphics& g, juce::Rectangle<float> icon, const juce::String& title,
                                    const juce::String& value) const
{
    const Scale k (*this);
    const auto x = (int) (icon.getRight() + 10.0f * k.sx);
    const auto y = (int) (icon.getY() - 3.0f * k.sy);
    // What remains up to a right margin of 9 units: at the reference size the icon ends at 48, the
    // text starts at 58 and is 167 wide.
    const auto w = (int) (k.w - (float) x - 9.0f * k.sx);
    const auto titleHeight = (int) (21.0f * k.sy);

    g.setFont (uiSemiboldFont (std::clamp (17.0f * k.s, 13.5f, 23.0f)));
    g.setColour (DesignTokens::textPrimary);
    g.drawText (title, juce::Rectangle<int> (x, y, w, titleHeight), juce::Justification::centredLeft, false);

    g.setFont (uiFont (std::clamp (14.5f * k.s, 12.0f, 19.5f)));
    g.setColour (DesignTokens::textSecondary);
    // Two lines are allowed because the longest oversampling label arrives with a line break. A
    // minimum scale of 0 makes JUCE use its default limit for squeezing text.
    g.drawFittedText (value, juce::Rectangle<int> (x, y + titleHeight, w, (int) (36.0f * k.sy)),
                      juce::Justification::topLeft, 2, 0.0f);
}

} // namespace Dorvane
