// The embedded editor inside the wrapper: its own size changes go to the host, and closing
// it takes an open menu with it. Needs an X display.

#include "ClapJuceWrapper.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Xlib's default handler ends the process on an error; this one lets the tests go on.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Plays the host: a real X window as parent, and GUI and timer extensions whose callbacks find the
// fixture through host_data, since lambdas used as C function pointers cannot capture.
class ClapEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XSetErrorHandler (ignoreXError);

        // A skip here still runs TearDown, with the wrapper null and the display perhaps null.
        if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
            GTEST_SKIP() << "no X display";

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1000, 0, 0, 0);
        XMapWindow (display, parent);
        // Sends the buffered requests now, so the window exists on the server before another
        // connection uses its ID.
        XFlush (display);

        hostGui.resize_hints_changed = [] (const clap_host_t*) {};
        hostGui.request_resize = [] (const clap_host_t* h, uint32_t w, uint32_t hgt)
        {
            static_cast<ClapEditorWindow*> (h->host_data)->resizeRequests.emplace_back (w, hgt);
            return true;
        };
        hostGui.request_show = [] (const clap_host_t*) { return true; };
        hostGui.request_hide = [] (const clap_host_t*) { return true; };
        hostGui.closed = [] (const clap_host_t*, bool) {};
        // The fixed ID 3 is the one pump passes to onTimer; the two must agree.
        hostTimers.register_timer = [] (const clap_host_t*, uint32_t, clap_id* id) { *id = 3; return true; };
        hostTimers.unregister_timer = [] (const clap_host_t*, clap_id) { return true; };

        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
        {
            auto& self = *static_cast<ClapEditorWindow*> (h->host_data);
            if (std::strcmp (id, CLAP_EXT_GUI) == 0)            return &self.hostGui;
            if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)  return &self.hostTimers;
            return nullptr;
        };
        host.request_restart = host.request_process = host.request_callback = [] (const clap_host_t*) {};

        wrapper = std::make_unique<Dorvane::ClapJuceWrapper> (host);
        ASSERT_TRUE (wrapper->init());
        // The order matters: the editor is created, given its parent, and only then shown.
        ASSERT_TRUE (wrapper->guiCreate (CLAP_WINDOW_API_X11, false));

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (wrapper->guiSetParent (&window));
        ASSERT_TRUE (wrapper->guiShow());
        pump();
    }

    void TearDown() override
    {
        // The wrapper goes first, so the embedded editor is gone before its parent window and the
        // connection are closed.
        wrapper.reset();

        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    // No real timer runs, so ticks are delivered by hand to let pending window and message work
    // happen.
    void pump()
    {
        for (int i = 0; i < 10; ++i)
            wrapper->onTimer (3);
    }

    // Valid only while an editor is open; after guiDestroy there is none to dereference.
    juce::AudioProcessorEditor& editor() const { return *wrapper->getProcessor().getActiveEditor(); }

    Display* display = nullptr;
    Window parent = 0;
    clap_host_t host {};
    clap_host_gui_t hostGui {};
    clap_host_timer_support_t hostTimers {};
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::unique_ptr<Dorvane::ClapJuceWrapper> wrapper;
};
} // namespace

TEST_F (ClapEditorWindow, TheEditorsOwnSizeChangeIsRequestedFromTheHost)
{
    ASSERT_TRUE (wrapper->guiSetScale (2.0));
    // Scaling may have asked for a size of its own; only the request that follows should count.
    resizeRequests.clear();

    // The editor measures in unscaled units and the host in scaled ones: an editor 600 wide grows
    // to 640, and at scale 2 the host is asked for 1280.
    const auto width = editor().getWidth() + 40;
    const auto height = editor().getHeight() + 20;
    editor().setSize (width, height);

    ASSERT_EQ (resizeRequests.size(), 1u);
    EXPECT_EQ (resizeRequests[0].first, (uint32_t) (2 * width));
    EXPECT_EQ (resizeRequests[0].second, (uint32_t) (2 * height));

    // The size the wrapper reports must match the one it asked for.
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (wrapper->guiGetSize (&w, &h));
    EXPECT_EQ (w, (uint32_t) (2 * width));
    EXPECT_EQ (h, (uint32_t) (2 * height));
}

TEST_F (ClapEditorWindow, ClosingTheEditorClosesItsOpenMenu)
{
    // A user opens a menu with a click, which gives the editor's window the keyboard focus.
    // JUCE dismisses an open menu 10 ms after it finds that no window of the process has the
    // focus, so without this the menu's fate would depend on how fast the test runs.
    auto* peer = editor().getPeer();
    ASSERT_NE (peer, nullptr);
    const auto editorWindow = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // The server refuses the focus until it has mapped the window, which takes a while on a
    // busy machine: ask again until JUCE has seen the focus arrive.
    for (int attempt = 0; attempt < 400 && ! juce::Process::isForegroundProcess(); ++attempt)
    {
        XSetInputFocus (display, editorWindow, RevertToParent, CurrentTime);
        XSync (display, False);
        pump();
        juce::Thread::sleep (5);
    }

    ASSERT_TRUE (juce::Process::isForegroundProcess());

    auto answered = false;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor()), [&answered] (int) { answered = true; });
    pump();
    ASSERT_FALSE (answered);
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    wrapper->guiDestroy();

    EXPECT_TRUE (answered);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (wrapper->getProcessor().getActiveEditor(), nullptr);
}

TEST_F (ClapEditorWindow, TheProcessorLetsGoOfTheEditorBeforeItIsDeleted)
{
    // JUCE's editor destructor insists that its processor no longer hands it out. A part of
    // the editor goes while the editor is still whole, so the processor is asked then.
    struct Witness : juce::ComponentListener
    {
        explicit Witness (juce::AudioProcessor& p) : processor (p) {}

        void componentBeingDeleted (juce::Component&) override
        {
            deleted = true;
            stillActive = processor.getActiveEditor() != nullptr;
        }

        juce::AudioProcessor& processor;
        bool deleted = false;
        bool stillActive = false;
    } witness (wrapper->getProcessor());

    ASSERT_GT (editor().getNumChildComponents(), 0);
    editor().getChildComponent (0)->addComponentListener (&witness);
    wrapper->guiDestroy();

    ASSERT_TRUE (witness.deleted);
    EXPECT_FALSE (witness.stillActive);
}

TEST_F (ClapEditorWindow, AnOpaqueWindowPaintsAllOfItself)
{
    auto* window = editor().getParentComponent();
    ASSERT_NE (window, nullptr);
    ASSERT_GT (window->getWidth(), 0);

    if (! window->isOpaque())
        return;

    // The window's own painting, without the editor over it.
    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g (image);
        window->paint (g);
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (pixels.getPixelColour (x, y).getAlpha(), 255) << x << ", " << y;
}
