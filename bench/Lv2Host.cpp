/*
 * Loads installed LV2 plug-ins through lilv and wraps each as a MeasuredEffect that takes stereo
 * blocks. Lv2Host::load looks the plug-in up by URI, then build checks its features, options,
 * ports and controls before it instantiates, connects and activates it. After that, process copies
 * a block into the connected buffers and runs the instances, and output reads what they wrote. The
 * lilv world and the URID table sit in one World, shared between the host and its effects, so an
 * effect stays usable after the host is gone.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

namespace Dorvane
{

namespace
{

// urid:map and urid:unmap over one table shared by every plug-in of the run.
class UridTable
{
public:
    // Returns the position in the table plus one, so the first URI mapped gets 1 and 0 stays free,
    // the value LV2 reserves for "no URID". A URI seen before gets its old number back, which lets
    // plug-ins and host compare URIDs directly.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    // Undoes map: URID 1 reads element 0. Zero and numbers not yet handed out give nullptr. The
    // pointer outlives the lock, so entries must never be removed or changed.
    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // The C callbacks find the table through the handle, which is this object's address, so the
    // table has to stay where it was built.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                              { return static_cast<UridTable*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid)
                                  { return static_cast<UridTable*> (h)->unmap (urid); } };

private:
    std::mutex mutex;
    std::deque<std::string> uris; // a deque keeps every handed-out string where it is
};

// Copies the text and leaves the node with its owner; a null node becomes an empty string.
std::string asString (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : std::string {};
}

} // namespace

// Held by shared_ptr in the host and in each effect, so lilv_world_free runs only when the last of
// them has gone. Plug-in descriptions and running instances depend on it until then.
struct Lv2Host::World
{
    World() : world (lilv_world_new())
    {
        // Reads the descriptions of the installed bundles; without this the plug-in lookup in load
        // would find nothing.
        lilv_world_load_all (world);
    }

    ~World() { lilv_world_free (world); }

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvNode* uri (const char* text) { return lilv_new_uri (world, text); }

    LilvWorld* world;
    UridTable urids;
};

namespace
{

// Owns a lilv node and frees it.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    // Lets a Node stand directly in lilv calls. The pointer is borrowed and ends with the Node, so
    // it must not be stored beyond that scope.
    operator const LilvNode*() const noexcept { return node; }
    LilvNode* node;
};

constexpr size_t atomCapacity = 8192;

// One LV2 plug-in measured as a stereo effect. A mono plug-in runs as two instances, one per
// side, as hosts run one on a stereo track; a mono-in, stereo-out one gets the sum of both sides.
class Lv2Effect final : public MeasuredEffect
{
public:
    Lv2Effect (std::shared_ptr<Lv2Host::World> w, std::string labelToUse)
        : world (std::move (w)), label (std::move (labelToUse)) {}

    ~Lv2Effect() override
    {
        // Runs before the members are destroyed, so the world, the feature structs and the
        // connected buffers all still exist while the plug-ins shut down. It also cleans up when
        // build fails after one of two instances is already active.
        for (auto* instance : instances)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    Lv2Effect (const Lv2Effect&) = delete;
    Lv2Effect& operator= (const Lv2Effect&) = delete;

    const std::string& name() const noexcept override { return label; }

    // Works entirely in buffers that build sized to maximumBlockSize, so it allocates nothing
    // itself; a larger numFrames would write past their ends.
    void process (const float* left, const float* right, int numFrames) noexcept override
    {
        const auto n = (size_t) numFrames;

        if (layout == Layout::stereo)
        {
            std::copy_n (left, n, instanceState[0].audioIn[0].data());
            std::copy_n (right, n, instanceState[0].audioIn[1].data());
        }
        else if (layout == Layout::dualMono)
        {
            std::copy_n (left, n, instanceState[0].audioIn[0].data());
            std::copy_n (right, n, instanceState[1].audioIn[0].data());
        }
        else
        {
            // Half the sum keeps a signal that is equal on both sides at its own level: 0.8 and
            // 0.4 give 0.6, and 0.8 twice gives 0.8.
            auto* in = instanceState[0].audioIn[0].data();
            for (size_t i = 0; i < n; ++i)
                in[i] = 0.5f * (left[i] + right[i]);
        }

        for (size_t k = 0; k < instances.size(); ++k)
        {
            for (auto& buffer : instanceState[k].atomOut)
            {
                // The host offers the whole buffer to each block's output sequence.
                auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
                // Set again before each run because the plug-in overwrites this header with the
                // size and type of what it wrote. The size leaves out the header itself: 8192 - 8
                // = 8184 bytes.
                atom->size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
                atom->type = chunkUrid;
            }
            lilv_instance_run (instances[k], (uint32_t) numFrames);
        }
    }

    const float* output (int channel) const noexcept override
    {
        return outputs[channel == 0 ? 0 : 1];
    }

    // Instantiates, connects and activates; an empty result means ready.
    std::string build (const LilvPlugin* plugin, const Lv2PeerSpec& spec,
                       double sampleRate, int maximumBlockSize);

private:
    enum class Layout { stereo, dualMono, monoToStereo };

    // The memory one instance's ports point into. The plug-in keeps raw pointers to it, so after
    // build no inner vector may be resized or replaced.
    struct InstanceState
    {
        std::vector<std::vector<float>> audioIn;
        std::vector<std::vector<float>> audioOut;
        // One value per port of any kind, indexed by port number, so a control port finds its slot
        // without a second table.
        std::vector<float> controls;
        std::vector<std::vector<float>> cv;
        std::vector<std::vector<uint64_t>> atomIn; // 64-bit elements keep atoms aligned
        std::vector<std::vector<uint64_t>> atomOut;
    };

    std::shared_ptr<Lv2Host::World> world;
    std::string label;
    Layout layout = Layout::stereo;
    std::vector<LilvInstance*> instances;
    std::deque<InstanceState> instanceState;
    // Set at the end of build to the left and right output buffers, in whichever instance they
    // live; output depends on build having succeeded.
    const float* outputs[2] {};
    LV2_URID chunkUrid = 0;

    // What the plug-in gets through the options feature.
    int32_t minBlock = 1;
    int32_t maxBlock = 0;
    int32_t nominalBlock = 0;
    float rate = 0.0f;
    std::array<LV2_Options_Option, 5> options {};
    LV2_Feature mapFeature {};
    LV2_Feature unmapFeature {};
    LV2_Feature optionsFeature {};
    LV2_Feature boundedBlockFeature {};
    std::array<const LV2_Feature*, 5> features {};
};

// Meant to run once per effect. Refusals over features, options, ports or controls come before the
// first instantiation, so they leave no plug-in code running. The option and feature structs are
// members because the plug-in receives their addresses and may keep them for its lifetime.
std::string Lv2Effect::build (const LilvPlugin* plugin, const Lv2PeerSpec& spec,
                              double sampleRate, int maximumBlockSize)
{
    auto& w = *world;
    auto& urids = w.urids;

    // Features: what the host offers, and what plug-ins may list as required although
    // it asks nothing of the host.
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    maxBlock = maximumBlockSize;
    // A hint at the usual length, never above the maximum: a limit of 4096 gives 512, a limit of
    // 64 gives 64.
    nominalBlock = std::min (512, maximumBlockSize);
    rate = (float) sampleRate;
    const auto intType = urids.map (LV2_ATOM__Int);
    options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock };
    options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock };
    options[2] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &nominalBlock };
    options[3] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &rate };
    // The zero key and null value end the list, as the null pointer ends the feature array below;
    // plug-ins walk both without a count.
    options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };

    // Wider than the feature array: the last three entries carry no data to pass on. inPlaceBroken
    // can be accepted because input and output audio never share a buffer here.
    const std::vector<std::string> acceptedFeatures { LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options,
                                                      LV2_BUF_SIZE__boundedBlockLength, LV2_CORE__hardRTCapable,
                                                      LV2_CORE__inPlaceBroken, LV2_CORE__isLive };
    if (auto* required = lilv_plugin_get_required_features (plugin))
    {
        std::string missing;
        LILV_FOREACH (nodes, i, required)
        {
            const auto feature = asString (lilv_nodes_get (required, i));
            if (std::find (acceptedFeatures.begin(), acceptedFeatures.end(), feature) == acceptedFeatures.end())
                missing += (missing.empty() ? "" : ", ") + feature;
        }
        lilv_nodes_free (required);
        if (! missing.empty())
            return "needs features this host does not offer: " + missing;
    }

    const std::vector<std::string> offeredOptions { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
                                                    LV2_BUF_SIZE__nominalBlockLength, LV2_PARAMETERS__sampleRate };
    {
        const Node requiredOption { w.uri (LV2_OPTIONS__requiredOption) };
        // Gives null when the plug-in states no required option, which skips the check.
        if (auto* required = lilv_plugin_get_value (plugin, requiredOption))
        {
            std::string missing;
            LILV_FOREACH (nodes, i, required)
            {
                const auto option = asString (lilv_nodes_get (required, i));
                if (std::find (offeredOptions.begin(), offeredOptions.end(), option) == offeredOptions.end())
                    missing += (missing.empty() ? "" : ", ") + option;
            }
            lilv_nodes_free (required);
            if (! missing.empty())
                return "needs options this host does not offer: " + missing;
        }
    }

    // The ports: kinds and directions.
    const Node audioClass { w.uri (LV2_CORE__AudioPort) };
    const Node controlClass { w.uri (LV2_CORE__ControlPort) };
    const Node cvClass { w.uri (LV2_CORE__CVPort) };
    const Node atomClass { w.uri (LV2_ATOM__AtomPort) };
    const Node inputClass { w.uri (LV2_CORE__InputPort) };
    const Node outputClass { w.uri (LV2_CORE__OutputPort) };
    const Node optionalProperty { w.uri (LV2_CORE__connectionOptional) };
    const Node designation { w.uri (LV2_CORE__designation) };
    const Node rightDesignation { w.uri (LV2_PORT_GROUPS__right) };

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // lilv fills in NaN where a port declares no value, which is why the defaults are tested with
    // isfinite further down.
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    std::vector<uint32_t> audioIns, audioOuts;
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const bool isOutput = lilv_port_is_a (plugin, port, outputClass);
        const bool known = lilv_port_is_a (plugin, port, audioClass) || lilv_port_is_a (plugin, port, controlClass)
                        || lilv_port_is_a (plugin, port, cvClass) || lilv_port_is_a (plugin, port, atomClass);
        // A port must be exactly one of input and output; equal flags mean neither or both. An
        // optional port of an unknown kind passes, and is later connected to null.
        if ((! known || isInput == isOutput) && ! lilv_port_has_property (plugin, port, optionalProperty))
            return "port \"" + asString (lilv_port_get_symbol (plugin, port)) + "\" is of a kind this host does not handle";
        if (lilv_port_is_a (plugin, port, audioClass))
            (isInput ? audioIns : audioOuts).push_back (p);
    }

    // Left before right: by designation where the plug-in gives one, else in port order.
    auto putRightLast = [&] (std::vector<uint32_t>& ports)
    {
        // Only a pair can be out of order. Testing the first port is enough: if it is marked right
        // the two swap, otherwise port order stands.
        if (ports.size() != 2)
            return;
        auto* first = lilv_port_get (plugin, lilv_plugin_get_port_by_index (plugin, ports[0]), designation);
        if (first != nullptr && lilv_node_equals (first, rightDesignation))
            std::swap (ports[0], ports[1]);
        lilv_node_free (first);
    };
    putRightLast (audioIns);
    putRightLast (audioOuts);

    if (audioIns.size() == 2 && audioOuts.size() == 2)
        layout = Layout::stereo;
    else if (audioIns.size() == 1 && audioOuts.size() == 1)
        layout = Layout::dualMono;
    else if (audioIns.size() == 1 && audioOuts.size() == 2)
        layout = Layout::monoToStereo;
    else
        return "has " + std::to_string (audioIns.size()) + " audio inputs and " + std::to_string (audioOuts.size())
             + " audio outputs; this host runs 1 or 2 in, 1 or 2 out";

    // Control values: the plug-in's defaults, then the settings asked for.
    std::vector<float> controlValues (numPorts, 0.0f);
    // Falls back from default to minimum to zero: no default and a minimum of 0.1 starts the
    // control at 0.1.
    for (uint32_t p = 0; p < numPorts; ++p)
        controlValues[p] = std::isfinite (defaults[p]) ? defaults[p] : (std::isfinite (minimum[p]) ? minimum[p] : 0.0f);
    for (const auto& [symbol, value] : spec.controls)
    {
        const Node symbolNode { lilv_new_string (w.world, symbol.c_str()) };
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode);
        // A misspelt symbol or an output port refuses the plug-in, so it is not measured with
        // settings other than those asked for.
        if (port == nullptr || ! lilv_port_is_a (plugin, port, controlClass) || ! lilv_port_is_a (plugin, port, inputClass))
            return "has no control input \"" + symbol + "\"";
        controlValues[lilv_port_get_index (plugin, port)] = value;
    }

    chunkUrid = urids.map (LV2_ATOM__Chunk);
    const auto sequenceUrid = urids.map (LV2_ATOM__Sequence);
    const auto frames = (size_t) maximumBlockSize;
    const size_t numInstances = layout == Layout::dualMono ? 2 : 1;

    for (size_t k = 0; k < numInstances; ++k)
    {
        auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
            return "could not be instantiated";
        instances.push_back (instance);
        auto& state = instanceState.emplace_back();
        state.controls = controlValues;
        state.audioIn.assign (audioIns.size(), std::vector<float> (frames, 0.0f));
        state.audioOut.assign (audioOuts.size(), std::vector<float> (frames, 0.0f));

        // Audio buffers go left then right, whatever the order of their ports.
        auto audioBuffer = [] (std::vector<std::vector<float>>& buffers, const std::vector<uint32_t>& ports, uint32_t port)
        {
            // The position in the sorted list picks the buffer: with ports { 3, 2 } after a swap,
            // port 2 gets buffer 1, the right side.
            return buffers[(size_t) (std::find (ports.begin(), ports.end(), port) - ports.begin())].data();
        };

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            void* location = nullptr;

            if (lilv_port_is_a (plugin, port, audioClass))
                location = isInput ? audioBuffer (state.audioIn, audioIns, p) : audioBuffer (state.audioOut, audioOuts, p);
            else if (lilv_port_is_a (plugin, port, controlClass))
                location = &state.controls[p];
            else if (lilv_port_is_a (plugin, port, cvClass))
                location = state.cv.emplace_back (frames, 0.0f).data();
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // Counted in 8-byte elements: 8192 / 8 = 1024. Growing the outer vector moves the
                // inner ones but not their storage, so locations already connected stay valid.
                auto& buffer = (isInput ? state.atomIn : state.atomOut).emplace_back (atomCapacity / sizeof (uint64_t), 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                // An input sequence that stays empty; the output is offered whole before each run.
                sequence->atom.size = isInput ? (uint32_t) sizeof (LV2_Atom_Sequence_Body)
                                              : (uint32_t) (atomCapacity - sizeof (LV2_Atom));
                sequence->atom.type = isInput ? sequenceUrid : chunkUrid;
                location = sequence;
            }
            // Location is still null here for an optional port of an unknown kind, which LV2
            // allows as "not connected".
            lilv_instance_connect_port (instance, p, location);
        }
        lilv_instance_activate (instance);
    }

    if (layout == Layout::dualMono)
    {
        outputs[0] = instanceState[0].audioOut[0].data();
        outputs[1] = instanceState[1].audioOut[0].data();
    }
    else
    {
        outputs[0] = instanceState[0].audioOut[0].data();
        outputs[1] = instanceState[0].audioOut[1].data();
    }
    return {};
}

} // namespace

Lv2Host::Lv2Host() : world (std::make_shared<World>()) {}

Lv2Host::~Lv2Host() = default;

// On failure the reason goes into whyNot and the half-built effect is destroyed on return,
// releasing any instance it had started. On success whyNot ends up empty.
std::unique_ptr<MeasuredEffect> Lv2Host::load (const Lv2PeerSpec& spec, double sampleRate,
                                               int maximumBlockSize, std::string& whyNot)
{
    const Node uri { world->uri (spec.uri.c_str()) };
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world->world), uri);
    if (plugin == nullptr)
    {
        whyNot = "not installed (no LV2 plug-in " + spec.uri + "; install " + spec.package + ")";
        return nullptr;
    }

    auto effect = std::make_unique<Lv2Effect> (world, spec.label);
    whyNot = effect->build (plugin, spec, sampleRate, maximumBlockSize);
    if (! whyNot.empty())
        return nullptr;
    return effect;
}

} // namespace Dorvane
