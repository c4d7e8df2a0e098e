/*
 * Checks the free-text notes kept by the processor: the limit of 2000 characters, when the host is
 * notified, and that the notes can be read from another thread during that notification.
 * ChangeRecorder takes the host's place as a listener and collects each announcement. The tests
 * look at its list right after setUserNotes(), so they depend on the notification arriving before
 * that call returns.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace Dorvane::Testing
{
namespace
{
juce::String repeated (const char* utf8, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
}

struct ChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        calls.push_back (details);
        // Empty unless a test sets it; calling an empty std::function would throw.
        if (whileNotifying)
            whileNotifying();
    }

    std::vector<ChangeDetails> calls;
    std::function<void()> whileNotifying;
};

TEST (ProcessorNotes, StartEmptyAndKeepWhatIsSet)
{
    OmbravaAudioProcessor p;
    EXPECT_EQ (p.getUserNotes(), "");
    const auto text = juce::String::fromUTF8 ("Chorus on the Rhodes \xe2\x80\x94 verse 2 only");
    p.setUserNotes (text);
    EXPECT_EQ (p.getUserNotes(), text);
}

TEST (ProcessorNotes, CutAtTwoThousandCharactersNotBytes)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int expectedLength;
    };

    // Counting bytes would leave only 1000 of the two-byte letters and would also cut the 1500
    // three-byte ones, so these rows separate the two ways of counting.
    const Case cases[] {
        { "2500 ASCII letters", repeated ("a", 2500), 2000 },
        { "2500 two-byte letters", repeated ("\xc3\xa9", 2500), 2000 },
        { "1500 three-byte letters (4500 bytes) stay whole", repeated ("\xe2\x9c\x93", 1500), 1500 },
        { "exactly 2000", repeated ("x", 2000), 2000 },
    };

    for (const auto& c : cases)
    {
        OmbravaAudioProcessor p;
        p.setUserNotes (c.text);
        EXPECT_EQ (p.getUserNotes().length(), c.expectedLength) << c.name;
        // substring() returns the whole text when it is shorter than 2000, so one check fits both
        // cut and uncut cases.
        EXPECT_EQ (p.getUserNotes(), c.text.substring (0, 2000)) << c.name;
    }
}

TEST (ProcessorNotes, HostIsToldOnceForEachChangeAndNeverForTheSameText)
{
    OmbravaAudioProcessor p;
    ChangeRecorder recorder;
    p.addListener (&recorder);

    const auto longText = repeated ("n", 2500);
    // The number is the running total of notifications, not the count for that step. Repeating the
    // 2500 letters must leave it at 3, which requires comparing the new text after the cut;
    // comparing the uncut text with the stored 2000 would announce a change again.
    const std::pair<juce::String, size_t> steps[] {
        { "abc", 1 },
        { "abc", 1 },          // same text
        { "ABC", 2 },          // case counts
        { longText, 3 },
        { longText, 3 },       // same after the cut
        { longText.substring (0, 2000), 3 },
        { "", 4 },
    };

    for (const auto& [text, expectedCalls] : steps)
    {
        p.setUserNotes (text);
        EXPECT_EQ (recorder.calls.size(), expectedCalls) << "after setting " << text.substring (0, 8);
    }

    // Only the flag for non-parameter state may be set, so the host is not told that parameter
    // details, the program or the latency changed.
    for (const auto& details : recorder.calls)
    {
        EXPECT_TRUE (details.nonParameterStateChanged);
        EXPECT_FALSE (details.parameterInfoChanged);
        EXPECT_FALSE (details.programChanged);
        EXPECT_FALSE (details.latencyChanged);
    }

    // The recorder is destroyed before the processor, so it has to be removed first or the
    // processor would keep a dangling pointer.
    p.removeListener (&recorder);
}

TEST (ProcessorNotes, HostIsToldAfterTheNotesAreReleased)
{
    OmbravaAudioProcessor p;
    ChangeRecorder recorder;
    p.addListener (&recorder);

    // A host that reacts on another thread must be able to read the new notes at once.
    // The reader outlives the notification, so a lock still held fails the test instead of
    // hanging it.
    std::future<juce::String> reader;
    std::future_status status {};
    recorder.whileNotifying = [&]
    {
        // The future returned by std::async waits for its thread when destroyed. Held inside the
        // callback, it would wait for a reader that might itself be waiting for the notes to be
        // released.
        reader = std::async (std::launch::async, [&p] { return p.getUserNotes(); });
        status = reader.wait_for (std::chrono::seconds (2));
    };

    p.setUserNotes ("take 3 is the keeper");
    // Comes before the status check because a value-initialised status may already compare equal
    // to ready. One recorded call proves that the callback ran and stored a real result.
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_EQ (status, std::future_status::ready);
    EXPECT_EQ (reader.get(), "take 3 is the keeper");

    p.removeListener (&recorder);
}
} // namespace
} // namespace Dorvane::Testing
