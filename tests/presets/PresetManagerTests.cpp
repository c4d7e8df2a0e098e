/*
 * Checks the state that PresetManager keeps and changes: the current preset index, the active one
 * of two settings slots, and the live parameters. Several tests take a record with allValues, act
 * on the manager and compare the result with that record, with the defaults or with
 * presetAsLoaded, which works out a load's outcome from the bank. Switching slots keeps the live
 * settings in the slot being left and applies those of the other, so edits made after a load come
 * back too. The preset index is shared by both slots and does not change on a switch.
 */
#include "TestProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Dorvane::PresetManager;
using Dorvane::Testing::TestProcessor;

// These four and a preset's 21 ids make up the 25 parameters of the full layout.
const std::set<juce::String> idsPresetsLeaveAlone { "feedback_enabled", "mod_offset", "bypass", "delta" };

class PresetManagerTest : public ::testing::Test
{
protected:
    TestProcessor processor;
    // Constructed after the processor, while the parameters still stand at their defaults; the
    // tests rely on both slots starting with those.
    PresetManager manager { processor.tree };

    // The plain value of every parameter, in host order.
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
        return values;
    }

    // Reads the declared defaults and not the current values, so it can be called after edits. The
    // conversion matches allValues, which lets the two be compared exactly.
    std::vector<float> defaults() const
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getDefaultValue()));
        return values;
    }

    // What loading preset `index` puts into the tree: its values snapped, the other four as given.
    std::vector<float> presetAsLoaded (int index, const std::vector<float>& before) const
    {
        // Starting from the earlier values means that parameters the preset does not mention keep
        // them.
        auto values = before;
        const auto& params = processor.getParameters();
        // Converting to the normalised value and back snaps the bank's number to the parameter's
        // step, as a load does: a depth of 81.02 becomes 81.
        for (const auto& [id, v] : manager.getFactoryPresets()[(size_t) index].values)
            for (int i = 0; i < params.size(); ++i)
                if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]); p->getParameterID() == id)
                    values[(size_t) i] = p->convertFrom0to1 (p->convertTo0to1 (v));
        return values;
    }

    // Moves every parameter away from where it is, the four that presets leave alone included.
    void editEverything()
    {
        // The jump is at least 0.4 of the range, enough to change switches and choices too: a
        // switch that is on goes to 0.1 and reads as off, one that is off goes to 0.9 and reads as
        // on.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
    }
};

TEST_F (PresetManagerTest, StartsOnTheFirstPresetWithTheDefaultsInBothSlots)
{
    EXPECT_EQ (manager.getNumPresets(), 148);
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0);
    EXPECT_EQ (manager.getActiveSlot(), 0);
    EXPECT_EQ (manager.getPresetName (0), "Default State");
    // The index already says 0, but that preset has not been loaded: its depth is 81.02, while the
    // default of 35 is in place.
    EXPECT_EQ (allValues(), defaults());

    // B still holds the defaults, not the values of "Default State".
    editEverything();
    manager.toggleAB();
    EXPECT_EQ (manager.getActiveSlot(), 1);
    EXPECT_EQ (allValues(), defaults());
}

TEST_F (PresetManagerTest, IndicesOutsideTheBankChangeNothing)
{
    manager.loadPreset (3);
    editEverything();
    const auto edited = allValues();

    // One below the first index, one past the last, and one far outside.
    for (int index : { -1, 148, 1000 })
    {
        manager.loadPreset (index);
        EXPECT_EQ (manager.getCurrentPresetIndex(), 3);
        EXPECT_EQ (allValues(), edited);
        EXPECT_EQ (manager.getPresetName (index), juce::String());
    }
    EXPECT_EQ (manager.getActiveSlot(), 0);
}

TEST_F (PresetManagerTest, StepsWrapAroundTheBank)
{
    manager.loadPreset (147);
    manager.nextPreset();
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0);
    // The four parameters outside the preset have not been touched yet, so the defaults are the
    // right starting point for the expected values.
    EXPECT_EQ (allValues(), presetAsLoaded (0, defaults()));

    manager.previousPreset();
    EXPECT_EQ (manager.getCurrentPresetIndex(), 147);
    manager.previousPreset();
    EXPECT_EQ (manager.getCurrentPresetIndex(), 146);
    // From 146 the first step reaches 147 and the second wraps to 0.
    manager.nextPreset();
    manager.nextPreset();
    EXPECT_EQ (manager.getCurrentPresetIndex(), 0);
}

TEST_F (PresetManagerTest, ReloadUndoesEditsToPresetParametersOnly)
{
    manager.loadPreset (5);
    editEverything();
    const auto edited = allValues();

    // Asking for the index that is already current must still write the values, otherwise the
    // edits would stay.
    manager.loadPreset (manager.getCurrentPresetIndex());
    const auto reloaded = allValues();
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        SCOPED_TRACE (id);
        // The four excluded ids keep their edited values; the rest return to the snapped values of
        // preset 5.
        const auto expected = idsPresetsLeaveAlone.count (id) > 0 ? edited[(size_t) i]
                                                                  : presetAsLoaded (5, edited)[(size_t) i];
        EXPECT_EQ (reloaded[(size_t) i], expected);
    }
}

// Records what a host would see while a preset loads.
struct HostView : juce::AudioProcessorListener
{
    explicit HostView (const PresetManager& m) : manager (m) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changed.insert (index);
        // Keeps the index seen at the first notification; -1 marks that none has arrived yet.
        indexWhenFirstNotified = indexWhenFirstNotified < 0 ? manager.getCurrentPresetIndex() : indexWhenFirstNotified;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end share one counter, since a load is expected to cause neither.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    const PresetManager& manager;
    std::set<int> changed;
    int gestures = 0;
    int indexWhenFirstNotified = -1;
};

TEST_F (PresetManagerTest, LoadingNotifiesTheHostWithoutGesturesAfterSettingTheIndex)
{
    HostView host { manager };
    processor.addListener (&host);
    manager.loadPreset (42);
    // The processor belongs to the fixture and outlives this local listener, so the listener has
    // to be removed before it goes out of scope.
    processor.removeListener (&host);

    EXPECT_EQ (host.gestures, 0);
    // A host that asks for the current preset from inside its first callback must already get the
    // new one.
    EXPECT_EQ (host.indexWhenFirstNotified, 42);

    std::set<int> expected;
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (idsPresetsLeaveAlone.count (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID()) == 0)
            expected.insert (i);
    // Parameters that keep their value are expected here as well. Oversampling defaults to 3 and
    // mod_width to 50, which is also what the bank holds for each preset, yet both must be
    // reported. Skipping unchanged values in a load would fail here.
    EXPECT_EQ (host.changed, expected);
}

TEST_F (PresetManagerTest, SlotsSwapTheWholeTreeAndKeepThePresetName)
{
    manager.loadPreset (5);
    // Presets hold neither bypass nor delta, so these two show that a slot covers the whole tree
    // and not just the preset's parameters.
    processor.set ("bypass", 1.0f);
    processor.set ("delta", 1.0f);
    const auto onA = allValues();

    manager.toggleAB();
    EXPECT_EQ (allValues(), defaults());
    EXPECT_EQ (processor.value ("bypass"), 0.0f);
    // Slot B shows the defaults now, yet the index still names the preset last loaded on A.
    EXPECT_EQ (manager.getCurrentPresetIndex(), 5);

    manager.toggleAB();
    EXPECT_EQ (manager.getActiveSlot(), 0);
    EXPECT_EQ (allValues(), onA);
    EXPECT_EQ (manager.getPresetName (manager.getCurrentPresetIndex()), manager.getPresetName (5));
}

TEST_F (PresetManagerTest, LoadingOnBRefreshesBAndLeavesA)
{
    manager.loadPreset (2);
    const auto onA = allValues();

    manager.toggleAB();
    manager.loadPreset (7);
    const auto onB = allValues();
    // B held the defaults when preset 7 was loaded, so its four other parameters come from there
    // and not from A.
    EXPECT_EQ (onB, presetAsLoaded (7, defaults()));

    manager.toggleAB();
    EXPECT_EQ (allValues(), onA);
    manager.toggleAB();
    EXPECT_EQ (allValues(), onB);
}

TEST_F (PresetManagerTest, CopyAToBFromEitherSlotCopiesTheLiveSettings)
{
    // On A: B becomes A's live settings, so switching changes nothing.
    manager.loadPreset (11);
    // Set after the load and not part of a preset, so the copy has to take the live settings
    // instead of the preset's values.
    processor.set ("mod_offset", 3.0f);
    const auto live = allValues();
    manager.copyAToB();
    EXPECT_EQ (manager.getActiveSlot(), 0);
    EXPECT_EQ (allValues(), live);
    manager.toggleAB();
    EXPECT_EQ (allValues(), live);

    // On B: A's earlier snapshot is replaced by B's live settings as well.
    manager.loadPreset (20);
    const auto liveOnB = allValues();
    manager.copyAToB();
    EXPECT_EQ (manager.getActiveSlot(), 1);
    EXPECT_EQ (manager.getCurrentPresetIndex(), 20);
    EXPECT_EQ (allValues(), liveOnB);
    // Switching twice visits both slots, which shows that they hold the same settings while B's
    // own remain intact.
    manager.toggleAB();
    EXPECT_EQ (allValues(), liveOnB);
    manager.toggleAB();
    EXPECT_EQ (allValues(), liveOnB);
}

TEST_F (PresetManagerTest, HostRestoreLeavesIndexAndSlotsAlone)
{
    // A project saved earlier, with settings no preset holds.
    processor.set ("depth", 12.5f);
    processor.set ("mod_offset", 4.0f);
    processor.set ("bypass", 1.0f);
    // A ValueTree is a handle to shared data, so the saved project has to be a separate copy that
    // the loads below cannot alter.
    const auto savedProject = processor.tree.copyState().createCopy();

    manager.loadPreset (9);
    const auto onA = allValues();
    manager.toggleAB();
    manager.loadPreset (30);

    // The host hands the saved state back; the processor replaces the tree's state with it.
    processor.tree.replaceState (savedProject);
    const auto restored = allValues();
    EXPECT_EQ (processor.value ("mod_offset"), 4.0f);

    // The restored settings belong to neither preset, but index and slot stay as they were before
    // the restore.
    EXPECT_EQ (manager.getCurrentPresetIndex(), 30);
    EXPECT_EQ (manager.getActiveSlot(), 1);
    // Leaving B stores the restored settings there, so they return on the second switch, while A
    // still has what it held before the restore.
    manager.toggleAB();
    EXPECT_EQ (allValues(), onA);
    manager.toggleAB();
    EXPECT_EQ (allValues(), restored);
}

TEST_F (PresetManagerTest, RestoreStateAppliesASnapshotAndIgnoresAnEmptySlot)
{
    std::unique_ptr<juce::XmlElement> slot;
    manager.loadPreset (15);
    const auto loaded = allValues();
    // The slot is still a null pointer, which must leave the live parameters as they are.
    manager.restoreState (slot);
    EXPECT_EQ (allValues(), loaded);

    manager.captureState (slot);
    ASSERT_NE (slot, nullptr);
    EXPECT_TRUE (slot->hasTagName ("Parameters"));
    // One child for each parameter in the layout, the four that presets leave alone included.
    EXPECT_EQ (slot->getNumChildElements(), 25);

    editEverything();
    manager.restoreState (slot);
    EXPECT_EQ (allValues(), loaded);
}

// A tree holding only some of the preset's parameters: the others are skipped, nothing fails.
TEST (PresetManagerOnAPartialTree, SkipsParametersTheTreeDoesNotHold)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "depth", 0 }, "Depth",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 0.5f), 35.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 0 }, "Bypass", false));
    // The layout owns its parameters through unique pointers, so it is moved into the processor
    // and must not be used afterwards.
    TestProcessor processor { std::move (layout) };

    PresetManager manager { processor.tree };
    // Preset 0 carries 21 values, of which this tree knows just depth. Its 81.02 snaps to 81 in
    // steps of 0.5.
    manager.loadPreset (0);
    EXPECT_FLOAT_EQ (processor.tree.getParameter ("depth")->convertFrom0to1 (processor.tree.getParameter ("depth")->getValue()), 81.0f);

    manager.toggleAB();
    // B holds the default, 35 of 100, which is 0.35 normalised; switching back brings A's 81 as
    // 0.81.
    EXPECT_FLOAT_EQ (processor.tree.getParameter ("depth")->getValue(), 0.35f);
    manager.toggleAB();
    EXPECT_FLOAT_EQ (processor.tree.getParameter ("depth")->getValue(), 0.81f);
}

} // namespace
