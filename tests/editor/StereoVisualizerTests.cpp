/*
 * Checks a stereo scope component by pushing known sample blocks into its queue, calling its timer
 * callback by hand and reading back state or painted pixels. One fixture owns the queue and the
 * component; frames written by a feed call have no effect on the readings until the next tick
 * takes them out of the queue. Correlation, gain and the silence count carry over from tick to
 * tick, so the order and number of feeds and ticks decide the expected values. Cases that need a
 * clean start build a new fixture. The expected decimals are hand-traced steps of the smoothing,
 * so changing a smoothing rate or a layout constant means recomputing them.
 */
#include "editor/StereoVisualizer.h"
#include "engine/StereoVisualizerBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Dorvane;

constexpr double twoPi = 6.283185307179586;

// The visualiser over a real queue, fed frame blocks and ticked by hand.
struct Scope
{
    // Must stay declared before the visualizer: members are built in declaration order and
    // destroyed in reverse, so the queue exists first and goes last.
    StereoVisualizerBuffer queue;
    StereoVisualizer visualizer { queue };

    // The reference size that the fixed pixel positions in the layout, trace and meter tests rely
    // on.
    Scope() { visualizer.setSize (264, 150); }

    // n frames of a sine of the given amplitudes per side (a negative amplitude inverts).
    void feedSine (float leftAmp, float rightAmp, int n = 512, double cyclesPerFrame = 1.0 / 64.0)
    {
        std::vector<float> l ((std::size_t) n), r ((std::size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // At the default 1/64 cycles per frame the sine reaches its crest at frame 16, and 512
            // frames hold exactly 8 cycles, so the block's peak equals the larger amplitude.
            const auto s = (float) std::sin (twoPi * cyclesPerFrame * (phase + i));
            l[(std::size_t) i] = leftAmp * s;
            r[(std::size_t) i] = rightAmp * s;
        }
        // Continues the wave in the next block instead of restarting it at zero.
        phase += n;
        queue.writeStereoSamples (l.data(), r.data(), n);
    }

    // A steady level gives the window an exact peak from its first frame on, which the gain and
    // silence tests need. The default 512 frames are also the most one tick takes, so one feed per
    // tick leaves nothing queued.
    void feedConstant (float left, float right, int n = 512)
    {
        const std::vector<float> l ((std::size_t) n, left), r ((std::size_t) n, right);
        queue.writeStereoSamples (l.data(), r.data(), n);
    }

    // Calls the callback directly, so the number of ticks is exact and does not depend on a
    // message loop or on elapsed time.
    void tick() { visualizer.timerCallback(); }

    juce::Image render()
    {
        // The last argument clears the image, so a pixel nothing paints on stays transparent and
        // cannot pass for trace.
        juce::Image image (juce::Image::ARGB, visualizer.getWidth(), visualizer.getHeight(), true);
        juce::Graphics g (image);
        visualizer.paintEntireComponent (g, false);
        return image;
    }

    int phase = 0;
};

// Pixels of the trace (0xFF3EC6FF, partly covered at its edges): nothing else in the scope is
// this blue and this light; the labels are grey and the grid is dark.
std::vector<juce::Point<int>> tracePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<juce::Point<int>> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Full trace colour has blue 255 and red 62, a difference of 193. Half covered over
            // black it is about 127 and 31, a difference of 96, and still counts. Greys have equal
            // channels and fail the second test.
            if (p.getBlue() > 120 && p.getBlue() - p.getRed() > 80)
                found.push_back ({ x, y });
        }
    return found;
}

TEST (StereoVisualizer, LayoutAtTheReferenceSize)
{
    Scope s;
    EXPECT_TRUE (s.visualizer.isTimerRunning());
    EXPECT_EQ (s.visualizer.getTimerInterval(), 1000 / 30);
    s.visualizer.resized();
    EXPECT_EQ (s.visualizer.getScopeArea(), juce::Rectangle<float> (8, 8, 152, 134));
    EXPECT_EQ (s.visualizer.getReadoutArea(), juce::Rectangle<float> (162, 12, 56, 44));
    EXPECT_EQ (s.visualizer.getMeterArea(), juce::Rectangle<float> (226, 8, 34, 134));

    // The sizes the editor window gives it at its smallest and largest.
    struct Size { int w, h; };
    for (const auto size : { Size { 191, 121 }, Size { 528, 300 } })
    {
        s.visualizer.setSize (size.w, size.h);
        const auto scope = s.visualizer.getScopeArea();
        const auto meter = s.visualizer.getMeterArea();
        // From left to right the order is scope, readout, meter, without overlap. The 0.001 allows
        // for float rounding where two areas touch.
        EXPECT_GT (scope.getWidth(), 0.0f) << size.w;
        EXPECT_LE (scope.getRight(), s.visualizer.getReadoutArea().getX() + 0.001f) << size.w;
        EXPECT_LE (s.visualizer.getReadoutArea().getRight(), meter.getX() + 0.001f) << size.w;
        EXPECT_LE (meter.getRight(), (float) size.w) << size.w;
        EXPECT_LE (meter.getBottom(), (float) size.h) << size.w;
    }

    // Too small to hold anything: nothing gets a negative size.
    s.visualizer.setSize (6, 3);
    EXPECT_GE (s.visualizer.getScopeArea().getWidth(), 0.0f);
    EXPECT_GE (s.visualizer.getMeterArea().getHeight(), 0.0f);
}

TEST (StereoVisualizer, LitSegmentsByCorrelation)
{
    // The values fit 13 equal bands over -1 to 1, rounded up, with at least one segment lit: 0.5
    // gives 0.75 * 13 = 9.75, so 10, while -1 gives 0 and is raised to 1.
    const struct { float correlation; int lit; } cases[] {
        { 1.0f, 13 }, { 0.9f, 13 }, { 0.8f, 12 }, { 0.5f, 10 }, { 0.0f, 7 },
        { -0.5f, 4 }, { -0.8f, 2 }, { -0.9f, 1 }, { -1.0f, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StereoVisualizer::litSegmentsFor (c.correlation), c.lit) << c.correlation;
}

TEST (StereoVisualizer, ReadoutIsSignedWithTwoDecimals)
{
    // The sign comes from comparing the value with zero before rounding. Negative zero therefore
    // reads as plus, while -0.004 keeps its minus although its digits round to 0.00.
    const struct { float correlation; const char* text; } cases[] {
        { 0.0f, "+0.00" }, { -0.0f, "+0.00" }, { -0.004f, "-0.00" }, { 0.996f, "+1.00" },
        { -0.42f, "-0.42" }, { 1.0f, "+1.00" }, { -1.0f, "-1.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StereoVisualizer::readoutTextFor (c.correlation), juce::String (c.text)) << c.correlation;
}

TEST (StereoVisualizer, CorrelationMovesTowardThePolarityTickByTick)
{
    // Each tick covers 0.3 of the distance to the target: 0 to 0.3, then 0.3 + 0.3 * 0.7 = 0.51,
    // then 0.51 + 0.3 * 0.49 = 0.657. The third case has the same values as the first because the
    // level difference between the sides must not count, only their polarity.
    const struct { const char* name; float rightAmp; float expected[4]; } cases[] {
        { "identical", 0.5f, { 0.3f, 0.51f, 0.657f, 0.7599f } },
        { "opposite", -0.5f, { -0.3f, -0.51f, -0.657f, -0.7599f } },
        { "right at a fifth", 0.1f, { 0.3f, 0.51f, 0.657f, 0.7599f } },
    };

    for (const auto& c : cases)
    {
        Scope s;
        for (const auto expected : c.expected)
        {
            s.feedSine (0.5f, c.rightAmp);
            s.tick();
            EXPECT_NEAR (s.visualizer.getCorrelation(), expected, 1e-5f) << c.name;
        }
    }
}

TEST (StereoVisualizer, OneSilentChannelKeepsTheCorrelationWhileTheGainFollows)
{
    Scope s;
    s.feedSine (0.5f, 0.5f);
    s.tick();
    ASSERT_NEAR (s.visualizer.getCorrelation(), 0.3f, 1e-6f);
    const auto gain = s.visualizer.getDisplayGain();

    // With the right side at zero there is no polarity to measure, so the old value is held.
    // Treating it as a correlation of 0 would give 0.21 after one tick and 0.147 after two.
    s.feedSine (0.05f, 0.0f);
    s.tick();
    s.feedSine (0.05f, 0.0f);
    s.tick();
    EXPECT_NEAR (s.visualizer.getCorrelation(), 0.3f, 1e-6f);
    // The quiet block replaces the whole window, so the peak drops from 0.5 to 0.05 and the gain
    // target goes up. A single sounding side is enough for that and for keeping the trace.
    EXPECT_GT (s.visualizer.getDisplayGain(), gain);
    EXPECT_TRUE (s.visualizer.isShowingTrace());
}

TEST (StereoVisualizer, GainRisesSlowlyForQuietSignalAndFallsFastForLoud)
{
    Scope s;
    EXPECT_EQ (s.visualizer.getDisplayGain(), 1.0f);

    // Peak 0.05: target 15, held at 6.
    for (const auto expected : { 1.15f, 1.2955f, 1.436635f })
    {
        s.feedConstant (0.05f, 0.05f);
        s.tick();
        EXPECT_NEAR (s.visualizer.getDisplayGain(), expected, 1e-4f);
    }

    // The distance to 6 shrinks by 0.97 per tick, so coming within 0.0001 takes roughly 355 ticks;
    // 700 leaves ample room.
    for (int i = 0; i < 700; ++i)
    {
        s.feedConstant (0.05f, 0.05f);
        s.tick();
    }
    ASSERT_NEAR (s.visualizer.getDisplayGain(), 6.0f, 1e-4f);

    // Peak 0.5: target 1.5, reached at 0.4 of the way per tick.
    s.feedConstant (0.5f, 0.5f);
    s.tick();
    // 6 + 0.4 * (1.5 - 6) = 4.2.
    EXPECT_NEAR (s.visualizer.getDisplayGain(), 4.2f, 1e-4f);
}

TEST (StereoVisualizer, TheWindowKeepsTheLatest512Frames)
{
    // A loud block stays in the window until 512 quieter frames have pushed it out, so the
    // gain keeps falling toward the loud block's target until then.
    Scope s;
    for (int i = 0; i < 100; ++i)
    {
        s.feedConstant (0.05f, 0.05f);
        s.tick();
    }
    s.feedConstant (0.5f, 0.5f);
    s.tick();

    auto previous = s.visualizer.getDisplayGain();
    for (int tick = 1; tick <= 6; ++tick)
    {
        // Blocks of 100 make the window turn over gradually: after tick 5, 500 quiet frames have
        // arrived and 12 loud ones remain; after tick 6, 600 have arrived and none remain.
        s.feedConstant (0.05f, 0.05f, 100);
        s.tick();
        const auto gain = s.visualizer.getDisplayGain();
        if (tick < 6)
            EXPECT_LT (gain, previous) << "tick " << tick << ": loud frames are still in the window";
        else
            EXPECT_GT (gain, previous) << "tick 6: only quiet frames are left";
        previous = gain;
    }
}

TEST (StereoVisualizer, ATickTakesAtMost512Frames)
{
    Scope s;
    s.feedSine (0.5f, 0.5f, 5000);
    // Only 4095 of the 5000 frames are held, so a block larger than the free room is cut, not
    // refused.
    ASSERT_EQ (s.queue.fifo.getNumReady(), 4095);
    s.tick();
    EXPECT_EQ (s.queue.fifo.getNumReady(), 4095 - 512);
    s.tick();
    EXPECT_EQ (s.queue.fifo.getNumReady(), 4095 - 1024);
}

TEST (StereoVisualizer, SilenceClearsTheTraceAfterThreeTicksThenDecaysToZero)
{
    // Silence is a tick without frames or one whose whole window stays at or below 0.001.
    const struct { const char* name; float level; } kinds[] {
        { "no frames", -1.0f },
        { "frames peaking at 0.0009", 0.0009f },
    };

    for (const auto& kind : kinds)
    {
        Scope s;
        // Settles both smoothed values, so that the later exact comparison with the stored
        // correlation holds and the gain decay starts from 6.
        for (int i = 0; i < 700; ++i)
        {
            s.feedConstant (0.05f, 0.05f);
            s.tick();
        }
        const auto settled = s.visualizer.getCorrelation();
        ASSERT_NEAR (settled, 1.0f, 1e-6f) << kind.name;
        ASSERT_NEAR (s.visualizer.getDisplayGain(), 6.0f, 1e-4f) << kind.name;

        auto silentTick = [&]
        {
            if (kind.level >= 0.0f)
                s.feedConstant (kind.level, kind.level);
            s.tick();
        };

        // The first quiet frames still share the window with the loud ones.
        if (kind.level >= 0.0f)
        {
            // 511 quiet frames leave exactly one loud frame in the 512-frame window, so this tick
            // does not count as silent. The next quiet block pushes it out and starts the count at
            // one. Ticks without frames need no such step, since they count as silent whatever the
            // window still holds.
            s.feedConstant (kind.level, kind.level, 511);
            s.tick();
            ASSERT_TRUE (s.visualizer.isShowingTrace()) << kind.name;
        }

        for (int tick = 1; tick <= 3; ++tick)
        {
            silentTick();
            EXPECT_TRUE (s.visualizer.isShowingTrace()) << kind.name << " silent tick " << tick;
            EXPECT_EQ (s.visualizer.getCorrelation(), settled) << kind.name << " silent tick " << tick;
        }

        // From the fourth silent tick the gain goes back toward 1 by 0.08 of the distance: 6 -
        // 0.08 * 5 = 5.6, then 5.6 - 0.08 * 4.6 = 5.232.
        for (const auto expectedGain : { 5.6f, 5.232f, 4.89344f })
        {
            silentTick();
            EXPECT_FALSE (s.visualizer.isShowingTrace()) << kind.name;
            EXPECT_NEAR (s.visualizer.getDisplayGain(), expectedGain, 1e-3f) << kind.name;
        }

        // Decay steps 4 to 32 (silent ticks 7 to 35) stay above 0.005; the 33rd snaps to 0.
        for (int tick = 7; tick <= 35; ++tick)
            silentTick();
        EXPECT_GT (s.visualizer.getCorrelation(), 0.005f) << kind.name;
        // Silent tick 36, which is decay step 33 because the first three ticks only hold.
        silentTick();
        EXPECT_EQ (s.visualizer.getCorrelation(), 0.0f) << kind.name;
        EXPECT_EQ (StereoVisualizer::litSegmentsFor (s.visualizer.getCorrelation()), 7);

        // Signal back: the trace returns on the first loud tick.
        s.feedSine (0.5f, 0.5f);
        s.tick();
        EXPECT_TRUE (s.visualizer.isShowingTrace()) << kind.name;
    }
}

TEST (StereoVisualizer, TraceIsDrawnWithSignalAndNotInSilence)
{
    Scope s;
    s.visualizer.resized();
    const auto scope = s.visualizer.getScopeArea().toNearestInt();

    EXPECT_TRUE (tracePixels (s.render(), scope).empty()) << "nothing drawn before any signal";

    s.feedSine (0.5f, 0.3f);
    s.tick();
    EXPECT_GT (tracePixels (s.render(), scope).size(), 50u);

    // The one tick above already took all 512 frames, so these four find the queue empty.
    for (int i = 0; i < 4; ++i)
        s.tick();
    EXPECT_TRUE (tracePixels (s.render(), scope).empty()) << "the fourth silent tick clears the trace";
}

TEST (StereoVisualizer, MonoDrawsVerticallyAndAntiPhaseHorizontallyWithinTheCircle)
{
    // Scope centre (84, 75) and radius 56.28 at the reference size. Full-scale anti-phase
    // lies at 1.414 r and is pulled onto the circle.
    const struct { const char* name; float rightAmp; bool vertical; } cases[] {
        { "mono", 1.0f, true },
        { "anti-phase", -1.0f, false },
    };

    for (const auto& c : cases)
    {
        Scope s;
        s.visualizer.resized();
        s.feedSine (1.0f, c.rightAmp);
        s.tick();
        const auto pixels = tracePixels (s.render(), s.visualizer.getScopeArea().toNearestInt());
        ASSERT_FALSE (pixels.empty()) << c.name;

        // The starting extremes lie outside any offset possible in a 264 by 150 image, so the
        // first pixel replaces them.
        int minAlong = 1000, maxAlong = -1000, maxAcross = 0;
        for (const auto p : pixels)
        {
            const auto along = c.vertical ? p.y - 75 : p.x - 84;
            const auto across = c.vertical ? p.x - 84 : p.y - 75;
            minAlong = std::min (minAlong, along);
            maxAlong = std::max (maxAlong, along);
            maxAcross = std::max (maxAcross, std::abs (across));
        }

        // Limits on both sides of the radius of 56.28: 59 allows for line thickness and soft edges
        // beyond the circle, and 53 demands that the trace really gets close to it at both ends.
        EXPECT_LE (maxAcross, 2) << c.name;
        EXPECT_GE (minAlong, -59) << c.name;
        EXPECT_LE (maxAlong, 59) << c.name;
        EXPECT_LE (minAlong, -53) << c.name;
        EXPECT_GE (maxAlong, 53) << c.name;
    }
}

TEST (StereoVisualizer, PaintedMeterLightsFromTheBottom)
{
    // At the reference size the cells start at x 231 and 245, rows 9.79 apart from y 8.
    const struct { const char* name; float rightAmp; int ticks; int lit; } cases[] {
        { "silence", 0.0f, 0, 7 },
        { "mono", 0.5f, 60, 13 },
        { "anti-phase", -0.5f, 60, 1 },
    };

    for (const auto& c : cases)
    {
        Scope s;
        s.visualizer.resized();
        for (int i = 0; i < c.ticks; ++i)
        {
            s.feedSine (0.5f, c.rightAmp);
            s.tick();
        }
        const auto image = s.render();

        int lit = 0;
        for (int k = 0; k < StereoVisualizer::numMeterSegments; ++k)
        {
            // Fourteen cells with 13 gaps of 3 fill the meter's 134 pixels, which leaves 95 for
            // the cells, about 6.79 each. The final 3 moves the sample near the middle of a cell:
            // row 0 is read at y 11, row 13 at y 138.
            const auto y = (int) (8.0f + (float) k * (95.0f / 14.0f + 3.0f) + 3.0f);
            const auto left = image.getPixelAt (236, y);
            const auto right = image.getPixelAt (250, y);
            EXPECT_EQ (left, right) << c.name << " row " << k;
            const auto isLit = left.getBlue() > 200;
            // Row 0 is at the top, so 13 - k counts from the bottom. With 7 lit, rows 7 to 13 are
            // on; with 13 lit, the top row still stays dark.
            EXPECT_EQ (isLit, 13 - k < c.lit) << c.name << " row " << k;
            lit += isLit ? 1 : 0;
        }
        EXPECT_EQ (lit, c.lit) << c.name;
    }
}

} // namespace
