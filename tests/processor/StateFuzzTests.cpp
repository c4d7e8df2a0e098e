/*
 * Pushes byte strings from several case generators through one processor that is parked at known
 * values, and checks the outcome of each. The fixture's feed method does the checking and is
 * handed to the generators as their visitor. A case that passes leaves the processor at the parked
 * values, which the next refusal is compared against. The tests choose the generators, and most of
 * them also bound the tally of accepted or refused states.
 */
#include "ProcessorTestSupport.h"

#include "processor/StateBlob.h"
#include "../support/StateFuzzCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

// Damaged and made-up states through the processor: each is either refused with nothing
// changed, or loaded with every value finite and in its range, audio that stays finite, and a
// saved state that loads back to the same values and notes.
namespace Dorvane::Testing
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

StateBytes bytesOf (const juce::MemoryBlock& memory)
{
    const auto* data = static_cast<const uint8_t*> (memory.getData());
    return StateBytes (data, data + memory.getSize());
}

// A real state with notes that hold references, quotes and characters of every UTF-8 length.
StateBytes realState()
{
    OmbravaAudioProcessor source;
    setAll (source, sessionSetting());
    // The escapes are UTF-8 bytes, hence fromUTF8: the plain char constructor of juce::String
    // expects ASCII.
    source.setUserNotes (juce::String::fromUTF8 ("Verse \"A\" & <B>: caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8"));
    return bytesOf (saveState (source));
}

class StateFuzz : public ::testing::Test
{
protected:
    StateFuzz()
    {
        processor.prepareToPlay (rate, block);
        OmbravaAudioProcessor away;
        for (auto* parameter : away.getParameters())
            parameter->setValueNotifyingHost (0.37f);
        away.setUserNotes ("away");
        awayState = saveState (away);
        restoreState (processor, awayState);
        // Read from processor after the restore, not from away, so whatever a save and load does
        // to the values is already in the baseline that feed compares exactly.
        awayValues = allValues (processor);
    }

    ~StateFuzz() override
    {
        std::cout << "[ state fuzz ] tried " << counts.tried << ", refused " << counts.refused
                  << ", accepted " << counts.accepted << std::endl;
        RecordProperty ("tried", counts.tried);
        RecordProperty ("refused", counts.refused);
        RecordProperty ("accepted", counts.accepted);
    }

    void feed (const StateBytes& state, const juce::String& what)
    {
        // A fatal assertion leaves only this method, and the generator can go on calling. Later
        // cases are skipped because the processor may no longer be at the parked values.
        if (HasFatalFailure())
            return;

        ++counts.tried;
        // The verdict is taken first but the state is handed over either way, so a state judged
        // unfit that still loads shows up as changed values.
        const auto restorable = isRestorableState (state.data(), (int) state.size());
        processor.setStateInformation (state.data(), (int) state.size());

        if (! restorable)
        {
            ++counts.refused;
            ASSERT_EQ (allValues (processor), awayValues) << what;
            ASSERT_EQ (processor.getUserNotes(), "away") << what;
            return;
        }

        ++counts.accepted;

        for (auto* parameter : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const auto value = plainValue (processor, ranged.paramID);
            const auto& range = ranged.getNormalisableRange();
            ASSERT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
                << what << ": " << ranged.paramID << " = " << value;
        }

        auto buffer = noise (2, block, counts.tried);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << what;

        const auto saved = saveState (processor);
        // A new processor starts from its defaults, so a value lost in saving would differ from
        // the loaded one unless it happened to equal the default.
        OmbravaAudioProcessor again;
        restoreState (again, saved);
        ASSERT_EQ (allValues (again), allValues (processor)) << what;
        ASSERT_EQ (again.getUserNotes(), processor.getUserNotes()) << what;

        // A refusal needs no such step, having just been shown to change nothing.
        restoreState (processor, awayState);
    }

    StateVisitor visitor()
    {
        return [this] (const StateBytes& state, const juce::String& what) { feed (state, what); };
    }

    OmbravaAudioProcessor processor;
    juce::MemoryBlock awayState;
    Values awayValues;
    FuzzCounts counts;
};

TEST_F (StateFuzz, CraftedStates)
{
    forEachCraftedState (visitor());
    EXPECT_EQ (counts.accepted, 0);
}

TEST_F (StateFuzz, EveryTruncationAndLyingLength)
{
    const auto real = realState();
    forEachTruncation (real, visitor());
    forEachLyingLength (real, visitor());
    feed (real, "the real state");
    EXPECT_EQ (counts.accepted, 2); // the whole state, and the whole text without its terminator
}

TEST_F (StateFuzz, SingleByteChangesInTheFirstHalf)
{
    const auto real = realState();
    // Both halves use size / 2 as their bound, so the two tests together span the whole state.
    forEachMutation (real, 0, real.size() / 2, visitor());
    EXPECT_GT (counts.refused, 0);
}

TEST_F (StateFuzz, SingleByteChangesInTheSecondHalf)
{
    const auto real = realState();
    forEachMutation (real, real.size() / 2, real.size(), visitor());
    EXPECT_GT (counts.accepted, 0);
}

TEST_F (StateFuzz, RandomBlobs)
{
    // Either outcome is acceptable here, so no tally is checked; feed's own assertions decide.
    forEachRandomBlob (1500, 20261229, visitor());
}
} // namespace
} // namespace Dorvane::Testing
