/*
 * Restores saved state files and compares every listed parameter and the notes with a fixed table.
 * One test restores over a processor that was changed beforehand, which exposes values the restore
 * skips. The other saves the restored state and loads it into a second processor, which exposes
 * losses in writing. Floats are compared exactly, so the table must hold the precise values the
 * tree yields.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

// States saved by the first release, kept as files. Every later version must restore them to
// exactly these values: they stand for the projects users have already saved.
namespace Dorvane::Testing
{
namespace
{
// Uses EXPECT because ASSERT cannot leave a function that returns a value. If the file cannot be
// read, its path is reported and the block is still returned, so the value checks after it may
// fail as well.
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    const auto file = juce::File (OMBRAVA_PROCESSOR_FIXTURES).getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

// The values are compared as a whole map with allValues(), so each row needs exactly the ids in
// parameterIds(). Adding an id there without adding it to every row fails the tests. The notes are
// UTF-8 bytes and must go through fromUTF8() before comparison.
struct Golden
{
    const char* file;
    Values values;
    const char* notes;
};

// Figures such as 3.99999976 and 1.24999988 are the floats just below 4 and 1.25. Tidying them to
// round numbers would break the exact comparison.
const Golden goldenStates[] {
    { "default-state.bin",
      { { "mode", 0.0f }, { "voice_count", 3.0f }, { "bbd_model", 1.0f }, { "interpolation", 0.0f },
        { "oversampling", 3.0f }, { "rate", 0.8f }, { "depth", 35.0f }, { "spread", 100.0f },
        { "bbd_drive", 0.0f }, { "color", 50.0f }, { "feedback", 12.0f }, { "feedback_enabled", 1.0f },
        { "mod_shape", 0.0f }, { "mod_phase", 0.0f }, { "mod_offset", 0.0f }, { "mod_width", 50.0f },
        { "tone_hpf", 80.0f }, { "tone_lpf", 13500.0f }, { "voice1_level", 0.0f }, { "voice2_level", 0.0f },
        { "voice3_level", 0.0f }, { "mix", 50.0f }, { "output_gain", 0.0f }, { "bypass", 0.0f },
        { "delta", 0.0f } },
      "" },
    // The factory preset "Rhythmic Pulse Matrix I" with session notes.
    { "preset-with-notes.bin",
      { { "mode", 1.0f }, { "voice_count", 2.0f }, { "bbd_model", 0.0f }, { "interpolation", 1.0f },
        { "oversampling", 3.0f }, { "rate", 3.99999976f }, { "depth", 100.0f }, { "spread", 100.0f },
        { "bbd_drive", 0.0f }, { "color", 33.0f }, { "feedback", 10.0f }, { "feedback_enabled", 1.0f },
        { "mod_shape", 4.0f }, { "mod_phase", 0.0f }, { "mod_offset", 0.0f }, { "mod_width", 50.0f },
        { "tone_hpf", 80.0f }, { "tone_lpf", 14000.0f }, { "voice1_level", 0.0f }, { "voice2_level", 0.0f },
        { "voice3_level", -60.0f }, { "mix", 100.0f }, { "output_gain", -4.0f }, { "bypass", 0.0f },
        { "delta", 0.0f } },
      "Bridge: Vintage chorus, wetter than the verse \xe2\x80\x94 pan guitars \xc2\xbd left" },
    { "everything-moved.bin",
      { { "mode", 1.0f }, { "voice_count", 2.0f }, { "bbd_model", 2.0f }, { "interpolation", 1.0f },
        { "oversampling", 1.0f }, { "rate", 1.24999988f }, { "depth", 62.5f }, { "spread", 40.0f },
        { "bbd_drive", 6.5f }, { "color", 71.0f }, { "feedback", -25.0f }, { "feedback_enabled", 0.0f },
        { "mod_shape", 5.0f }, { "mod_phase", 90.0f }, { "mod_offset", 3.20000005f }, { "mod_width", 150.0f },
        { "tone_hpf", 120.0f }, { "tone_lpf", 8000.0f }, { "voice1_level", -3.0f }, { "voice2_level", -6.5f },
        { "voice3_level", 2.0f }, { "mix", 65.0f }, { "output_gain", -1.5f }, { "bypass", 1.0f },
        { "delta", 1.0f } },
      "" },
};

TEST (GoldenStates, RestoreToTheValuesTheyWereSavedWith)
{
    for (const auto& golden : goldenStates)
    {
        OmbravaAudioProcessor p;
        // A new processor already holds the values expected for default-state.bin, so without this
        // step a restore that did nothing would pass. The notes are filled for the same reason,
        // since two of the files expect them to end up empty.
        setAll (p, sessionSetting());
        p.setUserNotes ("notes that the restore must replace");

        restoreState (p, fixture (golden.file));

        EXPECT_EQ (allValues (p), golden.values) << golden.file;
        EXPECT_EQ (p.getUserNotes(), juce::String::fromUTF8 (golden.notes)) << golden.file;
    }
}

TEST (GoldenStates, SavingTheRestoredStateKeepsEveryValue)
{
    for (const auto& golden : goldenStates)
    {
        OmbravaAudioProcessor first;
        restoreState (first, fixture (golden.file));

        // A separate processor can receive the values only through the saved block. Comparing it
        // with the table, not with the first processor, also catches an error that both restores
        // share.
        OmbravaAudioProcessor second;
        restoreState (second, saveState (first));
        EXPECT_EQ (allValues (second), golden.values) << golden.file;
        EXPECT_EQ (second.getUserNotes(), juce::String::fromUTF8 (golden.notes)) << golden.file;
    }
}
} // namespace
} // namespace Dorvane::Testing
