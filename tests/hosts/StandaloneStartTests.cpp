/*
 * Starts the standalone program as a real child process, drives it through X11 and reads back the
 * settings file it leaves behind. A test makes a temporary home, optionally seeds settings in it,
 * and calls runOnce, which opens the display, spawns the program, waits for its window, asks it to
 * close and checks the exit status. The test then parses the settings and decodes the processor
 * state stored inside them. The display must be opened before the program starts, and the home
 * must outlive the program.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// The program under test, started with a home folder of its own so its settings file can be
// read afterwards without touching the user's.
class StartedProgram
{
public:
    explicit StartedProgram (const juce::File& home)
    {
        std::vector<std::string> env;
        // HOME is dropped from the copied environment and added again below, so the child sees
        // exactly one value for it.
        for (auto** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);
        env.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<char*> envp;
        // These pointers lead into the strings held by env, so env must not grow or change from
        // here until the spawn call has returned.
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        std::string program (OMBRAVA_STANDALONE_PROGRAM);
        char* argv[] { program.data(), nullptr };
        // posix_spawn reports failure through its return value. It takes a path and does not
        // search PATH, and a null attribute and file action list leave the child with the test's
        // own output streams.
        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            pid = 0;
    }

    ~StartedProgram()
    {
        // A stored exit status means the child has already been reaped, and its pid may belong to
        // another process by now. The pid check matters too, because kill with pid 0 would signal
        // the test's whole process group.
        if (pid > 0 && ! exitStatus.has_value())
        {
            kill (pid, SIGKILL);
            // Reaps the killed child, so that no zombie is left and the home folder can be deleted
            // with nobody writing to it.
            waitpid (pid, nullptr, 0);
        }
    }

    pid_t id() const { return pid; }

    // Polls every 20 ms until the child ends or the timeout passes. The result is the raw wait
    // status, to be read with WIFEXITED and its relatives, and it is empty if the child still
    // runs. Once a status is stored, later calls return it at once, since a child can be reaped
    // only once.
    std::optional<int> waitForExit (std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (! exitStatus.has_value() && std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = status;
            else
                std::this_thread::sleep_for (20ms);
        }
        return exitStatus;
    }

private:
    pid_t pid = 0;
    std::optional<int> exitStatus;
};

// Owns one X connection and plays the window manager's part for the test: it finds the program's
// window by process and title, and sends it the close request.
class Display
{
public:
    Display() : display (XOpenDisplay (nullptr))
    {
        // JUCE only listens for close requests if these atoms exist when it starts. A window
        // manager creates them; on a bare X server nobody has, so the test does.
        if (display != nullptr)
        {
            // The program's windows may go away between the test's search and its next request
            // as the program ends; Xlib's own handler would then end the test with it.
            XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
            XInternAtom (display, "WM_PROTOCOLS", False);
            XInternAtom (display, "WM_DELETE_WINDOW", False);
            // The round trip makes sure the server has handled the requests above before the
            // program is started. The server keeps the atoms while a client stays connected, so
            // this object has to live as long as the program needs them.
            XSync (display, False);
        }
    }
    ~Display()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // A mapped window of the given process with the given title.
    std::optional<Window> findWindow (pid_t pid, const char* title)
    {
        return search (DefaultRootWindow (display), pid, title);
    }

    // What a window manager sends when the user clicks the window's close button.
    void askToClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // A client message of format 32 carries its data in longs: the first names the protocol
        // being invoked, the second is the time stamp.
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        // Xlib buffers requests. The caller goes on to wait for the process without talking to X,
        // so an unflushed request would stay in the buffer.
        XFlush (display);
    }

    std::optional<Window> waitForWindow (pid_t pid, const char* title, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            if (auto w = findWindow (pid, title))
                return w;
            std::this_thread::sleep_for (50ms);
        }
        return {};
    }

private:
    // Walks the window tree depth first and stops at the first match. It has to descend below the
    // root's direct children because a window manager may put the program's window inside a frame
    // of its own.
    std::optional<Window> search (Window window, pid_t pid, const char* title)
    {
        if (ownerOf (window) == pid && titleOf (window) == title && isViewable (window))
            return window;

        Window root {}, parent {};
        Window* children = nullptr;
        unsigned int count = 0;
        // A zero result means the tree could not be read, for instance because the window has just
        // gone. That branch counts as holding no match, and the search goes on with its siblings.
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return {};

        std::optional<Window> found;
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = search (children[i], pid, title);

        if (children != nullptr)
            XFree (children);
        return found;
    }

    long ownerOf (Window window)
    {
        Atom type {};
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // No process has the id -1, so a window without the property never matches the pid
        // searched for.
        long pid = -1;
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
            && data != nullptr)
        {
            // Xlib hands out format 32 items as an array of long, even where long has 64 bits,
            // hence the cast to long rather than to a 32-bit type.
            if (items == 1)
                pid = *reinterpret_cast<long*> (data);
            XFree (data);
        }
        return pid;
    }

    std::string titleOf (Window window)
    {
        XTextProperty property {};
        std::string title;
        if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
        {
            // The length comes from nitems, so the copy does not depend on a terminator.
            title.assign (reinterpret_cast<const char*> (property.value), property.nitems);
            XFree (property.value);
        }
        return title;
    }

    bool isViewable (Window window)
    {
        XWindowAttributes attributes {};
        // IsViewable requires all ancestors to be mapped as well, so a mapped window inside a
        // hidden parent is passed over.
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Display* display;
};

// A fresh folder for each test, removed with all its content at the end. The .config folder is
// created up front, so a test can write settings there before the program has ever run.
struct TemporaryHome
{
    TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("ombrava-home", "", false))
    {
        folder.getChildFile (".config").createDirectory();
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

    juce::File settingsFile() const { return folder.getChildFile (".config/OMBRAVA.settings"); }

    juce::File folder;
};

// Indexes the settings by name. The pointers lead into the given element, so the map is valid only
// as long as that element lives. If a name occurs twice, the later element wins.
std::map<juce::String, const juce::XmlElement*> valuesOf (const juce::XmlElement& properties)
{
    std::map<juce::String, const juce::XmlElement*> values;
    for (auto* value : properties.getChildWithTagNameIterator ("VALUE"))
        values[value->getStringAttribute ("name")] = value;
    return values;
}

// The processor's blob: magic number, XML length, the XML and its terminator.
std::unique_ptr<juce::XmlElement> stateXmlOf (const juce::String& settingsText)
{
    juce::MemoryBlock blob;
    // The size is checked before the header is read: eight header bytes and at least one more must
    // be present.
    if (! blob.fromBase64Encoding (settingsText) || blob.getSize() < 9
        || juce::ByteOrder::littleEndianInt (blob.getData()) != 0x21324356)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, length));
}

// The inverse of stateXmlOf. The stored length leaves out the closing zero byte, so 100 bytes of
// XML give a blob of 4 + 4 + 100 + 1 = 109 bytes.
juce::String settingsTextOf (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    // Flushing trims the block to the bytes written; without it, spare capacity could end up in
    // the encoded text.
    out.flush();
    return blob.toBase64Encoding();
}

// Starts the program, waits for its window, closes it as a user would and checks that the
// program ends by itself with success.
void runOnce (const TemporaryHome& home)
{
    // Declared before the program, so the atoms exist when it starts and the connection closes
    // only after the program has been dealt with.
    Display display;
    ASSERT_TRUE (display.isOpen()) << "needs an X display (the test script provides one)";

    StartedProgram program (home.folder);
    ASSERT_GT (program.id(), 0);

    const auto window = display.waitForWindow (program.id(), "OMBRAVA", 30s);
    ASSERT_TRUE (window.has_value()) << "no window titled OMBRAVA appeared";

    // A window can be mapped before the program listens for close requests, so, like a user
    // who clicks again, the request is repeated until the program ends or time runs out.
    std::optional<int> status;
    // Up to 30 requests with a wait of one second after each, so a program that ignores them fails
    // after about half a minute.
    for (int attempt = 0; attempt < 30 && ! status; ++attempt)
    {
        display.askToClose (*window);
        status = program.waitForExit (1s);
    }

    ASSERT_TRUE (status.has_value()) << "the program did not quit after its window was closed";
    EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << (WIFSIGNALED (*status) ? WTERMSIG (*status) : 0);
    EXPECT_EQ (WEXITSTATUS (*status), 0);
}

TEST (StandaloneStart, FirstStartShowsTheWindowQuitsCleanlyAndWritesItsSettings)
{
    TemporaryHome home;
    runOnce (home);
    // A failed ASSERT inside runOnce leaves only runOnce, so the test has to check for it and stop
    // by itself.
    if (HasFatalFailure())
        return;

    auto settings = juce::parseXML (home.settingsFile());
    ASSERT_NE (settings, nullptr) << home.settingsFile().getFullPathName();
    EXPECT_EQ (settings->getTagName(), "PROPERTIES");

    const auto values = valuesOf (*settings);
    for (auto* key : { "windowX", "windowY", "filterState", "audioSetup", "shouldMuteInput" })
        EXPECT_EQ (values.count (key), 1u) << key;

    // Input starts muted, so a microphone cannot feed back into the speakers.
    ASSERT_EQ (values.count ("shouldMuteInput"), 1u);
    EXPECT_EQ (values.at ("shouldMuteInput")->getStringAttribute ("val"), "1");

    ASSERT_EQ (values.count ("filterState"), 1u);
    const auto state = stateXmlOf (values.at ("filterState")->getStringAttribute ("val"));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "Parameters");
    // The same count as parameterFacts in the VST3 tests; a state with notes would have one more
    // child. Adding a parameter means changing both places.
    EXPECT_EQ (state->getNumChildElements(), 25);
}

TEST (StandaloneStart, StateFromTheLastRunComesBackAndIsSavedAgain)
{
    TemporaryHome home;
    const auto notes = juce::String::fromUTF8 ("left in the settings by the last run \xe2\x80\x94 \xc3\xa9t\xc3\xa9");
    juce::XmlElement seeded ("PROPERTIES");
    auto* state = seeded.createNewChildElement ("VALUE");
    state->setAttribute ("name", "filterState");
    juce::XmlElement saved ("Parameters");
    auto* mix = saved.createNewChildElement ("PARAM");
    mix->setAttribute ("id", "mix");
    // Differs from the parameter's default of 50 %, so finding 73.5 afterwards proves that the
    // state was loaded and not merely written anew.
    mix->setAttribute ("value", 73.5);
    saved.createNewChildElement ("UserNotes")->setAttribute ("text", notes);
    state->setAttribute ("val", settingsTextOf (saved.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
    auto* lastFile = seeded.createNewChildElement ("VALUE");
    lastFile->setAttribute ("name", "lastStateFile");
    lastFile->setAttribute ("val", "/tmp/verse.ombrava");
    // Must happen before runOnce, since the program is expected to pick the file up as it starts.
    ASSERT_TRUE (seeded.writeTo (home.settingsFile()));

    runOnce (home);
    if (HasFatalFailure())
        return;

    auto settings = juce::parseXML (home.settingsFile());
    ASSERT_NE (settings, nullptr);
    const auto values = valuesOf (*settings);
    for (auto* key : { "windowX", "windowY", "filterState", "audioSetup", "shouldMuteInput", "lastStateFile" })
        EXPECT_EQ (values.count (key), 1u) << key;

    ASSERT_EQ (values.count ("filterState"), 1u);
    const auto restored = stateXmlOf (values.at ("filterState")->getStringAttribute ("val"));
    ASSERT_NE (restored, nullptr);

    const juce::XmlElement* mixParam = nullptr;
    for (auto* param : restored->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "mix")
            mixParam = param;
    ASSERT_NE (mixParam, nullptr);
    EXPECT_DOUBLE_EQ (mixParam->getDoubleAttribute ("value"), 73.5);

    auto* restoredNotes = restored->getChildByName ("UserNotes");
    ASSERT_NE (restoredNotes, nullptr);
    EXPECT_EQ (restoredNotes->getStringAttribute ("text"), notes);
    EXPECT_EQ (values.at ("lastStateFile")->getStringAttribute ("val"), "/tmp/verse.ombrava");
}
} // namespace
