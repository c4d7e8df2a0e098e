#include "ClapDescriptor.h"
#include "ClapJuceWrapper.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <memory>

namespace
{
using Dorvane::ClapJuceWrapper;
using Dorvane::ombravaClapDescriptor;

uint32_t CLAP_ABI factoryCount (const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &ombravaClapDescriptor() : nullptr;
}

const clap_plugin_t* CLAP_ABI factoryCreate (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || ! clap_version_is_compatible (host->clap_version)
        || std::strcmp (pluginId, ombravaClapDescriptor().id) != 0)
        return nullptr;

    // Nothing may unwind into the host's C code: a processor that cannot be built is simply
    // no plug-in. The wrapper frees itself when the host calls destroy.
    try
    {
        auto wrapper = std::make_unique<ClapJuceWrapper> (*host);

        if (! wrapper->hasProcessor())
            return nullptr;

        return wrapper.release()->getClapPlugin();
    }
    catch (...)
    {
        return nullptr;
    }
}

const clap_plugin_factory_t factory { factoryCount, factoryDescriptor, factoryCreate };

// JUCE is brought up by the first plug-in instance, not here: a host that only scans the
// module never starts a message manager.
bool CLAP_ABI entryInit (const char*)
{
    return true;
}

void CLAP_ABI entryDeinit() {}

const void* CLAP_ABI entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;

    return nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, entryInit, entryDeinit, entryGetFactory };
