/*
 * Pins the factory bank's data exactly, then checks what loading it does to the processor's
 * parameters. The earlier tests read raw rows through value, column, counts and indicesWhere
 * without loading anything; the last two call loadPreset and compare the parameters' snapped
 * values. Several tests look at the same cell from different sides, as an exact count, a column
 * extreme, a preset index or a listed row, so an intended change to the bank can need matching
 * edits in more than one of them.
 */
#include "TestProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
using Dorvane::PresetManager;
using Dorvane::Testing::TestProcessor;

// The order matters: a preset's values are compared with this list position by position,
// differingIds reports ids in this order, and the rows of GivenRowsHoldTheirValues follow it.
const std::vector<const char*> presetIds {
    "mode", "voice_count", "bbd_model", "interpolation", "oversampling", "rate", "depth", "spread",
    "bbd_drive", "color", "feedback", "mod_shape", "mod_phase", "mod_width", "tone_hpf", "tone_lpf",
    "voice1_level", "voice2_level", "voice3_level", "mix", "output_gain"
};

// GoogleTest builds a new fixture for each TEST_F, so a preset loaded in one test leaves no trace
// in the next.
class FactoryBank : public ::testing::Test
{
protected:
    // Members are initialised in declaration order: the manager needs the processor's tree, and
    // bank needs the manager. Reordering them would use objects before they are constructed.
    TestProcessor processor;
    PresetManager manager { processor.tree };
    const std::vector<Dorvane::Preset>& bank = manager.getFactoryPresets();

    // Searches by id rather than by position, so it works even if a row's order is wrong. The
    // preset index itself is not checked.
    float value (size_t preset, const char* id) const
    {
        for (const auto& [key, v] : bank[preset].values)
            if (key == id)
                return v;
        // ASSERT macros need a void function, so a missing id is recorded with ADD_FAILURE and the
        // test goes on with 0.
        ADD_FAILURE() << "preset " << preset << " has no " << id;
        return 0.0f;
    }

    // Element i belongs to preset i, so a position in the result can be used as a preset index.
    std::vector<float> column (const char* id) const
    {
        std::vector<float> values;
        for (size_t i = 0; i < bank.size(); ++i)
            values.push_back (value (i, id));
        return values;
    }

    // Values are compared as written in the bank, i.e. as 32-bit floats.
    std::map<float, int> counts (const char* id) const
    {
        std::map<float, int> result;
        // A new key starts at 0 before the increment, so the counts of a column add up to the size
        // of the bank.
        for (auto v : column (id))
            ++result[v];
        return result;
    }

    // Indices come out in ascending order, and the comparison is exact. If nothing matches the
    // result is empty, on which the at (0) in LoadingSnapsValuesToTheParameterSteps throws.
    std::vector<size_t> indicesWhere (const char* id, float v) const
    {
        std::vector<size_t> result;
        for (size_t i = 0; i < bank.size(); ++i)
            if (value (i, id) == v)
                result.push_back (i);
        return result;
    }
};

// The tolerance is a thousandth of a step, not of a unit, and absorbs the rounding of decimals
// stored as floats. For example 185.76f / 0.72 is almost exactly 258 and passes, while 185.8 /
// 0.72 is about 258.06 and fails.
bool isMultipleOf (float v, double step)
{
    const auto k = (double) v / step;
    return std::abs (k - std::round (k)) < 1.0e-3;
}

TEST_F (FactoryBank, HoldsTheNamedPresetsWithTheSameParametersInLoadOrder)
{
    // Fatal on a mismatch, because the fixed indices below, up to 109, are used without a bounds
    // check.
    ASSERT_EQ (bank.size(), 148u);
    EXPECT_EQ (bank.front().name, "Default State");
    EXPECT_EQ (bank.back().name, "Lo-Fi BBD Tape Chorus");

    const std::vector<std::pair<size_t, const char*>> named {
        { 17, "Rhythmic Pulse Matrix I" }, { 19, "Rhythmic Pulse Matrix III" }, { 32, "Sub-Zero Flanger" },
        { 34, "Doppler Vector Cascade" }, { 55, "Fragmented BBD Pulse" }, { 67, "Rotary Speaker Slow" },
        { 68, "Rotary Speaker Fast" }, { 92, "Opulent Velvet Chorus II" }, { 109, "Reference Analog Chorus" },
    };
    for (const auto& [index, name] : named)
        EXPECT_EQ (bank[index].name, name) << index;

    std::set<juce::String> names;
    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        names.insert (preset.name);
        EXPECT_GE (preset.name.length(), 12);
        EXPECT_LE (preset.name.length(), 29);
        // The list holds the printable ASCII characters from space to tilde. toStdString gives
        // UTF-8, so an accented letter would yield bytes outside the list and fail.
        EXPECT_TRUE (preset.name.toStdString().find_first_not_of (
                         " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~")
                     == std::string::npos);

        // Must stop the test on a mismatch, since the loop below indexes values by the positions
        // of presetIds.
        ASSERT_EQ (preset.values.size(), presetIds.size());
        for (size_t k = 0; k < presetIds.size(); ++k)
            EXPECT_EQ (preset.values[k].first, presetIds[k]);
    }
    // A set drops duplicates, so the sizes agree only if no two presets share a name.
    EXPECT_EQ (names.size(), bank.size());
}

TEST_F (FactoryBank, EveryValueLiesInsideItsParametersRange)
{
    for (const auto* id : presetIds)
    {
        // This checks the limits, not the steps: a rate of 0.389 is accepted although the
        // parameter moves in steps of 0.01.
        const auto range = processor.parameter (id).getNormalisableRange();
        for (auto v : column (id))
        {
            EXPECT_GE (v, range.start) << id;
            EXPECT_LE (v, range.end) << id;
        }
    }

    // These ids select a list entry or a number of voices, so a fractional value would have no
    // meaning of its own.
    for (const auto* id : { "mode", "voice_count", "bbd_model", "interpolation", "oversampling", "mod_shape" })
        for (auto v : column (id))
            EXPECT_EQ (v, std::round (v)) << id;
}

TEST_F (FactoryBank, ChoiceColumnsHoldTheirFixedCounts)
{
    using Counts = std::map<float, int>;
    // Each map must account for the whole bank, e.g. 20 + 83 + 45 = 148 for voice_count. Whole
    // maps are compared, so an unlisted value fails as well as a wrong count.
    const std::vector<std::pair<const char*, Counts>> expected {
        { "mode", { { 0.0f, 105 }, { 1.0f, 43 } } },
        { "voice_count", { { 1.0f, 20 }, { 2.0f, 83 }, { 3.0f, 45 } } },
        { "bbd_model", { { 0.0f, 72 }, { 1.0f, 8 }, { 2.0f, 68 } } },
        { "interpolation", { { 0.0f, 68 }, { 1.0f, 80 } } },
        { "oversampling", { { 3.0f, 148 } } },
        { "mod_shape", { { 0.0f, 77 }, { 1.0f, 35 }, { 2.0f, 7 }, { 3.0f, 21 }, { 4.0f, 6 }, { 5.0f, 2 } } },
        { "bbd_drive", { { 0.0f, 71 }, { 1.5f, 8 }, { 3.5f, 66 }, { 4.0f, 3 } } },
        { "feedback", { { -25.0f, 1 }, { 10.0f, 143 }, { 45.0f, 4 } } },
        { "mod_width", { { 50.0f, 148 } } },
        { "color", { { 25.0f, 52 }, { 25.46f, 2 }, { 26.38f, 1 }, { 26.69f, 2 }, { 27.3f, 1 }, { 28.83f, 1 },
                     { 31.89f, 1 }, { 32.81f, 78 }, { 34.03f, 1 }, { 50.26f, 1 }, { 54.54f, 1 }, { 68.0f, 2 },
                     { 70.0f, 5 } } },
    };

    // The structured binding named counts hides the fixture's method of that name, hence the
    // explicit this.
    for (const auto& [id, counts] : expected)
        EXPECT_EQ (this->counts (id), counts) << id;
}

TEST_F (FactoryBank, SpecialValuesSitAtTheirPresets)
{
    using Indices = std::vector<size_t>;
    EXPECT_EQ (indicesWhere ("bbd_drive", 4.0f), (Indices { 32, 48, 99 }));
    EXPECT_EQ (indicesWhere ("feedback", 45.0f), (Indices { 32, 48, 49, 99 }));
    EXPECT_EQ (indicesWhere ("feedback", -25.0f), (Indices { 34 }));
    EXPECT_EQ (indicesWhere ("mod_shape", 5.0f), (Indices { 44, 55 }));

    const auto rates = column ("rate");
    // max_element returns the first maximum, so this alone would not notice a second preset at the
    // same rate; the next check does.
    EXPECT_EQ (std::max_element (rates.begin(), rates.end()) - rates.begin(), 55);
    EXPECT_EQ (indicesWhere ("rate", 10.0f), (Indices { 55 }));
}

// The rules here agree with the column counts: 72 presets use model 0, and all but preset 48 have
// no drive, which gives the 71 zeros. The 68 presets on model 2 are the 68 with interpolation 0.
TEST_F (FactoryBank, ModelDecidesInterpolationAndDrive)
{
    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (bank[i].name);
        const auto model = value (i, "bbd_model");
        const auto drive = value (i, "bbd_drive");
        EXPECT_EQ (value (i, "interpolation"), model == 2.0f ? 0.0f : 1.0f);

        if (model == 0.0f)
        {
            EXPECT_EQ (drive, i == 48 ? 4.0f : 0.0f);
        }
        else if (model == 1.0f)
        {
            EXPECT_EQ (drive, 1.5f);
        }
        else
        {
            EXPECT_TRUE (drive == 3.5f || drive == 4.0f);
        }
    }
}

// Expected facts about one column. The extremes are exact and must occur in the bank, so they are
// not merely bounds.
struct ColumnFact
{
    const char* id;
    float minimum, maximum;
    std::map<float, int> commonCounts;  // exact counts of the column's notable values
    int distinctValues = -1;            // -1: not fixed
    double multipleOf = 0.0;            // 0: any value
};

TEST_F (FactoryBank, ContinuousColumnsMatchTheirRangesCountsAndGrids)
{
    // Initialisation is positional, so rows that give a grid need the -1 before it. The grids
    // include the extremes: 35 / 0.2 = 175 for spread and 28 / 0.4 = 70 for mix.
    const std::vector<ColumnFact> facts {
        { "rate", 0.052f, 10.0f, { { 0.5f, 10 }, { 1.0f, 10 }, { 2.0f, 18 }, { 4.0f, 18 }, { 8.0f, 11 } }, 68 },
        { "depth", 0.0f, 100.0f, { { 0.0f, 14 }, { 100.0f, 30 } }, 87 },
        { "spread", 35.0f, 100.0f, { { 35.0f, 48 }, { 100.0f, 52 } }, -1, 0.2 },
        { "mod_phase", 0.0f, 185.76f, { { 0.0f, 73 }, { 180.0f, 22 } }, -1, 0.72 },
        { "tone_hpf", 80.0f, 400.0f, { { 80.0f, 105 }, { 160.0f, 8 }, { 400.0f, 22 } }, 16 },
        { "tone_lpf", 1000.0f, 14000.0f,
          { { 1000.0f, 9 }, { 1028.3f, 2 }, { 1600.0f, 2 }, { 13301.8f, 2 }, { 14000.0f, 120 } }, 18 },
        { "voice1_level", -8.87f, 6.0f, { { 0.0f, 71 } } },
        { "voice2_level", -60.0f, 6.0f, { { 0.0f, 46 }, { -60.0f, 16 } } },
        { "voice3_level", -60.0f, 6.0f, { { -60.0f, 104 } } },
        { "mix", 28.0f, 100.0f, { { 50.0f, 16 }, { 100.0f, 80 } }, -1, 0.4 },
        { "output_gain", -8.19f, 7.18f, { { 0.0f, 12 } } },
    };

    for (const auto& fact : facts)
    {
        SCOPED_TRACE (fact.id);
        const auto values = column (fact.id);
        const auto all = counts (fact.id);
        EXPECT_EQ (*std::min_element (values.begin(), values.end()), fact.minimum);
        EXPECT_EQ (*std::max_element (values.begin(), values.end()), fact.maximum);

        // Only the listed values are checked here; others may occur. A value absent from the
        // column counts as 0 instead of making at throw.
        for (const auto& [v, n] : fact.commonCounts)
            EXPECT_EQ (all.count (v) ? all.at (v) : 0, n) << v;

        if (fact.distinctValues >= 0)
        {
            EXPECT_EQ ((int) all.size(), fact.distinctValues);
        }

        if (fact.multipleOf > 0.0)
        {
            for (auto v : values)
                EXPECT_TRUE (isMultipleOf (v, fact.multipleOf)) << v;
        }
    }

    // Outside the five common rates no rate is common, and none has more than three decimals.
    for (const auto& [v, n] : counts ("rate"))
    {
        if (v == 0.5f || v == 1.0f || v == 2.0f || v == 4.0f || v == 8.0f)
            continue;
        // The limit is the count of the rarest common rates, 0.5 and 1.0, which occur 10 times
        // each.
        EXPECT_LT (n, 10) << v;
        EXPECT_TRUE (isMultipleOf (v, 0.001)) << v;
    }

    // The HPF and LPF values beyond the listed ones occur once each.
    const std::set<float> listed { 80.0f, 160.0f, 400.0f, 1000.0f, 1028.3f, 1600.0f, 13301.8f, 14000.0f };
    // This fits the distinct counts above: the listed tone_hpf values fill 105 + 8 + 22 = 135
    // rows, leaving 13 single values and 16 distinct ones. For tone_lpf the listed rows are also
    // 135, with 13 singles and 18 distinct values.
    for (const auto* id : { "tone_hpf", "tone_lpf" })
        for (const auto& [v, n] : counts (id))
            EXPECT_TRUE (listed.count (v) > 0 || n == 1) << id << " " << v;
}

TEST_F (FactoryBank, RowsAreDistinctAndRelativesDifferOnlyWhereIntended)
{
    // Compares position by position, which needs both rows to hold their ids in the same order.
    // Floats are compared exactly, so 1106.93 and 1106.92 count as different.
    const auto differingIds = [this] (size_t a, size_t b)
    {
        std::vector<juce::String> ids;
        for (size_t k = 0; k < presetIds.size(); ++k)
            if (bank[a].values[k].second != bank[b].values[k].second)
                ids.push_back (bank[a].values[k].first);
        return ids;
    };

    // Starting b after a visits each pair once and keeps a row from being compared with itself.
    for (size_t a = 0; a < bank.size(); ++a)
        for (size_t b = a + 1; b < bank.size(); ++b)
            EXPECT_FALSE (differingIds (a, b).empty()) << a << " and " << b;

    using Ids = std::vector<juce::String>;
    EXPECT_EQ (differingIds (17, 18), (Ids { "output_gain" }));
    EXPECT_EQ (differingIds (17, 19), (Ids { "output_gain" }));
    EXPECT_EQ (value (17, "output_gain"), -4.05f);
    EXPECT_EQ (value (18, "output_gain"), -3.19f);
    EXPECT_EQ (value (19, "output_gain"), -3.36f);
    EXPECT_EQ (differingIds (67, 68), (Ids { "rate", "depth", "tone_lpf", "output_gain" }));
}

TEST_F (FactoryBank, OnlyOnePresetSitsExactlyOnEveryParameterStep)
{
    std::vector<size_t> onStep;
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const bool allOnStep = std::all_of (bank[i].values.begin(), bank[i].values.end(), [this] (const auto& pair)
        {
            const auto range = processor.parameter (pair.first).getNormalisableRange();
            // Steps are counted from the start of the range, not from zero. A range without an
            // interval is treated as having steps of 1, which also avoids a division by zero.
            // Preset 0 drops out at its rate: (0.389 - 0.05) / 0.01 = 33.9.
            const auto steps = ((double) pair.second - range.start) / (range.interval > 0.0f ? range.interval : 1.0f);
            return std::abs (steps - std::round (steps)) < 1.0e-3;
        });
        if (allOnStep)
            onStep.push_back (i);
    }
    EXPECT_EQ (onStep, std::vector<size_t> { 92 });
}

TEST_F (FactoryBank, GivenRowsHoldTheirValues)
{
    // One column per preset, rows in load order.
    const std::vector<size_t> presets { 0, 32, 34, 55, 67, 68, 109, 147 };
    // Row k belongs to presetIds[k] and column p to presets[p]. The sixth row is therefore the
    // rate, and its fourth entry, 10, is that of preset 55.
    const std::vector<std::vector<float>> rows {
        { 0, 0, 0, 0, 1, 1, 1, 0 },
        { 1, 2, 3, 2, 3, 3, 3, 2 },
        { 0, 2, 0, 2, 1, 1, 0, 2 },
        { 1, 0, 1, 0, 1, 1, 1, 0 },
        { 3, 3, 3, 3, 3, 3, 3, 3 },
        { 0.389f, 0.063f, 2, 10, 1.063f, 4.24f, 2, 2 },
        { 81.02f, 20, 16.52f, 100, 29.02f, 23.52f, 0, 76.91f },
        { 35, 67.2f, 100, 35, 65.6f, 65.6f, 100, 100 },
        { 0, 4, 0, 3.5f, 1.5f, 1.5f, 0, 3.5f },
        { 70, 32.81f, 27.3f, 25, 26.69f, 26.69f, 54.54f, 25 },
        { 10, 45, -25, 10, 10, 10, 10, 10 },
        { 0, 1, 0, 5, 0, 0, 4, 0 },
        { 0, 61.92f, 0, 0, 56.16f, 56.16f, 0, 0 },
        { 50, 50, 50, 50, 50, 50, 50, 50 },
        { 80, 80, 80, 160, 80, 80, 400, 80 },
        { 14000, 14000, 14000, 14000, 1106.93f, 1106.92f, 5917.24f, 4921.75f },
        { -0.54f, 0, -0.54f, 0, -2.77f, -2.77f, -0.54f, -0.82f },
        { -60, -2.66f, -4.5f, -1.07f, -2.48f, -2.48f, -0.54f, -0.67f },
        { -60, -60, -3.92f, -60, -2.9f, -2.9f, -0.67f, -1.77f },
        { 50, 54.4f, 100, 100, 100, 100, 100, 100 },
        { 0, -2.22f, -3.03f, -1.75f, -2.22f, -1.75f, -3.88f, -1.91f },
    };

    for (size_t k = 0; k < presetIds.size(); ++k)
        for (size_t p = 0; p < presets.size(); ++p)
            EXPECT_EQ (value (presets[p], presetIds[k]), rows[k][p]) << "preset " << presets[p] << " " << presetIds[k];
}

TEST_F (FactoryBank, LoadingSnapsValuesToTheParameterSteps)
{
    // Neither id is part of a preset, and both values differ from the defaults, so a load that
    // reset them would show below.
    processor.set ("mod_offset", 7.5f);
    processor.set ("feedback_enabled", 0.0f);
    manager.loadPreset (0);

    // The raw rate 0.389 is 33.9 steps above 0.05 and rounds to 34, giving 0.39. Likewise
    // voice1_level -0.54 is 594.6 steps above -60 and rounds to 595, giving -0.5.
    const std::vector<std::pair<const char*, float>> afterDefaultState {
        { "rate", 0.39f }, { "depth", 81.0f }, { "voice1_level", -0.5f }, { "voice_count", 1.0f },
        { "spread", 35.0f }, { "tone_lpf", 14000.0f }, { "mod_offset", 7.5f }, { "feedback_enabled", 0.0f },
    };
    for (const auto& [id, expected] : afterDefaultState)
        EXPECT_NEAR (processor.value (id), expected, 1.0e-4f) << id;

    // Find presets carrying the in-between values that must land on a step.
    const auto first = [this] (const char* id, float v) { return indicesWhere (id, v).at (0); };
    // 32.81 / 0.5 = 65.62 rounds up to 66 steps, which is 33.
    manager.loadPreset ((int) first ("color", 32.81f));
    EXPECT_FLOAT_EQ (processor.value ("color"), 33.0f);
    manager.loadPreset ((int) first ("mod_phase", 12.24f));
    EXPECT_FLOAT_EQ (processor.value ("mod_phase"), 12.0f);

    manager.loadPreset (67);
    std::vector<float> slow;
    for (auto* p : processor.getParameters())
        slow.push_back (p->getValue());
    // 1106.93 lies 10.693 steps of 10 above 1000 and rounds to 11, giving 1110.
    EXPECT_NEAR (processor.value ("tone_lpf"), 1110.0f, 1.0e-2f);

    manager.loadPreset (68);
    EXPECT_NEAR (processor.value ("tone_lpf"), 1110.0f, 1.0e-2f);
    std::vector<juce::String> changed;
    for (int i = 0; i < processor.getParameters().size(); ++i)
        if (processor.getParameters()[i]->getValue() != slow[(size_t) i])
            changed.push_back (dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i])->getParameterID());
    // The raw rows of 67 and 68 differ in four values, but both tone_lpf values snap to 1110, so
    // just three parameters move.
    EXPECT_EQ (changed, (std::vector<juce::String> { "rate", "depth", "output_gain" }));
}

// The presets are loaded one after another into the same processor, so a parameter that a load
// failed to write could still show the previous preset's value.
TEST_F (FactoryBank, EveryPresetLoadsToItsSnappedValues)
{
    for (int i = 0; i < manager.getNumPresets(); ++i)
    {
        SCOPED_TRACE (bank[(size_t) i].name);
        manager.loadPreset (i);
        for (const auto& [id, v] : bank[(size_t) i].values)
        {
            auto& p = processor.parameter (id);
            // convertTo0to1 snaps the plain value to the parameter's step before normalising it,
            // so the expected side is the snapped value too.
            EXPECT_FLOAT_EQ (p.getValue(), p.convertTo0to1 (v)) << id;
        }
        EXPECT_EQ (processor.value ("oversampling"), 3.0f);
        EXPECT_EQ (processor.value ("mod_width"), 50.0f);
        // The parameter offers a third choice, index 2, that no preset in the bank selects.
        EXPECT_NE (processor.value ("interpolation"), 2.0f);
    }
}

} // namespace
