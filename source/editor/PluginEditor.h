#pragma once

#include "editor/DorvaneHeader.h"
#include "editor/DorvaneKnob.h"
#include "editor/DorvaneLookAndFeel.h"
#include "editor/EditorTypefaces.h"
#include "editor/LeftConfigPanel.h"
#include "editor/StereoVisualizer.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Dorvane
{

// The plug-in's editor window: header, configuration panel with the notes, 17 knobs and the
// stereo visualiser, laid out against a reference size of 1244 x 672 and resizable from
// 900 x 540 to 2488 x 1344 in any aspect ratio. It paints the panels behind its children and
// handles the feedback on/off switch itself. Message thread only.
class OmbravaAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int referenceWidth = 1244;
    static constexpr int referenceHeight = 672;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 540;
    static constexpr int maximumWidth = 2 * referenceWidth;
    static constexpr int maximumHeight = 2 * referenceHeight;

    explicit OmbravaAudioProcessorEditor (OmbravaAudioProcessor& audioProcessor);
    ~OmbravaAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Ends notes editing for a press on anything but the notes, as the editor's own
    // listener does for every press inside the editor.
    void handleGlobalMouseDown (const juce::MouseEvent&);

    juce::Rectangle<float> getFeedbackSwitchBounds() const noexcept { return feedbackSwitchBounds; }
    bool isFeedbackEnabled() const noexcept { return feedbackEnabled; }
    bool isFeedbackSwitchHovered() const noexcept { return feedbackSwitchHover; }

private:
    // Hears every press on the editor and all its descendants, after the pressed component
    // has handled it, so the notes are committed whatever else the user touches.
    class NotesFocusListener : public juce::MouseListener
    {
    public:
        explicit NotesFocusListener (OmbravaAudioProcessorEditor& ownerToNotify) : owner (ownerToNotify) {}
        ~NotesFocusListener() override = default;

        void mouseDown (const juce::MouseEvent&) override;

    private:
        OmbravaAudioProcessorEditor& owner;
    };

    void releaseNotesUnlessPressedInside (const juce::Component* pressed);
    void followFeedbackEnabled (float value);
    void setFeedbackSwitchHover (bool hovered);

    // First, so every font below finds its typeface with the real metrics of missing families.
    juce::SharedResourcePointer<EditorTypefaces> typefaces;

    OmbravaAudioProcessor& processorRef;
    DorvaneLookAndFeel editorLookAndFeel;
    NotesFocusListener notesFocusListener;
    DorvaneHeader header;
    LeftConfigPanel configPanel;

    DorvaneKnob rateKnob, depthKnob, spreadKnob, bbdDriveKnob, colorKnob, feedbackKnob;

    juce::Rectangle<float> feedbackSwitchBounds;
    bool feedbackEnabled = true;
    bool feedbackSwitchHover = false;
    std::unique_ptr<juce::ParameterAttachment> feedbackEnabledAttachment;

    DorvaneKnob shapeKnob, phaseKnob, offsetKnob, widthKnob, hpfKnob, lpfKnob;

    juce::Rectangle<float> hpfIconBounds, lpfIconBounds;

    DorvaneKnob voice1Knob, voice2Knob, voice3Knob, mixKnob, outputKnob;

    StereoVisualizer stereoVisualizer;

    juce::Rectangle<float> configPanelArea, mainPanelArea, feedbackPanelArea, modulationPanelArea,
                           tonePanelArea, voiceMixPanelArea, mixPanelArea, visualizerPanelArea;

    float mainDividerX1 = 0, mainDividerX2 = 0, mainDividerX3 = 0, mainDividerY = 0,
          modulationDividerX1 = 0, modulationDividerX2 = 0, toneDividerX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbravaAudioProcessorEditor)
};

} // namespace Dorvane
