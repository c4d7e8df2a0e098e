// Puts the engine side by side with chorus plug-ins users already have: Calf Multi Chorus at
// 3 and 8 voices and GxChorus-Stereo, hosted through lilv, against the engine at its defaults,
// its heaviest setting and "Clean" with 3 voices. Every subject processes the same signal in
// the same blocks; the subjects take turns round after round (starting one further along each
// round), so drift of the machine falls on all of them alike, and each figure is the median
// over the rounds of the thread CPU time, each ratio the median of the per-round ratios.
// Then the engine's CPU per frame at 64-, 512- and 4096-frame blocks, measured the same way.

#include "EngineEffect.h"
#include "EngineSettings.h"
#include "Lv2Host.h"
#include "TestSignal.h"
#include "ThreadCpuClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef OMBRAVA_BENCH_BUILD_TYPE
 #define OMBRAVA_BENCH_BUILD_TYPE "unknown"
#endif

namespace
{

using namespace Dorvane;

constexpr double sampleRate = 48000.0;
constexpr int tableBlockSize = 512;
constexpr int flatnessBlockSizes[] { 64, 512, 4096 };

struct Options
{
    int rounds = 7;
    double seconds = 20.0;
};

// A subject of one measurement: its effect (none when it could not be loaded, and then why)
// and the CPU seconds of each round.
struct Subject
{
    std::string label;
    int blockSize = tableBlockSize;
    std::unique_ptr<MeasuredEffect> effect;
    std::string whyNot;
    std::vector<double> cpuSeconds;

    bool measured() const noexcept { return effect != nullptr; }
};

double median (std::vector<double> values)
{
    if (values.empty())
        return std::nan ("");
    std::sort (values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

void processWhole (MeasuredEffect& effect, const TestSignal& signal, int blockSize, int numFrames)
{
    for (int start = 0; start < numFrames; start += blockSize)
        effect.process (signal.left.data() + start, signal.right.data() + start,
                        std::min (blockSize, numFrames - start));
}

double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

// Runs the first second untimed, which also brings smoothers and filters to their running
// state, and checks that the subject makes sound: finite, neither silent nor running away,
// not the input passed through. Returns what is wrong, or nothing.
std::optional<std::string> warmUpAndCheckSound (Subject& subject, const TestSignal& signal, std::string& levels)
{
    const int frames = std::min (signal.numFrames(), (int) sampleRate);
    const int settle = frames / 5;
    double inEnergy = 0.0, outEnergy = 0.0, differenceEnergy = 0.0;
    bool finite = true;

    for (int start = 0; start < frames; start += subject.blockSize)
    {
        const int n = std::min (subject.blockSize, frames - start);
        subject.effect->process (signal.left.data() + start, signal.right.data() + start, n);
        if (start < settle)
            continue;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* in = (ch == 0 ? signal.left : signal.right).data() + start;
            const float* out = subject.effect->output (ch);
            for (int i = 0; i < n; ++i)
            {
                finite = finite && std::isfinite (out[i]);
                inEnergy += (double) in[i] * in[i];
                outEnergy += (double) out[i] * out[i];
                differenceEnergy += ((double) out[i] - in[i]) * ((double) out[i] - in[i]);
            }
        }
    }

    if (! finite)
        return "its output is not finite";
    const double outLevel = decibels (std::sqrt (outEnergy / inEnergy));
    const double differenceLevel = decibels (std::sqrt (differenceEnergy / inEnergy));
    char text[160];
    std::snprintf (text, sizeof text, "output %+.1f dB against the input, differs from it by %+.1f dB",
                   outLevel, differenceLevel);
    levels = text;
    if (outLevel < -40.0)
        return "it is silent (" + levels + ")";
    if (outLevel > 24.0)
        return "it runs away (" + levels + ")";
    if (differenceLevel < -40.0)
        return "it passes the input through unchanged (" + levels + ")";
    return std::nullopt;
}

void prepareSubjects (std::vector<Subject*>& subjects, const TestSignal& signal)
{
    for (auto* subject : subjects)
    {
        std::string levels;
        if (subject->measured())
        {
            if (auto fault = warmUpAndCheckSound (*subject, signal, levels))
            {
                subject->whyNot = "loaded, but " + *fault;
                subject->effect.reset();
            }
        }

        if (subject->measured())
            std::printf ("  %-34s %5d-frame blocks: %s\n", subject->label.c_str(), subject->blockSize, levels.c_str());
        else
            std::printf ("  %-34s not measured: %s\n", subject->label.c_str(), subject->whyNot.c_str());
    }
}

void runRounds (std::vector<Subject*>& subjects, const TestSignal& signal, int rounds)
{
    const bool showProgress = isatty (fileno (stderr)) != 0;
    std::vector<Subject*> present;
    for (auto* subject : subjects)
        if (subject->measured())
            present.push_back (subject);

    for (int round = 0; round < rounds; ++round)
    {
        for (size_t k = 0; k < present.size(); ++k)
        {
            auto& subject = *present[(k + (size_t) round) % present.size()];
            const double start = threadCpuSeconds();
            processWhole (*subject.effect, signal, subject.blockSize, signal.numFrames());
            subject.cpuSeconds.push_back (threadCpuSeconds() - start);
        }
        if (showProgress)
            std::fprintf (stderr, "\r  round %d of %d", round + 1, rounds);
    }
    if (showProgress)
        std::fprintf (stderr, "\r%24s\r", "");
}

// Median over the rounds of peer CPU / our CPU.
double medianRatio (const Subject& peer, const Subject& ours)
{
    std::vector<double> ratios;
    for (size_t r = 0; r < std::min (peer.cpuSeconds.size(), ours.cpuSeconds.size()); ++r)
        ratios.push_back (peer.cpuSeconds[r] / ours.cpuSeconds[r]);
    return median (ratios);
}

Subject peerSubject (Lv2Host& host, const Lv2PeerSpec& spec)
{
    Subject subject;
    subject.label = spec.label;
    subject.effect = host.load (spec, sampleRate, *std::max_element (std::begin (flatnessBlockSizes),
                                                                     std::end (flatnessBlockSizes)),
                                subject.whyNot);
    return subject;
}

Subject engineSubject (const std::string& label, const ChorusParameters& setting, int blockSize)
{
    Subject subject;
    subject.label = label;
    subject.blockSize = blockSize;
    subject.effect = std::make_unique<EngineEffect> (label, setting, sampleRate, blockSize);
    return subject;
}

std::string processorName()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
        if (line.rfind ("model name", 0) == 0)
            if (auto colon = line.find (':'); colon != std::string::npos)
                return line.substr (colon + 2);
    return "unknown processor";
}

std::optional<Options> parseOptions (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--rounds" || arg == "--seconds") && i + 1 < argc)
        {
            const double value = std::atof (argv[++i]);
            if (arg == "--rounds" && value >= 1.0)
                options.rounds = (int) value;
            else if (arg == "--seconds" && value >= 1.0)
                options.seconds = value;
            else
                return std::nullopt;
        }
        else
        {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main (int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);
    if (! options)
    {
        std::fprintf (stderr, "usage: %s [--rounds N (default 7)] [--seconds S of signal (default 20)]\n", argv[0]);
        return 2;
    }

    // Hosts flush denormals on their audio threads; so does this one, for every subject.
    const juce::ScopedNoDenormals noDenormals;

    const auto signal = TestSignal::noiseAndTones (sampleRate, options->seconds);
    const double audioSeconds = (double) signal.numFrames() / sampleRate;

    std::printf ("Peer comparison: %.0f s of %.0f kHz stereo noise and tones, %d alternating rounds, thread CPU time\n",
                 audioSeconds, sampleRate / 1000.0, options->rounds);
    std::printf ("Engine build: %s, %s; %s\n\n", OMBRAVA_BENCH_BUILD_TYPE, __VERSION__, processorName().c_str());

    // The peers and our three settings, at 512-frame blocks.
    Lv2Host host;
    Subject calf3 = peerSubject (host, { "Calf Multi Chorus, 3 voices (LV2)", "http://calf.sourceforge.net/plugins/MultiChorus",
                                         "calf-plugins", { { "voices", 3.0f }, { "mod_rate", 1.0f }, { "amount", 1.0f }, { "dry", 1.0f } } });
    Subject calf8 = peerSubject (host, { "Calf Multi Chorus, 8 voices (LV2)", "http://calf.sourceforge.net/plugins/MultiChorus",
                                         "calf-plugins", { { "voices", 8.0f }, { "mod_rate", 1.0f }, { "amount", 1.0f }, { "dry", 1.0f } } });
    Subject gx = peerSubject (host, { "GxChorus-Stereo (LV2)", "http://guitarix.sourceforge.net/plugins/gx_chorus_stereo#_chorus_stereo",
                                      "guitarix-lv2", {} });
    Subject oursDefaults = engineSubject ("ours, defaults", defaultSetting(), tableBlockSize);
    Subject oursHeaviest = engineSubject ("ours, heaviest (3 voices, \"Vintage\", 18 dB, \"4x\", \"Hermite\", \"Pro Matrix\", \"Sine\")",
                                          heaviestSetting(), tableBlockSize);
    Subject oursClean = engineSubject ("ours, \"Clean\", 3 voices", cleanThreeVoicesSetting(), tableBlockSize);

    std::vector<Subject*> table { &calf3, &calf8, &gx, &oursDefaults, &oursHeaviest, &oursClean };
    std::printf ("Sound check (the first second, untimed):\n");
    prepareSubjects (table, signal);
    std::printf ("\n");
    std::fflush (stdout);

    runRounds (table, signal, options->rounds);

    struct Comparison { const Subject* peer; const char* shortName; };
    auto ratioText = [] (const Subject& ours, std::initializer_list<Comparison> peers)
    {
        std::string text;
        for (const auto& [peer, shortName] : peers)
        {
            char cell[96];
            if (peer->measured())
                std::snprintf (cell, sizeof cell, "%.2fx %s", medianRatio (*peer, ours), shortName);
            else
                std::snprintf (cell, sizeof cell, "%s not measured", shortName);
            text += (text.empty() ? "" : "; ") + std::string (cell);
        }
        return text;
    };

    std::printf ("| subject | CPU ms per audio-second | x real time | ratio, peer CPU / ours |\n|---|---|---|---|\n");
    for (auto* subject : table)
    {
        if (! subject->measured())
        {
            std::printf ("| %s | not measured | | |\n", subject->label.c_str());
            continue;
        }
        const double msPerSecond = median (subject->cpuSeconds) * 1000.0 / audioSeconds;
        std::string ratios;
        if (subject == &oursDefaults || subject == &oursClean)
            ratios = ratioText (*subject, { { &calf3, "Calf 3 voices" }, { &gx, "GxChorus-Stereo" } });
        else if (subject == &oursHeaviest)
            ratios = ratioText (*subject, { { &calf8, "Calf 8 voices" }, { &gx, "GxChorus-Stereo" } });
        std::printf ("| %s | %.2f | %.0fx | %s |\n", subject->label.c_str(), msPerSecond, 1000.0 / msPerSecond, ratios.c_str());
    }
    std::printf ("\n");
    std::fflush (stdout);

    // Our CPU per frame by block size: the same work should cost the same per frame in
    // small blocks as in large ones.
    struct Setting { const char* label; ChorusParameters params; };
    const Setting settings[] { { "defaults", defaultSetting() },
                               { "heaviest", heaviestSetting() },
                               { "\"Clean\", 3 voices", cleanThreeVoicesSetting() } };
    std::vector<Subject> bySize;
    for (const auto& setting : settings)
        for (int blockSize : flatnessBlockSizes)
            bySize.push_back (engineSubject (setting.label, setting.params, blockSize));
    std::vector<Subject*> flatness;
    for (auto& subject : bySize)
        flatness.push_back (&subject);

    std::printf ("Sound check by block size:\n");
    prepareSubjects (flatness, signal);
    std::printf ("\n");
    std::fflush (stdout);
    runRounds (flatness, signal, options->rounds);

    std::printf ("| ours, ns of CPU per frame | 64-frame blocks | 512-frame blocks | 4096-frame blocks | 64 / 4096 |\n|---|---|---|---|---|\n");
    const size_t numSizes = std::size (flatnessBlockSizes);
    for (size_t s = 0; s < std::size (settings); ++s)
    {
        std::printf ("| %s |", settings[s].label);
        double perFrame[std::size (flatnessBlockSizes)] {};
        for (size_t b = 0; b < numSizes; ++b)
        {
            const auto& subject = bySize[s * numSizes + b];
            perFrame[b] = median (subject.cpuSeconds) * 1.0e9 / signal.numFrames();
            if (subject.measured())
                std::printf (" %.1f |", perFrame[b]);
            else
                std::printf (" not measured |");
        }
        if (std::isfinite (perFrame[0] / perFrame[numSizes - 1]))
            std::printf (" %.2f |\n", perFrame[0] / perFrame[numSizes - 1]);
        else
            std::printf (" |\n");
    }
    return 0;
}
