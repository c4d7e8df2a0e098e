/*
 * Checks the engine's block processing from outside, mostly by rendering a test signal and
 * comparing whole outputs. Many tests run two engines, or one engine under two settings that
 * should be equal, and demand the same samples bit for bit. That works because a fresh engine
 * given the same blocks repeats itself exactly. Where the output cannot show something, such as a
 * smoother's value or a filter's coefficients, ChorusEngineInspector reads the state. The signal
 * is filled by absolute sample position, so successive blocks join without a gap.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace Dorvane
{
namespace
{

// Copies the samples into a vector, so EXPECT_EQ compares contents rather than pointers.
std::vector<float> channelCopy (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

// Takes up to 4096 samples and returns how many there were. The vectors keep their full length
// with zeros behind, so callers must compare only the part they expect.
int drain (StereoVisualizerBuffer& queue, std::vector<float>& left, std::vector<float>& right)
{
    left.assign (4096, 0.0f);
    right.assign (4096, 0.0f);
    return queue.readStereoSamples (left.data(), right.data(), 4096);
}

TEST (ChorusEngine, EmptyBuffersAreLeftAloneAndAppendNothing)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 512);
    StereoVisualizerBuffer queue;
    ChorusParameters p;

    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 64);
    engine.processBlock (noSamples, p, &queue);
    engine.processBlock (noChannels, p, &queue);

    EXPECT_EQ (queue.fifo.getNumReady(), 0);
    // An unmoved phase and unready smoothers show that the call returned early. The first block
    // with samples can then still start its smoothers at their targets.
    EXPECT_EQ (ChorusEngineInspector::lfo (engine).phase, 0.0);
    EXPECT_FALSE (ChorusEngineInspector::smoothersReady (engine));
}

TEST (ChorusEngine, BeforePreparationBlocksPassThroughUntouched)
{
    ChorusEngine engine;
    StereoVisualizerBuffer queue;
    juce::AudioBuffer<float> buffer (2, 256);
    TestSignals::fill (buffer, 0, 44100.0);
    // A deep copy, taken before processing overwrites the buffer in place.
    juce::AudioBuffer<float> original (buffer);

    engine.processBlock (buffer, ChorusParameters {}, &queue);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channelCopy (buffer, ch), channelCopy (original, ch));
    EXPECT_EQ (queue.fifo.getNumReady(), 0);
}

TEST (ChorusEngine, PreparationWithAnInvalidRateIsIgnored)
{
    ChorusEngine engine;
    // A valid preparation comes first, so there is something for the bad rates to damage.
    engine.prepare (96000.0, 512);

    for (const auto rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity() })
    {
        engine.prepare (rate, 512);
        // Rate, line size and LFO rate are checked together, as a preparation that stopped halfway
        // would leave them out of step.
        EXPECT_EQ (ChorusEngineInspector::sampleRate (engine), 96000.0);
        EXPECT_EQ (ChorusEngineInspector::leftLine (engine, 0).size, 5776);
        EXPECT_EQ (ChorusEngineInspector::lfo (engine).sampleRate, 96000.0);
    }
}

// Runs blocks 0, 1, 2 of the test signal; block 1 optionally bypassed or replaced by a reset.
struct ThreeBlocks
{
    // Block 0 is stored here too and then overwritten, so block 2 is what remains.
    std::vector<float> last[2];
    // Stays empty when the middle block is skipped.
    std::vector<float> middle[2];
    std::vector<float> queued[2];
};

// Bypassing or leaving out block 1 must give the same block 2, and the two flags let a test render
// both cases for comparison. Only the middle block feeds the queue.
ThreeBlocks runThreeBlocks (const ChorusParameters& p, bool bypassMiddle, bool skipMiddle)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 1024);
    StereoVisualizerBuffer queue;
    ThreeBlocks result;
    juce::AudioBuffer<float> buffer (2, 1024);

    for (int b = 0; b < 3; ++b)
    {
        // The position of block 2 does not move: it still starts at sample 2048, so both runs get
        // the same input there.
        if (b == 1 && skipMiddle)
            continue;

        TestSignals::fill (buffer, b * 1024, 48000.0);
        auto blockParams = p;
        // Set for each block, so a bypass flag in the parameters passed in has no effect.
        blockParams.bypass = b == 1 && bypassMiddle;
        engine.processBlock (buffer, blockParams, b == 1 ? &queue : nullptr);

        for (int ch = 0; ch < 2; ++ch)
            (b == 1 ? result.middle : result.last)[ch] = channelCopy (buffer, ch);
    }

    drain (queue, result.queued[0], result.queued[1]);
    return result;
}

TEST (ChorusEngine, BypassPassesInputAndMovesNoState)
{
    // These settings keep as much state as possible in motion: held random modulation, feedback
    // and drive. Any of it advancing during the bypass would change the last block.
    ChorusParameters p;
    p.mode = 1;
    p.modShape = 5;
    p.rate = 40.0f;
    p.feedback = 70.0f;
    p.bbdDrive = 6.0f;

    const auto bypassed = runThreeBlocks (p, true, false);
    const auto skipped = runThreeBlocks (p, false, true);

    juce::AudioBuffer<float> input (2, 1024);
    // Makes the input of block 1 again, which starts at sample 1024.
    TestSignals::fill (input, 1024, 48000.0);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (bypassed.middle[ch], channelCopy (input, ch));
        // The queued vectors are 4096 long, so only their first 1024 samples are compared.
        EXPECT_TRUE (std::equal (input.getReadPointer (ch), input.getReadPointer (ch) + 1024, bypassed.queued[ch].begin()));

        // Processing resumes as if the bypassed block had never been there.
        EXPECT_EQ (bypassed.last[ch], skipped.last[ch]) << "channel " << ch;
    }
}

TEST (ChorusEngine, MonoBufferCarriesTheRightSideAndQueuesItTwice)
{
    ChorusParameters p;
    p.depth = 80.0f;

    ChorusEngine stereoEngine, monoEngine;
    stereoEngine.prepare (44100.0, 512);
    monoEngine.prepare (44100.0, 512);
    StereoVisualizerBuffer queue;

    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512);

    // Eight blocks in a row let a difference in delay lines or feedback build up, even if the
    // first block agreed.
    for (int b = 0; b < 8; ++b)
    {
        TestSignals::fill (mono, b * 512, 44100.0);
        // The stereo engine gets the mono signal on both sides, so the two engines have the same
        // input and only the number of output channels differs.
        stereo.copyFrom (0, 0, mono, 0, 0, 512);
        stereo.copyFrom (1, 0, mono, 0, 0, 512);

        stereoEngine.processBlock (stereo, p, nullptr);
        monoEngine.processBlock (mono, p, &queue);

        ASSERT_EQ (channelCopy (mono, 0), channelCopy (stereo, 1)) << "block " << b;

        std::vector<float> left, right;
        // The queue is emptied after each block, so exactly one block must be waiting. The output
        // goes to both of its sides.
        ASSERT_EQ (drain (queue, left, right), 512);
        EXPECT_TRUE (std::equal (left.begin(), left.begin() + 512, mono.getReadPointer (0)));
        EXPECT_TRUE (std::equal (right.begin(), right.begin() + 512, mono.getReadPointer (0)));
    }
}

TEST (ChorusEngine, ChannelsBeyondTheSecondAreNotTouched)
{
    ChorusEngine two, three;
    two.prepare (48000.0, 256);
    three.prepare (48000.0, 256);
    ChorusParameters p;

    juce::AudioBuffer<float> stereo (2, 256), wide (3, 256);

    for (int b = 0; b < 4; ++b)
    {
        TestSignals::fill (wide, b * 256, 48000.0);
        stereo.copyFrom (0, 0, wide, 0, 0, 256);
        stereo.copyFrom (1, 0, wide, 1, 0, 256);
        // Kept before processing, as the third channel must come back bit for bit.
        const auto third = channelCopy (wide, 2);

        two.processBlock (stereo, p, nullptr);
        three.processBlock (wide, p, nullptr);

        EXPECT_EQ (channelCopy (wide, 2), third);
        EXPECT_EQ (channelCopy (wide, 0), channelCopy (stereo, 0));
        EXPECT_EQ (channelCopy (wide, 1), channelCopy (stereo, 1));
    }
}

TEST (ChorusEngine, PanGainsSpreadTheVoicesAtEqualPower)
{
    struct Case { int voices; float spread; PanGain gains[3]; };
    // Unused voices are left as {} and never read, because the loop stops at the voice count.
    const Case cases[] {
        { 3, 1.0f, { { 0.8108f, 0.0960f }, { 0.5774f, 0.5774f }, { 0.0960f, 0.8108f } } },
        { 2, 1.0f, { { 0.9931f, 0.1175f }, { 0.1175f, 0.9931f }, {} } },
        { 1, 1.0f, { { 1.0f, 1.0f }, {}, {} } },
        { 3, 0.0f, { { 0.5774f, 0.5774f }, { 0.5774f, 0.5774f }, { 0.5774f, 0.5774f } } },
    };

    for (const auto& c : cases)
        for (int j = 0; j < c.voices; ++j)
        {
            const auto g = ChorusEngine::panGain (c.voices, c.spread, j);
            EXPECT_NEAR (g.left, c.gains[j].left, 1.0e-4f) << c.voices << " voices, voice " << j + 1;
            EXPECT_NEAR (g.right, c.gains[j].right, 1.0e-4f) << c.voices << " voices, voice " << j + 1;
            // The squares of each voice add up to 2 / voices, so the total over all voices is 2
            // whatever their number. For the first of three voices: 0.8108 squared plus 0.0960
            // squared is about 0.6667.
            EXPECT_NEAR (g.left * g.left + g.right * g.right, 2.0f / (float) c.voices, 1.0e-5f);
        }
}

// Output of a few blocks of the test signal for one setting.
std::vector<float> render (const ChorusParameters& p, int blocks = 6, double rate = 48000.0, bool sameOnBothSides = false)
{
    // A new engine for each call means that equal settings give equal results, which the exact
    // comparisons rely on. The output is laid out block by block, 512 left samples and then 512
    // right ones, so each block takes 1024 floats.
    ChorusEngine engine;
    engine.prepare (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> out;

    for (int b = 0; b < blocks; ++b)
    {
        TestSignals::fill (buffer, b * 512, rate);
        if (sameOnBothSides)
            buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        // The right side may have been overwritten with the left just before, which gives the
        // engine an input without any side signal.
        engine.processBlock (buffer, p, nullptr);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }

    return out;
}

// Choices outside their lists fall to a stated default, and "Sinc" reads like "Hermite".
TEST (ChorusEngine, EquivalentSettingsRenderIdentically)
{
    struct Case
    {
        // Printed when the two renders differ, to tell which pair failed.
        const char* what;
        void (*first) (ChorusParameters&);
        void (*second) (ChorusParameters&);
    };

    // Both functions start from default parameters. A setting that appears on both sides is only
    // there to make the compared choice matter, such as drive in the oversampling pair.
    const Case cases[] {
        { "voice count 0 plays one voice", [] (ChorusParameters& p) { p.voiceCount = 0; }, [] (ChorusParameters& p) { p.voiceCount = 1; } },
        { "voice count 5 plays three voices", [] (ChorusParameters& p) { p.voiceCount = 5; }, [] (ChorusParameters& p) { p.voiceCount = 3; } },
        { "Sinc reads like Hermite", [] (ChorusParameters& p) { p.interpolation = 2; p.depth = 90.0f; },
                                     [] (ChorusParameters& p) { p.interpolation = 1; p.depth = 90.0f; } },
        { "an unknown model colours like Analog", [] (ChorusParameters& p) { p.bbdModel = 7; }, [] (ChorusParameters& p) { p.bbdModel = 1; } },
        { "an unknown oversampling choice is Off", [] (ChorusParameters& p) { p.oversampling = 9; p.bbdDrive = 9.0f; },
                                                   [] (ChorusParameters& p) { p.oversampling = 0; p.bbdDrive = 9.0f; } },
        { "an unknown shape holds the delay still", [] (ChorusParameters& p) { p.modShape = 6; p.mode = 1; },
                                                    [] (ChorusParameters& p) { p.modShape = -3; p.mode = 1; } },
        { "mode values other than 1 are classic", [] (ChorusParameters& p) { p.mode = 2; }, [] (ChorusParameters& p) { p.mode = 0; } },
    };

    for (const auto& c : cases)
    {
        ChorusParameters a, b;
        c.first (a);
        c.second (b);
        EXPECT_EQ (render (a), render (b)) << c.what;
    }
}

TEST (ChorusEngine, FeedbackIsLimitedAndCanBeSwitchedOff)
{
    const auto withFeedback = [] (float amount, bool enabled)
    {
        ChorusParameters p;
        p.feedback = amount;
        p.feedbackEnabled = enabled;
        return render (p);
    };

    // The amount is held within plus and minus 90, so 100 renders exactly like 90.
    EXPECT_EQ (withFeedback (100.0f, true), withFeedback (90.0f, true));
    EXPECT_EQ (withFeedback (-100.0f, true), withFeedback (-90.0f, true));
    EXPECT_EQ (withFeedback (90.0f, false), withFeedback (0.0f, true));
    // Shows that feedback is audible at all. Without this, an engine that ignored the parameter
    // would pass the three equalities above.
    EXPECT_NE (withFeedback (90.0f, true), withFeedback (0.0f, true));
}

TEST (ChorusEngine, WidthScalesTheSideSignalOnly)
{
    const auto withWidth = [] (float modWidth, bool sameOnBothSides, float spread = 100.0f)
    {
        ChorusParameters p;
        p.modWidth = modWidth;
        p.spread = spread;
        return render (p, 6, 48000.0, sameOnBothSides);
    };

    // Widths above 100 act like 100 and negative ones like 0. The third line makes sure that a
    // width in between does change the sound.
    EXPECT_EQ (withWidth (100.0f, false), withWidth (200.0f, false));
    EXPECT_EQ (withWidth (-50.0f, false), withWidth (0.0f, false));
    EXPECT_NE (withWidth (50.0f, false), withWidth (100.0f, false));

    // A wet signal that is the same on both sides has no side part to widen.
    EXPECT_EQ (withWidth (0.0f, true, 0.0f), withWidth (200.0f, true, 0.0f));

    // Without width both wet sides carry the mid signal.
    ChorusParameters p;
    p.modWidth = 0.0f;
    // Full mix takes the dry signal out, which may differ between the sides and would hide the
    // result.
    p.mix = 100.0f;
    const auto out = render (p);
    // Steps over one block at a time: the left samples start at b and the right ones at b + 512.
    for (std::size_t b = 0; b < out.size(); b += 1024)
        for (std::size_t i = 0; i < 512; ++i)
            ASSERT_NEAR (out[b + i], out[b + 512 + i], 1.0e-6f);
}

TEST (ChorusEngine, DeltaLeavesOnlyTheWetPart)
{
    ChorusParameters p;
    p.mix = 60.0f;
    p.outputGain = -3.0f;
    auto q = p;
    q.delta = true;

    const auto normal = render (p);
    const auto delta = render (q);
    // The output gain of -3 dB as a factor, about 0.708.
    const auto gain = std::pow (10.0f, -3.0f / 20.0f);

    // At mix 0 the output is the input times the gain, so dividing by the gain gives back the
    // input without filling the test signal again.
    ChorusParameters none;
    none.mix = 0.0f;
    none.outputGain = -3.0f;
    const auto dryOnly = render (none);

    for (std::size_t i = 0; i < normal.size(); ++i)
    {
        const auto input = dryOnly[i] / gain;
        // A mix of 60 leaves a dry share of 0.4. For an input of 0.5, delta must take away 0.4 *
        // 0.5 * 0.708, about 0.142, from the normal output.
        ASSERT_NEAR (delta[i], normal[i] - 0.4f * input * gain, 1.0e-5f) << i;
    }

    // Mix 0 with delta leaves silence from the first sample: the smoother starts at its target.
    none.delta = true;
    for (const auto v : render (none))
        ASSERT_EQ (v, 0.0f);
}

TEST (ChorusEngine, SmoothersStartAtTheirTargetsAndThenGlide)
{
    // The time constant is 15 ms, or 661.5 samples at 44100 Hz, and the step is 1 - exp(-1 /
    // 661.5), about 0.00151.
    EXPECT_NEAR (ChorusEngine::smoothingStep (44100.0), 0.0015106f, 1.0e-7f);

    ChorusEngine engine;
    engine.prepare (44100.0, 512);
    ChorusParameters p;
    p.mode = 1;
    p.delta = true;
    p.modOffset = 25.0f;

    // A single sample is enough to start the smoothers. They take their targets at once instead of
    // gliding up from zero.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    engine.processBlock (one, p, nullptr);
    EXPECT_EQ (ChorusEngineInspector::smoothedMode (engine), 1.0f);
    EXPECT_EQ (ChorusEngineInspector::smoothedDelta (engine), 1.0f);
    // The offset asked for was 25 ms, so this also shows the limit of 20 ms.
    EXPECT_EQ (ChorusEngineInspector::smoothedOffsetMs (engine), 20.0f);

    // Back to classic: 63 % of the way after one time constant (661.5 samples).
    p.mode = 0;
    p.modOffset = 0.0f;
    juce::AudioBuffer<float> block (2, 662);
    block.clear();
    engine.processBlock (block, p, nullptr);
    // What remains of a move from 1 to 0 after one time constant is exp(-1), about 0.368. The
    // tolerance covers the half sample between 661.5 and 662.
    EXPECT_NEAR (ChorusEngineInspector::smoothedMode (engine), std::exp (-1.0f), 2.0e-3f);

    // The offset glides 0.025 ms per sample: 20 ms takes 801 samples in float steps.
    EXPECT_NEAR (ChorusEngineInspector::smoothedOffsetMs (engine), 20.0f - 662 * 0.025f, 1.0e-3f);
    // Brings the total to 662 + 138 = 800 samples. In exact numbers 800 * 0.025 is 20 ms, but
    // rounding leaves a small rest that one more sample removes.
    juce::AudioBuffer<float> rest (2, 138);
    rest.clear();
    engine.processBlock (rest, p, nullptr);
    EXPECT_GT (ChorusEngineInspector::smoothedOffsetMs (engine), 0.0f);
    engine.processBlock (one, p, nullptr);
    EXPECT_EQ (ChorusEngineInspector::smoothedOffsetMs (engine), 0.0f);

    // Eventually the exponential smoother lands exactly on its target.
    juce::AudioBuffer<float> longBlock (2, 44100);
    longBlock.clear();
    // A plain exponential would still hold about 1e-29 after these 67 time constants, and a float
    // can represent that. An exact zero therefore means the smoother steps onto its target once it
    // is close.
    engine.processBlock (longBlock, p, nullptr);
    EXPECT_EQ (ChorusEngineInspector::smoothedMode (engine), 0.0f);
}

TEST (ChorusEngine, MixZeroGivesTheInputTimesTheOutputGain)
{
    for (const auto& [dB, factor] : { std::pair { 0.0f, 1.0f }, { 12.0f, 3.981f }, { -24.0f, 0.0631f } })
    {
        ChorusParameters p;
        p.mix = 0.0f;
        p.outputGain = dB;
        // Drive and feedback give the wet path plenty of signal, so any leak into the output would
        // break the exact comparison.
        p.bbdDrive = 12.0f;
        p.feedback = 80.0f;

        ChorusEngine engine;
        engine.prepare (48000.0, 512);
        const auto gain = std::pow (10.0f, dB / 20.0f);
        // Checks the table's rounded factor against the formula. The sample comparison below uses
        // the computed gain.
        EXPECT_NEAR (gain, factor, 1.0e-3f);

        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < 4; ++b)
        {
            TestSignals::fill (buffer, b * 512, 48000.0);
            juce::AudioBuffer<float> input (buffer);
            engine.processBlock (buffer, p, nullptr);

            // The products are formed in float with the dry factor first and the gain second.
            // Exact equality leaves no room for rounding, so the engine's dry path must not add
            // any.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i) * 1.0f * gain);
        }

        // The wet path keeps running underneath.
        EXPECT_NE (ChorusEngineInspector::feedbackState (engine)[0], 0.0f);
    }
}

// Gain of a biquad at frequency f.
float magnitudeAt (const BiquadCoefficients& c, double f, double rate)
{
    // This is the unit delay, z to the power -1, at frequency f. At a quarter of the sample rate
    // the angle is -90 degrees, so one delay turns the phase by a quarter.
    const std::complex<double> z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / rate);
    const auto num = (double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z;
    // The leading 1.0 stands for a0, so the coefficients must already be divided by it.
    const auto den = 1.0 + (double) c.a1 * z + (double) c.a2 * z * z;
    return (float) std::abs (num / den);
}

TEST (ToneFilters, CornersAreThreeDecibelsDownAndClamped)
{
    // The first two fields are the corners asked for, the last two the corners expected after
    // limiting. At 48000 Hz the high-pass stops at 0.45 of the rate, 21600 Hz, and the low-pass at
    // 0.48, 23040 Hz. The lower limits are 10 and 500 Hz.
    struct Case { float hpf, lpf; double rate; float hpfCorner, lpfCorner; };
    const Case cases[] {
        { 80.0f, 13500.0f, 48000.0, 80.0f, 13500.0f },
        { 5.0f, 100.0f, 48000.0, 10.0f, 500.0f },
        { 30000.0f, 30000.0f, 48000.0, 21600.0f, 23040.0f },
        { 1000.0f, 20000.0f, 44100.0, 1000.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        ChorusEngine engine;
        engine.prepare (c.rate, 512);
        engine.updateFilters (c.hpf, c.lpf);
        // 0.7071 is the square root of one half, which is 3 dB down.
        EXPECT_NEAR (magnitudeAt (ChorusEngineInspector::hpf (engine), c.hpfCorner, c.rate), 0.70710677f, 1.0e-3f) << c.hpf;
        EXPECT_NEAR (magnitudeAt (ChorusEngineInspector::lpf (engine), c.lpfCorner, c.rate), 0.70710677f, 1.0e-3f) << c.lpf;
        // Far from its corner each filter must let the signal through: the high-pass just below
        // half the rate, the low-pass at 1 Hz.
        EXPECT_NEAR (magnitudeAt (ChorusEngineInspector::hpf (engine), c.rate * 0.49, c.rate), 1.0f, 0.05f);
        EXPECT_NEAR (magnitudeAt (ChorusEngineInspector::lpf (engine), 1.0, c.rate), 1.0f, 1.0e-3f);
    }
}

TEST (ToneFilters, SmallMovesKeepTheDesign)
{
    ChorusEngine engine;
    engine.prepare (48000.0, 512);
    engine.updateFilters (80.0f, 13500.0f);
    const auto hpf = ChorusEngineInspector::hpf (engine);
    const auto lpf = ChorusEngineInspector::lpf (engine);

    // Moves of 0.05 and about 0.1 Hz count as small, so coefficients and the stored frequency both
    // stay as they were.
    engine.updateFilters (80.05f, 13500.1f);
    EXPECT_EQ (ChorusEngineInspector::hpf (engine).b0, hpf.b0);
    EXPECT_EQ (ChorusEngineInspector::lpf (engine).b0, lpf.b0);
    EXPECT_EQ (ChorusEngineInspector::lastHpfHz (engine), 80.0f);

    // A slow glide redesigns once its movement since the last design passes 0.1 Hz.
    engine.updateFilters (80.11f, 13500.0f);
    EXPECT_NE (ChorusEngineInspector::hpf (engine).b0, hpf.b0);
    EXPECT_EQ (ChorusEngineInspector::lastHpfHz (engine), 80.11f);

    // The two filters decide separately. The high-pass is 0.09 Hz from its last design and stays,
    // while the low-pass has moved by about 100 Hz and is redesigned.
    engine.updateFilters (80.2f, 13400.0f);
    EXPECT_EQ (ChorusEngineInspector::lastHpfHz (engine), 80.11f);
    EXPECT_NE (ChorusEngineInspector::lpf (engine).b0, lpf.b0);
}

TEST (ChorusEngine, ResetClearsHistoryButKeepsTheRandomSequenceRunning)
{
    // Renders five blocks either from a new engine or from one that has run and was then reset.
    // Equal results mean the reset left no trace of the earlier blocks.
    const auto runAfter = [] (bool resetFirst, int shape)
    {
        ChorusEngine engine;
        engine.prepare (48000.0, 512);
        ChorusParameters p;
        p.modShape = shape;
        p.rate = 50.0f;
        p.toneHpf = 300.0f;
        juce::AudioBuffer<float> buffer (2, 512);

        if (resetFirst)
        {
            for (int b = 0; b < 5; ++b)
            {
                TestSignals::fill (buffer, b * 512, 48000.0);
                engine.processBlock (buffer, p, nullptr);
            }

            // Puts the tone filters at corners the later render does not use, so a design that
            // survived the reset would be out of place.
            engine.updateFilters (1000.0f, 2000.0f);
            engine.reset();
            // After a reset the last frequency is -1, far from any real corner, so the next update
            // is sure to design the filters again.
            EXPECT_EQ (ChorusEngineInspector::lastHpfHz (engine), -1.0f);
            EXPECT_FALSE (ChorusEngineInspector::smoothersReady (engine));
        }

        // The left channel is enough to tell the two runs apart, so the right one is not
        // collected.
        std::vector<float> out;
        for (int b = 0; b < 5; ++b)
        {
            TestSignals::fill (buffer, b * 512, 48000.0);
            engine.processBlock (buffer, p, nullptr);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return out;
    };

    // Lines, phases, histories, smoothers and the tone design all start over...
    EXPECT_EQ (runAfter (true, 0), runAfter (false, 0));
    // Shape 3 is tested as well as shape 0, so the restart is shown for more than one waveform.
    EXPECT_EQ (runAfter (true, 3), runAfter (false, 3));
    // ...but the held random values continue their sequence.
    EXPECT_NE (runAfter (true, 5), runAfter (false, 5));
}

} // namespace
} // namespace Dorvane
