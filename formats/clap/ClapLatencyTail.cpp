#include "ClapExtensionTables.h"

#include <cmath>
#include <limits>

namespace Dorvane
{
namespace
{
    uint32_t CLAP_ABI latency (const clap_plugin_t* p) { return ClapJuceWrapper::fromClap (p).latencyGet(); }
    uint32_t CLAP_ABI tail (const clap_plugin_t* p) { return ClapJuceWrapper::fromClap (p).tailGet(); }

    const clap_plugin_latency_t latencyTable { latency };
    const ombrava_clap_plugin_tail_t tailTable { tail };
} // namespace

const clap_plugin_latency_t& ClapTables::latency() noexcept { return latencyTable; }
const ombrava_clap_plugin_tail_t& ClapTables::tail() noexcept { return tailTable; }

uint32_t ClapJuceWrapper::latencyGet() const noexcept
{
    return (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

// The processor states its tail in seconds; the host wants frames at the rate it activated us
// with. Before any activation there is no rate, hence no frames.
uint32_t ClapJuceWrapper::tailGet() const noexcept
{
    const auto seconds = processor->getTailLengthSeconds();

    if (std::isinf (seconds) && seconds > 0.0)
        return std::numeric_limits<uint32_t>::max();

    if (! std::isfinite (seconds) || seconds <= 0.0 || activeSampleRate <= 0.0)
        return 0;

    const auto frames = std::round (seconds * activeSampleRate);
    return frames >= (double) std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() - 1
                                                                    : (uint32_t) frames;
}

} // namespace Dorvane
