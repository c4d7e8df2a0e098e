// The saved state through CLAP streams: the processor's blob, byte for byte.

#include "ClapTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace ClapTest;

namespace
{
// Values are normalised, from 0 to 1. At least one must differ from what a new instance holds,
// because the first test expects the saved state to differ from a fresh plug-in's state.
const std::vector<std::pair<std::string, double>> changes { { "mix", 0.9 }, { "mod_shape", 1.0 }, { "bypass", 1.0 }, { "tone_lpf", 0.3 } };

// Turns the string IDs into the numeric ones the C ABI takes and sends all the values in a single
// flush, so a test sees the four changes arrive together.
void applyChanges (const Plugin& plugin)
{
    std::vector<std::pair<clap_id, double>> values;
    for (const auto& [id, v] : changes)
        values.emplace_back (hashOf (id), v);

    plugin.flushValues (values);
}

int64_t CLAP_ABI failingWrite (const clap_ostream_t*, const void*, uint64_t) { return -1; }
// Zero is not an error code but means no progress. A save loop that only checked for negative
// results would spin here forever.
int64_t CLAP_ABI stalledWrite (const clap_ostream_t*, const void*, uint64_t) { return 0; }
int64_t CLAP_ABI emptyRead (const clap_istream_t*, void*, uint64_t) { return 0; }

// Hands out some bytes of a real state, then reports a read error.
int64_t CLAP_ABI breakingRead (const clap_istream_t* s, void* data, uint64_t size)
{
    // The context is the caller's vector, and this function empties it. A test must build a new
    // vector for each load it wants to break this way.
    auto& remaining = *static_cast<std::vector<uint8_t>*> (s->ctx);

    if (remaining.empty())
        return -1;

    // Half plus one is never zero and never more than what is there: 100 bytes give at most 51,
    // and a single byte gives 1.
    const auto n = std::min<uint64_t> (size, remaining.size() / 2 + 1);
    std::memcpy (data, remaining.data(), n);
    // Emptying the vector is what makes the next call return -1, so the loader first gets good
    // bytes and only then the error.
    remaining.clear();
    return (int64_t) n;
}

// The host is declared before the plug-in, so it is built first and destroyed last. The plug-in
// holds a pointer to it for its whole life.
class ClapState : public ::testing::Test
{
protected:
    Host host;
    Plugin plugin { host };
};
} // namespace

TEST_F (ClapState, SaveLoadSaveGivesTheSameBytes)
{
    applyChanges (plugin);
    const auto saved = plugin.saveState();
    ASSERT_FALSE (saved.empty());

    // Checking that the fresh state differs first gives the later equality its meaning: a load
    // that did nothing could not pass.
    Plugin fresh (host);
    EXPECT_NE (fresh.saveState(), saved);
    // Both instances report to the same host, so rescans recorded up to now are dropped. The list
    // checked below then holds only what the load caused.
    host.rescans.clear();
    ASSERT_TRUE (fresh.loadState (saved));
    EXPECT_EQ (fresh.saveState(), saved);

    // The host rescans the restored values rather than hearing them as changes.
    EXPECT_EQ (host.rescans, (std::vector<clap_param_rescan_flags> { CLAP_PARAM_RESCAN_VALUES }));
    EXPECT_EQ (host.flushRequests, 0);
    // This flush has no input, so any event that comes out would be a change the load had queued
    // for the host.
    OutputEvents out;
    fresh.params()->flush (fresh.get(), nullptr, out.get());
    EXPECT_TRUE (out.events.empty());

    for (const auto& [id, v] : changes)
        EXPECT_EQ (fresh.value (hashOf (id)), plugin.value (hashOf (id))) << id;
}

TEST_F (ClapState, StreamsThatMoveAFewBytesAtATime)
{
    applyChanges (plugin);
    const auto saved = plugin.saveState();

    // Writes of at most 7 bytes at a time.
    struct Target { std::vector<uint8_t> bytes; } target;
    // A lambda without captures converts to the C function pointer the stream needs. The target
    // therefore has to travel through the ctx field.
    clap_ostream_t trickle { &target, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        auto& bytes = static_cast<Target*> (s->ctx)->bytes;
        // A 20-byte write is taken as 7, 7 and 6 bytes. The saver must go on from the count
        // returned, or bytes would be lost or doubled.
        const auto n = std::min<uint64_t> (size, 7);
        bytes.insert (bytes.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
        return (int64_t) n;
    } };
    ASSERT_TRUE (plugin.state()->save (plugin.get(), &trickle));
    EXPECT_EQ (target.bytes, saved);

    Plugin fresh (host);
    // Hands the state out in pieces of at most 3 bytes, so the loader has to collect until it
    // reads 0.
    ASSERT_TRUE (fresh.loadState (saved, 3));
    EXPECT_EQ (fresh.saveState(), saved);
}

TEST_F (ClapState, FailingStreamsAnswerFalse)
{
    clap_ostream_t failing { nullptr, failingWrite };
    clap_ostream_t stalled { nullptr, stalledWrite };
    EXPECT_FALSE (plugin.state()->save (plugin.get(), &failing));
    EXPECT_FALSE (plugin.state()->save (plugin.get(), &stalled));
    EXPECT_FALSE (plugin.state()->save (plugin.get(), nullptr));

    // Moves the parameters first, so a failed load that reset them or applied something else would
    // show in the final comparison.
    applyChanges (plugin);
    const auto before = plugin.saveState();

    clap_istream_t empty { nullptr, emptyRead };
    EXPECT_FALSE (plugin.state()->load (plugin.get(), &empty));

    // The broken stream carries the start of an unchanged instance's state. Its values differ from
    // the ones set above, so a partly applied load could not go unnoticed.
    Plugin other (host);
    auto part = other.saveState();
    clap_istream_t breaking { &part, breakingRead };
    EXPECT_FALSE (plugin.state()->load (plugin.get(), &breaking));
    EXPECT_FALSE (plugin.state()->load (plugin.get(), nullptr));

    EXPECT_EQ (plugin.saveState(), before);
}

TEST_F (ClapState, RandomBytesChangeNothing)
{
    applyChanges (plugin);
    const auto before = plugin.saveState();

    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random (5);
    for (const auto size : { 1, 8, 100, 5000 })
    {
        std::vector<uint8_t> junk ((size_t) size);
        for (auto& b : junk)
            b = (uint8_t) random();

        EXPECT_FALSE (plugin.loadState (junk)) << size;
        EXPECT_EQ (plugin.saveState(), before) << size;
    }
}

// A saved state cut short, or a blob of the same wrapping whose root is not the parameter
// tree, is refused: the host learns that nothing was restored.
TEST_F (ClapState, DamagedOrForeignStatesAreRefused)
{
    applyChanges (plugin);
    const auto before = plugin.saveState();
    // Guards the arithmetic below. The sizes are unsigned, so subtracting 12 from a shorter state
    // would wrap round to a huge count.
    ASSERT_GT (before.size(), 40u);

    // The cuts leave almost nothing, half, and all but the last 12 bytes.
    for (const auto keep : { (size_t) 9, before.size() / 2, before.size() - 12 })
    {
        const std::vector<uint8_t> cut (before.begin(), before.begin() + (std::ptrdiff_t) keep);
        EXPECT_FALSE (plugin.loadState (cut)) << keep;
    }

    juce::MemoryBlock foreign;
    // copyXmlToBinary adds JUCE's own binary header, so this blob gets past the unwrapping and has
    // to be refused for its root tag.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Presets"), foreign);
    const auto* bytes = static_cast<const uint8_t*> (foreign.getData());
    EXPECT_FALSE (plugin.loadState (std::vector<uint8_t> (bytes, bytes + foreign.getSize())));

    EXPECT_EQ (plugin.saveState(), before);
}
