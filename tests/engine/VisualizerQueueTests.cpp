/*
 * Writes runs of consecutive numbers into the stereo queue and reads them back, so a lost,
 * repeated or swapped frame shows up as a wrong number. Frames go in through writeNumbered and
 * come out through Reader, whose arrays expectNumbered then checks. The tests also look straight
 * at the queue's fifo, left and right members to see the fill level and the slots. Each test
 * builds its own queue, so no frames carry over from one to the next.
 */
#include "engine/StereoVisualizerBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace Dorvane
{
namespace
{

// Frames numbered from `first`: left holds the number, right its negation, so order and
// pairing are both visible after a read.
void writeNumbered (StereoVisualizerBuffer& queue, int first, int count)
{
    std::vector<float> left ((std::size_t) count), right ((std::size_t) count);
    std::iota (left.begin(), left.end(), (float) first);
    for (std::size_t i = 0; i < right.size(); ++i)
        right[i] = -left[i];
    queue.writeStereoSamples (left.data(), right.data(), count);
}

// Compares from index 0 of both arrays. A failed assertion ends this helper only, and the calling
// test carries on. The numbers in use stay far below 2^24, so a float holds them exactly and plain
// equality works.
void expectNumbered (const std::vector<float>& left, const std::vector<float>& right, int first, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ (left[(std::size_t) i], (float) (first + i)) << i;
        ASSERT_EQ (right[(std::size_t) i], -(float) (first + i)) << i;
    }
}

struct Reader
{
    // The 7 marks entries that no read has written to. 4096 entries cover the largest count the
    // tests ask for.
    std::vector<float> left = std::vector<float> (4096, 7.0f);
    std::vector<float> right = std::vector<float> (4096, 7.0f);

    int read (StereoVisualizerBuffer& queue, int maxCount)
    {
        return queue.readStereoSamples (left.data(), right.data(), maxCount);
    }
};

TEST (StereoVisualizerBuffer, StartsEmptyWithZeroedSlots)
{
    StereoVisualizerBuffer queue;
    EXPECT_EQ (queue.fifo.getTotalSize(), 4096);
    EXPECT_EQ (queue.left, std::vector<float> (4096, 0.0f));
    EXPECT_EQ (queue.right, std::vector<float> (4096, 0.0f));

    Reader reader;
    EXPECT_EQ (reader.read (queue, 512), 0);
    EXPECT_EQ (reader.left[0], 7.0f) << "an empty read leaves the arrays untouched";
}

TEST (StereoVisualizerBuffer, OverflowDropsTheEndOfTheBlock)
{
    StereoVisualizerBuffer queue;
    // Frames 0 to 4094 fit and the last 905 are lost: the fifo keeps one of its 4096 slots free to
    // tell full from empty.
    writeNumbered (queue, 0, 5000);
    EXPECT_EQ (queue.fifo.getNumReady(), 4095);

    // Full: a further block is dropped whole.
    writeNumbered (queue, 10000, 100);
    EXPECT_EQ (queue.fifo.getNumReady(), 4095);

    Reader reader;
    ASSERT_EQ (reader.read (queue, 512), 512);
    expectNumbered (reader.left, reader.right, 0, 512);

    // The read freed 512 slots: the next block stores its first 512 frames only.
    writeNumbered (queue, 20000, 1000);
    // The 3583 older frames, 512 to 4094, come out first, followed by 20000 to 20511.
    ASSERT_EQ (reader.read (queue, 4096), 4095);
    expectNumbered (reader.left, reader.right, 512, 4095 - 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (reader.left[(std::size_t) (4095 - 512 + i)], (float) (20000 + i));
}

TEST (StereoVisualizerBuffer, FramesWrappingPastTheEndComeBackInOrder)
{
    StereoVisualizerBuffer queue;
    Reader reader;
    writeNumbered (queue, 0, 3000);
    ASSERT_EQ (reader.read (queue, 4096), 3000);

    // Writing resumes at slot 3000, so 1096 frames fill the slots up to 4095 and the other 904
    // continue from slot 0.
    writeNumbered (queue, 3000, 2000);
    ASSERT_EQ (reader.read (queue, 4096), 2000);
    expectNumbered (reader.left, reader.right, 3000, 2000);
}

TEST (StereoVisualizerBuffer, ReadsAtMostWhatWaitsAndWhatIsAskedFor)
{
    StereoVisualizerBuffer queue;
    Reader reader;
    writeNumbered (queue, 0, 100);

    // A zero or negative count takes nothing out, so all 100 frames still wait afterwards.
    EXPECT_EQ (reader.read (queue, 0), 0);
    EXPECT_EQ (reader.read (queue, -5), 0);
    EXPECT_EQ (queue.fifo.getNumReady(), 100);

    ASSERT_EQ (reader.read (queue, 512), 100);
    expectNumbered (reader.left, reader.right, 0, 100);
    for (std::size_t i = 100; i < 512; ++i)
        ASSERT_EQ (reader.left[i], 7.0f);

    writeNumbered (queue, 100, 1000);
    ASSERT_EQ (reader.read (queue, 512), 512);
    expectNumbered (reader.left, reader.right, 100, 512);
    EXPECT_EQ (queue.fifo.getNumReady(), 488);
}

TEST (StereoVisualizerBuffer, EmptyingDiscardsWaitingFramesAndZeroesTheSlots)
{
    StereoVisualizerBuffer queue;
    // Numbering starts at 1 so that each slot written holds something other than zero and the
    // check after clear() means something.
    writeNumbered (queue, 1, 2000);
    queue.clear();

    Reader reader;
    EXPECT_EQ (reader.read (queue, 512), 0);
    EXPECT_EQ (queue.left, std::vector<float> (4096, 0.0f));
    EXPECT_EQ (queue.right, std::vector<float> (4096, 0.0f));

    writeNumbered (queue, 50, 10);
    ASSERT_EQ (reader.read (queue, 512), 10);
    expectNumbered (reader.left, reader.right, 50, 10);
}

TEST (StereoVisualizerBuffer, SlowReaderKeepsTheQueueNearlyFull)
{
    // 512 frames per 30 Hz tick against 44100 frames per second in 441-frame blocks.
    StereoVisualizerBuffer queue;
    Reader reader;
    int next = 0;

    // Each tick adds 4 x 368 = 1472 frames and removes 512, a gain of 960. The fill before the
    // read goes 1472, 2432, 3392 and reaches the 4095 limit at tick 3, well before the check
    // starts.
    for (int tick = 0; tick < 30; ++tick)
    {
        for (int b = 0; b < 4; ++b)
        {
            writeNumbered (queue, next, 368);
            next += 368;
        }

        const auto waiting = queue.fifo.getNumReady();
        ASSERT_EQ (reader.read (queue, 512), 512);
        if (tick > 12)
        {
            EXPECT_EQ (waiting, 4095);
        }

        // Dropped frames leave gaps in the numbers, so the order is checked here instead of exact
        // values.
        for (int i = 1; i < 512; ++i)
            ASSERT_GT (reader.left[(std::size_t) i], reader.left[(std::size_t) i - 1]);
    }
}

} // namespace
} // namespace Dorvane
