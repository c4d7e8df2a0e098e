/*
 * Answers the host's parameter queries and turns parameter ids and event cookies into table
 * entries. Free functions with C signatures recover the wrapper from the plug-in pointer and
 * forward to its methods. Two tables carry the work: one in host order, which indices and cookies
 * refer to, and a copy sorted by id for lookups. Both must be built before a query or event can
 * find a parameter. Values cross this boundary normalised to 0..1.
 */
#include "ClapExtensionTables.h"
#include "ClapText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Dorvane
{
namespace
{
    ClapJuceWrapper& self (const clap_plugin_t* plugin) noexcept { return ClapJuceWrapper::fromClap (plugin); }

    uint32_t CLAP_ABI count (const clap_plugin_t* p) { return self (p).paramsCount(); }
    bool CLAP_ABI getInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        return self (p).paramsGetInfo (index, info);
    }
    bool CLAP_ABI getValue (const clap_plugin_t* p, clap_id id, double* value) { return self (p).paramsGetValue (id, value); }
    bool CLAP_ABI valueToText (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        return self (p).paramsValueToText (id, value, display, size);
    }
    bool CLAP_ABI textToValue (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        return self (p).paramsTextToValueHandler (id, display, value);
    }
    void CLAP_ABI flush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        self (p).paramsFlush (in, out);
    }

    // Filled by position, so the order must match CLAP's struct. Static storage keeps the table
    // valid for as long as the library is loaded.
    const clap_plugin_params_t table { count, getInfo, getValue, valueToText, textToValue, flush };
} // namespace

const clap_plugin_params_t& ClapTables::params() noexcept { return table; }

//==============================================================================
clap_id ClapJuceWrapper::clapIdFor (const juce::AudioProcessorParameter& parameter) noexcept
{
    const auto key = [&parameter]
    {
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
            return withId->getParameterID();

        // Without a string ID the position is hashed as text, so inserting a parameter ahead of
        // this one changes its id.
        return juce::String (parameter.getParameterIndex());
    }();

    // Hashes can be negative: -2 becomes 4294967294.
    return (clap_id) (uint32_t) key.hashCode();
}

// Appends to the host-order table, so it expects to start empty. JUCE numbers parameters by their
// position in this list, which is why an entry's index is also its place in the table.
void ClapJuceWrapper::buildParameterTable()
{
    const auto& all = processor->getParameters();
    params.reserve ((size_t) all.size());

    for (auto* parameter : all)
        params.push_back ({ parameter, clapIdFor (*parameter), parameter->getParameterIndex() });

    // Copied before sorting, so only the copy loses host order.
    paramsById = params;
    gestureStates.assign (params.size(), GestureState::none);
    std::sort (paramsById.begin(), paramsById.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
}

const ClapJuceWrapper::ParamEntry* ClapJuceWrapper::findParam (clap_id paramId) const noexcept
{
    // An absent id lands on the next larger one or on the end: with ids 5, 9 and 12, a search for
    // 7 stops at 9. The comparison below refuses that neighbour.
    const auto found = std::lower_bound (paramsById.begin(), paramsById.end(), paramId,
                                         [] (const ParamEntry& entry, clap_id id) { return entry.id < id; });

    if (found == paramsById.end() || found->id != paramId)
        return nullptr;

    // Cookies and the queue refer to the host-order table.
    return &params[(size_t) found->index];
}

const ClapJuceWrapper::ParamEntry* ClapJuceWrapper::entryFromEvent (const clap_event_param_value_t& event) const noexcept
{
    // A cookie is only a shortcut: it is trusted when it points into this instance's own
    // table and names the same parameter as the id.
    if (event.cookie != nullptr && ! params.empty())
    {
        // Unsigned subtraction lets one comparison reject both sides, since an address below the
        // table wraps to a huge offset. With 16-byte entries, offset 32 is entry 2, while 40 falls
        // inside an entry and is refused.
        const auto offset = reinterpret_cast<std::uintptr_t> (event.cookie) - reinterpret_cast<std::uintptr_t> (params.data());

        if (offset < params.size() * sizeof (ParamEntry) && offset % sizeof (ParamEntry) == 0)
        {
            const auto& entry = params[offset / sizeof (ParamEntry)];

            if (entry.id == event.param_id)
                return &entry;
        }
    }

    return findParam (event.param_id);
}

//==============================================================================
uint32_t ClapJuceWrapper::paramsCount() const noexcept
{
    return (uint32_t) params.size();
}

bool ClapJuceWrapper::paramsGetInfo (uint32_t index, clap_param_info_t* info) const noexcept
{
    if (info == nullptr || index >= params.size())
        return false;

    const auto& entry = params[index];
    const auto& parameter = *entry.parameter;

    *info = {};
    info->id = entry.id;
    info->flags = 0;

    if (parameter.isAutomatable())
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;

    // Values travel normalised, so only a switch keeps whole numbers in 0..1; a choice of three
    // stepped by the host would lose its middle entry.
    if (parameter.isBoolean())
        info->flags |= CLAP_PARAM_IS_STEPPED;

    // CLAP's cookie field is a non-const pointer, hence the cast; entryFromEvent only reads
    // through it.
    info->cookie = const_cast<ParamEntry*> (&entry);
    // The name limit counts characters but the field holds bytes, so the copy is given the field's
    // size too.
    ClapText::copyUtf8 (parameter.getName (CLAP_NAME_SIZE - 1), info->name, sizeof (info->name));
    info->module[0] = '\0';
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = (double) parameter.getDefaultValue();
    return true;
}

bool ClapJuceWrapper::paramsGetValue (clap_id paramId, double* value) const noexcept
{
    const auto* entry = findParam (paramId);

    if (entry == nullptr || value == nullptr)
        return false;

    *value = (double) entry->parameter->getValue();
    return true;
}

bool ClapJuceWrapper::paramsValueToText (clap_id paramId, double value, char* display, uint32_t size) const noexcept
{
    const auto* entry = findParam (paramId);

    // NaN would pass through the clamp below, so it is refused here. Refusing size 0 also keeps
    // size - 1 from wrapping.
    if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    // A 256-byte buffer asks for at most 255 characters, a 5000-byte one for 1024.
    const auto maximumLength = (int) juce::jmin (size - 1, (uint32_t) 1024);
    const auto text = entry->parameter->getText ((float) juce::jlimit (0.0, 1.0, value), maximumLength);
    ClapText::copyUtf8 (text, display, size);
    return true;
}

bool ClapJuceWrapper::paramsTextToValueHandler (clap_id paramId, const char* display, double* value) noexcept
{
    if (findParam (paramId) == nullptr || display == nullptr || value == nullptr)
        return false;

    return paramsTextToValue (paramId, display, value);
}

// Keeps the order of process(), host values before editor changes, but runs no audio.
void ClapJuceWrapper::paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    applyHostEvents (in);
    sendEditorChanges (out);
}

} // namespace Dorvane
