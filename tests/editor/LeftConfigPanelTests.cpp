#include "../presets/TestProcessor.h"
#include "editor/DorvaneModeSelector.h"
#include "editor/LeftConfigPanel.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own message pump (Linux), reachable without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace Dorvane;
using Dorvane::Testing::TestProcessor;

// Text changes, Escape and focus loss reach the panel as posted messages.
void pumpMessages()
{
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

// The processor's side of the notes: what the panel reads, and every hand-back it gets.
struct NotesStore
{
    juce::String text;
    std::vector<juce::String> handedBack;
};

// A panel over the real parameter tree, its timer stopped so that each test drives the ticks.
struct PanelFixture
{
    explicit PanelFixture (juce::String initialNotes = {}, bool withGetter = true, bool withSetter = true)
    {
        store.text = initialNotes;
        LeftConfigPanel::NotesGetter getter;
        LeftConfigPanel::NotesSetter setter;
        if (withGetter)
            getter = [this] { return store.text; };
        if (withSetter)
            setter = [this] (const juce::String& t) { store.text = t; store.handedBack.push_back (t); };

        panel = std::make_unique<LeftConfigPanel> (processor.tree, getter, setter);
        panel->stopTimer();
        panel->setSize (234, 590);
    }

    juce::Component& child (int index) const { return *panel->getChildComponent (index); }
    juce::TextEditor& notes() const { return dynamic_cast<juce::TextEditor&> (child (5)); }
    juce::ComboBox& box (int row) const { return dynamic_cast<juce::ComboBox&> (child (2 + row)); }
    DorvaneModeSelector& selector (int index) const { return dynamic_cast<DorvaneModeSelector&> (child (index)); }

    // What typing does: the text changes and the change arrives as a message.
    void type (const juce::String& text)
    {
        notes().setText (text, true);
        pumpMessages();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            panel->timerCallback();
    }

    TestProcessor processor;
    NotesStore store;
    std::unique_ptr<LeftConfigPanel> panel;
};

TEST (LeftConfigPanel, ChildrenStackInOrderAndLayOutAtTheReferenceSize)
{
    PanelFixture f;
    auto& panel = *f.panel;
    ASSERT_EQ (panel.getNumChildComponents(), 6);
    EXPECT_NE (dynamic_cast<DorvaneModeSelector*> (&f.child (0)), nullptr);
    EXPECT_NE (dynamic_cast<DorvaneModeSelector*> (&f.child (1)), nullptr);

    const struct { const char* name; juce::Rectangle<int> bounds; } children[] {
        { "mode selector", { 18, 34, 198, 32 } },
        { "voices selector", { 18, 98, 198, 32 } },
        { "BBD model box", { 18, 230, 198, 38 } },
        { "interpolation box", { 18, 276, 198, 38 } },
        { "oversampling box", { 18, 322, 198, 38 } },
        { "notes editor", { 23, 408, 188, 164 } },
    };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (f.child (i).getBounds(), children[i].bounds) << children[i].name;
        EXPECT_TRUE (f.child (i).isVisible()) << children[i].name;
    }

    EXPECT_EQ (panel.getWaveArea(), juce::Rectangle<float> (18, 142, 198, 68));
    EXPECT_EQ (panel.getBbdModelIcon(), juce::Rectangle<float> (18, 234, 30, 30));
    EXPECT_EQ (panel.getInterpolationIcon(), juce::Rectangle<float> (18, 280, 30, 30));
    EXPECT_EQ (panel.getOversamplingIcon(), juce::Rectangle<float> (18, 326, 30, 30));
    EXPECT_EQ (panel.getNotesBox(), juce::Rectangle<float> (18, 404, 198, 172));
}

TEST (LeftConfigPanel, LayoutKeepsItsMinimumsAndStaysInsideAtEditorSizes)
{
    PanelFixture f;
    auto& panel = *f.panel;

    // The sizes the editor gives it at 900 x 540, 1244 x 672 and 2488 x 1344, then smaller.
    const struct { int w, h; } sizes[] { { 169, 484 }, { 234, 602 }, { 468, 1204 }, { 120, 300 }, { 60, 120 } };
    for (const auto size : sizes)
    {
        panel.setSize (size.w, size.h);
        const auto sx = (float) size.w / 234.0f;
        const auto sy = (float) size.h / 590.0f;

        for (int i = 0; i < 2; ++i)
        {
            EXPECT_GE (f.child (i).getHeight(), 24) << size.w;
            EXPECT_EQ (f.child (i).getHeight(), (int) std::max (32.0f * sy, 24.0f)) << size.w;
        }
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_EQ (f.box (row).getHeight(), (int) std::max (38.0f * sy, 30.0f)) << size.w;
            EXPECT_EQ (f.box (row).getX(), (int) (18.0f * sx)) << size.w;
        }
        for (const auto icon : { panel.getBbdModelIcon(), panel.getInterpolationIcon(), panel.getOversamplingIcon() })
        {
            EXPECT_EQ (icon.getWidth(), std::max (30.0f * std::min (sx, sy), 22.0f)) << size.w;
            EXPECT_EQ (icon.getWidth(), icon.getHeight()) << size.w;
        }
        EXPECT_GE (panel.getNotesBox().getHeight(), 72.0f) << size.w;
        EXPECT_GE (f.notes().getWidth(), 0) << size.w;
        EXPECT_GE (f.notes().getHeight(), 0) << size.w;

        if (size.w >= 169)
        {
            EXPECT_LE (panel.getNotesBox().getBottom(), (float) size.h) << size.w;
            EXPECT_TRUE (juce::Rectangle<float> (0, 0, (float) size.w, (float) size.h)
                             .contains (f.notes().getBounds().toFloat())) << size.w;
            EXPECT_LT (f.box (2).getBottom(), (int) panel.getNotesBox().getY()) << size.w;
        }
    }
}

TEST (LeftConfigPanel, ControlsShowTheirParametersUnderThePanelsOwnLabels)
{
    PanelFixture f;
    auto& p = f.processor;

    const struct { const char* id; int row; float value; const char* text; } rows[] {
        { "bbd_model", 0, 0, "Clean" },
        { "bbd_model", 0, 1, "Analog" },
        { "bbd_model", 0, 2, "Vintage" },
        { "interpolation", 1, 0, "Vintage (Linear)" },
        { "interpolation", 1, 1, "Hermite" },
        { "interpolation", 1, 2, "Hermite (Cubic)" },
        { "oversampling", 2, 0, "Off" },
        { "oversampling", 2, 1, "2x" },
        { "oversampling", 2, 2, "4x" },
        { "oversampling", 2, 3, "Auto (Drive > 0 dB)" },
    };
    for (const auto& r : rows)
    {
        p.set (r.id, r.value);
        EXPECT_EQ (f.box (r.row).getText(), juce::String (r.text)) << r.id << " " << r.value;
        EXPECT_EQ (f.box (r.row).getNumItems(), r.row == 2 ? 4 : 3) << r.id;
    }

    // A choice in a box reaches the parameter by position.
    f.box (1).setSelectedId (3);
    EXPECT_EQ (p.value ("interpolation"), 2.0f);
    EXPECT_EQ (p.parameter ("interpolation").getCurrentValueAsText(), "Sinc");

    const struct { const char* id; int selector; float value; int index; } selectors[] {
        { "mode", 0, 0, 0 },
        { "mode", 0, 1, 1 },
        { "voice_count", 1, 1, 0 },
        { "voice_count", 1, 3, 2 },
    };
    for (const auto& s : selectors)
    {
        p.set (s.id, s.value);
        EXPECT_EQ (f.selector (s.selector).getSelectedIndex(), s.index) << s.id << " " << s.value;
    }

    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE ((bool) f.box (row).getProperties()["invisibleOverlay"]) << row;
}

TEST (LeftConfigPanel, WavePhaseAdvancesAndWrapsWithinOneTurn)
{
    constexpr float twoPi = 6.2831855f;

    // The largest phase that one step brings to exactly 2 pi, which stays unreduced.
    auto atTheTurn = twoPi - 0.04f;
    while (atTheTurn + 0.04f > twoPi)
        atTheTurn = std::nextafter (atTheTurn, 0.0f);
    while (std::nextafter (atTheTurn, 7.0f) + 0.04f <= twoPi)
        atTheTurn = std::nextafter (atTheTurn, 7.0f);
    ASSERT_EQ (atTheTurn + 0.04f, twoPi);

    const struct { float phase, next; } cases[] {
        { 0.0f, 0.04f },
        { 3.0f, 3.04f },
        { atTheTurn, twoPi },
        { twoPi, 0.04f + twoPi - twoPi },
        { 6.27f, 6.27f + 0.04f - twoPi },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LeftConfigPanel::nextWavePhase (c.phase), c.next) << c.phase;

    PanelFixture f;
    auto previous = f.panel->getWavePhase();
    EXPECT_EQ (previous, 0.0f);
    int wraps = 0;
    for (int i = 0; i < 400; ++i)
    {
        f.ticks (1);
        const auto phase = f.panel->getWavePhase();
        ASSERT_GT (phase, 0.0f) << i;
        ASSERT_LE (phase, twoPi) << i;
        wraps += phase < previous ? 1 : 0;
        previous = phase;
    }
    EXPECT_EQ (wraps, 2);
}

TEST (LeftConfigPanel, TypedNotesReachTheProcessorOnTheNinthTickAfterTheLastChange)
{
    PanelFixture f ("Session");
    EXPECT_EQ (f.notes().getText(), "Session");
    EXPECT_EQ (f.panel->getCommitCountdown(), 0);

    f.type ("Session A");
    EXPECT_EQ (f.panel->getCommitCountdown(), 9);
    f.ticks (5);
    f.type ("Session AB");
    f.ticks (8);
    EXPECT_TRUE (f.store.handedBack.empty()) << "each change restarts the countdown";

    f.ticks (1);
    ASSERT_EQ (f.store.handedBack.size(), 1u);
    EXPECT_EQ (f.store.handedBack[0], "Session AB");
    EXPECT_EQ (f.panel->getCommitCountdown(), 0);

    f.ticks (20);
    EXPECT_EQ (f.store.handedBack.size(), 1u) << "handed back once";
}

TEST (LeftConfigPanel, AChangeUndoneBeforeTheCountdownEndsSendsNothing)
{
    PanelFixture f ("Take 1");
    f.type ("Take 12");
    f.type ("Take 1");
    EXPECT_EQ (f.panel->getCommitCountdown(), 9);
    f.ticks (12);
    EXPECT_TRUE (f.store.handedBack.empty());
}

TEST (LeftConfigPanel, ProcessorTextIsTakenOverWithoutSchedulingAHandBack)
{
    PanelFixture f ("old");
    f.store.text = "restored by the host";
    f.ticks (1);
    EXPECT_EQ (f.notes().getText(), "restored by the host");

    pumpMessages();
    EXPECT_EQ (f.panel->getCommitCountdown(), 0);
    f.ticks (20);
    EXPECT_TRUE (f.store.handedBack.empty());
}

TEST (LeftConfigPanel, PendingTypedTextWinsOverNotesRestoredMeanwhile)
{
    PanelFixture f ("old");
    f.type ("typed");
    f.store.text = "restored";
    f.ticks (8);
    EXPECT_EQ (f.notes().getText(), "typed") << "no take-over while a hand-back is pending";
    f.ticks (1);
    EXPECT_EQ (f.store.text, "typed");

    // Idle again: the next change of the processor's text is taken over.
    f.store.text = "restored again";
    f.ticks (1);
    EXPECT_EQ (f.notes().getText(), "restored again");
}

TEST (LeftConfigPanel, NotesAreCutTo2000CharactersOnTheWayToTheProcessor)
{
    PanelFixture f;
    const auto longText = juce::String::repeatedString ("abcde", 500);
    f.type (longText);
    f.ticks (9);
    ASSERT_EQ (f.store.handedBack.size(), 1u);
    EXPECT_EQ (f.store.handedBack[0], longText.substring (0, 2000));

    // Typed or pasted input stops at 2000 characters.
    f.notes().setText ({}, true);
    f.notes().insertTextAtCaret (longText);
    EXPECT_EQ (f.notes().getTotalNumChars(), 2000);
}

TEST (LeftConfigPanel, PendingNotesAreHandedBackWhenThePanelIsDestroyed)
{
    PanelFixture f ("before");
    f.type ("after");
    f.ticks (3);
    f.panel.reset();
    ASSERT_EQ (f.store.handedBack.size(), 1u);
    EXPECT_EQ (f.store.handedBack[0], "after");
}

TEST (LeftConfigPanel, WithoutCallbacksTheNotesStayLocal)
{
    {
        PanelFixture f ("ignored", false, true);
        EXPECT_TRUE (f.notes().isEmpty()) << "no getter: starts empty";
        f.store.text = "restored";
        f.ticks (3);
        EXPECT_TRUE (f.notes().isEmpty()) << "no getter: never takes over";
    }
    {
        PanelFixture f ("kept", true, false);
        f.type ("typed");
        f.ticks (9);
        EXPECT_EQ (f.panel->getCommitCountdown(), 0);
        EXPECT_EQ (f.store.text, "kept");
        f.ticks (3);
        EXPECT_EQ (f.notes().getText(), "typed") << "the processor's text never replaced what was typed";
    }
}

TEST (LeftConfigPanel, NotesTargetsAreTheNotesFieldAndWhatIsInsideIt)
{
    PanelFixture f;
    EXPECT_TRUE (f.panel->isNotesTarget (&f.notes()));
    ASSERT_GT (f.notes().getNumChildComponents(), 0);
    EXPECT_TRUE (f.panel->isNotesTarget (f.notes().getChildComponent (0)));
    EXPECT_FALSE (f.panel->isNotesTarget (f.panel.get()));
    EXPECT_FALSE (f.panel->isNotesTarget (&f.box (0)));
    EXPECT_FALSE (f.panel->isNotesTarget (nullptr));
}

// The panel inside a window on the display, so that keyboard focus is real.
struct FocusFixture : PanelFixture
{
    FocusFixture() : PanelFixture ("start")
    {
        Dorvane::Testing::tolerateXErrors();
        window.setWantsKeyboardFocus (true);
        window.setBounds (100, 100, 300, 640);
        window.addAndMakeVisible (*panel);
        window.addToDesktop (0);
        window.setVisible (true);

        // The server takes the focus request only once it has mapped the window, which takes
        // a while on a busy machine: ask until the window holds the focus and JUCE has seen it
        // arrive, so that no late focus event lands in the middle of a test.
        for (int attempt = 0; attempt < 400 && ! holdsTheFocus(); ++attempt)
        {
            window.toFront (true);
            pumpMessages();
            juce::Thread::sleep (5);
        }

        pumpMessages();
    }

    bool holdsTheFocus()
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
    }

    ~FocusFixture() { panel.reset(); }

    bool focusNotes()
    {
        for (int attempt = 0; attempt < 50 && ! notes().hasKeyboardFocus (true); ++attempt)
        {
            notes().grabKeyboardFocus();
            pumpMessages();
            juce::Thread::sleep (10);
        }
        return notes().hasKeyboardFocus (true);
    }

    juce::Component window;
};

TEST (LeftConfigPanel, EscapeOrReleaseHandsTheNotesBackAndMovesTheFocusToTheParent)
{
    const struct { const char* name; bool escape; } ways[] { { "Escape", true }, { "release", false } };

    for (const auto& way : ways)
    {
        FocusFixture f;
        ASSERT_TRUE (f.holdsTheFocus()) << way.name;
        ASSERT_TRUE (f.focusNotes()) << way.name;
        f.type ("edited");
        ASSERT_EQ (f.panel->getCommitCountdown(), 9);

        if (way.escape)
            f.notes().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            f.panel->releaseNotesFocus();
        pumpMessages();

        ASSERT_EQ (f.store.handedBack.size(), 1u) << way.name;
        EXPECT_EQ (f.store.handedBack[0], "edited") << way.name;
        EXPECT_EQ (f.panel->getCommitCountdown(), 0) << way.name;
        EXPECT_FALSE (f.notes().hasKeyboardFocus (true)) << way.name;
        EXPECT_TRUE (f.window.hasKeyboardFocus (false)) << way.name;
    }
}

TEST (LeftConfigPanel, WhileTheNotesHaveFocusRestoredTextWaitsAndReleaseDoesNothingWithoutFocus)
{
    FocusFixture f;
    f.panel->releaseNotesFocus();
    EXPECT_TRUE (f.store.handedBack.empty()) << "nothing to end while the notes have no focus";

    ASSERT_TRUE (f.focusNotes());
    f.store.text = "restored";
    f.ticks (3);
    EXPECT_EQ (f.notes().getText(), "start") << "not taken over while being edited";

    f.window.grabKeyboardFocus();
    pumpMessages();
    EXPECT_TRUE (f.store.handedBack.empty()) << "focus lost with the text unchanged sends nothing";
    f.ticks (1);
    EXPECT_EQ (f.notes().getText(), "restored");
}

TEST (LeftConfigPanel, LosingTheFocusAnyOtherWayHandsTheNotesBack)
{
    FocusFixture f;
    ASSERT_TRUE (f.focusNotes());
    f.type ("changed");
    f.box (0).grabKeyboardFocus();
    pumpMessages();
    ASSERT_EQ (f.store.handedBack.size(), 1u);
    EXPECT_EQ (f.store.handedBack[0], "changed");
    EXPECT_EQ (f.panel->getCommitCountdown(), 0);
}

} // namespace
