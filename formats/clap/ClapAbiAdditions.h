#pragma once

// The CLAP headers installed on the build machine predate two stable extensions that the
// plug-in offers. Their C layout is fixed by the CLAP ABI; these declarations follow it.

#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

extern "C" {

// "clap.tail": how long the plug-in keeps sounding after its input falls silent.
static CLAP_CONSTEXPR const char OMBRAVA_CLAP_EXT_TAIL[] = "clap.tail";

typedef struct ombrava_clap_plugin_tail
{
    // Tail length in frames; UINT32_MAX stands for an endless tail. [main-thread, audio-thread]
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} ombrava_clap_plugin_tail_t;

typedef struct ombrava_clap_host_tail
{
    // The plug-in's tail changed: the host asks for it again. [main-thread]
    void (CLAP_ABI* changed) (const clap_host_t* host);
} ombrava_clap_host_tail_t;

// "clap.audio-ports-config": lets the host pick one of a few whole port arrangements
// (the plug-in's stereo pair, or a mono pair when the processor can run mono).
static CLAP_CONSTEXPR const char OMBRAVA_CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

typedef struct ombrava_clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];

    uint32_t input_port_count;
    uint32_t output_port_count;

    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;

    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} ombrava_clap_audio_ports_config_t;

typedef struct ombrava_clap_plugin_audio_ports_config
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, ombrava_clap_audio_ports_config_t* config);
    // Only while deactivated.
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} ombrava_clap_plugin_audio_ports_config_t;

} // extern "C"
