/*
 * Plays the host's side of the CLAP C interface for the tests. Plain callbacks find their C++
 * object again through host_data or ctx and record what the plug-in asked for, without acting on
 * it. Plugin obtains its instance from the factory of the module that is loaded on first use, then
 * wraps parameter, flush and state calls. State bytes and events cross the interface through small
 * adapters over vectors. These structures hold raw pointers to their owners, so a host, list or
 * stream source must stay in place while the plug-in can still use it.
 */
#include "ClapTestHost.h"
#include "ClapAbiAdditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#ifndef OMBRAVA_CLAP_MODULE
 #error "OMBRAVA_CLAP_MODULE must name the built module"
#endif

namespace ClapTest
{
namespace
{
    // Relies on host_data being set by the Host constructor. A copied Host would still carry the
    // address of the original, so its callbacks would record there.
    Host& hostOf (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

    void CLAP_ABI requestFlush (const clap_host_t* h) { ++hostOf (h).flushRequests; }
    void CLAP_ABI rescan (const clap_host_t* h, clap_param_rescan_flags flags) { hostOf (h).rescans.push_back (flags); }
    void CLAP_ABI clear (const clap_host_t*, clap_id, clap_param_clear_flags) {}
    // Filled by position, so the order must follow the CLAP struct: rescan, clear, request_flush.
    const clap_host_params_t hostParams { rescan, clear, requestFlush };

    void CLAP_ABI markDirty (const clap_host_t* h) { ++hostOf (h).dirtyMarks; }
    const clap_host_state_t hostState { markDirty };

    // Hands out an ID and remembers it, ignoring the period, since nothing here fires a timer. The
    // first timer gets 100 and a second one, registered while the first is still there, gets 101.
    bool CLAP_ABI registerTimer (const clap_host_t* h, uint32_t, clap_id* id)
    {
        auto& timers = hostOf (h).timers;
        *id = (clap_id) timers.size() + 100;
        timers.push_back (*id);
        return true;
    }

    // Answers false for an ID that is not registered, which includes removing the same timer
    // twice.
    bool CLAP_ABI unregisterTimer (const clap_host_t* h, clap_id id)
    {
        auto& timers = hostOf (h).timers;
        const auto found = std::find (timers.begin(), timers.end(), id);

        if (found == timers.end())
            return false;

        timers.erase (found);
        return true;
    }

    const clap_host_timer_support_t hostTimers { registerTimer, unregisterTimer };

    void CLAP_ABI resizeHintsChanged (const clap_host_t*) {}
    // Grants every size and only notes it, so tests can read the requests in order.
    bool CLAP_ABI requestResize (const clap_host_t* h, uint32_t w, uint32_t hgt)
    {
        hostOf (h).resizeRequests.emplace_back (w, hgt);
        return true;
    }
    bool CLAP_ABI requestShow (const clap_host_t*) { return true; }
    bool CLAP_ABI requestHide (const clap_host_t*) { return true; }
    void CLAP_ABI closed (const clap_host_t*, bool) {}
    const clap_host_gui_t hostGui { resizeHintsChanged, requestResize, requestShow, requestHide, closed };

    void CLAP_ABI tailChanged (const clap_host_t* h) { ++hostOf (h).tailChanges; }
    const ombrava_clap_host_tail_t hostTail { tailChanged };

    // An extension that is switched off in the options yields null, just like an unknown one, so a
    // test can present a host that lacks it.
    const void* CLAP_ABI getExtension (const clap_host_t* h, const char* id)
    {
        const auto& options = hostOf (h).options;

        if (options.params && std::strcmp (id, CLAP_EXT_PARAMS) == 0)              return &hostParams;
        if (options.state && std::strcmp (id, CLAP_EXT_STATE) == 0)                return &hostState;
        if (options.timerSupport && std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &hostTimers;
        if (options.gui && std::strcmp (id, CLAP_EXT_GUI) == 0)                    return &hostGui;
        if (options.tail && std::strcmp (id, OMBRAVA_CLAP_EXT_TAIL) == 0)          return &hostTail;
        return nullptr;
    }

    void CLAP_ABI requestRestart (const clap_host_t* h) { ++hostOf (h).restartRequests; }
    void CLAP_ABI requestProcess (const clap_host_t*) {}
    void CLAP_ABI requestCallback (const clap_host_t* h) { ++hostOf (h).callbackRequests; }

    // Streams over host memory.
    struct WriteTarget
    {
        std::vector<uint8_t> bytes;
        // The most bytes one write call accepts.
        uint64_t chunk;
    };

    // Accepts at most one chunk and reports how much it took, so the plug-in has to loop until
    // everything is written. With a chunk of 4, ten bytes go over as 4, 4 and 2.
    int64_t CLAP_ABI writeSome (const clap_ostream_t* s, const void* data, uint64_t size)
    {
        auto& target = *static_cast<WriteTarget*> (s->ctx);
        const auto n = std::min (size, target.chunk);
        const auto* bytes = static_cast<const uint8_t*> (data);
        target.bytes.insert (target.bytes.end(), bytes, bytes + n);
        return (int64_t) n;
    }

    struct ReadSource
    {
        // A reference, not a copy: the caller's bytes must outlive the load call.
        const std::vector<uint8_t>& bytes;
        size_t position;
        uint64_t chunk;
    };

    // Gives out the smallest of what was asked, the chunk and what is left. Ten bytes with a chunk
    // of 4 arrive as 4, 4 and 2, and the next call returns 0, which tells the plug-in that the
    // stream has ended.
    int64_t CLAP_ABI readSome (const clap_istream_t* s, void* data, uint64_t size)
    {
        auto& source = *static_cast<ReadSource*> (s->ctx);
        const auto n = std::min ({ size, source.chunk, (uint64_t) (source.bytes.size() - source.position) });
        // With nothing to copy, an empty vector's data pointer may be null, and memcpy must not be
        // given that even for zero bytes.
        if (n > 0)
            std::memcpy (data, source.bytes.data() + source.position, n);
        source.position += n;
        return (int64_t) n;
    }

    uint32_t CLAP_ABI inputSize (const clap_input_events_t* l)
    {
        return (uint32_t) static_cast<const std::vector<clap_event_param_value_t>*> (l->ctx)->size();
    }

    // The header is the event's first member, so its address also serves as that of the whole
    // event. It stays valid only until the vector is changed.
    const clap_event_header_t* CLAP_ABI inputGet (const clap_input_events_t* l, uint32_t index)
    {
        const auto& events = *static_cast<const std::vector<clap_event_param_value_t>*> (l->ctx);
        return index < events.size() ? &events[index].header : nullptr;
    }

    // Copies the needed fields at once, because the event belongs to the plug-in and need not
    // outlive the call. Gestures carry no value and are stored with 0.0. Other event types are
    // accepted but not recorded.
    bool CLAP_ABI outputPush (const clap_output_events_t* l, const clap_event_header_t* header)
    {
        auto& events = *static_cast<std::vector<OutputEvents::Event>*> (l->ctx);

        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*> (header);
            events.push_back ({ header->type, e.param_id, e.value });
        }
        else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto& e = *reinterpret_cast<const clap_event_param_gesture_t*> (header);
            events.push_back ({ header->type, e.param_id, 0.0 });
        }

        return true;
    }
} // namespace

//==============================================================================
Module& Module::get()
{
    // The static runs this once, on first use. After a failure the factory stays null, and each
    // Plugin constructor then throws.
    static Module module = []
    {
        Module m;
        // RTLD_LOCAL keeps the module's symbols out of the global lookup, which matters because
        // the test program contains its own copy of JUCE. RTLD_NOW makes unresolved functions fail
        // here and not in the middle of a test.
        m.handle = dlopen (OMBRAVA_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);

        if (m.handle == nullptr)
        {
            ADD_FAILURE() << "cannot load " << OMBRAVA_CLAP_MODULE << ": " << dlerror();
            return m;
        }

        m.entry = static_cast<const clap_plugin_entry_t*> (dlsym (m.handle, "clap_entry"));

        // CLAP requires a successful init before the entry may be asked for a factory.
        if (m.entry != nullptr && m.entry->init (OMBRAVA_CLAP_MODULE))
            m.factory = static_cast<const clap_plugin_factory_t*> (m.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

        return m;
    }();

    return module;
}

Host::Host (HostOptions optionsIn)
    : options (optionsIn)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Ombrava test host";
    host.vendor = "DORVANE STUDIO";
    host.url = "";
    host.version = "1";
    host.get_extension = getExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;
}

Plugin::Plugin (Host& host)
{
    auto& module = Module::get();

    if (module.factory == nullptr)
        throw std::runtime_error ("no plug-in factory");

    // create_plugin is given the host's address, so the Host must outlive this object. The
    // instance may not be used for anything else until init has succeeded.
    plugin = module.factory->create_plugin (module.factory, host.get(), "com.dorvanestudio.ombrava");

    if (plugin == nullptr || ! plugin->init (plugin))
        throw std::runtime_error ("the plug-in could not be created");
}

Plugin::~Plugin()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

clap_id Plugin::paramId (const std::string& stringId) const
{
    return hashOf (stringId);
}

double Plugin::value (clap_id id) const
{
    // A failed read returns -1, which no normalised value can equal, besides failing the
    // expectation.
    double v = -1.0;
    EXPECT_TRUE (params()->get_value (plugin, id, &v));
    return v;
}

std::string Plugin::text (clap_id id, double value, uint32_t size) const
{
    // Filled with x instead of zeros, so the end of the text has to come from a terminator the
    // plug-in wrote.
    std::vector<char> buffer (size + 1, 'x');
    EXPECT_TRUE (params()->value_to_text (plugin, id, value, buffer.data(), size));
    return std::string (buffer.data());
}

// Passing another space ID lets a test send events that the plug-in ought to skip. Whatever the
// plug-in sends back during the flush is dropped.
void Plugin::flushValues (const std::vector<std::pair<clap_id, double>>& values, int spaceId) const
{
    InputEvents in;
    OutputEvents out;

    for (const auto& [id, v] : values)
        in.addParamValue (id, v, (uint16_t) spaceId);

    params()->flush (plugin, in.get(), out.get());
}

std::vector<uint8_t> Plugin::saveState() const
{
    WriteTarget target { {}, 1 << 20 };
    clap_ostream_t stream { &target, writeSome };
    EXPECT_TRUE (state()->save (plugin, &stream));
    return target.bytes;
}

// Returns the plug-in's own verdict without an expectation, since refusing a damaged state is a
// valid outcome. A small chunk forces the state to arrive over several reads.
bool Plugin::loadState (const std::vector<uint8_t>& bytes, uint64_t chunk) const
{
    ReadSource source { bytes, 0, chunk };
    clap_istream_t stream { &source, readSome };
    return state()->load (plugin, &stream);
}

uint32_t hashOf (const std::string& stringId)
{
    uint32_t h = 0;

    // For "mix" the steps are 109, then 109 * 31 + 105 = 3484, then 3484 * 31 + 120 = 108124.
    // Longer IDs wrap modulo 2^32, which unsigned arithmetic defines. An empty ID gives 0.
    for (const auto c : stringId)
        h = 31u * h + (uint32_t) (unsigned char) c;

    return h;
}

InputEvents::InputEvents()
{
    // Points at the member vector itself, so clearing or growing it needs no update here, but a
    // copied object would still read the original's events.
    list.ctx = &events;
    list.size = inputSize;
    list.get = inputGet;
}

// Appends in call order without sorting. CLAP expects events ordered by time, so callers must add
// them that way.
void InputEvents::addParamValue (clap_id id, double value, uint16_t spaceId, uint32_t time)
{
    clap_event_param_value_t e {};
    e.header = { sizeof (e), time, spaceId, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id;
    e.cookie = nullptr;
    // In CLAP, -1 in these four fields is a wildcard, so the value applies to the parameter as a
    // whole and not to a single note.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    events.push_back (e);
}

OutputEvents::OutputEvents()
{
    list.ctx = &events;
    list.try_push = outputPush;
}

const std::vector<std::string>& parameterIds()
{
    // Built on the first call, which allocates; later calls return the same list.
    static const std::vector<std::string> ids {
        "mode", "voice_count", "bbd_model", "interpolation", "oversampling", "rate", "depth", "spread",
        "bbd_drive", "color", "feedback", "feedback_enabled", "mod_shape", "mod_phase", "mod_offset",
        "mod_width", "tone_hpf", "tone_lpf", "voice1_level", "voice2_level", "voice3_level", "mix",
        "output_gain", "bypass", "delta"
    };
    return ids;
}

} // namespace ClapTest
