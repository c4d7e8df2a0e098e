#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Dorvane
{

// The top-level component that goes into the host's X11 window. It carries the editor as its
// only child and takes the editor's scaled size, so the host window always fits the editor.
class ClapEditorWindow final : public juce::Component, private juce::ComponentListener
{
public:
    // `onEditorResized` hears of sizes the editor chose itself (its resizer, a layout change).
    ClapEditorWindow (juce::AudioProcessorEditor& editor, std::function<void()> onEditorResized);
    ~ClapEditorWindow() override;

    // Follows the editor's bounds, with its scale, without telling anyone.
    void fitToEditor();

    // The window is opaque so the X server never blends it with the host's window; whatever
    // a rounded scale leaves uncovered by the editor is filled here.
    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessorEditor& editor;
    std::function<void()> onEditorResized;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorWindow)
};

} // namespace Dorvane
