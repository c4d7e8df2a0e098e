/*
 * Pushes numbered stereo frames through the visualiser's queue and checks which come back, in what
 * order, and what an overflow or an emptying discards. The tests share a small kit: one helper
 * writes a run of consecutive numbers, a reader with prefilled arrays takes frames out, and
 * another helper compares them with the expected run. Because each frame carries its own number, a
 * lost, repeated or misplaced one shows up as a wrong value. Most tests play writer and reader in
 * turn on one thread; one runs them on two threads at once.
 */
#include "engine/StereoVisualizerBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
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

// Checks from index 0 of the arrays, where each read starts storing. A failed ASSERT leaves this
// helper only, and the calling test carries on.
void expectNumbered (const std::vector<float>& left, const std::vector<float>& right, int first, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ (left[(std::size_t) i], (float) (first + i)) << i;
        ASSERT_EQ (right[(std::size_t) i], -(float) (first + i)) << i;
    }
}

// The 7.0f filling differs from the zero of an unused slot, so an element the read did not touch
// can be told from one it filled with silence. A request must not exceed the 4096 elements here.
struct Reader
{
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
    // The fifo keeps one of its 4096 slots free to tell full from empty, so frames 0 to 4094 are
    // stored and the last 905 are dropped.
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
    // 4095 - 512 = 3583 old frames come first, then 20000 to 20511 from index 3583 on.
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

    // Both positions stand at slot 3000, so 1096 frames fill the slots up to the end and the other
    // 904 continue from slot 0.
    writeNumbered (queue, 3000, 2000);
    ASSERT_EQ (reader.read (queue, 4096), 2000);
    expectNumbered (reader.left, reader.right, 3000, 2000);
}

TEST (StereoVisualizerBuffer, ReadsAtMostWhatWaitsAndWhatIsAskedFor)
{
    StereoVisualizerBuffer queue;
    Reader reader;
    writeNumbered (queue, 0, 100);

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
    struct Case
    {
        const char* name;
        int written, read, writtenAgain;
    };
    const Case cases[] {
        { "some waiting", 2000, 0, 0 },
        { "full", 5000, 0, 0 },
        { "wrapped", 3000, 2500, 2000 },
        { "drained", 3000, 3000, 0 },
    };

    for (const auto& c : cases)
    {
        StereoVisualizerBuffer queue;
        Reader reader;
        // Numbering starts at 1 so that no written frame equals zero and a slot left uncleared is
        // visible.
        writeNumbered (queue, 1, c.written);
        reader.read (queue, c.read);
        writeNumbered (queue, 1, c.writtenAgain);
        queue.clear();

        EXPECT_EQ (reader.read (queue, 512), 0) << c.name;
        EXPECT_EQ (queue.left, std::vector<float> (4096, 0.0f)) << c.name;
        EXPECT_EQ (queue.right, std::vector<float> (4096, 0.0f)) << c.name;

        writeNumbered (queue, 50, 10);
        ASSERT_EQ (reader.read (queue, 512), 10) << c.name;
        expectNumbered (reader.left, reader.right, 50, 10);
    }
}

TEST (StereoVisualizerBuffer, EmptyingKeepsOnlyWhatIsWrittenAfterIt)
{
    // The emptying happens on the writer's side and the reader honours it on its next read,
    // so frames written between the two must survive it. Until then the discarded frames
    // still take their slots: into a queue that was full, later frames are dropped as into
    // any full queue.
    struct Case
    {
        const char* name;
        int before, readBefore, after, kept;
    };
    // What is kept is limited by the slots free at the emptying: 4000 waiting frames leave 4095 -
    // 4000 = 95, so 95 of the 300 later ones survive. In the wrapped case 500 wait, 3595 slots are
    // free and all 2000 fit.
    const Case cases[] {
        { "nothing waiting", 0, 0, 10, 10 },
        { "some waiting", 2000, 0, 10, 10 },
        { "all but one slot taken", 4000, 0, 300, 95 },
        { "full", 5000, 0, 300, 0 },
        { "wrapped", 3000, 2500, 2000, 2000 },
        { "nothing after", 700, 100, 0, 0 },
    };

    for (const auto& c : cases)
    {
        StereoVisualizerBuffer queue;
        Reader reader;
        writeNumbered (queue, 1, c.before);
        if (c.readBefore > 0)
        {
            ASSERT_EQ (reader.read (queue, c.readBefore), c.readBefore) << c.name;
        }

        queue.clear();
        writeNumbered (queue, 100000, c.after);

        ASSERT_EQ (reader.read (queue, 4096), c.kept) << c.name;
        expectNumbered (reader.left, reader.right, 100000, c.kept);
        EXPECT_EQ (reader.read (queue, 4096), 0) << c.name;

        writeNumbered (queue, 200000, 4095);
        ASSERT_EQ (reader.read (queue, 4096), 4095) << c.name << ": the whole queue is free again";
        expectNumbered (reader.left, reader.right, 200000, 4095);
    }
}

// The last emptying decides: the 1000 frames before the first and the 200 between the two must
// both be gone, though the reader never ran in between.
TEST (StereoVisualizerBuffer, RepeatedEmptyingsBeforeOneRead)
{
    StereoVisualizerBuffer queue;
    Reader reader;
    writeNumbered (queue, 0, 1000);
    queue.clear();
    writeNumbered (queue, 5000, 200);
    queue.clear();
    writeNumbered (queue, 9000, 50);

    ASSERT_EQ (reader.read (queue, 512), 50);
    expectNumbered (reader.left, reader.right, 9000, 50);
}

TEST (StereoVisualizerBuffer, WriterEmptyingWhileReaderDrainsOnAnotherThread)
{
    // The processor empties the queue on the audio thread while the visualiser reads it on
    // the message thread. Whatever the interleaving, the reader must see frames in write
    // order, left and right paired, and never a frame written before an emptying that it
    // knew of when it started reading.
    StereoVisualizerBuffer queue;
    constexpr int blockSize = 64;
    constexpr int lastFrame = 1 << 24;  // frame numbers stay exact in float

    std::atomic<int> emptiedBelow { 0 };
    std::atomic<int> emptyings { 0 };
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        std::vector<float> l (blockSize), r (blockSize);
        // Numbers start at 1 because the reader's `last` starts at 0 and each frame must exceed
        // it.
        for (int first = 1, block = 0; first < lastFrame - blockSize && ! stop.load(); first += blockSize, ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                l[(std::size_t) i] = (float) (first + i);
                r[(std::size_t) i] = -(float) (first + i);
            }
            queue.writeStereoSamples (l.data(), r.data(), blockSize);

            if (block % 7 == 6)
            {
                queue.clear();
                // Published after clear() has returned, so a reader that sees this bound also sees
                // the emptying. Stored earlier, it could condemn frames the queue was still
                // entitled to deliver. The first emptying follows block 6, frames 385 to 448, and
                // sets the bound to 449.
                emptiedBelow.store (first + blockSize, std::memory_order_release);
                emptyings.fetch_add (1);
            }

            std::this_thread::yield();
        }
        stop.store (true);
    });

    std::vector<float> l (512), r (512);
    float last = 0.0f;
    long long framesSeen = 0;
    int failures = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! stop.load())
    {
        // Loaded before the read: an emptying that finishes during or after the read may raise the
        // bound above frames that were rightly delivered.
        const auto floor = (float) emptiedBelow.load (std::memory_order_acquire);
        const auto n = queue.readStereoSamples (l.data(), r.data(), 512);

        for (int i = 0; i < n && failures < 5; ++i)
        {
            const auto x = l[(std::size_t) i];
            if (r[(std::size_t) i] != -x || x <= last || x < floor)
            {
                // ADD_FAILURE rather than ASSERT, since returning here would destroy a thread not
                // yet joined and terminate the program. The loop stops checking after five
                // failures to keep the log short.
                ADD_FAILURE() << "frame " << x << " (right " << r[(std::size_t) i] << ") after "
                              << last << ", emptied below " << floor;
                ++failures;
            }
            // Kept across reads, so order is checked between calls too. Gaps are allowed, as
            // overflow and emptying both remove frames.
            last = x;
        }

        framesSeen += n;
        if ((framesSeen > 500'000 && emptyings.load() > 2000) || std::chrono::steady_clock::now() > deadline)
            stop.store (true);
    }

    // The writer uses this function's locals by reference, so it must end before they do. If the
    // deadline stopped the run, the two counts below can fall short and fail the test.
    writer.join();
    EXPECT_GT (emptyings.load(), 2000);
    EXPECT_GT (framesSeen, 500'000);
    EXPECT_EQ (failures, 0);
}

TEST (StereoVisualizerBuffer, SlowReaderKeepsTheQueueNearlyFull)
{
    // 512 frames per 30 Hz tick against 44100 frames per second in 441-frame blocks.
    StereoVisualizerBuffer queue;
    Reader reader;
    int next = 0;

    for (int tick = 0; tick < 30; ++tick)
    {
        // Each tick writes 4 * 368 = 1472 frames and reads 512, a gain of 960. The waiting counts
        // run 1472, 2432, 3392 and then stay at 4095, well before the check begins at tick 13.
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

        // Rising, not consecutive: once the queue is full, dropped block ends leave gaps in the
        // numbering.
        for (int i = 1; i < 512; ++i)
            ASSERT_GT (reader.left[(std::size_t) i], reader.left[(std::size_t) i - 1]);
    }
}

} // namespace
} // namespace Dorvane
