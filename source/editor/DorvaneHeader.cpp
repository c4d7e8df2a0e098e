/*
 * Lays out the strip's hit areas, turns pointer events into hover flags and actions, and keeps its
 * copies of the bypass and delta states in step with their sources. A press is matched against the
 * areas computed in resized and goes to the preset manager, a parameter or one of the callbacks.
 * Menus open asynchronously, and their choices come back through a weakly held handler. A timer
 * polls for changes made elsewhere, so a click may update the local flags at once and leave later
 * corrections to the next tick.
 */
#include "editor/DorvaneHeader.h"

#include "processor/VendorWebAddress.h"

#include <cmath>

namespace Dorvane
{
namespace
{
    // The layout numbers in resized are written for a strip of this size and scaled from there.
    constexpr float referenceWidth = 1244.0f;
    constexpr float referenceHeight = 48.0f;

    // Menu ids must not be 0, which JUCE reports when a menu is dismissed without a choice.
    constexpr int resetItemId = 1;
    constexpr int copyAToBItemId = 3;
    constexpr int aboutItemId = 4;
} // namespace

DorvaneHeader::DorvaneHeader (juce::AudioProcessorValueTreeState& tree,
                              PresetManager& presets,
                              std::function<void (bool)> ringToggle,
                              std::function<void (bool)> spareToggle,
                              std::function<bool()> spareState,
                              std::function<void (bool)> deltaToggle,
                              std::function<bool()> deltaState)
    : apvts (tree),
      presetManager (presets),
      onRingToggle (std::move (ringToggle)),
      onSpareToggle (std::move (spareToggle)),
      getSpareState (std::move (spareState)),
      onDeltaToggle (std::move (deltaToggle)),
      getDeltaState (std::move (deltaState))
{
    setRepaintsOnMouseActivity (true);

    // The state source is optional. Seeding both flags from it means the first tick finds no
    // difference unless the source has changed since.
    if (getDeltaState)
    {
        const auto v = getDeltaState();
        deltaActive = lastDeltaState = v;
    }

    // One tick every 40 ms, which is also about how long a change from outside can go unnoticed
    // here.
    startTimerHz (25);
}

DorvaneHeader::~DorvaneHeader()
{
    stopTimer();
}

void DorvaneHeader::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto sx = W / referenceWidth;
    const auto sy = H / referenceHeight;
    // The smaller scale sets the sizes, so buttons stay square when the strip is stretched one
    // way. At 2488 x 48, sx is 2 and s is 1: the reload button moves to x = 1740 but stays 26
    // pixels wide.
    const auto s = juce::jmin (sx, sy);
    const auto cy = H / 2.0f;
    const auto hb = juce::jmin (34.0f * s, H - 12.0f * sy);

    // Positions follow the width, sizes keep their proportions; nothing is rounded, so the hit
    // areas are exactly the drawn shapes at every scale.
    const auto button = [&] (float x, float size)
    {
        return juce::Rectangle<float> (x * sx, cy - size * s / 2.0f, size * s, size * s);
    };

    logoBounds    = { 26.0f * sx, cy - 16.0f * s, 190.0f * sx, 32.0f * s };
    prevBounds    = { 393.0f * sx, cy - hb / 2.0f, 38.0f * s, hb };
    // Right-aligned inside the preset display: at reference size it runs from 793 to 831, where
    // the display ends as well.
    nextBounds    = { 393.0f * sx + 438.0f * sx - 38.0f * s, cy - hb / 2.0f, 38.0f * s, hb };
    presetBounds  = { 393.0f * sx, cy - hb / 2.0f, 438.0f * sx, hb };
    reloadBounds  = button (870.0f, 26.0f);
    forwardBounds = button (910.0f, 26.0f);
    deltaBounds   = button (970.0f, 28.0f);
    slotABounds   = button (1025.0f, 26.0f);
    slotBBounds   = button (1065.0f, 26.0f);
    ringBounds    = button (1108.0f, 26.0f);
    optionsBounds = button (1152.0f, 26.0f);
    bypassBounds  = button (1195.0f, 30.0f);
}

juce::Rectangle<int> DorvaneHeader::toWholePixels (juce::Rectangle<float> area)
{
    // Position and size are rounded separately, so the right edge may differ from the rounded
    // exact one: x = 10.4 with width 20.4 gives 10 and 20, ending at 30 rather than 31.
    return { (int) std::lround (area.getX()), (int) std::lround (area.getY()),
             (int) std::lround (area.getWidth()), (int) std::lround (area.getHeight()) };
}

bool DorvaneHeader::anyHover() const noexcept
{
    return logoHover || prevHover || nextHover || presetHover || reloadHover || forwardHover
        || deltaHover || slotAHover || slotBHover || ringHover || optionsHover || bypassHover;
}

void DorvaneHeader::mouseMove (const juce::MouseEvent& event)
{
    const auto p = event.position;

    logoHover    = logoBounds.contains (p);
    prevHover    = prevBounds.contains (p);
    nextHover    = nextBounds.contains (p);
    // Needs the two arrow flags computed just above. The arrows overlap the display, and without
    // the exclusion both would light up together.
    presetHover  = presetBounds.contains (p) && ! prevHover && ! nextHover;
    reloadHover  = reloadBounds.contains (p);
    forwardHover = forwardBounds.contains (p);
    deltaHover   = deltaBounds.contains (p);
    slotAHover   = slotABounds.contains (p);
    slotBHover   = slotBBounds.contains (p);
    ringHover    = ringBounds.contains (p);
    optionsHover = optionsBounds.contains (p);
    bypassHover  = bypassBounds.contains (p);

    setMouseCursor (anyHover() ? juce::MouseCursor::PointingHandCursor
                               : juce::MouseCursor::NormalCursor);
    repaint();
}

void DorvaneHeader::mouseExit (const juce::MouseEvent&)
{
    logoHover = prevHover = nextHover = presetHover = reloadHover = forwardHover = false;
    deltaHover = slotAHover = slotBHover = ringHover = optionsHover = bypassHover = false;
    // Leaving the strip also drops a pending press on the word mark, so a later release does not
    // open the page.
    logoPressed = false;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void DorvaneHeader::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.position;

    // Only the word mark cares which button went down: it is a link, and a link follows the
    // left button alone. Every other control acts on any button.
    if (logoBounds.contains (p) && event.mods.isLeftButtonDown())
    {
        // The link opens on release, not here; mouseUp needs to know that the press began on the
        // word mark.
        logoPressed = true;
        return;
    }

    // The arrows lie inside the preset display, so they are tested before it.
    if (prevBounds.contains (p))
    {
        presetManager.previousPreset();
        repaint();
    }
    else if (nextBounds.contains (p))
    {
        presetManager.nextPreset();
        repaint();
    }
    else if (presetBounds.contains (p))
    {
        showPresetMenu();
    }
    else if (reloadBounds.contains (p))
    {
        // Loading the current index again replaces edits with the stored preset.
        presetManager.loadPreset (presetManager.getCurrentPresetIndex());
        repaint();
    }
    else if (forwardBounds.contains (p))
    {
        repaint();
    }
    else if (deltaBounds.contains (p))
    {
        // lastDeltaState stays as it was: the next tick then sees the source differ and
        // either confirms the new state or puts back what the source really holds.
        deltaActive = ! deltaActive;

        if (onDeltaToggle)
            onDeltaToggle (deltaActive);

        repaint();
    }
    else if (slotABounds.contains (p))
    {
        // toggleAB flips between the slots, so it is called only when the other slot is active;
        // otherwise a click on the lit button would switch away from it.
        if (presetManager.getActiveSlot() != 0)
            presetManager.toggleAB();

        repaint();
    }
    else if (slotBBounds.contains (p))
    {
        if (presetManager.getActiveSlot() != 1)
            presetManager.toggleAB();

        repaint();
    }
    else if (ringBounds.contains (p))
    {
        // Unlike delta, the ring state has no source to poll: the header's own flag is flipped and
        // the callback is told the new value.
        ringActive = ! ringActive;

        if (onRingToggle)
            onRingToggle (ringActive);

        repaint();
    }
    else if (optionsBounds.contains (p))
    {
        showOptionsMenu();
    }
    else if (bypassBounds.contains (p))
    {
        toggleBypass();
    }
}

void DorvaneHeader::mouseUp (const juce::MouseEvent& event)
{
    // A click counts if it was pressed and released on the word mark without a drag in between.
    if (logoPressed && logoBounds.contains (event.position) && ! event.mouseWasDraggedSinceMouseDown())
        juce::URL (vendorWebAddress).launchInDefaultBrowser();

    logoPressed = false;
}

bool DorvaneHeader::isBypassedNow() const
{
    // The processor's tree always holds "bypass"; a tree without it counts as never bypassed.
    const auto* raw = apvts.getRawParameterValue ("bypass");
    return raw != nullptr && raw->load() > 0.5f;
}

void DorvaneHeader::toggleBypass()
{
    // Reads the parameter rather than the `bypassed` flag, which can lag by a tick and would then
    // make the click write the value already set.
    const auto wasBypassed = isBypassedNow();

    // One write, no gesture: a click is a single step, not a drag a host should record as one.
    if (auto* parameter = apvts.getParameter ("bypass"))
        parameter->setValueNotifyingHost (wasBypassed ? 0.0f : 1.0f);

    // Reads back what the parameter now holds, so the repaint shows the stored state and the next
    // tick has nothing to correct.
    if (auto* raw = apvts.getRawParameterValue ("bypass"))
        bypassed = raw->load() > 0.5f;

    repaint();
}

void DorvaneHeader::timerCallback()
{
    auto changed = false;

    if (auto* raw = apvts.getRawParameterValue ("bypass"))
    {
        const auto now = raw->load() > 0.5f;

        if (now != bypassed)
        {
            bypassed = now;
            changed = true;
        }
    }

    if (getDeltaState)
    {
        const auto v = getDeltaState();

        // Comparing with both flags catches a click the source did not take up: with the source
        // still false and deltaActive just set to true, v equals lastDeltaState but not
        // deltaActive, and the button falls back to off.
        if (v != lastDeltaState || v != deltaActive)
        {
            lastDeltaState = deltaActive = v;
            changed = true;
        }
    }

    // Repaints at most once per tick, and not at all while nothing changes.
    if (changed)
        repaint();
}

void DorvaneHeader::updatePresetDisplay()
{
    repaint();
}

//==============================================================================
juce::PopupMenu DorvaneHeader::buildPresetMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // Ids start at 1 to keep 0 free for a dismissed menu; presetMenuChosen subtracts the 1 again,
    // so item 3 loads preset 2. The last argument ticks the current preset.
    for (int i = 0; i < presetManager.getNumPresets(); ++i)
        menu.addItem (i + 1, presetManager.getPresetName (i), true,
                      i == presetManager.getCurrentPresetIndex());

    return menu;
}

juce::PopupMenu DorvaneHeader::buildOptionsMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    menu.addItem (resetItemId, "Reset to Default State");
    menu.addSeparator();
    menu.addItem (copyAToBItemId, "Copy State A to B");
    menu.addItem (aboutItemId, "About OMBRAVA DORVANE");

    return menu;
}

void DorvaneHeader::presetMenuChosen (int itemId)
{
    // A dismissed menu arrives as 0 and must stop here, or it would ask for preset -1.
    if (itemId <= 0)
        return;

    presetManager.loadPreset (itemId - 1);
    repaint();
}

void DorvaneHeader::optionsMenuChosen (int itemId)
{
    switch (itemId)
    {
        case resetItemId:
            // Preset 0 is the bank's "Default State"; an empty bank ignores the index.
            presetManager.loadPreset (0);
            repaint();
            break;

        case copyAToBItemId:
            presetManager.copyAToB();
            repaint();
            break;

        case aboutItemId:
            // Returns at once, so the message thread is not held up while the box is open.
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                    aboutTitle(), aboutMessage(), "OK",
                                                    nullptr, nullptr);
            break;

        default:
            break;
    }
}

std::function<void (int)> DorvaneHeader::handlerFor (void (DorvaneHeader::*chosen) (int))
{
    // The SafePointer turns null when the header is deleted, and a choice arriving after that is
    // dropped. It must be captured instead of `this`, which would dangle.
    return [header = juce::Component::SafePointer<DorvaneHeader> (this), chosen] (int itemId)
    {
        if (auto* h = header.getComponent())
            (h->*chosen) (itemId);
    };
}

void DorvaneHeader::showMenu (juce::PopupMenu menu, juce::Rectangle<float> targetArea,
                              void (DorvaneHeader::*chosen) (int))
{
    // The order matters: withTargetComponent also sets the target area to the whole component, so
    // the control's own area has to be given after it. That area is in screen coordinates, hence
    // the conversion.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (localAreaToGlobal (toWholePixels (targetArea)));

    menu.showMenuAsync (options, handlerFor (chosen));
}

void DorvaneHeader::showPresetMenu()
{
    showMenu (buildPresetMenu(), presetBounds, &DorvaneHeader::presetMenuChosen);
}

void DorvaneHeader::showOptionsMenu()
{
    showMenu (buildOptionsMenu(), optionsBounds, &DorvaneHeader::optionsMenuChosen);
}

//==============================================================================
juce::String DorvaneHeader::aboutTitle()
{
    return "OMBRAVA by DORVANE STUDIO";
}

juce::String DorvaneHeader::aboutMessage()
{
    // The juce::String wrappers make + join text; two plain literals cannot be added. Empty
    // entries become blank lines once joined.
    return juce::StringArray { juce::String ("DORVANE OMBRAVA v") + JucePlugin_VersionString,
                               "Analog-Character Multiphase Chorus Effect",
                               "",
                               "Developer: DORVANE STUDIO",
                               "Company: DORVANE STUDIO",
                               juce::String ("Website: ") + vendorWebAddress,
                               "",
                               "Crafted with JUCE framework." }
        .joinIntoString ("\n");
}

} // namespace Dorvane
