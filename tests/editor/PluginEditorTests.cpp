#include "editor/DorvaneKnob.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/MouseEvents.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own dispatch step (Linux), so a test can deliver what other threads posted
// without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Dorvane::Testing
{
namespace
{

// The editor's children from back to front: header, configuration panel, the 17 knobs in
// declaration order, the stereo visualiser.
enum Child
{
    header, configPanel,
    rate, depth, spread, bbdDrive, color, feedback,
    shape, phase, offset, width, hpf, lpf,
    voice1, voice2, voice3, mix, output,
    visualizer
};

void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

template <typename Condition>
bool waitFor (Condition condition, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        deliverPendingMessages();
        juce::Thread::sleep (2);
    }
    return true;
}

juce::MouseEvent moveAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, position, now, 0, false };
}

template <typename Type>
Type* findDescendant (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findDescendant<Type> (*child))
            return found;
    }
    return nullptr;
}

// Stands in for the editor's cached image to hear every repaint request that reaches the
// editor: its own and its children's.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& wholeCount) : whole (wholeCount) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++whole; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        if (area.getWidth() >= owner->getWidth() && area.getHeight() >= owner->getHeight())
            ++whole;
        return true;
    }
    void releaseResources() override {}

    int& whole;
    juce::Component* owner = nullptr;
};

class PluginEditorTest : public ::testing::Test
{
protected:
    OmbravaAudioProcessor processor;
    std::unique_ptr<OmbravaAudioProcessorEditor> editor = std::make_unique<OmbravaAudioProcessorEditor> (processor);

    juce::Component& child (Child c) { return *editor->getChildComponent (static_cast<int> (c)); }
    DorvaneKnob& knob (Child c) { return dynamic_cast<DorvaneKnob&> (child (c)); }
    float raw (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void setFromHost (const char* id, float plainValue)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }
};

TEST_F (PluginEditorTest, OpensAtTheSmallestSizeWithItsLimitsAndChildrenInOrder)
{
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 540);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2488);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1344);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.0);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    const char* titles[] = { "Rate", "Depth", "Spread", "BBD Drive", "Color", "Feedback", "Shape",
                             "Phase", "Offset", "Width", "HPF", "LPF", "1", "2", "3", "", "" };
    for (int i = rate; i <= output; ++i)
    {
        EXPECT_EQ (knob (static_cast<Child> (i)).getTitleLabel().getText(), titles[i - rate]) << i;
        EXPECT_EQ (&knob (static_cast<Child> (i)).getLookAndFeel(), &editor->getLookAndFeel());
    }
    EXPECT_NE (dynamic_cast<DorvaneHeader*> (&child (header)), nullptr);
    EXPECT_NE (dynamic_cast<LeftConfigPanel*> (&child (configPanel)), nullptr);
    EXPECT_NE (dynamic_cast<StereoVisualizer*> (&child (visualizer)), nullptr);
    EXPECT_NE (dynamic_cast<DorvaneLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

TEST_F (PluginEditorTest, KnobsFollowTheirParameters)
{
    const std::pair<Child, const char*> bindings[] {
        { rate, "rate" }, { depth, "depth" }, { spread, "spread" }, { bbdDrive, "bbd_drive" },
        { color, "color" }, { feedback, "feedback" }, { shape, "mod_shape" }, { phase, "mod_phase" },
        { offset, "mod_offset" }, { width, "mod_width" }, { hpf, "tone_hpf" }, { lpf, "tone_lpf" },
        { voice1, "voice1_level" }, { voice2, "voice2_level" }, { voice3, "voice3_level" },
        { mix, "mix" }, { output, "output_gain" } };

    for (const auto& [c, id] : bindings)
    {
        auto* p = processor.apvts.getParameter (id);
        const auto range = processor.apvts.getParameterRange (id);
        p->setValueNotifyingHost (0.75f);
        EXPECT_FLOAT_EQ ((float) knob (c).getSlider().getValue(), raw (id)) << id;
        EXPECT_EQ (knob (c).getSlider().getMinimum(), range.start) << id;
        EXPECT_EQ (knob (c).getSlider().getMaximum(), range.end) << id;
    }
}

struct ExpectedBounds
{
    Child child;
    juce::Rectangle<int> bounds;
};

// Reference layout, 1244 x 672: every rectangle equals its reference value.
const std::vector<ExpectedBounds> referenceBounds {
    { header, { 0, 0, 1244, 48 } },          { configPanel, { 12, 56, 234, 602 } },
    { rate, { 273, 83, 176, 202 } },         { depth, { 477, 83, 176, 202 } },
    { spread, { 679, 83, 176, 202 } },       { bbdDrive, { 890, 70, 116, 104 } },
    { color, { 890, 194, 116, 104 } },       { feedback, { 1056, 96, 160, 186 } },
    { shape, { 283, 354, 104, 124 } },       { phase, { 432, 354, 104, 124 } },
    { offset, { 548, 354, 104, 124 } },      { width, { 695, 354, 104, 124 } },
    { hpf, { 875, 354, 120, 124 } },         { lpf, { 1073, 354, 120, 124 } },
    { voice1, { 276, 530, 94, 118 } },       { voice2, { 382, 530, 94, 118 } },
    { voice3, { 488, 530, 94, 118 } },       { mix, { 637, 534, 116, 114 } },
    { output, { 803, 534, 116, 114 } },      { visualizer, { 962, 504, 264, 150 } },
};

TEST_F (PluginEditorTest, ChildBoundsAtTheReferenceAndTwiceIt)
{
    editor->setSize (1244, 672);
    for (const auto& e : referenceBounds)
        EXPECT_EQ (child (e.child).getBounds(), e.bounds) << "child " << e.child;
    EXPECT_EQ (editor->getFeedbackSwitchBounds(), juce::Rectangle<float> (1184, 68, 36, 18));

    editor->setSize (2488, 1344);
    for (const auto& e : referenceBounds)
        EXPECT_EQ (child (e.child).getBounds(), (e.bounds.toFloat() * 2.0f).toNearestInt()) << "child " << e.child;
    EXPECT_EQ (editor->getFeedbackSwitchBounds(), juce::Rectangle<float> (2368, 136, 72, 36));
}

TEST_F (PluginEditorTest, ChildBoundsAtTheSmallestAndATallSize)
{
    struct Case
    {
        int width, height;
        std::vector<ExpectedBounds> expected;
    };
    const Case cases[] {
        // s = sx: the knob boxes shrink with the width, their centres follow both scales.
        { 900, 540, { { header, { 0, 0, 900, 39 } },           { configPanel, { 9, 45, 169, 484 } },
                      { rate, { 198, 75, 127, 146 } },         { bbdDrive, { 644, 60, 84, 75 } },
                      { feedback, { 764, 85, 116, 135 } },     { shape, { 205, 289, 75, 90 } },
                      { hpf, { 633, 289, 87, 90 } },           { voice1, { 200, 431, 68, 85 } },
                      { mix, { 461, 434, 84, 82 } },           { visualizer, { 696, 405, 191, 121 } } } },
        // A tall window: the boxes keep their reference proportions, centres spread out.
        { 1000, 800, { { rate, { 219, 138, 141, 162 } } } },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        for (const auto& e : c.expected)
            EXPECT_EQ (child (e.child).getBounds(), e.bounds) << c.width << " x " << c.height << ", child " << e.child;
    }

    editor->setSize (900, 540);
    const auto sw = editor->getFeedbackSwitchBounds();
    EXPECT_NEAR (sw.getX(), 856.59f, 0.01f);
    EXPECT_NEAR (sw.getY(), 54.64f, 0.01f);
    EXPECT_NEAR (sw.getWidth(), 26.05f, 0.01f);
    EXPECT_NEAR (sw.getHeight(), 13.02f, 0.01f);
}

TEST_F (PluginEditorTest, TheSwitchStaysClearOfTheFeedbackKnobAtEverySize)
{
    const std::pair<int, int> sizes[] { { 900, 540 }, { 900, 1344 }, { 2488, 540 }, { 1244, 672 },
                                        { 2488, 1344 }, { 1100, 1300 }, { 2400, 600 } };
    for (const auto& [w, h] : sizes)
    {
        editor->setSize (w, h);
        const auto sw = editor->getFeedbackSwitchBounds();
        EXPECT_FALSE (sw.intersects (child (feedback).getBounds().toFloat())) << w << " x " << h;
        // The editor hears presses only where no child lies, so nothing may cover it.
        for (auto* c : editor->getChildren())
            EXPECT_FALSE (c->isVisible() && c->getBounds().toFloat().intersects (sw))
                << w << " x " << h << ": a child covers the switch";
    }
}

TEST_F (PluginEditorTest, PressesOnTheSwitchEdgesFollowHalfOpenContainment)
{
    editor->setSize (1244, 672); // switch (1184, 68, 36, 18)
    const struct
    {
        juce::Point<float> at;
        bool inside;
    } presses[] {
        { { 1184.0f, 68.0f }, true },      // left and top edges belong to it
        { { 1219.9f, 85.9f }, true },
        { { 1202.0f, 77.0f }, true },
        { { 1220.0f, 77.0f }, false },     // right edge
        { { 1202.0f, 86.0f }, false },     // bottom edge
        { { 1183.9f, 77.0f }, false },
        { { 1202.0f, 67.9f }, false },
        { { 600.0f, 316.0f }, false },     // elsewhere on the editor's own surface
    };

    for (const auto& press : presses)
    {
        const auto before = raw ("feedback_enabled");
        editor->mouseDown (pressAt (*editor, press.at));
        const auto after = raw ("feedback_enabled");
        EXPECT_EQ (after != before, press.inside) << press.at.toString();
        EXPECT_EQ (editor->isFeedbackEnabled(), after > 0.5f);
        EXPECT_EQ (child (feedback).isEnabled(), after > 0.5f);
    }
}

TEST_F (PluginEditorTest, ClickTogglesTheParameterAndTheFeedbackKnob)
{
    editor->setSize (1244, 672);
    ASSERT_EQ (raw ("feedback_enabled"), 1.0f);
    ASSERT_TRUE (editor->isFeedbackEnabled());
    ASSERT_TRUE (child (feedback).isEnabled());

    // Each click is one complete gesture that the host hears.
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
        std::vector<float> values;
        std::vector<bool> gestures;
    } log;
    auto* parameter = processor.apvts.getParameter ("feedback_enabled");
    parameter->addListener (&log);

    const auto onSwitch = editor->getFeedbackSwitchBounds().getCentre();
    editor->mouseDown (pressAt (*editor, onSwitch));
    EXPECT_EQ (raw ("feedback_enabled"), 0.0f);
    EXPECT_FALSE (editor->isFeedbackEnabled());
    EXPECT_FALSE (child (feedback).isEnabled());
    EXPECT_FALSE (knob (feedback).getSlider().isEnabled());

    editor->mouseDown (pressAt (*editor, onSwitch));
    EXPECT_EQ (raw ("feedback_enabled"), 1.0f);
    EXPECT_TRUE (editor->isFeedbackEnabled());
    EXPECT_TRUE (child (feedback).isEnabled());

    parameter->removeListener (&log);
    EXPECT_EQ (log.values, (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false, true, false }));
}

TEST_F (PluginEditorTest, HostChangesMoveTheSwitchFromAnyThread)
{
    setFromHost ("feedback_enabled", 0.0f);
    EXPECT_FALSE (editor->isFeedbackEnabled());
    EXPECT_FALSE (child (feedback).isEnabled());

    // From the audio thread the change is delivered on the message thread later.
    std::thread audio ([this] { setFromHost ("feedback_enabled", 1.0f); });
    audio.join();
    EXPECT_FALSE (editor->isFeedbackEnabled());
    deliverPendingMessages();
    EXPECT_TRUE (editor->isFeedbackEnabled());
    EXPECT_TRUE (child (feedback).isEnabled());

    // A restored state moves it as well.
    setFromHost ("feedback_enabled", 0.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    setFromHost ("feedback_enabled", 1.0f);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    deliverPendingMessages();
    EXPECT_FALSE (editor->isFeedbackEnabled());
    EXPECT_FALSE (child (feedback).isEnabled());
}

TEST_F (PluginEditorTest, OnlyCrossingTheSwitchEdgeRepaints)
{
    editor->setSize (1244, 672); // switch (1184, 68, 36, 18)
    editor->setVisible (true);
    int repaints = 0;
    auto* counter = new RepaintCounter (repaints);
    counter->owner = editor.get();
    editor->setCachedComponentImage (counter);

    const struct
    {
        const char* what;
        std::function<void()> act;
        int repaints;
        bool hover;
    } steps[] {
        { "move on the surface", [&] { editor->mouseMove (moveAt (*editor, { 600, 316 })); }, 0, false },
        { "move onto the switch", [&] { editor->mouseMove (moveAt (*editor, { 1190, 70 })); }, 1, true },
        { "move within the switch", [&] { editor->mouseMove (moveAt (*editor, { 1210, 80 })); }, 0, true },
        { "move onto its right edge", [&] { editor->mouseMove (moveAt (*editor, { 1220, 80 })); }, 1, false },
        { "move on the surface again", [&] { editor->mouseMove (moveAt (*editor, { 1230, 90 })); }, 0, false },
        { "leave while not over it", [&] { editor->mouseExit (moveAt (*editor, { 1230, 90 })); }, 0, false },
        { "back onto its top left corner", [&] { editor->mouseMove (moveAt (*editor, { 1184, 68 })); }, 1, true },
        { "leave the editor from the switch", [&] { editor->mouseExit (moveAt (*editor, { 1184, 68 })); }, 1, false },
    };

    for (const auto& step : steps)
    {
        repaints = 0;
        step.act();
        EXPECT_EQ (repaints, step.repaints) << step.what;
        EXPECT_EQ (editor->isFeedbackSwitchHovered(), step.hover) << step.what;
        EXPECT_EQ (editor->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), step.hover)
            << step.what;
    }

    editor->setCachedComponentImage (nullptr);
}

TEST_F (PluginEditorTest, TheHeadersDeltaButtonWritesAndFollowsTheParameter)
{
    editor->setSize (1244, 672);
    auto& head = child (header);
    const juce::Point<float> onDelta { 984.0f, 24.0f }; // the delta button, (970, 10, 28, 28)

    head.mouseDown (pressAt (head, onDelta));
    head.mouseUp (pressAt (head, onDelta));
    EXPECT_EQ (raw ("delta"), 1.0f);
    head.mouseDown (pressAt (head, onDelta));
    head.mouseUp (pressAt (head, onDelta));
    EXPECT_EQ (raw ("delta"), 0.0f);

    // The header takes a host change over at its next poll, so the next click turns it off.
    setFromHost ("delta", 1.0f);
    dynamic_cast<juce::Timer&> (head).timerCallback();
    head.mouseDown (pressAt (head, onDelta));
    head.mouseUp (pressAt (head, onDelta));
    EXPECT_EQ (raw ("delta"), 0.0f);
}


// The editor in a window of its own on the test's display, pressed through the window as
// the X events of a real mouse would be.
class OnScreen
{
public:
    explicit OnScreen (juce::Component& c) : component (c)
    {
        tolerateXErrors();
        component.setVisible (true);
        component.addToDesktop (0);
        component.toFront (true);
        shown = waitFor ([this] { return component.isShowing() && component.getPeer() != nullptr; })
             && waitFor ([this] { return component.getPeer()->isFocused(); });

        // The server's focus events for the new window arrive a little later; they must not
        // land in the middle of a test.
        waitFor ([] { return false; }, 150);
    }
    ~OnScreen() { component.removeFromDesktop(); }

    bool isShown() const { return shown; }

    void press (juce::Point<int> at)
    {
        auto* peer = component.getPeer();
        const auto position = at.toFloat();
        auto time = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time++);
        };
        send ({});
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
    }

private:
    juce::Component& component;
    bool shown = false;
};

TEST_F (PluginEditorTest, PressesAnywhereButTheNotesCommitThemAndMoveTheFocusToTheEditor)
{
    OnScreen window (*editor);
    ASSERT_TRUE (window.isShown());
    auto* notes = findDescendant<juce::TextEditor> (child (configPanel));
    ASSERT_NE (notes, nullptr);
    auto* box = findDescendant<juce::ComboBox> (child (configPanel));
    ASSERT_NE (box, nullptr);

    const auto centreOf = [this] (juce::Component& c)
    {
        return editor->getLocalArea (c.getParentComponent(), c.getBounds()).getCentre();
    };
    // At 900 x 540: the header between its word mark and the preset display, and the
    // editor's own surface between the configuration panel and the main panel. JUCE gives the
    // focus away on the press itself, to the pressed component when it takes focus (a choice
    // box) or else to the nearest parent that does (the editor); the notes then commit as
    // they lose it.
    enum class FocusAfter { staysInNotes, movesToEditor, movesToPressed };
    const struct
    {
        const char* what;
        juce::Point<int> at;
        FocusAfter focus;
    } presses[] {
        { "inside the notes", centreOf (*notes), FocusAfter::staysInNotes },
        { "a knob", centreOf (knob (rate).getSlider()), FocusAfter::movesToEditor },
        { "a choice box", centreOf (*box), FocusAfter::movesToPressed },
        { "the header", { 220, 20 }, FocusAfter::movesToEditor },
        { "the background", { 182, 300 }, FocusAfter::movesToEditor },
        { "the visualiser", centreOf (child (visualizer)), FocusAfter::movesToEditor },
    };

    for (const auto& press : presses)
    {
        notes->grabKeyboardFocus();
        ASSERT_TRUE (waitFor ([&] { return notes->hasKeyboardFocus (true); })) << press.what;
        const juce::String typed = juce::String ("notes before a press on ") + press.what;
        notes->setText (typed, true);

        window.press (press.at);
        deliverPendingMessages();

        if (press.focus == FocusAfter::staysInNotes)
        {
            EXPECT_NE (processor.getUserNotes(), typed) << press.what;
            EXPECT_TRUE (notes->hasKeyboardFocus (true)) << press.what;
        }
        else
        {
            EXPECT_EQ (processor.getUserNotes(), typed) << press.what;
            EXPECT_FALSE (notes->hasKeyboardFocus (true)) << press.what;
            if (press.focus == FocusAfter::movesToEditor)
                EXPECT_TRUE (editor->hasKeyboardFocus (false)) << press.what;
            else
                EXPECT_TRUE (box->hasKeyboardFocus (false)) << press.what;
        }

        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
    }

    // The editor's own listener commits at once when the notes still hold the focus at the
    // press, as for a press that JUCE does not turn into a focus change.
    notes->grabKeyboardFocus();
    ASSERT_TRUE (waitFor ([&] { return notes->hasKeyboardFocus (true); }));
    notes->setText ("committed by the listener", true);
    editor->handleGlobalMouseDown (pressAt (child (visualizer), { 5.0f, 5.0f }));
    EXPECT_EQ (processor.getUserNotes(), "committed by the listener");
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
}

TEST (PluginEditorLifetime, OpeningAndClosingWhileAudioAndAutomationRun)
{
    OmbravaAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto& parameters = processor.getParameters();
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            // A host's automation of a few parameters per block, as VST3 and CLAP apply it.
            for (int n = 0; n < 3; ++n)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int round = 0; round < 24; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (dynamic_cast<OmbravaAudioProcessorEditor*> (editor.get()), nullptr);
        {
            OnScreen window (*editor);
            ASSERT_TRUE (window.isShown());
            editor->setSize (900 + 60 * round, 540 + 30 * round);
            waitFor ([] { return false; }, 20);
        }
        processor.editorBeingDeleted (editor.get()); // as every format's wrapper does
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        deliverPendingMessages();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}

} // namespace
} // namespace Dorvane::Testing
