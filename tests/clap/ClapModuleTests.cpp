// The module as a host first meets it: entry, factory, descriptor, instances, ports, latency.

#include "ClapTestHost.h"
#include "ClapAbiAdditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <thread>

using namespace ClapTest;

// Walks through the module's C interface in the order a host does: the entry gives the factory,
// the factory gives the descriptor and the instances, and an instance gives its extensions.
// Module::get() supplies the loaded module, while tests that need an instance make a host first
// and then the plug-in, so the plug-in goes first. The sample rate counts only between activate
// and deactivate, and the port layout can be chosen only outside that span. Many tests also ask
// one step too far, such as an index past the end, and expect a refusal.
TEST (ClapModule, EntryHandsOutOnePluginFactory)
{
    auto& module = Module::get();
    ASSERT_NE (module.entry, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (module.entry->clap_version));
    ASSERT_NE (module.factory, nullptr);
    EXPECT_EQ (module.entry->get_factory ("clap.preset-discovery-factory"), nullptr);

    // A host may initialise the entry again, as long as it pairs the calls.
    EXPECT_TRUE (module.entry->init (OMBRAVA_CLAP_MODULE));
    // Undoes only the second init. The first still holds, so the factory must come back at the
    // same address, usable by the tests that follow.
    module.entry->deinit();
    EXPECT_EQ (module.entry->get_factory (CLAP_PLUGIN_FACTORY_ID), module.factory);
}

TEST (ClapModule, ExportsNothingButTheEntry)
{
    auto& module = Module::get();
    ASSERT_NE (module.handle, nullptr);

    // Two of these are C++ names from JUCE code. A host may load several JUCE plug-ins into one
    // process, and exported names could then be bound across modules. dlsym returns null for a
    // name it can't find.
    for (const auto* name : { "_Z18createPluginFilterv", "_ZN4juce6String8hashCodeEv", "clap_plugin_factory" })
        EXPECT_EQ (dlsym (module.handle, name), nullptr) << name;
}

TEST (ClapModule, DescriptorNamesTheProduct)
{
    const auto* factory = Module::get().factory;
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    // With a count of 1, index 1 is the first one past the end.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "com.dorvanestudio.ombrava");
    EXPECT_STREQ (d->name, "OMBRAVA");
    EXPECT_STREQ (d->vendor, "DORVANE STUDIO");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "DORVANE OMBRAVA - Analog-Character Chorus Effect");
    EXPECT_STREQ (d->url, "https://www.dorvanestudio.com");
    EXPECT_STREQ (d->manual_url, "https://www.dorvanestudio.com");
    EXPECT_STREQ (d->support_url, "https://www.dorvanestudio.com");

    std::vector<std::string> features;
    // The feature list carries no length; a null pointer ends it.
    for (auto** f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);

    // Compared as a whole, so the order and the absence of further features count too.
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "chorus", "stereo" }));
}

TEST (ClapModule, RefusesUnknownPluginIdsAndHosts)
{
    const auto* factory = Module::get().factory;
    ASSERT_NE (factory, nullptr);
    Host host;

    // An unknown id, a missing id and a missing host are each refused with null. The last call
    // uses the right id, so only the host can be the reason.
    EXPECT_EQ (factory->create_plugin (factory, host.get(), "com.dorvanestudio.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, host.get(), nullptr), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, nullptr, "com.dorvanestudio.ombrava"), nullptr);
}

TEST (ClapModule, InstancesComeAndGoTogetherAndInTurn)
{
    Host host;

    for (int round = 0; round < 3; ++round)
    {
        // Both instances are alive at once and go at the end of the round. Three rounds show that
        // new ones can be made after all earlier ones have gone.
        Plugin a (host), b (host);
        EXPECT_STREQ (a->desc->id, "com.dorvanestudio.ombrava");
        EXPECT_NE (a.get(), b.get());

        // This is the order CLAP asks for: processing starts only after activation and stops
        // before deactivation. The second instance stays inactive throughout, so the two can't
        // depend on being in the same state.
        ASSERT_TRUE (a->activate (a.get(), 48000.0, 1, 512));
        EXPECT_TRUE (a->start_processing (a.get()));
        a->stop_processing (a.get());
        a->reset (a.get());
        a->deactivate (a.get());
    }
}

TEST (ClapModule, AudioPortsAreOneStereoPairProcessedInPlace)
{
    Host host;
    Plugin plugin (host);
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (ports->count (plugin.get(), isInput), 1u);

        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (plugin.get(), 0, isInput, &info));
        EXPECT_EQ (info.id, 0u);
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        // Compared for equality, so any further flag, such as support for 64-bit samples, would
        // fail here.
        EXPECT_EQ (info.flags, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN); // 32-bit only
        // Names the port on the other side by its id. Input and output both have id 0, so they
        // pair up and the host may pass one buffer for both.
        EXPECT_EQ (info.in_place_pair, 0u);
        EXPECT_FALSE (ports->get (plugin.get(), 1, isInput, &info));
    }
}

TEST (ClapModule, MonoOnlyWhenTheHostChoosesIt)
{
    Host host;
    Plugin plugin (host);
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = plugin.extension<ombrava_clap_plugin_audio_ports_config_t> (OMBRAVA_CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (plugin.get()), 2u);

    ombrava_clap_audio_ports_config_t stereo {}, mono {};
    ASSERT_TRUE (configs->get (plugin.get(), 0, &stereo));
    ASSERT_TRUE (configs->get (plugin.get(), 1, &mono));
    ombrava_clap_audio_ports_config_t none {};
    // Two layouts take the indices 0 and 1, so 2 must be refused.
    EXPECT_FALSE (configs->get (plugin.get(), 2, &none));
    EXPECT_EQ (stereo.main_input_channel_count, 2u);
    EXPECT_EQ (stereo.main_output_channel_count, 2u);
    EXPECT_STREQ (mono.main_output_port_type, CLAP_PORT_MONO);
    EXPECT_EQ (mono.main_input_channel_count, 1u);

    // select() takes a layout's id, not its index, and no layout has this one.
    EXPECT_FALSE (configs->select (plugin.get(), 77));

    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, 256));
    // The number of channels must not change under a running plug-in, so the choice is refused
    // until deactivate.
    EXPECT_FALSE (configs->select (plugin.get(), mono.id)); // not while active
    plugin->deactivate (plugin.get());

    ASSERT_TRUE (configs->select (plugin.get(), mono.id));
    clap_audio_port_info_t info {};
    // The ports extension must report the new layout at once, with no activation in between.
    ASSERT_TRUE (ports->get (plugin.get(), 0, false, &info));
    EXPECT_EQ (info.channel_count, 1u);
    EXPECT_STREQ (info.port_type, CLAP_PORT_MONO);

    // Choosing mono is not final: stereo can be selected again, and the input follows as well as
    // the output.
    ASSERT_TRUE (configs->select (plugin.get(), stereo.id));
    ASSERT_TRUE (ports->get (plugin.get(), 0, true, &info));
    EXPECT_EQ (info.channel_count, 2u);
}

TEST (ClapModule, NoLatencyAndATailOfAFifthOfASecond)
{
    Host host;
    Plugin plugin (host);
    const auto* latency = plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* tail = plugin.extension<ombrava_clap_plugin_tail_t> (OMBRAVA_CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);

    // The tail is counted in frames, so without a sample rate there is nothing to work it out
    // from.
    EXPECT_EQ (tail->get (plugin.get()), 0u); // no rate yet

    // A fifth of a second at each rate: 0.2 x 44100 = 8820, 0.2 x 48000 = 9600 and 0.2 x 96000 =
    // 19200 frames.
    for (const auto& [rate, frames] : { std::pair { 44100.0, 8820u }, std::pair { 48000.0, 9600u }, std::pair { 96000.0, 19200u } })
    {
        ASSERT_TRUE (plugin->activate (plugin.get(), rate, 1, 1024));
        EXPECT_EQ (latency->get (plugin.get()), 0u);
        EXPECT_EQ (tail->get (plugin.get()), frames);
        // A new rate can only be given through a new activation, so each round ends the previous
        // one.
        plugin->deactivate (plugin.get());
    }
}

// The tail follows the settings, and the host hears of each change on its main thread, as
// a host with timers drives it: timer ticks, and the main-thread callbacks the plug-in asks for.
TEST (ClapModule, TheTailFollowsTheFeedbackAndTheHostHearsOfIt)
{
    Host host (HostOptions { true, true, true, false, true });
    Plugin plugin (host);
    const auto* tail = plugin.extension<ombrava_clap_plugin_tail_t> (OMBRAVA_CLAP_EXT_TAIL);
    const auto* timers = plugin.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE (tail, nullptr);
    ASSERT_NE (timers, nullptr);
    ASSERT_FALSE (host.timers.empty());
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, 512));
    EXPECT_EQ (tail->get (plugin.get()), 9600u);

    // Takes the total number of tail changes since the host was made, not the number still to
    // come. It returns true only for an exact match: one notice too many ends the loop but fails
    // the test.
    auto runHostUntil = [&] (int changes)
    {
        // A notice that never comes makes the test fail after 20 seconds instead of hanging.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        auto callbacks = host.callbackRequests;

        while (host.tailChanges < changes && std::chrono::steady_clock::now() < giveUp)
        {
            timers->on_timer (plugin.get(), host.timers.front());

            if (host.callbackRequests != callbacks)
            {
                // Remembered before the call, so a callback the plug-in requests from within
                // on_main_thread is seen on the next round.
                callbacks = host.callbackRequests;
                plugin->on_main_thread (plugin.get());
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return host.tailChanges == changes;
    };

    // At -90 % the three voices sustain themselves.
    plugin.flushValues ({ { hashOf ("feedback"), 0.0 } });
    ASSERT_TRUE (runHostUntil (1));
    // The largest value stands for a tail that never ends, as feedback that sustains itself has no
    // length in frames.
    EXPECT_EQ (tail->get (plugin.get()), std::numeric_limits<uint32_t>::max());

    // Switched off, the loop is gone and the tail is back to its least.
    plugin.flushValues ({ { hashOf ("feedback_enabled"), 0.0 } });
    // The total is now 2: one change for the feedback amount and one for the switch.
    ASSERT_TRUE (runHostUntil (2));
    // The feedback amount is still at its extreme, so the switch alone brings back 0.2 x 48000 =
    // 9600 frames.
    EXPECT_EQ (tail->get (plugin.get()), 9600u);

    plugin->deactivate (plugin.get());
}

TEST (ClapModule, UnknownExtensionsAreAbsent)
{
    Host host;
    Plugin plugin (host);

    // The first id is a real CLAP extension that this plug-in doesn't offer, the second is made
    // up, and the third is missing altogether. All three get the same null.
    EXPECT_EQ (plugin->get_extension (plugin.get(), "clap.note-ports"), nullptr);
    EXPECT_EQ (plugin->get_extension (plugin.get(), "clap.nothing"), nullptr);
    EXPECT_EQ (plugin->get_extension (plugin.get(), nullptr), nullptr);
}

TEST (ClapModule, RefusesActivationWithoutARateOrFrames)
{
    Host host;
    Plugin plugin (host);

    // A refused activation must leave the plug-in inactive: start_processing fails after it, and a
    // proper activation still succeeds.
    EXPECT_FALSE (plugin->activate (plugin.get(), 0.0, 1, 512));
    EXPECT_FALSE (plugin->activate (plugin.get(), 48000.0, 1, 0));
    EXPECT_FALSE (plugin->start_processing (plugin.get())); // never activated
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, 512));
    plugin->deactivate (plugin.get());
}
