/*
 * Ties the window's size to the editor's and reports later resizes through a callback.
 */
#include "ClapEditorWindow.h"

namespace Dorvane
{

ClapEditorWindow::ClapEditorWindow (juce::AudioProcessorEditor& editorIn, std::function<void()> onEditorResizedIn)
    : editor (editorIn), onEditorResized (std::move (onEditorResizedIn))
{
    setOpaque (true);
    addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    fitToEditor();
    // Attached last, so the first fit notifies nobody.
    editor.addComponentListener (this);
}

ClapEditorWindow::~ClapEditorWindow()
{
    // The editor is only referenced, so it must still exist here.
    editor.removeComponentListener (this);
    removeChildComponent (&editor);
}

void ClapEditorWindow::fitToEditor()
{
    // Bounds in the parent include the editor's scale transform, which its own width and height
    // leave out.
    const auto area = editor.getBoundsInParent();
    setSize (juce::jmax (1, area.getRight()), juce::jmax (1, area.getBottom()));
}

void ClapEditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void ClapEditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    fitToEditor();

    if (onEditorResized != nullptr)
        onEditorResized();
}

} // namespace Dorvane
