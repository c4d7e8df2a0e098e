// Puts the engine side by side with chorus plug-ins users already have: Calf Multi Chorus at
// 3 and 8 voices and GxChorus-Stereo, hosted through lilv, against the engine at its defaults,
// its heaviest setting and "Clean" with 3 voices. Every subject processes the same signal;
// the subjects take turns a second of audio at a time, round after round, so drift of the
// machine falls on all of them alike. Each figure is the median over the rounds of the thread
// CPU time, each ratio the median of the per-round ratios. The engine also runs at 64- and
// 4096-frame blocks in the same rounds, for its CPU per frame by block size.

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
    std::string shortLabel;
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
            std::printf ("  %-23s %4d-frame blocks: %s\n", subject->shortLabel.c_str(), subject->blockSize, levels.c_str());
        else
            std::printf ("  %-23s not measured: %s\n", subject->shortLabel.c_str(), subject->whyNot.c_str());
    }
}

// Each round runs the whole signal through every subject, about a second at a time and in
// turns, so that drift of the machine within a round also falls on all of them alike; the
// subject that starts moves on by one each turn and each round.
void runRounds (std::vector<Subject*>& subjects, const TestSignal& signal, int rounds)
{
    const bool showProgress = isatty (fileno (stderr)) != 0;
    std::vector<Subject*> present;
    for (auto* subject : subjects)
        if (subject->measured())
            present.push_back (subject);
    const size_t n = present.size();

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<int> position (n, 0);
        std::vector<double> spent (n, 0.0);
        for (size_t turn = 0, busy = n; busy > 0; ++turn)
        {
            busy = 0;
            for (size_t k = 0; k < n; ++k)
            {
                const size_t s = (k + turn + (size_t) round) % n;
                auto& subject = *present[s];
                if (position[s] >= signal.numFrames())
                    continue;
                const int blocksPerTurn = std::max (1, (int) std::lround (sampleRate / subject.blockSize));
                const int end = std::min (signal.numFrames(), position[s] + blocksPerTurn * subject.blockSize);

                const double start = threadCpuSeconds();
                for (int frame = position[s]; frame < end; frame += subject.blockSize)
                    subject.effect->process (signal.left.data() + frame, signal.right.data() + frame,
                                             std::min (subject.blockSize, end - frame));
                spent[s] += threadCpuSeconds() - start;

                position[s] = end;
                ++busy;
            }
        }
        for (size_t s = 0; s < n; ++s)
            present[s]->cpuSeconds.push_back (spent[s]);

        if (showProgress)
            std::fprintf (stderr, "\r  round %d of %d", round + 1, rounds);
    }
    if (showProgress)
        std::fprintf (stderr, "\r%24s\r", "");
}

// Peer CPU / our CPU, round by round.
std::vector<double> roundRatios (const Subject& peer, const Subject& ours)
{
    std::vector<double> ratios;
    for (size_t r = 0; r < std::min (peer.cpuSeconds.size(), ours.cpuSeconds.size()); ++r)
        ratios.push_back (peer.cpuSeconds[r] / ours.cpuSeconds[r]);
    return ratios;
}

Subject peerSubject (Lv2Host& host, const std::string& shortLabel, const Lv2PeerSpec& spec)
{
    Subject subject;
    subject.label = spec.label;
    subject.shortLabel = shortLabel;
    subject.effect = host.load (spec, sampleRate, *std::max_element (std::begin (flatnessBlockSizes),
                                                                     std::end (flatnessBlockSizes)),
                                subject.whyNot);
    return subject;
}

Subject engineSubject (const std::string& label, const std::string& shortLabel,
                       const ChorusParameters& setting, int blockSize)
{
    Subject subject;
    subject.label = label;
    subject.shortLabel = shortLabel;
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

    // The peers, at 512-frame blocks.
    Lv2Host host;
    Subject calf3 = peerSubject (host, "Calf 3 voices", { "Calf Multi Chorus, 3 voices (LV2)", "http://calf.sourceforge.net/plugins/MultiChorus",
                                         "calf-plugins", { { "voices", 3.0f }, { "mod_rate", 1.0f }, { "amount", 1.0f }, { "dry", 1.0f } } });
    Subject calf8 = peerSubject (host, "Calf 8 voices", { "Calf Multi Chorus, 8 voices (LV2)", "http://calf.sourceforge.net/plugins/MultiChorus",
                                         "calf-plugins", { { "voices", 8.0f }, { "mod_rate", 1.0f }, { "amount", 1.0f }, { "dry", 1.0f } } });
    Subject gx = peerSubject (host, "GxChorus-Stereo", { "GxChorus-Stereo (LV2)", "http://guitarix.sourceforge.net/plugins/gx_chorus_stereo#_chorus_stereo",
                                      "guitarix-lv2", {} });

    // Our three settings, each at every block size; the 512-frame ones face the peers. All
    // subjects share the same rounds, so the two tables are measured under the same conditions.
    struct Setting { const char* label; const char* shortLabel; ChorusParameters params; };
    const Setting settings[] {
        { "ours, defaults", "ours, defaults", defaultSetting() },
        { "ours, heaviest (3 voices, \"Vintage\", 18 dB, \"4x\", \"Hermite\", \"Pro Matrix\", \"Sine\")", "ours, heaviest", heaviestSetting() },
        { "ours, \"Clean\", 3 voices", "ours, \"Clean\", 3 voices", cleanThreeVoicesSetting() } };
    constexpr size_t numSizes = std::size (flatnessBlockSizes);
    std::vector<Subject> ours;
    for (const auto& setting : settings)
        for (int blockSize : flatnessBlockSizes)
            ours.push_back (engineSubject (setting.label, setting.shortLabel, setting.params, blockSize));
    auto oursAt = [&] (size_t setting, int blockSize) -> Subject&
    {
        const auto b = (size_t) (std::find (std::begin (flatnessBlockSizes), std::end (flatnessBlockSizes), blockSize)
                                 - std::begin (flatnessBlockSizes));
        return ours[setting * numSizes + b];
    };
    Subject& oursDefaults = oursAt (0, tableBlockSize);
    Subject& oursHeaviest = oursAt (1, tableBlockSize);
    Subject& oursClean = oursAt (2, tableBlockSize);

    std::vector<Subject*> all { &calf3, &calf8, &gx };
    for (auto& subject : ours)
        all.push_back (&subject);

    std::printf ("Sound check (the first second, untimed):\n");
    prepareSubjects (all, signal);
    std::printf ("\n");
    std::fflush (stdout);

    runRounds (all, signal, options->rounds);

    struct Comparison { const Subject* peer; const char* shortName; };
    std::string spreads;
    auto ratioText = [&spreads] (const Subject& mine, std::initializer_list<Comparison> peers)
    {
        std::string text;
        for (const auto& [peer, shortName] : peers)
        {
            char cell[96];
            if (peer->measured() && mine.measured())
            {
                const auto ratios = roundRatios (*peer, mine);
                std::snprintf (cell, sizeof cell, "%.2fx %s", median (ratios), shortName);
                char spread[256];
                std::snprintf (spread, sizeof spread, "  %s against %s: %.2fx to %.2fx\n", mine.shortLabel.c_str(), shortName,
                               *std::min_element (ratios.begin(), ratios.end()), *std::max_element (ratios.begin(), ratios.end()));
                spreads += spread;
            }
            else
                std::snprintf (cell, sizeof cell, "%s not measured", shortName);
            text += (text.empty() ? "" : "; ") + std::string (cell);
        }
        return text;
    };

    std::printf ("| subject | CPU ms per audio-second | x real time | ratio, peer CPU / ours |\n|---|---|---|---|\n");
    for (const Subject* subject : { &calf3, &calf8, &gx, &oursDefaults, &oursHeaviest, &oursClean })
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
    if (! spreads.empty())
        std::printf ("\nRange of the per-round ratios:\n%s", spreads.c_str());
    std::printf ("\n");

    // The same work should cost the same per frame in small blocks as in large ones.
    std::printf ("| ours, ns of CPU per frame | 64-frame blocks | 512-frame blocks | 4096-frame blocks | 64 / 4096 |\n|---|---|---|---|---|\n");
    for (size_t s = 0; s < std::size (settings); ++s)
    {
        std::printf ("| %s |", settings[s].shortLabel + std::strlen ("ours, "));
        double perFrame[numSizes] {};
        for (size_t b = 0; b < numSizes; ++b)
        {
            const auto& subject = oursAt (s, flatnessBlockSizes[b]);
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
