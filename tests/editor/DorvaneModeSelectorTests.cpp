#include "../presets/TestProcessor.h"
#include "editor/DorvaneModeSelector.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using Dorvane::DorvaneModeSelector;
using Dorvane::Testing::pressAt;
using Dorvane::Testing::TestProcessor;

TEST (DorvaneModeSelector, SegmentsShareTheInnerWidthAndTheLastClosesTheRow)
{
    DorvaneModeSelector selector ({ "1", "2", "3" });
    selector.setSize (100, 30);
    const auto& s = selector.getSegments();
    ASSERT_EQ (s.size(), 3u);
    const float lefts[] = { 1.0f, 1.0f + 98.0f / 3.0f, 1.0f + 2.0f * 98.0f / 3.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (s[i].getX(), lefts[i]) << i;
        EXPECT_FLOAT_EQ (s[i].getY(), 1.0f) << i;
        EXPECT_FLOAT_EQ (s[i].getHeight(), 28.0f) << i;
        EXPECT_NEAR (s[i].getWidth(), 32.67f, 0.005f) << i;
    }
    EXPECT_EQ (s[2].getRight(), 99.0f);

    // Too small a box gives empty segments, not negative ones.
    selector.setSize (1, 1);
    for (const auto& r : s)
        EXPECT_TRUE (r.isEmpty());
}

TEST (DorvaneModeSelector, WithoutOptionsNothingIsLaidOutOrSelected)
{
    DorvaneModeSelector selector ({});
    int calls = 0;
    selector.onChange = [&] (int) { ++calls; };
    selector.setSize (100, 30);
    EXPECT_TRUE (selector.getSegments().empty());
    selector.mouseDown (pressAt (selector, { 50, 15 }));
    selector.setSelectedIndex (0, juce::sendNotificationSync);
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    juce::Graphics g (image);
    selector.paintEntireComponent (g, false);
    EXPECT_EQ (selector.getSelectedIndex(), 0);
    EXPECT_EQ (calls, 0);
}

class BoundSelector : public ::testing::Test
{
protected:
    TestProcessor processor;
    DorvaneModeSelector voices { { "1", "2", "3" } };
    int changes = 0, lastChange = -1;

    void SetUp() override
    {
        voices.onChange = [this] (int i) { ++changes; lastChange = i; };
        voices.setSize (100, 30);
    }
};

TEST_F (BoundSelector, VoiceCountIsOffsetByTheStartOfItsRange)
{
    processor.set ("voice_count", 3.0f);
    voices.attachToParameter (processor.tree, "voice_count");
    EXPECT_EQ (voices.getValueOffset(), 1);
    EXPECT_EQ (voices.getSelectedIndex(), 2);

    voices.mouseDown (pressAt (voices, { 10, 15 }));
    EXPECT_EQ (processor.value ("voice_count"), 1.0f);
    EXPECT_EQ (voices.getSelectedIndex(), 0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (lastChange, 0);

    DorvaneModeSelector mode ({ "Ensemble", "Pro Matrix" });
    processor.set ("mode", 1.0f);
    mode.attachToParameter (processor.tree, "mode");
    EXPECT_EQ (mode.getValueOffset(), 0);
    EXPECT_EQ (mode.getSelectedIndex(), 1);
}

TEST_F (BoundSelector, HostChangesMoveTheHighlightWithoutCallingBack)
{
    processor.set ("voice_count", 1.0f);
    voices.attachToParameter (processor.tree, "voice_count");
    ASSERT_EQ (voices.getSelectedIndex(), 0);

    processor.set ("voice_count", 2.0f);
    EXPECT_EQ (voices.getSelectedIndex(), 1);
    processor.set ("voice_count", 3.0f);
    EXPECT_EQ (voices.getSelectedIndex(), 2);
    EXPECT_EQ (changes, 0);
}

TEST_F (BoundSelector, PressesOnEdgesRimAndTheSelectedSegment)
{
    voices.attachToParameter (processor.tree, "voice_count");
    processor.set ("voice_count", 1.0f);
    const auto secondLeft = voices.getSegments()[1].getX();

    struct Press { float x, y; int selectedAfter; float valueAfter; int changesAfter; };
    const Press presses[] = {
        { 10.0f,              15.0f, 0, 1.0f, 0 }, // the selected segment: nothing
        { 0.5f,               15.0f, 0, 1.0f, 0 }, // left rim
        { 50.0f,              0.5f,  0, 1.0f, 0 }, // top rim
        { 50.0f,              29.0f, 0, 1.0f, 0 }, // bottom edge is outside
        { 99.0f,              15.0f, 0, 1.0f, 0 }, // right edge of the last segment is outside
        { secondLeft,         1.0f,  1, 2.0f, 1 }, // left and top edges are inside
        { secondLeft - 0.01f, 28.9f, 0, 1.0f, 2 },
        { 98.99f,             15.0f, 2, 3.0f, 3 },
    };
    for (const auto& p : presses)
    {
        voices.mouseDown (pressAt (voices, { p.x, p.y }));
        EXPECT_EQ (voices.getSelectedIndex(), p.selectedAfter) << p.x << ", " << p.y;
        EXPECT_EQ (processor.value ("voice_count"), p.valueAfter) << p.x << ", " << p.y;
        EXPECT_EQ (changes, p.changesAfter) << p.x << ", " << p.y;
    }
}

TEST_F (BoundSelector, OutOfRangeValuesAreClampedOnAttachAndIgnoredLater)
{
    DorvaneModeSelector two ({ "a", "b" });
    processor.set ("voice_count", 3.0f);
    two.attachToParameter (processor.tree, "voice_count"); // index 2 of two options
    EXPECT_EQ (two.getSelectedIndex(), 1);
    processor.set ("voice_count", 1.0f);
    EXPECT_EQ (two.getSelectedIndex(), 0);
    processor.set ("voice_count", 3.0f);
    EXPECT_EQ (two.getSelectedIndex(), 0);

    two.setSelectedIndex (5, juce::sendNotificationSync);
    two.setSelectedIndex (-1, juce::sendNotificationSync);
    EXPECT_EQ (two.getSelectedIndex(), 0);
    EXPECT_EQ (processor.value ("voice_count"), 3.0f);
}

TEST_F (BoundSelector, SelectingFromCodeWritesTheParameterOnlyWithNotification)
{
    voices.attachToParameter (processor.tree, "voice_count");
    processor.set ("voice_count", 1.0f);

    voices.setSelectedIndex (2, juce::dontSendNotification);
    EXPECT_EQ (voices.getSelectedIndex(), 2);
    EXPECT_EQ (processor.value ("voice_count"), 1.0f);
    EXPECT_EQ (changes, 0);

    voices.setSelectedIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.value ("voice_count"), 2.0f);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (lastChange, 1);
}

TEST_F (BoundSelector, RebindingLeavesTheFormerParameterAlone)
{
    processor.set ("voice_count", 2.0f);
    voices.attachToParameter (processor.tree, "voice_count");
    voices.attachToParameter (processor.tree, "mode"); // 0
    EXPECT_EQ (processor.value ("voice_count"), 2.0f);
    EXPECT_EQ (voices.getValueOffset(), 0);
    EXPECT_EQ (voices.getSelectedIndex(), 0);
}

TEST (DorvaneModeSelector, UnknownParameterLeavesTheSelectorWorkingOnItsOwn)
{
    TestProcessor processor;
    DorvaneModeSelector selector ({ "x", "y" });
    selector.setSize (100, 30);
    selector.attachToParameter (processor.tree, "no_such_parameter");
    EXPECT_EQ (selector.getValueOffset(), 0);
    selector.mouseDown (pressAt (selector, { 80, 15 }));
    EXPECT_EQ (selector.getSelectedIndex(), 1);
}

// Over 302 x 30 the segments meet at x = 101 and 201. A divider there lifts the pixel at the
// edge above its neighbours in the same segment, which share its vertical gradient.
TEST (DorvaneModeSelector, DividersOnlySeparateTwoUnselectedSegments)
{
    struct Case { int selected; bool dividerAt101, dividerAt201; };
    for (const auto c : { Case { 0, false, true }, Case { 1, false, false }, Case { 2, true, false } })
    {
        DorvaneModeSelector selector ({ "1", "2", "3" });
        selector.setSize (302, 30);
        selector.setSelectedIndex (c.selected, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 302, 30, true);
        {
            juce::Graphics g (image);
            selector.paintEntireComponent (g, false);
        }
        auto lift = [&] (int x) { return image.getPixelAt (x, 8).getBlue() - image.getPixelAt (x + 3, 8).getBlue(); };
        for (const auto& [x, divider] : { std::pair { 101, c.dividerAt101 }, std::pair { 201, c.dividerAt201 } })
        {
            if (divider)
                EXPECT_GE (lift (x), 5) << "selected " << c.selected << ", x " << x;
            else
                EXPECT_LE (std::abs (lift (x)), 1) << "selected " << c.selected << ", x " << x;
        }
    }
}
} // namespace
