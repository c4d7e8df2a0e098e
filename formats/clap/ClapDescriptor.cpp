#include "ClapDescriptor.h"

#include <clap/plugin-features.h>

#ifndef OMBRAVA_VENDOR_URL
 #error "OMBRAVA_VENDOR_URL must be defined by the build"
#endif

namespace Dorvane
{
namespace
{
    const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                               CLAP_PLUGIN_FEATURE_CHORUS,
                               CLAP_PLUGIN_FEATURE_STEREO,
                               nullptr };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        "com.dorvanestudio.ombrava",
        "OMBRAVA",
        "DORVANE STUDIO",
        OMBRAVA_VENDOR_URL,
        OMBRAVA_VENDOR_URL,
        OMBRAVA_VENDOR_URL,
        "1.0.0",
        "DORVANE OMBRAVA - Analog-Character Chorus Effect",
        features
    };
} // namespace

const clap_plugin_descriptor_t& ombravaClapDescriptor() noexcept
{
    return descriptor;
}

} // namespace Dorvane
