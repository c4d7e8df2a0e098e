#pragma once

#include <clap/plugin.h>

namespace Dorvane
{

// The one plug-in this module offers.
const clap_plugin_descriptor_t& ombravaClapDescriptor() noexcept;

} // namespace Dorvane
