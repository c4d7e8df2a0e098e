#include "ClapDescriptor.h"

#include "processor/VendorWebAddress.h"

#include <clap/plugin-features.h>

namespace Dorvane
{
namespace
{
    const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                               CLAP_PLUGIN_FEATURE_CHORUS,
                               CLAP_PLUGIN_FEATURE_STEREO,
                               nullptr };

    // Name, vendor, version and description are the ones the VST3 and the stand-alone program
    // carry. The id is what hosts file projects under, so it stays as it is whatever else moves.
    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        "com.dorvanestudio.ombrava",
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        vendorWebAddress,
        vendorWebAddress,
        vendorWebAddress,
        JucePlugin_VersionString,
        JucePlugin_Desc,
        features
    };
} // namespace

const clap_plugin_descriptor_t& ombravaClapDescriptor() noexcept
{
    return descriptor;
}

} // namespace Dorvane
