#pragma once

// A small CLAP host for the tests: it loads the built OMBRAVA.clap with dlopen and talks to it
// only through the C ABI, as a real host would.

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ClapTest
{

// The module, loaded once per test program and initialised through its entry.
struct Module
{
    static Module& get();

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};

struct HostOptions
{
    bool params = true;
    bool state = true;
    bool timerSupport = false;
    bool gui = false;
    bool tail = false;
};

// What the host offers and what the plug-in asked of it.
class Host
{
public:
    explicit Host (HostOptions options = {});

    const clap_host_t* get() const noexcept { return &host; }

    HostOptions options;
    int flushRequests = 0;
    int callbackRequests = 0;
    int restartRequests = 0;
    int dirtyMarks = 0;
    int tailChanges = 0;
    std::vector<clap_param_rescan_flags> rescans;
    std::vector<clap_id> timers;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

private:
    clap_host_t host {};
};

// One plug-in instance: created through the factory, initialised, destroyed at the end.
class Plugin
{
public:
    explicit Plugin (Host& host);
    ~Plugin();

    const clap_plugin_t* operator->() const noexcept { return plugin; }
    const clap_plugin_t* get() const noexcept { return plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params_t* params() const { return extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }
    const clap_plugin_state_t* state() const { return extension<clap_plugin_state_t> (CLAP_EXT_STATE); }

    clap_id paramId (const std::string& stringId) const;  // looked up by the hash rule
    double value (clap_id id) const;
    std::string text (clap_id id, double value, uint32_t size = 256) const;

    // Sets parameters (normalised) through params.flush, as a host does while not processing.
    void flushValues (const std::vector<std::pair<clap_id, double>>& values, int spaceId = CLAP_CORE_EVENT_SPACE_ID) const;

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& bytes, uint64_t chunk = 1 << 20) const;

private:
    const clap_plugin_t* plugin = nullptr;
};

// JUCE's 31-multiplier string hash of the whole ID, as an unsigned 32-bit number.
uint32_t hashOf (const std::string& stringId);

// Host-side event lists.
class InputEvents
{
public:
    InputEvents();

    void addParamValue (clap_id id, double value, uint16_t spaceId = CLAP_CORE_EVENT_SPACE_ID, uint32_t time = 0);
    void clear() { events.clear(); }
    const clap_input_events_t* get() const noexcept { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {};
};

class OutputEvents
{
public:
    OutputEvents();

    struct Event
    {
        uint16_t type;
        clap_id paramId;
        double value;
    };

    std::vector<Event> events;
    const clap_output_events_t* get() const noexcept { return &list; }

private:
    clap_output_events_t list {};
};

// The ordered IDs of the 25 parameters.
const std::vector<std::string>& parameterIds();

} // namespace ClapTest
