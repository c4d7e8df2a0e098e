// Damaged and made-up states through the module's state extension, while it is active: each
// is either refused (false, nothing changed) or loaded with every value finite and in range,
// the next block finite, and a state saved again loading back to the same values. The module's answer is the processor's own strict reading.

#include "ClapTestHost.h"

#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"
#include "../support/StateFuzzCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace ClapTest;
using namespace Dorvane::Testing;

namespace
{
constexpr uint32_t blockSize = 64;

StateBytes realState()
{
    Dorvane::OmbravaAudioProcessor source;
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (0.81f);
    source.setUserNotes (juce::String::fromUTF8 ("Chorus \"B\" & <bridge>: \xc2\xbd \xe2\x80\x94 \xf0\x9f\x8e\xb8"));

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    const auto* data = static_cast<const uint8_t*> (blob.getData());
    return StateBytes (data, data + blob.getSize());
}

class ClapStateFuzz : public ::testing::Test
{
protected:
    // Moves every parameter to 0.37 and saves that as the baseline before activating, so the
    // states are fed to a plug-in that is already processing.
    void SetUp() override
    {
        std::vector<std::pair<clap_id, double>> away;
        for (const auto& id : parameterIds())
            away.emplace_back (hashOf (id), 0.37);
        plugin.flushValues (away);
        awayState = plugin.saveState();

        ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
        ASSERT_TRUE (plugin->start_processing (plugin.get()));
    }

    void TearDown() override
    {
        plugin->stop_processing (plugin.get());
        plugin->deactivate (plugin.get());
        std::cout << "[ CLAP state fuzz ] tried " << counts.tried << ", refused " << counts.refused
                  << ", accepted " << counts.accepted << std::endl;
        RecordProperty ("tried", counts.tried);
        RecordProperty ("refused", counts.refused);
        RecordProperty ("accepted", counts.accepted);
    }

    // Runs one state through the whole check and leaves the plug-in at the baseline again, so the
    // cases do not depend on each other.
    void feed (const StateBytes& state, const juce::String& what)
    {
        // A failed ASSERT only leaves this function, and the case generators would go on calling
        // it. This turns the remaining calls into no-ops, so the first failure stays the last one
        // reported.
        if (HasFatalFailure())
            return;

        ++counts.tried;
        const auto loaded = plugin.loadState (state);
        ASSERT_EQ (loaded, Dorvane::isRestorableState (state.data(), (int) state.size())) << what;

        if (! loaded)
        {
            ++counts.refused;
            // Comparing the complete saved bytes catches a partial load as well, even one that
            // touched something other than a parameter value.
            ASSERT_EQ (plugin.saveState(), awayState) << what;
            return;
        }

        ++counts.accepted;
        const auto* params = plugin.params();
        // A second instance takes the saved state, so equal values must have come through the
        // bytes and not from what the first instance still held.
        Plugin again (host);
        ASSERT_TRUE (again.loadState (plugin.saveState())) << what;

        for (uint32_t i = 0; i < params->count (plugin.get()); ++i)
        {
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (plugin.get(), i, &info));
            const auto value = plugin.value (info.id);
            ASSERT_TRUE (std::isfinite (value) && value >= info.min_value && value <= info.max_value)
                << what << ": " << info.name << " = " << value;
            // Saved again, the state loads back to the same values.
            ASSERT_EQ (again.value (info.id), value) << what << ": " << info.name;
        }

        std::vector<float> left (blockSize), right (blockSize);
        // Seeding with the case number gives the same noise for the same case on every run. The
        // samples lie between -0.5 and 0.5.
        juce::Random random (counts.tried);
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }

        float* pointers[] = { left.data(), right.data() };
        clap_audio_buffer_t buffer { pointers, nullptr, 2, 0, 0 };
        InputEvents events;
        OutputEvents out;
        const clap_process_t process { 0, blockSize, nullptr, &buffer, &buffer, 1, 1, events.get(), out.get() };
        ASSERT_EQ (plugin->process (plugin.get(), &process), CLAP_PROCESS_CONTINUE) << what;

        for (uint32_t i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << what;

        // Back to the baseline: the next refused state is compared with awayState and would fail
        // if this one's values remained.
        ASSERT_TRUE (plugin.loadState (awayState)) << what;
    }

    // The returned function holds a pointer to this fixture, so it must not be kept beyond the
    // test.
    StateVisitor visitor()
    {
        return [this] (const StateBytes& state, const juce::String& what) { feed (state, what); };
    }

    Host host;
    Plugin plugin { host };
    std::vector<uint8_t> awayState;
    FuzzCounts counts;
};
} // namespace

TEST_F (ClapStateFuzz, CraftedStates)
{
    forEachCraftedState (visitor());
    EXPECT_EQ (counts.accepted, 0);
}

TEST_F (ClapStateFuzz, EveryTruncationAndLyingLength)
{
    const auto real = realState();
    forEachTruncation (real, visitor());
    forEachLyingLength (real, visitor());
    feed (real, "the real state");
    EXPECT_EQ (counts.accepted, 2); // the whole state, and the whole text without its terminator
}

TEST_F (ClapStateFuzz, SingleByteChangesInTheFirstHalf)
{
    const auto real = realState();
    // feed judges each change on its own; the count below only makes sure that this range produced
    // refusals at all. The test for the second half asks the same of acceptances.
    forEachMutation (real, 0, real.size() / 2, visitor());
    EXPECT_GT (counts.refused, 0);
}

TEST_F (ClapStateFuzz, SingleByteChangesInTheSecondHalf)
{
    const auto real = realState();
    forEachMutation (real, real.size() / 2, real.size(), visitor());
    EXPECT_GT (counts.accepted, 0);
}

TEST_F (ClapStateFuzz, RandomBlobs)
{
    // No particular split between refused and accepted is expected here; every check happens in
    // feed.
    forEachRandomBlob (1500, 20261230, visitor());
}
