// Fixed renders across the engine's settings, pinned by checksums of the output's bit
// patterns: any change of the arithmetic, however small, shows up here.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace Dorvane
{
namespace
{

// One render to pin. The segments run in order on the same ChorusParameters object, so each one
// edits what the earlier ones left behind and need only name what changes.
struct GoldenCase
{
    const char* name;
    double sampleRate;
    int channels;
    std::vector<std::function<void (ChorusParameters&)>> segments;
    std::uint64_t checksum;
};

std::uint64_t fnv1a (std::uint64_t hash, const float* data, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Copying the bytes gets at the float's bits without breaking the aliasing rules, as a
        // pointer cast would.
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));

        // The shifts take the bytes lowest first, so the order does not depend on how the machine
        // stores integers.
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    return hash;
}

// Each segment changes the parameters and runs 6000 frames in blocks of uneven sizes,
// without a new preparation, so transitions between settings are part of the render.
std::uint64_t render (const GoldenCase& c)
{
    ChorusEngine engine;
    engine.prepare (c.sampleRate, 512);
    StereoVisualizerBuffer queue;

    // One round of these sizes is 2439 frames, so a segment takes two rounds (4878 frames), then
    // 512, 37, 256 and 1, and a last block of 480 cut to 316. The 1024 is larger than the 512
    // given to prepare, so blocks above the announced maximum are part of the render too.
    static constexpr int blockSizes[] { 512, 37, 256, 1, 480, 1024, 129 };
    ChorusParameters params;
    // The frame count runs on across segments, so the test signal continues instead of starting
    // again at each change of settings.
    std::int64_t frame = 0;
    auto hash = 0xcbf29ce484222325ull;

    for (const auto& change : c.segments)
    {
        change (params);
        int done = 0;

        for (int b = 0; done < 6000; ++b)
        {
            const auto n = std::min (blockSizes[b % 7], 6000 - done);
            juce::AudioBuffer<float> buffer (c.channels, n);
            TestSignals::fill (buffer, frame, c.sampleRate);
            engine.processBlock (buffer, params, &queue);

            // Channels are hashed one after the other within each block, so the checksum depends
            // on the block sizes as well as on the samples. Editing blockSizes would change the
            // stereo checksums even if the audio stayed the same.
            for (int ch = 0; ch < c.channels; ++ch)
                hash = fnv1a (hash, buffer.getReadPointer (ch), n);

            float discard[4096];
            // Empties the queue after each block. Both sides go to the same array because the
            // values are not used.
            while (queue.readStereoSamples (discard, discard, 4096) > 0) {}

            done += n;
            frame += n;
        }
    }

    return hash;
}

const std::vector<GoldenCase>& goldenCases()
{
    // Built on the first call, so the registration below can ask for the size whatever the order
    // of static initialisation. Settings that a case does not assign keep their ChorusParameters
    // defaults, so changing a default can change these checksums.
    static const std::vector<GoldenCase> cases {
        { "Defaults48k", 48000.0, 2, { [] (ChorusParameters&) {} }, 0x6ede0d836b3716aull },

        { "HeaviestMatrixSine48k", 48000.0, 2, { [] (ChorusParameters& p) {
              p.mode = 1; p.voiceCount = 3; p.bbdModel = 2; p.bbdDrive = 18.0f;
              p.oversampling = 2; p.interpolation = 1; p.modShape = 0; } }, 0x266d7e3770f9996aull },

        { "ClassicTriangleAnalog2x44k", 44100.0, 2, { [] (ChorusParameters& p) {
              p.voiceCount = 2; p.modShape = 1; p.bbdDrive = 6.0f; p.oversampling = 1;
              p.feedback = -60.0f; p.rate = 2.5f; p.depth = 80.0f; } }, 0x9345d779e7ec24c7ull },

        { "MatrixHyperTriCleanSincMono96k", 96000.0, 1, { [] (ChorusParameters& p) {
              p.mode = 1; p.modShape = 2; p.bbdModel = 0; p.interpolation = 2;
              p.voiceCount = 1; p.rate = 4.0f; p.depth = 100.0f; } }, 0x79903cfe11afe664ull },

        { "ClassicRampVintageAuto44k", 44100.0, 2, { [] (ChorusParameters& p) {
              p.modShape = 3; p.bbdModel = 2; p.oversampling = 3; p.bbdDrive = 3.0f;
              p.spread = 40.0f; p.modPhase = 90.0f; p.modOffset = 10.0f; p.modWidth = 150.0f;
              p.color = 85.0f; p.voice2Level = -6.0f; } }, 0xca8a4d8813aca6e4ull },

        { "MatrixSquareDrivenAtBaseRate48k", 48000.0, 2, { [] (ChorusParameters& p) {
              p.mode = 1; p.modShape = 4; p.bbdDrive = 12.0f; p.oversampling = 0;
              p.feedback = 90.0f; p.delta = true; p.mix = 70.0f; p.outputGain = -6.0f; } }, 0xfc56765fefd51208ull },

        { "ClassicSampleHold96k", 96000.0, 2, { [] (ChorusParameters& p) {
              p.modShape = 5; p.rate = 20.0f; p.mix = 100.0f; p.depth = 90.0f;
              p.interpolation = 1; p.toneHpf = 200.0f; p.toneLpf = 6000.0f; } }, 0xd2eb94bb1d9c149eull },

        { "MatrixSampleHoldVintage4xMono44k", 44100.0, 1, { [] (ChorusParameters& p) {
              p.mode = 1; p.modShape = 5; p.bbdModel = 2; p.oversampling = 2; p.bbdDrive = 18.0f;
              p.feedback = -90.0f; p.rate = 3.0f; } }, 0xcecfc284ee49c9ebull },

        { "TransitionsAndBypass48k", 48000.0, 2, {
              [] (ChorusParameters& p) { p.voiceCount = 1; p.modShape = 0; },
              [] (ChorusParameters& p) { p.mode = 1; p.voiceCount = 3; p.modOffset = 20.0f; p.toneLpf = 9000.0f; },
              [] (ChorusParameters& p) { p.bypass = true; },
              [] (ChorusParameters& p) { p.bypass = false; p.modShape = 6; p.oversampling = 1; p.bbdDrive = 9.0f; },
              [] (ChorusParameters& p) { p.oversampling = 2; p.mode = 0; p.modShape = 2; p.delta = true; },
              [] (ChorusParameters& p) { p.delta = false; p.feedbackEnabled = false; p.modWidth = 0.0f; p.spread = 0.0f; } },
          0x553a469c31103d77ull },
    };

    return cases;
}

// The parameter is an index into goldenCases(), not the case itself, which keeps the functions
// inside it out of the parameter handling.
class GoldenRender : public ::testing::TestWithParam<std::size_t> {};

TEST_P (GoldenRender, OutputMatchesRecordedChecksum)
{
    const auto& c = goldenCases()[GetParam()];
    const auto hash = render (c);
    // A failure prints the new hash in hex, the same form as the table.
    EXPECT_EQ (hash, c.checksum) << c.name << " rendered 0x" << std::hex << hash;
}

// GoogleTest builds the test names from these strings, so each case name must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Settings, GoldenRender, ::testing::Range<std::size_t> (0, goldenCases().size()),
                          [] (const auto& testInfo) { return std::string (goldenCases()[testInfo.param].name); });

} // namespace
} // namespace Dorvane
