// The editor embedded into a host's X11 window. Needs a display (CTest runs under xvfb-run);
// without one these tests are skipped, except those about hosts that get no editor.

#include "AudioThreadProbe.h"
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace ClapTest;

namespace
{
// Drives the plug-in's editor through its C function tables as a CLAP host would, with real X11
// windows where a test needs them. A test makes the parent window first, then the host, then the
// plug-in, so the plug-in goes first at the end and can still reach the other two. The editor's
// path is create, optional scaling, set_parent, show, and finally destroy. In between, pump()
// ticks the host's timer by hand, which is what runs JUCE's messages here. The last test adds an
// audio thread beside that pumping.
const HostOptions fullHost { true, true, true, true };

// Like any host, this one keeps X errors from ending the process: on a bare X server without
// a window manager, some of the editor's window hints name atoms that do not exist yet.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Owns one X connection and one 1200 x 800 window on it. When the display can't be opened, display
// stays null, no window is made, and isOpen() tells the test to skip.
class HostWindow
{
public:
    HostWindow()
    {
        // The handler belongs to the whole process, not to one connection, so it also covers the
        // connection JUCE opens and stays in place after this object is gone.
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
            XMapWindow (display, window);
            // Xlib buffers requests. Without the flush the server might not know this window yet
            // when the editor, on a connection of its own, is put into it.
            XFlush (display);
        }
    }

    ~HostWindow()
    {
        // The window goes before the connection, because destroying it needs the connection.
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const { return display != nullptr; }

    Display* display = nullptr;
    Window window = 0;
};

// Stands in for the host's event loop: each round is one tick of the first timer the plug-in
// registered. A failed ASSERT here leaves only this function, so the calling test carries on with
// its failure recorded.
void pump (const Plugin& plugin, const Host& host, int times)
{
    const auto* timers = plugin.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE (timers, nullptr);
    // front() on an empty list would be undefined, so a host without timers must not come this
    // far.
    ASSERT_FALSE (host.timers.empty());

    for (int i = 0; i < times; ++i)
        timers->on_timer (plugin.get(), host.timers.front());
}
} // namespace

TEST (ClapGui, EveryHostSeesTheEditorOnOffer)
{
    // Hosts decide whether a plug-in has an editor while they scan it, some through a host
    // object that offers no extension at all.
    for (const auto options : { HostOptions { false, false, false, false }, HostOptions { true, true, false, true },
                                HostOptions { true, true, true, false }, fullHost })
    {
        // Each round gets a fresh host and plug-in, so what one set of options led to can't carry
        // over to the next.
        Host host (options);
        Plugin plugin (host);
        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
        EXPECT_TRUE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, false));

        // Both start at the opposite of the expected answer, so the checks below pass only if the
        // call really wrote them.
        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE (gui->get_preferred_api (plugin.get(), &api, &floating));
        EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
        EXPECT_FALSE (floating);
    }
}

TEST (ClapGui, AHostWithoutTimersIsRefusedTheEditor)
{
    // Nothing would run JUCE's message loop: the editor could never paint.
    Host host (HostOptions { true, true, false, true });
    Plugin plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    // The plug-in offers its own timer extension only to a host that has timers.
    EXPECT_EQ (plugin->get_extension (plugin.get(), CLAP_EXT_TIMER_SUPPORT), nullptr);
    // The refusal comes at create, although the test above shows the same kind of host being told
    // that X11 is supported. With no editor made, get_size must fail and destroy must do nothing.
    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (plugin.get(), &w, &h));
    gui->destroy (plugin.get());
}

TEST (ClapGui, AHostWithTimersButNoGuiExtensionStillOpensTheEditor)
{
    // Declared before the plug-in, so the parent window outlives the editor embedded in it.
    HostWindow parent;
    if (std::getenv ("DISPLAY") == nullptr || ! parent.isOpen())
        GTEST_SKIP() << "no X display";

    // The last option takes away the host's GUI extension, through which a plug-in asks for things
    // such as a new size. Embedding needs only the timer and a parent window.
    Host host (HostOptions { true, true, true, false });
    Plugin plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    EXPECT_TRUE (gui->show (plugin.get()));
    pump (plugin, host, 5);
    gui->destroy (plugin.get());
}

TEST (ClapGui, WithoutAnXDisplayNoEditorIsMade)
{
    const auto* display = std::getenv ("DISPLAY");
    // A copy, because setenv may replace the storage that getenv's pointer refers to.
    const std::string saved = display != nullptr ? display : "";

    // Not simply unset: JUCE then tries display :0, which may well be some X server.
    setenv ("DISPLAY", ":65001", 1);

    {
        // The inner block ends the plug-in and host before DISPLAY is restored, so their whole
        // life is spent without a display.
        Host host (fullHost);
        Plugin plugin (host);

        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
        EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
        uint32_t w = 0, h = 0;
        EXPECT_FALSE (gui->get_size (plugin.get(), &w, &h));
        // After a refused create, the other calls must fail cleanly too, not reach for an editor
        // that isn't there.
        EXPECT_FALSE (gui->show (plugin.get()));
        gui->destroy (plugin.get());
    }

    if (saved.empty())
        unsetenv ("DISPLAY");
    else
        setenv ("DISPLAY", saved.c_str(), 1);
}

TEST (ClapGui, TheTimerIsReturnedWithThePlugin)
{
    Host host (fullHost);
    {
        // The timer is registered along with the plug-in, before any editor exists, and there is
        // just one. The inner block ends the plug-in while the host is still there to be asked.
        Plugin plugin (host);
        EXPECT_EQ (host.timers.size(), 1u);
    }
    EXPECT_TRUE (host.timers.empty());
}

TEST (ClapGui, EmbedsShowsScalesResizesAndGoes)
{
    HostWindow parent;
    if (std::getenv ("DISPLAY") == nullptr || ! parent.isOpen())
        GTEST_SKIP() << "no X display";

    Host host (fullHost);
    Plugin plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_WAYLAND, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin.get(), &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    // A floating window is refused, and the refusal must not count as an open editor: the embedded
    // create right after it has to succeed.
    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false)); // one editor at a time

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin.get(), &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    // Scaling comes before set_parent here, so get_size must already answer in scaled pixels
    // without a window. A width of 900 becomes 1800, give or take 2 for rounding.
    ASSERT_TRUE (gui->set_scale (plugin.get(), 2.0));
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (plugin.get(), &scaledWidth, &scaledHeight));
    EXPECT_NEAR ((double) scaledWidth, 2.0 * width, 2.0);
    EXPECT_NEAR ((double) scaledHeight, 2.0 * height, 2.0);
    EXPECT_FALSE (gui->set_scale (plugin.get(), 0.0));
    // Back to 1, so that the sizes below can be measured against width and height.
    ASSERT_TRUE (gui->set_scale (plugin.get(), 1.0));

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    EXPECT_TRUE (gui->show (plugin.get()));
    // A few ticks let JUCE handle the messages that embedding and showing have queued.
    pump (plugin, host, 10);

    if (gui->can_resize (plugin.get()))
    {
        // An adjusted size needs no further adjustment.
        for (const auto& [askedWidth, askedHeight] : { std::pair { 1u, 1u }, std::pair { 5000u, 300u }, std::pair { 20000u, 20000u } })
        {
            uint32_t w = askedWidth, h = askedHeight;
            ASSERT_TRUE (gui->adjust_size (plugin.get(), &w, &h));
            uint32_t again = w, againHeight = h;
            ASSERT_TRUE (gui->adjust_size (plugin.get(), &again, &againHeight));
            EXPECT_EQ (again, w);
            EXPECT_EQ (againHeight, h);
        }

        // A quarter larger: from 900 x 540 this asks for 1125 x 675. It goes through adjust_size
        // first, since set_size is only expected to take a size the plug-in has agreed to.
        uint32_t w = width + width / 4, h = height + height / 4;
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &w, &h));
        ASSERT_TRUE (gui->set_size (plugin.get(), w, h));

        uint32_t nowWidth = 0, nowHeight = 0;
        ASSERT_TRUE (gui->get_size (plugin.get(), &nowWidth, &nowHeight));
        EXPECT_NEAR ((double) nowWidth, (double) w, 1.0);
        EXPECT_NEAR ((double) nowHeight, (double) h, 1.0);
        // Nothing has been requested since the host was made, so this covers opening and showing
        // as well as set_size. An echo could set host and plug-in resizing each other in turn.
        EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set was sent back to it";
    }
    else
    {
        // An editor of fixed size must still accept the size it already has.
        EXPECT_TRUE (gui->set_size (plugin.get(), width, height));
    }

    pump (plugin, host, 5);
    EXPECT_TRUE (gui->hide (plugin.get()));
    pump (plugin, host, 2);
    EXPECT_TRUE (gui->show (plugin.get()));
    gui->destroy (plugin.get());
    gui->destroy (plugin.get()); // a second destroy is harmless
    // The timer belongs to the plug-in, not the editor, so ticks keep arriving after destroy and
    // must find nothing to do harm to.
    pump (plugin, host, 2);

    // A new editor can be made after the old one went.
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    gui->destroy (plugin.get());
}

TEST (ClapGui, DestroyingThePluginWithItsEditorOpen)
{
    HostWindow parent;
    if (std::getenv ("DISPLAY") == nullptr || ! parent.isOpen())
        GTEST_SKIP() << "no X display";

    Host host (fullHost);
    Plugin plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    ASSERT_TRUE (gui->show (plugin.get()));
    // No gui->destroy follows: the test ends here, and the plug-in has to close its own editor
    // while the host and the parent window still exist.
    pump (plugin, host, 5);
}

// A host's audio thread runs blocks with parameter events while the editor is open and the
// host's main thread pumps it: the editor follows, nothing crashes, and what the audio thread
// costs is the editor's share of JUCE's change notification alone.
TEST (ClapGui, TheEditorStaysOpenWhileTheAudioThreadTakesHostEvents)
{
    HostWindow parent;
    if (std::getenv ("DISPLAY") == nullptr || ! parent.isOpen())
        GTEST_SKIP() << "no X display";

    Host host (fullHost);
    Plugin plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin.get(), &width, &height));
    EXPECT_EQ (width, 900u); // the editor opens at its smallest size
    EXPECT_EQ (height, 540u);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    ASSERT_TRUE (gui->show (plugin.get()));
    pump (plugin, host, 5);

    constexpr uint32_t block = 256;
    // Activation is done on the main thread before the audio thread exists, and block is the most
    // frames a call may carry.
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, block));

    // Event lists made before the audio thread starts, so it allocates nothing of the test's.
    std::vector<InputEvents> eventLists (2);
    for (const auto& id : parameterIds())
    {
        eventLists[0].addParamValue (hashOf (id), 0.25);
        eventLists[1].addParamValue (hashOf (id), 0.75);
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Plain variables are enough: the audio thread writes them before it ends, and they are read
    // only after join().
    long allocations = 0, locks = 0;
    std::thread audio ([&]
    {
        std::vector<float> left (block, 0.1f), right (block, -0.1f);
        float* pointers[] = { left.data(), right.data() };
        // The same buffer serves as input and output, so the plug-in works in place and each block
        // starts from the previous one's result.
        clap_audio_buffer_t buffer { pointers, nullptr, 2, 0, 0 };
        OutputEvents out;
        // Reserved before the probe starts, so storing up to 1024 events needs no allocation that
        // would be counted.
        out.events.reserve (1024);
        plugin->start_processing (plugin.get());
        {
            // The probe covers the block loop alone. Starting and stopping the processing stay
            // outside, and the counts are read before it goes out of scope.
            const ScopedAudioThreadProbe probe;
            while (running)
            {
                // Even blocks send 0.25 and odd ones 0.75, so every parameter moves on each block.
                const auto& events = eventLists[(size_t) blocks.load() % 2];
                const clap_process_t process { 0, block, nullptr, &buffer, &buffer, 1, 1, events.get(), out.get() };
                plugin->process (plugin.get(), &process);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            allocations = probe.allocations();
            locks = probe.locks();
        }
        plugin->stop_processing (plugin.get());
    });

    // Stops at 100 blocks or after 200 rounds, whichever comes first. The rounds sleep 5 ms each,
    // so a stalled audio thread can't hold the test up for ever.
    for (int i = 0; i < 200 && blocks.load() < 100; ++i)
    {
        pump (plugin, host, 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    running = false;
    // The thread uses the plug-in and this function's locals, so it must be over before the editor
    // is destroyed and the plug-in deactivated.
    audio.join();
    // Delivers to the editor the changes the last blocks left waiting.
    pump (plugin, host, 5);

    std::printf ("%d blocks with all 25 parameters changed: %ld allocations, %ld locks on the audio thread\n",
                 blocks.load(), allocations, locks);
    EXPECT_GT (blocks.load(), 0);

    gui->destroy (plugin.get());
    plugin->deactivate (plugin.get());
}
