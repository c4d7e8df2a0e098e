#include "ClapExtensionTables.h"
#include "HostChangeScope.h"

#include "processor/StateBlob.h"

#include <limits>

namespace Dorvane
{
namespace
{
    bool CLAP_ABI save (const clap_plugin_t* p, const clap_ostream_t* stream) { return ClapJuceWrapper::fromClap (p).stateSave (stream); }
    bool CLAP_ABI load (const clap_plugin_t* p, const clap_istream_t* stream) { return ClapJuceWrapper::fromClap (p).stateLoad (stream); }

    const clap_plugin_state_t table { save, load };
} // namespace

const clap_plugin_state_t& ClapTables::state() noexcept { return table; }

// The CLAP state is exactly the processor's own blob, with nothing around it.
bool ClapJuceWrapper::stateSave (const clap_ostream_t* stream) noexcept
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    const auto* data = static_cast<const char*> (blob.getData());
    uint64_t remaining = blob.getSize();

    // Streams may take less than they are offered.
    while (remaining > 0)
    {
        const auto written = stream->write (stream, data, remaining);

        if (written <= 0 || (uint64_t) written > remaining)
            return false;

        data += written;
        remaining -= (uint64_t) written;
    }

    return true;
}

bool ClapJuceWrapper::stateLoad (const clap_istream_t* stream) noexcept
{
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock blob;
    char chunk[4096];

    for (;;)
    {
        const auto got = stream->read (stream, chunk, sizeof (chunk));

        if (got == 0)
            break;

        if (got < 0 || (uint64_t) got > sizeof (chunk)
            || blob.getSize() + (size_t) got > (size_t) std::numeric_limits<int>::max())
            return false;

        blob.append (chunk, (size_t) got);
    }

    // The state is the processor's own blob: one that it would ignore is refused here, so
    // the host hears of the failure instead of a restore that changed nothing.
    if (! isRestorableState (blob.getData(), (int) blob.getSize()))
        return false;

    {
        // The restored values are the host's own: it rescans them instead of hearing each one
        // as a change, which it might record as automation.
        const HostChangeScope scope (hostChanges);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

} // namespace Dorvane
