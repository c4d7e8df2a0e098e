#include "../presets/TestProcessor.h"
#include "editor/DesignPalettes.h"
#include "editor/DorvaneHeader.h"
#include "editor/DorvaneLookAndFeel.h"
#include "presets/PresetManager.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

// JUCE's own message pump, one message at a time: the only way for a test without a modal loop
// to let the pop-up machinery finish its asynchronous work.
namespace juce
{
// JUCE defines this function but does not declare it in its public headers, so namespace, name and
// parameter must match the definition or the program does not link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace Dorvane
{
// The header keeps its state private; tests read it through this friend.
struct DorvaneHeaderProbe
{
    DorvaneHeader& h;

    juce::Rectangle<float> area (const juce::String& name) const
    {
        // Holds pointers to the live members, so a lookup after a resize gives the new rectangle.
        const std::pair<const char*, const juce::Rectangle<float>*> areas[] = {
            { "logo", &h.logoBounds },       { "prev", &h.prevBounds },       { "next", &h.nextBounds },
            { "preset", &h.presetBounds },   { "reload", &h.reloadBounds },   { "forward", &h.forwardBounds },
            { "delta", &h.deltaBounds },     { "slotA", &h.slotABounds },     { "slotB", &h.slotBBounds },
            { "ring", &h.ringBounds },       { "options", &h.optionsBounds }, { "bypass", &h.bypassBounds } };

        for (const auto& [n, r] : areas)
            if (name == n)
                return *r;

        // Marks the test as failed and carries on with an empty rectangle. An ASSERT macro would
        // not compile here, because it returns without a value.
        ADD_FAILURE() << "no area " << name;
        return {};
    }

    // The names of the hover flags that are set, in declaration order.
    juce::String hovered() const
    {
        const std::pair<const char*, bool> flags[] = {
            { "logo", h.logoHover },       { "prev", h.prevHover },       { "next", h.nextHover },
            { "preset", h.presetHover },   { "reload", h.reloadHover },   { "forward", h.forwardHover },
            { "delta", h.deltaHover },     { "slotA", h.slotAHover },     { "slotB", h.slotBHover },
            { "ring", h.ringHover },       { "options", h.optionsHover }, { "bypass", h.bypassHover } };

        juce::StringArray names;
        for (const auto& [n, on] : flags)
            if (on)
                names.add (n);
        // Two flags set at once would give "prev preset", so a match with a single name also
        // proves that the other flags are off.
        return names.joinIntoString (" ");
    }

    bool logoPressed() const { return h.logoPressed; }
    // The header's own copy of the parameter. After a change by the host it stays behind until the
    // next tick.
    bool bypassed() const { return h.bypassed; }
    // What the header shows. A click changes it at once, while lastDeltaState below keeps the
    // value from the last read, so the two can differ until a tick.
    bool deltaActive() const { return h.deltaActive; }
    bool lastDeltaState() const { return h.lastDeltaState; }
    bool ringActive() const { return h.ringActive; }

    juce::PopupMenu presetMenu() const { return h.buildPresetMenu(); }
    juce::PopupMenu optionsMenu() const { return h.buildOptionsMenu(); }
    void choosePreset (int id) { h.presetMenuChosen (id); }
    void chooseOption (int id) { h.optionsMenuChosen (id); }
    // choosePreset needs a living header; this returns a function object that a test can keep and
    // call after the header has been destroyed.
    std::function<void (int)> presetHandler() { return h.handlerFor (&DorvaneHeader::presetMenuChosen); }
    std::function<void (int)> optionsHandler() { return h.handlerFor (&DorvaneHeader::optionsMenuChosen); }
};
} // namespace Dorvane

namespace
{
using Dorvane::DorvaneHeader;
using Dorvane::DorvaneHeaderProbe;
using Dorvane::PresetManager;
using Dorvane::Testing::TestProcessor;
namespace Colors = Dorvane::Colors;

void pumpMessages()
{
    // The argument true makes the call return false when nothing is pending instead of waiting.
    // The limit of 1000 ends the loop even if messages keep posting new ones.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

// Counts the header's repaint requests: JUCE hands every repaint of a visible component to its
// cached image first.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& countToBump) : count (countToBump) {}
    // Stays empty because the tests draw by calling the header's paint themselves, which does not
    // go through the cached image.
    void paint (juce::Graphics&) override {}
    // JUCE reports a full repaint here and a partial one through invalidate, so both have to
    // count. Returning true lets the request continue as usual.
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int& count;
};

juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at,
                             juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                             bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    // Press position equals event position, press time equals event time, and the click count is
    // 1. Distance and time therefore say nothing about a drag; only the dragged flag does.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, dragged };
}

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// A header over the real tree and preset manager, with the callbacks the editor gives it.
class HeaderTest : public ::testing::Test
{
protected:
    TestProcessor processor;
    // Built on the processor's tree, so it has to come after the processor. The header uses both
    // and the look-and-feel as well; it is declared last so that it is destroyed before them.
    PresetManager presets { processor.tree };
    Dorvane::DorvaneLookAndFeel lookAndFeel; // the editor's, which draws the header's menus
    int repaints = 0;
    std::vector<bool> ringCalls;
    std::unique_ptr<DorvaneHeader> header;

    void SetUp() override
    {
        Dorvane::Testing::tolerateXErrors();
        makeHeader (editorDeltaToggle(), editorDeltaState());
    }

    // Menus and boxes are told to close first, then the header goes, and only then are messages
    // pumped. Callbacks still waiting thus run without a header but while the processor and
    // presets exist, and they do not spill into the next test.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        header.reset();
        pumpMessages();
    }

    std::function<void (bool)> editorDeltaToggle()
    {
        // Captures the fixture and not the header, so the callback does not depend on which header
        // is current. The value is normalised, hence 1 for on and 0 for off.
        return [this] (bool on)
        {
            if (auto* p = processor.tree.getParameter ("delta"))
                p->setValueNotifyingHost (on ? 1.0f : 0.0f);
        };
    }

    std::function<bool()> editorDeltaState()
    {
        return [this]
        {
            // Reads the current raw value on each call, so a change made by the host shows up
            // without a listener. Above 0.5 counts as on, and a missing parameter counts as off.
            auto* raw = processor.tree.getRawParameterValue ("delta");
            return raw != nullptr && raw->load() > 0.5f;
        };
    }

    void makeHeader (std::function<void (bool)> deltaToggle, std::function<bool()> deltaState,
                     int width = 1244, int height = 48)
    {
        // The old header is destroyed before the new one is built, so two headers never work on
        // the same tree and presets at once. The default size, 1244 x 48, is the one that the
        // coordinates in the tests refer to.
        header.reset();
        header = std::make_unique<DorvaneHeader> (processor.tree, presets,
                                                  [this] (bool on) { ringCalls.push_back (on); },
                                                  nullptr, nullptr,
                                                  std::move (deltaToggle), std::move (deltaState));
        header->setLookAndFeel (&lookAndFeel);
        header->setBounds (0, 0, width, height);
        // Components start hidden, and JUCE drops the repaint requests of hidden ones, so without
        // this the counter would stay at zero.
        header->setVisible (true);
        // The component takes ownership of the counter, hence the bare new. The counter refers to
        // the fixture's repaints, which must therefore outlive the header.
        header->setCachedComponentImage (new RepaintCounter (repaints));
        // Installing the cached image asks for a repaint itself, and an earlier header may have
        // left a count behind; neither belongs to the test.
        repaints = 0;
    }

    // The probe holds a plain reference, so it must not be kept across makeHeader or a reset.
    // Tests ask for a new one at each use.
    DorvaneHeaderProbe probe() { return { *header }; }

    // Sends the mouse-down alone, since the buttons act on the press. The word mark waits for the
    // release, which its own test sends. No move is sent either, so hover flags keep their state.
    void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton) { header->mouseDown (mouseEvent (*header, at, mods)); }
    void move (juce::Point<float> at) { header->mouseMove (mouseEvent (*header, at, {})); }
    // Runs the timer's work by hand, so a test decides when the header polls and does not wait for
    // real time.
    void tick() { header->timerCallback(); }

    juce::Point<float> centreOf (const char* area) { return probe().area (area).getCentre(); }
    // The id must exist, because the lookup returns null for an unknown one.
    float raw (const char* id) { return processor.tree.getRawParameterValue (id)->load(); }
};

//==============================================================================
TEST_F (HeaderTest, AreasFollowTheWidthAndKeepTheirProportions)
{
    struct Row { const char* area; juce::Rectangle<float> atReference; };
    // The rectangles are x, y, width and height at 1244 x 48, where both scale factors are 1 and
    // exact comparison works.
    const Row rows[] = {
        { "logo", { 26, 8, 190, 32 } },     { "prev", { 393, 7, 38, 34 } },     { "next", { 793, 7, 38, 34 } },
        { "preset", { 393, 7, 438, 34 } },  { "reload", { 870, 11, 26, 26 } },  { "forward", { 910, 11, 26, 26 } },
        { "delta", { 970, 10, 28, 28 } },   { "slotA", { 1025, 11, 26, 26 } },  { "slotB", { 1065, 11, 26, 26 } },
        { "ring", { 1108, 11, 26, 26 } },   { "options", { 1152, 11, 26, 26 } }, { "bypass", { 1195, 9, 30, 30 } } };

    for (const auto& row : rows)
        EXPECT_EQ (probe().area (row.area), row.atReference) << row.area;

    // Twice the size: every value doubles.
    header->setSize (2488, 96);
    for (const auto& row : rows)
        EXPECT_EQ (probe().area (row.area), row.atReference * 2.0f) << row.area;

    // The editor's smallest window: x follows the width, sizes the smaller scale, and the
    // display's height leaves its margins (34 s against H - 12 sy).
    header->setSize (900, 35);
    // Here sx is about 0.7235 and sy about 0.7292, so s takes sx. The display height is then the
    // smaller of 34 s = 24.6 and 35 - 8.75 = 26.25, which is 24.6.
    const auto sx = 900.0f / 1244.0f, sy = 35.0f / 48.0f, s = juce::jmin (sx, sy);
    const auto hb = juce::jmin (34.0f * s, 35.0f - 12.0f * sy);
    // x is scaled by sx, giving about 770.5, and the width by s, giving about 18.8. The two
    // factors part company once the window is wider in proportion than the reference.
    EXPECT_FLOAT_EQ (probe().area ("slotB").getX(), 1065.0f * sx);
    EXPECT_FLOAT_EQ (probe().area ("slotB").getWidth(), 26.0f * s);
    EXPECT_FLOAT_EQ (probe().area ("preset").getHeight(), hb);
    // At the reference size both edges are at 831 (793 + 38 and 393 + 438). Because positions and
    // sizes can scale differently, the arrow has to be kept flush with the display.
    EXPECT_FLOAT_EQ (probe().area ("next").getRight(), probe().area ("preset").getRight());
}

//==============================================================================
// What one press changes, seen from outside the header.
struct Observed
{
    int presetIndex, activeSlot;
    bool bypass, delta, ring, logoPressed, menuOpened, repainted;
    size_t ringCalls;

    // Compares all members, so a press that also changes something it should leave alone fails
    // too.
    bool operator== (const Observed&) const = default;
};

// GoogleTest uses this operator to print both sides of a mismatch by name; without it the message
// would show raw bytes.
std::ostream& operator<< (std::ostream& os, const Observed& o)
{
    return os << "preset " << o.presetIndex << ", slot " << o.activeSlot << ", bypass " << o.bypass
              << ", delta " << o.delta << ", ring " << o.ring << ", logoPressed " << o.logoPressed
              << ", menu " << o.menuOpened << ", repainted " << o.repainted << ", ringCalls " << o.ringCalls;
}

// The arrows lie inside the display: 395 falls in the previous arrow (393 to 431) and in the
// display (393 to 831), yet only the arrow may act. Right and bottom edges are outside, so y = 7
// opens the menu, whereas y = 41 (7 + 34) and x = 216 (26 + 190) do nothing.
TEST_F (HeaderTest, EachPressActsOnTheFirstAreaThatHoldsItInTableOrder)
{
    enum Change { nothing, previous, next, bypass, delta, slotB, ring };
    struct Row
    {
        const char* name;
        juce::Point<float> at;
        Change change;
        bool logoPressed, menuOpened, repainted;
    };

    // Preset 5 on slot A: every button has something to change.
    const Row rows[] = {
        { "word mark",           { 100, 24 },  nothing,  true,  false, false },
        { "previous arrow",      { 395, 24 },  previous, false, false, true },
        { "next arrow",          { 829, 24 },  next,     false, false, true },
        { "display between",     { 600, 24 },  nothing,  false, true,  false },
        { "display top edge",    { 600, 7 },   nothing,  false, true,  false },
        { "reload",              { 883, 24 },  nothing,  false, false, true },
        { "forward",             { 923, 24 },  nothing,  false, false, true },
        { "delta",               { 984, 24 },  delta,    false, false, true },
        { "A while A is active", { 1038, 24 }, nothing,  false, false, true },
        { "B",                   { 1078, 24 }, slotB,    false, false, true },
        { "twin ring",           { 1121, 24 }, ring,     false, false, true },
        { "options",             { 1165, 24 }, nothing,  false, true,  false },
        { "bypass",              { 1210, 24 }, bypass,   false, false, true },
        { "between reload and forward", { 903, 24 }, nothing, false, false, false },
        { "below the display",   { 600, 41 },  nothing,  false, false, false },
        { "right of the word mark", { 216, 24 }, nothing, false, false, false } };

    for (const auto mods : { leftButton, rightButton })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (mods == rightButton ? ", right button" : ", left button"));

            // A new header for each row starts with the ring off and no pending link press.
            makeHeader (editorDeltaToggle(), editorDeltaState());
            // The preset manager and the processor outlive the header, so slot, parameters and
            // preset from the previous row are put back by hand.
            if (presets.getActiveSlot() != 0)
                presets.toggleAB();
            processor.set ("bypass", 0.0f);
            processor.set ("delta", 0.0f);
            presets.loadPreset (5);
            ringCalls.clear();
            // Lets the header take in the values just set, so that a repaint counted afterwards
            // comes from the press.
            tick();
            repaints = 0;

            press (row.at, mods);

            // A right press on the word mark is no link press, and nothing else lies there.
            const auto isWordMark = juce::String (row.name) == "word mark";
            // From preset 5 the arrows lead to 4 or 6. The remaining fields follow from the row,
            // so anything the row does not mention is expected to stay unchanged.
            Observed expected { row.change == previous ? 4 : row.change == next ? 6 : 5,
                                row.change == slotB ? 1 : 0,
                                row.change == bypass,
                                row.change == delta,
                                row.change == ring,
                                row.logoPressed && ! (isWordMark && mods == rightButton),
                                row.menuOpened,
                                row.repainted,
                                row.change == ring ? size_t (1) : size_t (0) };

            // dismissAllActiveMenus returns true if it found a menu to close, so it is both the
            // check for an opened menu and the way to shut it.
            Observed actual { presets.getCurrentPresetIndex(), presets.getActiveSlot(),
                              raw ("bypass") > 0.5f, raw ("delta") > 0.5f, probe().ringActive(),
                              probe().logoPressed(), juce::PopupMenu::dismissAllActiveMenus(),
                              repaints > 0, ringCalls.size() };

            EXPECT_EQ (actual, expected);
            // The dismissed menu finishes its work through posted messages; they run here, before
            // the next row replaces the header.
            pumpMessages();
        }
    }
}

TEST_F (HeaderTest, ReloadAppliesTheCurrentPresetAgainAndTheSlotButtonsSwitchOnlyToTheOtherSlot)
{
    presets.loadPreset (12);
    const auto rateOfPreset = processor.value ("rate");
    // Moves the parameter away from the preset without changing the preset index, so the reload
    // has something to undo.
    processor.set ("rate", rateOfPreset + 1.0f);

    press (centreOf ("reload"));
    EXPECT_EQ (presets.getCurrentPresetIndex(), 12);
    EXPECT_FLOAT_EQ (processor.value ("rate"), rateOfPreset);

    // B holds the defaults from construction; A keeps preset 12 while B is heard.
    press (centreOf ("slotB"));
    EXPECT_EQ (presets.getActiveSlot(), 1);
    const auto rateOnB = processor.value ("rate");

    repaints = 0;
    // A second press on the active slot must not toggle again, which would lead back to A. It
    // still asks for one repaint.
    press (centreOf ("slotB"));
    EXPECT_EQ (presets.getActiveSlot(), 1);
    EXPECT_FLOAT_EQ (processor.value ("rate"), rateOnB);
    EXPECT_EQ (repaints, 1);

    press (centreOf ("slotA"));
    EXPECT_EQ (presets.getActiveSlot(), 0);
    EXPECT_FLOAT_EQ (processor.value ("rate"), rateOfPreset);
}

//==============================================================================
TEST_F (HeaderTest, HoverMarksTheAreaUnderThePointerAndTheCursorShowsWhetherItIsAControl)
{
    // Neighbouring points pin the edges: the previous arrow ends at 393 + 38 = 431, so 430.9 is
    // still the arrow and 431 the display. The bypass button ends at 9 + 30 = 39, so y = 39 is
    // outside.
    struct Row { juce::Point<float> at; const char* hovered; };
    const Row rows[] = {
        { { 26, 8 }, "logo" },             // half-open: left and top edges belong to the area
        { { 215.9f, 39.9f }, "logo" },
        { { 216, 24 }, "" },               // ... right and bottom edges do not
        { { 100, 40 }, "" },
        { { 395, 24 }, "prev" },           // an arrow is not the display
        { { 430.9f, 24 }, "prev" },
        { { 431, 24 }, "preset" },
        { { 792.9f, 24 }, "preset" },
        { { 793, 24 }, "next" },
        { { 883, 24 }, "reload" },         { { 903, 24 }, "" },
        { { 923, 24 }, "forward" },        { { 984, 24 }, "delta" },
        { { 1038, 24 }, "slotA" },         { { 1058, 24 }, "" },
        { { 1078, 24 }, "slotB" },         { { 1121, 24 }, "ring" },
        { { 1165, 24 }, "options" },       { { 1210, 24 }, "bypass" },
        { { 1210, 39 }, "" },              { { 1240, 24 }, "" } };

    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    const auto normal = juce::MouseCursor (juce::MouseCursor::NormalCursor);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.at.toString());
        repaints = 0;
        // All rows use the same header, so each move also has to clear the flag set by the row
        // before it.
        move (row.at);
        EXPECT_EQ (probe().hovered(), juce::String (row.hovered));
        EXPECT_TRUE (header->getMouseCursor() == (*row.hovered != 0 ? hand : normal));
        EXPECT_EQ (repaints, 1); // every move repaints, changed or not
    }

    // Leaving the header clears every flag and a pending link press.
    move (centreOf ("options"));
    // Now a hover flag and a pending press are both set, which gives the exit below one of each to
    // clear.
    press (centreOf ("logo"));
    ASSERT_TRUE (probe().logoPressed());
    repaints = 0;
    header->mouseExit (mouseEvent (*header, { 600, 60 }, {}));
    EXPECT_EQ (probe().hovered(), juce::String());
    EXPECT_FALSE (probe().logoPressed());
    EXPECT_TRUE (header->getMouseCursor() == normal);
    EXPECT_EQ (repaints, 1);
}

//==============================================================================
// A stand-in browser: the first xdg-open on PATH, appending each address it is given to a file.
class FakeBrowser
{
public:
    FakeBrowser()
    {
        auto script = dir.getFile ("xdg-open");
        // Plain "\n" endings are required: a carriage return after /bin/sh would become part of
        // the interpreter's name and the script would not start. The script appends with >>, so
        // repeated launches add up in one file.
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record().getFullPathName() + "'\n",
                                false, false, "\n");
        // Without the execute permission the search along PATH would pass over this file and could
        // find a real browser launcher.
        script.setExecutePermission (true);

        // Child processes inherit PATH. The folder goes in front so that its script is found
        // first, and the old entries stay so that other programs are still found.
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        ::setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    // The body runs before the members are destroyed, so PATH stops naming the folder before the
    // folder is deleted.
    ~FakeBrowser() { ::setenv ("PATH", oldPath.toRawUTF8(), 1); }

    juce::File record() const { return dir.getFile ("opened.txt"); }

    juce::StringArray opened() const
    {
        // Before the first launch there is no record file; it then loads as empty text and the
        // list has no entries.
        juce::StringArray lines;
        lines.addLines (record().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // The browser runs in a process of its own: wait for it to report.
    juce::StringArray openedAfterWaitingFor (int count) const
    {
        // Polls every 10 ms for at most 500 rounds, about 5 seconds, and returns as soon as enough
        // lines are there. After a timeout it returns what it has, so the caller must compare the
        // count.
        for (int i = 0; i < 500 && opened().size() < count; ++i)
            juce::Thread::sleep (10);
        return opened();
    }

private:
    struct TemporaryDirectory
    {
        // The member initialiser of folder has already picked an unused name by now, so an earlier
        // run's directory is not reused. The destructor removes the directory with the script and
        // the record.
        TemporaryDirectory() { folder.createDirectory(); }
        ~TemporaryDirectory() { folder.deleteRecursively(); }
        juce::File getFile (const juce::String& name) const { return folder.getChildFile (name); }
        juce::String getFullPathName() const { return folder.getFullPathName(); }
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("ombrava-browser", {}, false);
    } dir;
    juce::String oldPath;
};

TEST_F (HeaderTest, TheWordMarkOpensTheWebPageOnlyForALeftPressReleasedInsideWithoutADrag)
{
    // Has to exist before the first press, since a launch looks up xdg-open through the PATH in
    // force at that moment.
    FakeBrowser browser;

    struct Row
    {
        const char* name;
        juce::ModifierKeys button;
        juce::Point<float> releaseAt;
        bool dragged, leftFirst, opens;
    };
    const Row rows[] = {
        { "left click",                  leftButton,  { 120, 20 }, false, false, true },
        { "dragged within",              leftButton,  { 120, 20 }, true,  false, false },
        { "released outside",            leftButton,  { 300, 20 }, false, false, false },
        { "released on the right edge",  leftButton,  { 216, 20 }, false, false, false },
        { "right click",                 rightButton, { 120, 20 }, false, false, false },
        { "left the header in between",  leftButton,  { 120, 20 }, false, true,  false },
        { "left click at the top left",  leftButton,  { 26, 8 },   false, false, true } };

    // Only two of the seven rows, the first and the last, open the page, so the count ends at 2.
    int expectedOpens = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The press lands inside the word mark in all rows; what differs is the button, what
        // happens in between, and the release.
        press ({ 100, 24 }, row.button);
        if (row.leftFirst)
            header->mouseExit (mouseEvent (*header, { 100, 60 }, {}));
        header->mouseUp (mouseEvent (*header, row.releaseAt, row.button, row.dragged));
        // Whatever the outcome, the release leaves no press pending that a later row could
        // complete.
        EXPECT_FALSE (probe().logoPressed());

        if (row.opens)
        {
            // Only rows that should open wait here. A launch from another row would add a line of
            // its own and be caught by the count after the loop.
            EXPECT_EQ (browser.openedAfterWaitingFor (++expectedOpens).size(), expectedOpens);
        }
    }

    // Time for a stray browser launch to show up before the final count.
    juce::Thread::sleep (300);
    const auto opened = browser.opened();
    ASSERT_EQ (opened.size(), expectedOpens);
    for (const auto& address : opened)
        EXPECT_EQ (address, "https://www.dorvanestudio.com");
}

//==============================================================================
TEST_F (HeaderTest, BypassClickWritesTheParameterAtOnceAndAHostChangeShowsWithinOneTick)
{
    // A first tick takes in the starting value, so the repaint counts below reflect only the
    // changes made in this test.
    tick();
    ASSERT_FALSE (probe().bypassed());

    press (centreOf ("bypass"));
    EXPECT_EQ (raw ("bypass"), 1.0f);
    EXPECT_TRUE (probe().bypassed());

    press (centreOf ("bypass"), rightButton);
    EXPECT_EQ (raw ("bypass"), 0.0f);
    EXPECT_FALSE (probe().bypassed());

    // The host switches it: one tick shows it and repaints once; quiet ticks repaint nothing.
    repaints = 0;
    tick();
    EXPECT_EQ (repaints, 0);
    processor.set ("bypass", 1.0f);
    tick();
    EXPECT_TRUE (probe().bypassed());
    EXPECT_EQ (repaints, 1);
    tick();
    EXPECT_EQ (repaints, 1);
}

TEST_F (HeaderTest, DeltaClickGoesThroughTheEditorCallbacksAndFollowsTheHost)
{
    press (centreOf ("delta"));
    EXPECT_EQ (raw ("delta"), 1.0f);
    EXPECT_TRUE (probe().deltaActive());
    EXPECT_FALSE (probe().lastDeltaState());

    // The click left the last read alone, so the next tick repaints once, then nothing.
    repaints = 0;
    tick();
    EXPECT_TRUE (probe().deltaActive());
    EXPECT_EQ (repaints, 1);
    tick();
    EXPECT_EQ (repaints, 1);

    processor.set ("delta", 0.0f);
    tick();
    EXPECT_FALSE (probe().deltaActive());
    EXPECT_EQ (repaints, 2);
}

TEST_F (HeaderTest, DeltaStateComesFromItsSourceWhenThereIsOne)
{
    struct Row
    {
        const char* name;
        bool deltaBefore, withToggle, withSource;
        bool shownAtStart, shownAfterClick, shownAfterTick;
    };
    // Second row: the source stays off, so the click shows on until the tick reads the source
    // again and turns it off. Third row: the parameter is on, but without a source the header
    // starts as off, and the click then holds through the tick. In the last row the click works on
    // the header's own state alone.
    const Row rows[] = {
        { "editor callbacks, delta on",      true,  true,  true,  true,  false, false },
        { "source that ignores the click",   false, false, true,  false, true,  false },
        { "no source: the click decides",    true,  true,  false, false, true,  true },
        { "no callbacks at all",             false, false, false, false, true,  true } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Set before the header is built, because the first check runs before any tick: with a
        // source, the header must show the value from the start.
        processor.set ("delta", row.deltaBefore ? 1.0f : 0.0f);
        makeHeader (row.withToggle ? editorDeltaToggle() : nullptr,
                    row.withSource ? editorDeltaState() : nullptr);

        EXPECT_EQ (probe().deltaActive(), row.shownAtStart);
        press (centreOf ("delta"));
        EXPECT_EQ (probe().deltaActive(), row.shownAfterClick);
        tick();
        EXPECT_EQ (probe().deltaActive(), row.shownAfterTick);
    }
}

//==============================================================================
TEST_F (HeaderTest, PresetMenuListsTheBankInOrderWithTheCurrentPresetTicked)
{
    presets.loadPreset (7);

    int expectedId = 1;
    // Ids run from 1 because JUCE reports 0 for a menu closed without a choice. The preset at
    // index k therefore has id k + 1, and index 7 is ticked at id 8.
    const auto menu = probe().presetMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        SCOPED_TRACE (item.itemID);
        // Stops at the first gap or swap; otherwise every later name would be compared with the
        // wrong preset.
        ASSERT_EQ (item.itemID, expectedId);
        EXPECT_EQ (item.text, presets.getPresetName (expectedId - 1));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, expectedId == 8);
        ++expectedId;
    }
    // The counter has moved one past the last id, so subtracting 1 gives the number of entries
    // seen.
    EXPECT_EQ (expectedId - 1, presets.getNumPresets());

    // Choosing id k loads preset k - 1; a dismissed menu (id 0) changes nothing.
    repaints = 0;
    probe().choosePreset (148);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 147);
    EXPECT_EQ (repaints, 1);
    probe().choosePreset (0);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 147);
    EXPECT_EQ (repaints, 1);
    probe().choosePreset (1);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 0);
}

TEST_F (HeaderTest, OptionsMenuOffersResetCopyAndAbout)
{
    struct Entry { int id; juce::String text; bool separator; };
    std::vector<Entry> entries;
    const auto menu = probe().optionsMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        entries.push_back ({ item.itemID, item.text, item.isSeparator });
    }

    // The separator counts as an item: three choices and one line make four. The assertion also
    // guards the indexing below, and id 2 belongs to no entry.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Reset to Default State");
    EXPECT_TRUE (entries[1].separator);
    EXPECT_EQ (entries[2].id, 3);
    EXPECT_EQ (entries[2].text, "Copy State A to B");
    EXPECT_EQ (entries[3].id, 4);
    EXPECT_EQ (entries[3].text, "About OMBRAVA DORVANE");
}

TEST_F (HeaderTest, ResetLoadsTheFirstPresetOnTheSlotInUse)
{
    // Works on slot B, so a reset that switched back to A would be noticed.
    presets.toggleAB();
    presets.loadPreset (40);
    // Leaves the parameter off its preset value, so changing the preset index alone would not be
    // enough to pass.
    processor.set ("rate", 0.5f);

    probe().chooseOption (1);

    EXPECT_EQ (presets.getCurrentPresetIndex(), 0);
    EXPECT_EQ (presets.getActiveSlot(), 1);
    for (const auto& [id, value] : presets.getFactoryPresets()[0].values)
    {
        // The expected value makes the same trip to 0..1 and back that a stored parameter value
        // makes, so rounding or snapping by its range does not count as a difference.
        auto& p = processor.parameter (id);
        EXPECT_FLOAT_EQ (processor.value (id), p.convertFrom0to1 (p.convertTo0to1 (value))) << id;
    }
}

TEST_F (HeaderTest, CopyAToBAndIdsWithoutAnEntryLeaveSlotAndParametersAlone)
{
    presets.toggleAB();
    presets.loadPreset (9);

    // Takes the whole tree as text, so a change to any parameter or property in it shows up in one
    // comparison.
    const auto state = [this] { return processor.tree.copyState().toXmlString(); };
    const auto before = state();

    // Id 3, the copy, comes first; the others are a dismissed menu (0), the unused id 2, one past
    // the last entry (5) and a negative id. None of them may disturb what the copy wrote, which is
    // checked after the loop.
    for (const auto id : { 3, 0, 2, 5, -1 })
    {
        SCOPED_TRACE (id);
        probe().chooseOption (id);
        EXPECT_EQ (presets.getActiveSlot(), 1);
        EXPECT_EQ (presets.getCurrentPresetIndex(), 9);
        EXPECT_EQ (state(), before);
        // An id without an entry must not fall through to the about box either.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    // The copy took: switching to A brings back what B had.
    presets.toggleAB();
    EXPECT_EQ (state(), before);
}

TEST (HeaderAboutBox, HasTheProductTheMakerAndTheWebAddress)
{
    EXPECT_EQ (DorvaneHeader::aboutTitle(), "OMBRAVA by DORVANE STUDIO");
    EXPECT_EQ (DorvaneHeader::aboutMessage(),
               "DORVANE OMBRAVA v1.0.0\n"
               "Analog-Character Multiphase Chorus Effect\n"
               "\n"
               "Developer: DORVANE STUDIO\n"
               "Company: DORVANE STUDIO\n"
               "Website: https://www.dorvanestudio.com\n"
               "\n"
               "Crafted with JUCE framework.");
}

TEST_F (HeaderTest, AboutEntryShowsTheInformationBoxWithItsOkButton)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Boxes are counted for the whole program, so a box left over from another test would make the
    // checks below look at the wrong one.
    ASSERT_EQ (modal.getNumModalComponents(), 0);

    probe().chooseOption (4);

    ASSERT_EQ (modal.getNumModalComponents(), 1);
    // Gives null if the modal component is of another type, and the assertion that follows stops
    // the test before it is used.
    auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), DorvaneHeader::aboutTitle());
    ASSERT_EQ (box->getNumButtons(), 1);
    juce::StringArray buttons;
    // Walks through the children and keeps those that are buttons, to read their texts.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ("OK"));

    // The box lives on its own: closing the header leaves it up.
    header.reset();
    EXPECT_EQ (modal.getNumModalComponents(), 1);
}

TEST_F (HeaderTest, AMenuChoiceArrivingAfterTheHeaderClosedDoesNothing)
{
    // Both handlers are taken while the header exists; calling them later stands for a menu result
    // that arrives late.
    auto presetHandler = probe().presetHandler();
    auto optionsHandler = probe().optionsHandler();

    // While the header lives, the handlers act.
    presetHandler (21);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 20);

    header.reset();
    presetHandler (31);
    // Id 1 would reset to preset 0 and id 4 would open the about box, so the last two checks cover
    // one effect each. The preset handler's id 31 would have loaded index 30.
    optionsHandler (1);
    optionsHandler (4);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 20);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (HeaderTest, AChoiceMadeJustBeforeTheHeaderClosesIsDropped)
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (const auto open : { &DorvaneHeader::showPresetMenu, &DorvaneHeader::showOptionsMenu })
    {
        makeHeader (editorDeltaToggle(), editorDeltaState());
        // Result 1 means preset 0 in the first menu and a reset to preset 0 in the second. An
        // index still at 3 therefore shows for both menus that the choice was dropped.
        presets.loadPreset (3);
        ((*header).*open)();
        ASSERT_EQ (modal.getNumModalComponents(), 1);

        // The user picks an entry; JUCE runs the handler later, after the editor has gone.
        modal.getModalComponent (0)->exitModalState (1);
        header.reset();
        pumpMessages();

        EXPECT_EQ (modal.getNumModalComponents(), 0);
        EXPECT_EQ (presets.getCurrentPresetIndex(), 3);
    }
}

//==============================================================================
// The header drawn over the editor's background, as the editor shows it.
juce::Image render (DorvaneHeader& header)
{
    juce::Image image (juce::Image::ARGB, header.getWidth(), header.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (Colors::backgroundDark);
    header.paint (g);
    return image;
}

// Each channel within a tolerance: edges are anti-aliased.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    // The 8-bit channels are widened to int before the subtraction, so 10 - 12 gives -2 and not
    // 254. Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Whether any pixel of the region shows the colour: strokes cover few whole pixels.
bool regionShows (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 20)
{
    // getBottom and getRight are one past the last pixel, hence the strict comparisons.
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

juce::Array<juce::uint32> pixelsIn (const juce::Image& image, juce::Rectangle<int> region)
{
    // Collected row by row, so two lists from the same region are equal only if all pixels match
    // in place.
    juce::Array<juce::uint32> pixels;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            pixels.add (image.getPixelAt (x, y).getARGB());
    return pixels;
}

juce::Colour over (juce::Colour background, juce::Colour paint)
{
    // Works out the expected blend from the palette: bluePrimary at 0.22 over the background
    // raises blue from 29 to about 78 (29 + 0.22 x 221).
    return background.overlaidWith (paint);
}

TEST_F (HeaderTest, RenderShowsHoverAndOnStatesOfTheControls)
{
    const auto background = Colors::backgroundDark;
    // Whole-pixel positions for the 1244 x 48 header that SetUp makes; at another size they would
    // miss their targets.
    const juce::Point<int> displayFill { 440, 10 }, deltaFill { 984, 13 }, bypassHalo { 1210, 30 }, optionsDot { 1164, 23 };
    const juce::Rectangle<int> prevChevron { 410, 16, 12, 16 }, reloadIcon { 872, 13, 22, 22 },
                               rings { 1108, 11, 26, 26 }, powerGlyph { 1198, 12, 24, 24 };

    processor.set ("bypass", 0.0f);
    move ({ 1240, 44 }); // over nothing
    auto idle = render (*header);

    // Nothing behind the controls is filled.
    EXPECT_EQ (idle.getPixelAt (340, 5), background);
    EXPECT_EQ (idle.getPixelAt (1240, 44), background);
    // Idle display, chevron, icons, dots; no delta background; the effect on, with its halo.
    EXPECT_EQ (idle.getPixelAt (displayFill.x, displayFill.y), juce::Colour (0xFF020F1Cu));
    // Checked in pairs: the absence of white alone would also hold if the chevron were not drawn,
    // so the muted colour must be there too.
    EXPECT_FALSE (regionShows (idle, prevChevron, Colors::textWhite));
    EXPECT_TRUE (regionShows (idle, prevChevron, Colors::textMuted));
    EXPECT_FALSE (regionShows (idle, reloadIcon, Colors::textWhite));
    EXPECT_EQ (idle.getPixelAt (deltaFill.x, deltaFill.y), background);
    EXPECT_EQ (idle.getPixelAt (optionsDot.x, optionsDot.y), Colors::textMuted);
    EXPECT_TRUE (near (idle.getPixelAt (bypassHalo.x, bypassHalo.y), over (background, Colors::bluePrimary.withAlpha (0.28f)), 2));
    EXPECT_TRUE (regionShows (idle, powerGlyph, Colors::blueBright));
    EXPECT_FALSE (regionShows (idle, rings, Colors::bluePrimary));

    // Hovered display (between the arrows): lighter fill.
    move ({ 600, 24 });
    EXPECT_EQ (render (*header).getPixelAt (displayFill.x, displayFill.y), juce::Colour (0xFF06192Cu));

    // Over an arrow the display is not hovered, and that chevron turns white.
    move ({ 400, 24 });
    auto overArrow = render (*header);
    EXPECT_EQ (overArrow.getPixelAt (displayFill.x, displayFill.y), juce::Colour (0xFF020F1Cu));
    EXPECT_TRUE (regionShows (overArrow, prevChevron, Colors::textWhite));

    move (centreOf ("reload"));
    EXPECT_TRUE (regionShows (render (*header), reloadIcon, Colors::textWhite));

    move (centreOf ("options"));
    EXPECT_EQ (render (*header).getPixelAt (optionsDot.x, optionsDot.y), Colors::textWhite);

    // Delta: a background only when hovered or on; when on, hovering changes nothing.
    move ({ deltaFill.x + 0.5f, deltaFill.y + 0.5f });
    EXPECT_EQ (render (*header).getPixelAt (deltaFill.x, deltaFill.y), juce::Colour (0xFF06192Cu));
    // The pointer still counts as over the button, as a press sends no move. The render below
    // therefore shows the button both on and hovered.
    press (centreOf ("delta"));
    const auto deltaOn = over (background, Colors::bluePrimary.withAlpha (0.22f));
    auto deltaOnHovered = render (*header);
    EXPECT_TRUE (near (deltaOnHovered.getPixelAt (deltaFill.x, deltaFill.y), deltaOn, 2));
    EXPECT_TRUE (regionShows (deltaOnHovered, probe().area ("delta").toNearestInt(), Colors::blueBright));
    move ({ 1240, 44 });
    const auto deltaArea = probe().area ("delta").toNearestInt();
    // Compares all pixels of the button, so any trace of hover on an active button fails.
    EXPECT_EQ (pixelsIn (render (*header), deltaArea), pixelsIn (deltaOnHovered, deltaArea));

    // Twin rings on: blue rings; off and hovered: the same pixels as off and idle.
    move (centreOf ("ring"));
    // The idle image was taken with the pointer elsewhere, so equality shows that hovering the
    // inactive rings changes nothing.
    EXPECT_EQ (pixelsIn (render (*header), rings), pixelsIn (idle, rings));
    press (centreOf ("ring"));
    EXPECT_TRUE (regionShows (render (*header), rings, Colors::bluePrimary));

    // Bypassed: no halo, the glyph dim, lighter while hovered.
    press (centreOf ("bypass"));
    move ({ 1240, 44 });
    auto bypassed = render (*header);
    EXPECT_EQ (bypassed.getPixelAt (bypassHalo.x, bypassHalo.y), background);
    EXPECT_FALSE (regionShows (bypassed, powerGlyph, Colors::blueBright));
    // Dim and muted differ by 44 to 54 in each channel, so a tolerance of 12 cannot take one for
    // the other.
    EXPECT_TRUE (regionShows (bypassed, powerGlyph, Colors::textDim, 12));
    EXPECT_FALSE (regionShows (bypassed, powerGlyph, Colors::textMuted, 12));
    move (centreOf ("bypass"));
    EXPECT_TRUE (regionShows (render (*header), powerGlyph, Colors::textMuted, 12));

    // The glyph follows the live value, before any tick has seen it.
    processor.set ("bypass", 0.0f);
    ASSERT_TRUE (probe().bypassed());
    EXPECT_TRUE (regionShows (render (*header), powerGlyph, Colors::blueBright));
}

TEST_F (HeaderTest, RendersAtTheEditorsScales)
{
    // OMBRAVA_RENDER_DIR, when set, receives the renders as PNG files to look at.
    const auto renderDir = juce::SystemStats::getEnvironmentVariable ("OMBRAVA_RENDER_DIR", {});

    struct Size { int width, height; };
    for (const auto size : { Size { 900, 35 }, Size { 1244, 48 }, Size { 2488, 96 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        makeHeader (editorDeltaToggle(), editorDeltaState(), size.width, size.height);

        struct State { const char* name; std::function<void()> apply; };
        // The states build on each other and must stay in this order: delta and ring remain on
        // while "bypassed" is drawn. Only "on-states" leaves the pointer over the options, so only
        // there is the dot white.
        const State states[] = {
            { "idle", [] {} },
            { "hover-display", [&] { move (centreOf ("preset")); } },
            { "on-states", [&] { press (centreOf ("delta")); press (centreOf ("ring")); move (centreOf ("options")); } },
            { "bypassed", [&] { press (centreOf ("bypass")); move (centreOf ("bypass")); } } };

        for (const auto& state : states)
        {
            state.apply();
            const auto image = render (*header);

            // The middle options dot covers its centre pixel at every scale.
            const auto dot = centreOf ("options").toInt();
            // toInt drops the fraction, which selects the pixel that covers the centre point.
            EXPECT_TRUE (near (image.getPixelAt (dot.x, dot.y),
                               juce::String (state.name) == "on-states" ? Colors::textWhite : Colors::textMuted, 8))
                << state.name;

            if (renderDir.isNotEmpty())
            {
                auto file = juce::File (renderDir).getChildFile ("header-" + juce::String (size.width) + "x"
                                                                 + juce::String (size.height) + "-" + state.name + ".png");
                // FileOutputStream appends to an existing file, so an old render has to go first
                // or the new picture would follow it in the same file.
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }
        // The parameters outlive the header and are put back for the next size. The ring state
        // belongs to the header and goes with it.
        processor.set ("bypass", 0.0f);
        processor.set ("delta", 0.0f);
    }
}

} // namespace
