/*
 * Tells the host which audio ports exist and lets it switch the processor between a stereo and a
 * mono arrangement. The C callbacks recover the wrapper from the plug-in pointer and forward to
 * its methods. Port queries read the processor's current main buses, while arrangement queries
 * test a fixed candidate list against the layouts the processor accepts. A successful selection
 * changes the bus layout, so port queries made afterwards give different answers.
 */
#include "ClapExtensionTables.h"

#include "ClapText.h"

namespace Dorvane
{
namespace
{
    ClapJuceWrapper& self (const clap_plugin_t* plugin) noexcept { return ClapJuceWrapper::fromClap (plugin); }

    uint32_t CLAP_ABI portsCount (const clap_plugin_t* p, bool isInput) { return self (p).audioPortsCount (isInput); }
    bool CLAP_ABI portsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        return self (p).audioPortsGet (index, isInput, info);
    }

    uint32_t CLAP_ABI configsCount (const clap_plugin_t* p) { return self (p).portConfigsCount(); }
    bool CLAP_ABI configsGet (const clap_plugin_t* p, uint32_t index, ombrava_clap_audio_ports_config_t* config)
    {
        return self (p).portConfigsGet (index, config);
    }
    bool CLAP_ABI configsSelect (const clap_plugin_t* p, clap_id id) { return self (p).portConfigsSelect (id); }

    const clap_plugin_audio_ports_t portsTable { portsCount, portsGet };
    const ombrava_clap_plugin_audio_ports_config_t configsTable { configsCount, configsGet, configsSelect };

    const char* portTypeFor (int channels) noexcept
    {
        // A null type is how CLAP marks a port with no predefined layout, so channel counts above
        // two still get a valid answer.
        return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
    }

    // The arrangements a host may choose from, in order of preference.
    struct PortConfig
    {
        // The id is what a host hands back to select an arrangement. It stays tied to its entry
        // even when unsupported entries shift the indices.
        clap_id id;
        const char* name;
        int channels;
    };

    constexpr PortConfig candidates[] = { { 0, "Stereo", 2 }, { 1, "Mono", 1 } };

    // Starts from the current layout and replaces only bus 0 in each direction. A direction
    // without buses is left empty, so an arrangement never invents a bus the processor lacks.
    juce::AudioProcessor::BusesLayout layoutFor (const juce::AudioProcessor& processor, int channels)
    {
        auto layout = processor.getBusesLayout();
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);

        if (! layout.inputBuses.isEmpty())   layout.inputBuses.getReference (0) = set;
        if (! layout.outputBuses.isEmpty())  layout.outputBuses.getReference (0) = set;

        return layout;
    }

    bool supports (const juce::AudioProcessor& processor, const PortConfig& config)
    {
        return processor.checkBusesLayoutSupported (layoutFor (processor, config.channels));
    }

    // The index counts supported candidates only, because && skips the decrement for the others.
    // If the processor takes mono but not stereo, index 0 passes over "Stereo" and returns "Mono",
    // and index 1 returns null. This keeps it in step with portConfigsCount().
    const PortConfig* supportedConfig (const juce::AudioProcessor& processor, uint32_t index)
    {
        for (const auto& config : candidates)
            if (supports (processor, config) && index-- == 0)
                return &config;

        return nullptr;
    }
} // namespace

const clap_plugin_audio_ports_t& ClapTables::audioPorts() noexcept { return portsTable; }
const ombrava_clap_plugin_audio_ports_config_t& ClapTables::audioPortsConfig() noexcept { return configsTable; }

//==============================================================================
uint32_t ClapJuceWrapper::audioPortsCount (bool isInput) const noexcept
{
    // Only the main buses become ports; this processor has no others.
    const auto* bus = processor->getBus (isInput, 0);
    return bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0 ? 1 : 0;
}

bool ClapJuceWrapper::audioPortsGet (uint32_t index, bool isInput, clap_audio_port_info_t* info) const noexcept
{
    // The index test also guards the bus pointer below: the count is 1 only when the bus exists,
    // is enabled and has channels.
    if (info == nullptr || index >= audioPortsCount (isInput))
        return false;

    const auto* bus = processor->getBus (isInput, 0);
    const auto channels = bus->getNumberOfChannels();

    *info = {};
    info->id = 0;
    ClapText::copyUtf8 (bus->getName(), info->name, sizeof (info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = (uint32_t) channels;
    info->port_type = portTypeFor (channels);
    // Both main ports use id 0, so 0 here names the port in the opposite direction. Without such a
    // port there is nothing to share a buffer with.
    info->in_place_pair = audioPortsCount (! isInput) > 0 ? 0 : CLAP_INVALID_ID;
    return true;
}

uint32_t ClapJuceWrapper::portConfigsCount() const noexcept
{
    uint32_t count = 0;

    for (const auto& config : candidates)
        if (supports (*processor, config))
            ++count;

    return count;
}

bool ClapJuceWrapper::portConfigsGet (uint32_t index, ombrava_clap_audio_ports_config_t* config) const noexcept
{
    const auto* found = supportedConfig (*processor, index);

    if (config == nullptr || found == nullptr)
        return false;

    // The bus count also catches a main bus that is disabled at the moment, since layoutFor()
    // would give it channels again.
    const auto hasInput = audioPortsCount (true) > 0 || processor->getBusCount (true) > 0;
    const auto hasOutput = audioPortsCount (false) > 0 || processor->getBusCount (false) > 0;

    *config = {};
    config->id = found->id;
    ClapText::copyUtf8 (found->name, config->name, sizeof (config->name));
    config->input_port_count = hasInput ? 1 : 0;
    config->output_port_count = hasOutput ? 1 : 0;
    config->has_main_input = hasInput;
    config->main_input_channel_count = hasInput ? (uint32_t) found->channels : 0;
    config->main_input_port_type = hasInput ? portTypeFor (found->channels) : nullptr;
    config->has_main_output = hasOutput;
    config->main_output_channel_count = hasOutput ? (uint32_t) found->channels : 0;
    config->main_output_port_type = hasOutput ? portTypeFor (found->channels) : nullptr;
    return true;
}

bool ClapJuceWrapper::portConfigsSelect (clap_id configId) noexcept
{
    // Ports may only change while the plug-in is deactivated.
    if (isActive)
        return false;

    // Looks up by id, not by index, and tests support again, so an unsupported or unknown id fails
    // without touching the layout.
    for (const auto& config : candidates)
        if (config.id == configId && supports (*processor, config))
            return processor->setBusesLayout (layoutFor (*processor, config.channels));

    return false;
}

} // namespace Dorvane
