#pragma once

#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Dorvane
{

// The strip across the top of the editor: word mark (a link to the maker's page), preset
// display with its arrows, reload and forward buttons, delta, A/B, twin ring, options and
// bypass. It has no child components: it keeps a hit area per control, follows the pointer
// itself and draws every control in paint. Message thread only.
class DorvaneHeader : public juce::Component,
                      public juce::Timer
{
public:
    DorvaneHeader (juce::AudioProcessorValueTreeState& tree,
                   PresetManager& presets,
                   std::function<void (bool)> onRingToggle,
                   std::function<void (bool)> onSpareToggle,
                   std::function<bool()> getSpareState,
                   std::function<void (bool)> onDeltaToggle,
                   std::function<bool()> getDeltaState);
    ~DorvaneHeader() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void showPresetMenu();
    void showOptionsMenu();
    void updatePresetDisplay();

    // The About box's title and text.
    static juce::String aboutTitle();
    static juce::String aboutMessage();

private:
    friend struct DorvaneHeaderProbe;

    // The menus are built and their choices handled apart from showing them, so that what a
    // choice does can be exercised without a menu on screen.
    juce::PopupMenu buildPresetMenu() const;
    juce::PopupMenu buildOptionsMenu() const;
    void presetMenuChosen (int itemId);
    void optionsMenuChosen (int itemId);

    // A menu's handler runs later, from JUCE's modal manager, after the choice; the editor may
    // have closed by then, so the handler holds the header only weakly.
    std::function<void (int)> handlerFor (void (DorvaneHeader::*chosen) (int));
    void showMenu (juce::PopupMenu menu, juce::Rectangle<float> targetArea,
                   void (DorvaneHeader::*chosen) (int));

    void toggleBypass();
    bool isBypassedNow() const;
    bool anyHover() const noexcept;

    // Text and menu areas in whole pixels, halves away from zero.
    static juce::Rectangle<int> toWholePixels (juce::Rectangle<float> area);

    juce::AudioProcessorValueTreeState& apvts;
    PresetManager& presetManager;

    std::function<void (bool)> onRingToggle;
    std::function<void (bool)> onSpareToggle;
    std::function<bool()> getSpareState;
    std::function<void (bool)> onDeltaToggle;
    std::function<bool()> getDeltaState;

    bool bypassed = false;
    bool lastDeltaState = false;
    bool ringActive = false;
    bool deltaActive = false;
    bool logoHover = false;
    bool logoPressed = false;

    bool prevHover = false, nextHover = false, presetHover = false, reloadHover = false,
         forwardHover = false, deltaHover = false, slotAHover = false, slotBHover = false,
         ringHover = false, optionsHover = false, bypassHover = false;

    juce::Rectangle<float> logoBounds, prevBounds, nextBounds, presetBounds, reloadBounds,
                           forwardBounds, deltaBounds, slotABounds, slotBBounds, ringBounds,
                           optionsBounds, bypassBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorvaneHeader)
};

} // namespace Dorvane
