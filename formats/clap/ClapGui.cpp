// The embedded editor on X11, and the host timer that keeps JUCE's message loop running.

#include "ClapEditorWindow.h"
#include "ClapExtensionTables.h"

#include <cmath>
#include <cstring>

namespace juce
{
// JUCE's own step of its Linux message loop: handles whatever is pending and returns.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Dorvane
{
namespace
{
    // The C callbacks below carry no state: each finds its wrapper through the plug-in pointer the
    // host passes in.
    ClapJuceWrapper& self (const clap_plugin_t* plugin) noexcept { return ClapJuceWrapper::fromClap (plugin); }

    bool CLAP_ABI isApiSupported (const clap_plugin_t* p, const char* api, bool floating) { return self (p).guiIsApiSupported (api, floating); }
    bool CLAP_ABI getPreferredApi (const clap_plugin_t* p, const char** api, bool* floating) { return self (p).guiGetPreferredApi (api, floating); }
    bool CLAP_ABI create (const clap_plugin_t* p, const char* api, bool floating) { return self (p).guiCreate (api, floating); }
    void CLAP_ABI destroy (const clap_plugin_t* p) { self (p).guiDestroy(); }
    bool CLAP_ABI setScale (const clap_plugin_t* p, double scale) { return self (p).guiSetScale (scale); }
    bool CLAP_ABI getSize (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return self (p).guiGetSize (w, h); }
    bool CLAP_ABI canResize (const clap_plugin_t* p) { return self (p).guiCanResize(); }
    bool CLAP_ABI getResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return self (p).guiGetResizeHints (hints); }
    bool CLAP_ABI adjustSize (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return self (p).guiAdjustSize (w, h); }
    bool CLAP_ABI setSize (const clap_plugin_t* p, uint32_t w, uint32_t h) { return self (p).guiSetSize (w, h); }
    bool CLAP_ABI setParent (const clap_plugin_t* p, const clap_window_t* window) { return self (p).guiSetParent (window); }
    bool CLAP_ABI setTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
    void CLAP_ABI suggestTitle (const clap_plugin_t*, const char*) {}
    bool CLAP_ABI show (const clap_plugin_t* p) { return self (p).guiShow(); }
    bool CLAP_ABI hide (const clap_plugin_t* p) { return self (p).guiHide(); }

    void CLAP_ABI onTimer (const clap_plugin_t* p, clap_id id) { self (p).onTimer (id); }

    // Filled by position, so the entries must keep the order of the fields in the CLAP struct.
    const clap_plugin_gui_t guiTable { isApiSupported, getPreferredApi, create, destroy, setScale, getSize,
                                       canResize, getResizeHints, adjustSize, setSize, setParent, setTransient,
                                       suggestTitle, show, hide };
    const clap_plugin_timer_support_t timerTable { onTimer };

    bool isX11 (const char* api) noexcept { return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0; }

    // Rounds to the nearest pixel and never returns 0: 801 at a factor of 1.25 is 1001.25, so
    // 1001.
    uint32_t toPhysical (int logical, double factor) noexcept
    {
        return (uint32_t) juce::jmax (1, juce::roundToInt (logical * factor));
    }

    // The inverse of toPhysical: 1001 / 1.25 = 800.8, which rounds back to 801. The factor must be
    // above zero.
    int toLogical (uint32_t physical, double factor) noexcept
    {
        return juce::jmax (1, juce::roundToInt ((double) physical / factor));
    }
} // namespace

const clap_plugin_gui_t& ClapTables::gui() noexcept { return guiTable; }
const clap_plugin_timer_support_t& ClapTables::timerSupport() noexcept { return timerTable; }

//==============================================================================
// Without the host's timer nothing would ever pump JUCE's messages, so the editor could not
// paint or animate: such a host is refused when it asks for one. Hosts decide whether a
// plug-in has an editor before they offer it anything (some ask through a host object without
// any extension), so the gui extension itself is always there.
bool ClapJuceWrapper::hostCanRunEditor() const noexcept
{
    // The timer id is only valid once init() has registered a timer with the host.
    return pumpTimerId != CLAP_INVALID_ID && processor->hasEditor();
}

void ClapJuceWrapper::pumpMessageLoop() noexcept
{
    // Stops at the first empty poll, or after 256 messages, so that messages which keep posting
    // new ones cannot hold the host's main thread.
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

void ClapJuceWrapper::onTimer (clap_id timerId) noexcept
{
    if (timerId == pumpTimerId)
        pumpMessageLoop();
}

double ClapJuceWrapper::platformScale() const noexcept
{
    // With no display, or a scale that is not positive, 1.0 is used, so callers can divide by the
    // result.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (display->scale > 0.0)
            return display->scale;

    return 1.0;
}

// X11 sizes are physical pixels. Until the host sets a scale, the desktop's own applies.
double ClapJuceWrapper::physicalPerLogical() const noexcept
{
    return hostScale > 0.0 ? hostScale : platformScale();
}

void ClapJuceWrapper::applyScale() noexcept
{
    if (editor == nullptr)
        return;

    // While this flag is set, the window's resize callback does not ask the host for a new size.
    // The setter restores the old value on return.
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    // JUCE already applies the desktop scale to the whole window, so the editor gets only the
    // remainder: host 1.5 on a desktop at 1.25 gives 1.2. Without a host scale it is 1.
    editor->setScaleFactor ((float) (physicalPerLogical() / platformScale()));
    editorWindow->fitToEditor();
}

//==============================================================================
bool ClapJuceWrapper::guiIsApiSupported (const char* api, bool isFloating) const noexcept
{
    return ! isFloating && isX11 (api);
}

bool ClapJuceWrapper::guiGetPreferredApi (const char** api, bool* isFloating) const noexcept
{
    if (api == nullptr || isFloating == nullptr)
        return false;

    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool ClapJuceWrapper::guiCreate (const char* api, bool isFloating) noexcept
{
    // A second create without a destroy in between fails and leaves the existing editor alone.
    if (editor != nullptr || ! guiIsApiSupported (api, isFloating) || ! hostCanRunEditor())
        return false;

    // No X display, no editor.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    // The wrapper owns the returned editor from here on; destroyEditor() gives it up again.
    editor.reset (processor->createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editorWindow = std::make_unique<ClapEditorWindow> (*editor, [this]
    {
        // The window's width already contains the editor's scale, so only the desktop scale is
        // missing: an 800 wide editor scaled by 1.2 makes a 960 window, and 960 * 1.25 = 1200
        // pixels. The null check covers a call made before the new window has been assigned.
        if (! resizingFromHost && editorWindow != nullptr)
            editorSizeChanged (toPhysical (editorWindow->getWidth(), platformScale()),
                               toPhysical (editorWindow->getHeight(), platformScale()));
    });

    // Picks up a scale the host set before the editor existed.
    applyScale();
    return true;
}

void ClapJuceWrapper::guiDestroy() noexcept
{
    // The wrapper's destructor takes the same path, so a host that skips this call still gets the
    // editor torn down; a repeated call does nothing.
    destroyEditor();
}

void ClapJuceWrapper::destroyEditor() noexcept
{
    if (editor == nullptr)
        return;

    // An open menu belongs to the editor's components; it is closed, and its callbacks are
    // run, while those components still exist.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessageLoop();

    // The processor must stop handing out the editor before it goes.
    processor->editorBeingDeleted (editor.get());
    // The window goes first, because its destructor still detaches itself from the editor.
    editorWindow.reset();
    editor.reset();
}

bool ClapJuceWrapper::guiSetScale (double scale) noexcept
{
    // A refused value leaves the previous scale in force. Zero has to stay out because sizes are
    // divided by the scale and because it marks "not set" in physicalPerLogical().
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;

    hostScale = scale;
    applyScale();
    return true;
}

bool ClapJuceWrapper::guiGetSize (uint32_t* width, uint32_t* height) const noexcept
{
    if (editorWindow == nullptr || width == nullptr || height == nullptr)
        return false;

    *width = toPhysical (editorWindow->getWidth(), platformScale());
    *height = toPhysical (editorWindow->getHeight(), platformScale());
    return true;
}

bool ClapJuceWrapper::guiCanResize() const noexcept
{
    return editor != nullptr && editor->isResizable();
}

bool ClapJuceWrapper::guiGetResizeHints (clap_gui_resize_hints_t* hints) const noexcept
{
    if (hints == nullptr || editor == nullptr)
        return false;

    const auto resizable = editor->isResizable();
    const auto* constrainer = editor->getConstrainer();
    // Width over height; 0 means the proportions are free.
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;

    *hints = {};
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    hints->preserve_aspect_ratio = resizable && ratio > 0.0;
    // The ratio is passed as a pair of integers: 1.5 becomes 15000 to 10000, which keeps four
    // decimals.
    hints->aspect_ratio_width = hints->preserve_aspect_ratio ? (uint32_t) juce::roundToInt (ratio * 10000.0) : 0;
    hints->aspect_ratio_height = hints->preserve_aspect_ratio ? 10000 : 0;
    return true;
}

bool ClapJuceWrapper::guiAdjustSize (uint32_t* width, uint32_t* height) const noexcept
{
    // On failure the host's width and height are left untouched.
    if (! guiCanResize() || width == nullptr || height == nullptr)
        return false;

    // The constrainer works in the editor's unscaled units, so the full factor is taken out here,
    // not just the desktop scale as in guiGetSize(): 1200 pixels at 1.5 are 800.
    const auto factor = physicalPerLogical();
    juce::Rectangle<int> bounds (toLogical (*width, factor), toLogical (*height, factor));

    // The flags say that the bottom and right edges are being dragged, so the top left corner
    // stays put. The huge limits area keeps screen edges out of the decision, leaving the
    // constrainer's size limits and aspect ratio.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getLocalBounds(), { 1 << 20, 1 << 20 }, false, false, true, true);

    *width = toPhysical (bounds.getWidth(), factor);
    *height = toPhysical (bounds.getHeight(), factor);
    return true;
}

bool ClapJuceWrapper::guiSetSize (uint32_t width, uint32_t height) noexcept
{
    if (editor == nullptr)
        return false;

    // An editor of fixed size accepts only the size it already has, so a host that merely echoes
    // guiGetSize() succeeds.
    if (! editor->isResizable())
    {
        uint32_t currentWidth = 0, currentHeight = 0;
        return guiGetSize (&currentWidth, &currentHeight) && currentWidth == width && currentHeight == height;
    }

    // Corrects the local copies in place, so a size the constrainer would not allow is adjusted
    // rather than refused. The host can read the outcome through guiGetSize().
    guiAdjustSize (&width, &height);

    const auto factor = physicalPerLogical();
    // The host chose this size; without the flag the resize would go straight back to it as a new
    // request.
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    editor->setSize (toLogical (width, factor), toLogical (height, factor));
    editorWindow->fitToEditor();
    return true;
}

bool ClapJuceWrapper::guiSetParent (const clap_window_t* window) noexcept
{
    // Needs guiCreate() first, and an X11 window id other than zero.
    if (editorWindow == nullptr || window == nullptr || ! isX11 (window->api) || window->x11 == 0)
        return false;

    // Style flags of 0 ask for no title bar or border, since the window sits inside the host's.
    // JUCE takes the parent as a pointer, so the numeric X11 id is cast to one.
    editorWindow->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    return editorWindow->isOnDesktop();
}

bool ClapJuceWrapper::guiShow() noexcept
{
    if (editorWindow == nullptr)
        return false;

    editorWindow->setVisible (true);
    return true;
}

bool ClapJuceWrapper::guiHide() noexcept
{
    if (editorWindow == nullptr)
        return false;

    // Only visibility changes: editor and window live on until guiDestroy(), so a later guiShow()
    // brings back the same editor.
    editorWindow->setVisible (false);
    return true;
}

void ClapJuceWrapper::editorSizeChanged (uint32_t physicalWidth, uint32_t physicalHeight) noexcept
{
    // Sizes are in physical pixels, the same unit guiGetSize() reports. A host without the gui
    // extension is not told.
    if (hostGui != nullptr && hostGui->request_resize != nullptr)
        hostGui->request_resize (&host, physicalWidth, physicalHeight);
}

} // namespace Dorvane
