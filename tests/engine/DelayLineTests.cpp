#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace Dorvane
{
namespace
{

TEST (DelayLine, SizeHoldsSixtyMillisecondsPlusGuardSlots)
{
    const std::pair<double, int> cases[] {
        { 44100.0, 2662 }, { 48000.0, 2896 }, { 96000.0, 5776 }, { 192000.0, 11536 }, { 100.0, 64 },
    };

    for (const auto& [rate, expected] : cases)
    {
        DelayLine line;
        line.prepare (rate);
        EXPECT_EQ (line.size, expected) << rate;
        EXPECT_EQ ((int) line.buffer.size(), 2 * expected) << "every slot is stored twice, so reads never wrap";
        EXPECT_EQ (line.writeIndex, 0);
    }
}

// Fills a line so that the sample written `age` samples ago holds q(age).
template <typename Curve>
DelayLine lineHolding (Curve q, int extraWrites = 0)
{
    DelayLine line;
    line.prepare (1000.0);

    // Writing more than the ring holds moves writeIndex round, so reads cross the wrap.
    const auto writes = line.size + extraWrites;
    for (int i = writes - 1; i >= 0; --i)
        line.write (q ((float) i));

    return line;
}

TEST (DelayLine, ReadsAreExactOnWholeSamples)
{
    const auto line = lineHolding ([] (float age) { return std::sin (0.37f * age) + 0.1f * age; }, 17);

    for (int n = 0; n < line.size - 5; n += 7)
    {
        EXPECT_EQ (line.readLinear (n, 0.0f), line.sampleAgo (n));
        EXPECT_EQ (line.readCubic (n, 0.0f), line.sampleAgo (n));
    }

    EXPECT_EQ (line.sampleAgo (-1), line.buffer[(std::size_t) line.writeIndex]) << "one ahead is the oldest slot";
}

TEST (DelayLine, LinearReadFollowsStraightLinesAndCubicReadFollowsParabolas)
{
    const auto straight = lineHolding ([] (float age) { return 0.5f - 0.01f * age; }, 31);
    const auto parabola = lineHolding ([] (float age) { return 0.001f * (age - 20.0f) * (age - 20.0f); }, 31);

    for (const auto t : { 0.05f, 0.25f, 0.5f, 0.9f })
        for (const auto n : { 0, 1, 10, 40 })
        {
            const auto age = (float) n + t;
            EXPECT_NEAR (straight.readLinear (n, t), 0.5f - 0.01f * age, 1.0e-5f);

            // At n = 0 the cubic's newest neighbour is the ring's oldest slot, not part of the curve.
            if (n > 0)
            {
                EXPECT_NEAR (parabola.readCubic (n, t), 0.001f * (age - 20.0f) * (age - 20.0f), 1.0e-5f);
            }
        }
}

TEST (ChorusEngine, DelayTimesSpanTheVoicesAndStayInsideTheLine)
{
    const auto perMs = 44100.0f * 0.001f;

    // Shortest: voice 1 at rest with no offset. Longest: voice 3 at full depth plus 20 ms.
    const auto shortest = ChorusEngine::delayInSamples (0.0f, 0, 1.0f, 0.0f, perMs, 2662);
    EXPECT_NEAR (shortest, 22.05f, 1.0e-3f);
    EXPECT_EQ ((int) shortest, 22);
    EXPECT_NEAR (ChorusEngine::delayInSamples (1.0f, 2, 1.0f, 20.0f, perMs, 2662), 1278.9f, 1.0e-2f);
    EXPECT_NEAR (ChorusEngine::delayInSamples (0.5f, 1, 0.5f, 0.0f, perMs, 2662), (1.5f + 1.0f) * perMs, 1.0e-3f);

    EXPECT_EQ (ChorusEngine::delayInSamples (1.0f, 2, 1.0f, 20.0f, 1000.0f, 2662), 2657.0f);
    EXPECT_EQ (ChorusEngine::delayInSamples (-10.0f, 2, 1.0f, 0.0f, perMs, 2662), 0.0f);
}

} // namespace
} // namespace Dorvane
