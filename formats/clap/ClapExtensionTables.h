#pragma once

#include "ClapJuceWrapper.h"

namespace Dorvane::ClapTables
{

// The C function tables of the extensions, each defined beside the code it forwards to.
const clap_plugin_params_t& params() noexcept;
const clap_plugin_state_t& state() noexcept;
const clap_plugin_audio_ports_t& audioPorts() noexcept;
const ombrava_clap_plugin_audio_ports_config_t& audioPortsConfig() noexcept;
const clap_plugin_latency_t& latency() noexcept;
const ombrava_clap_plugin_tail_t& tail() noexcept;
const clap_plugin_gui_t& gui() noexcept;
const clap_plugin_timer_support_t& timerSupport() noexcept;

} // namespace Dorvane::ClapTables
