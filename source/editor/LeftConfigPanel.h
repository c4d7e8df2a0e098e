#pragma once

#include "DorvaneModeSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Dorvane
{

// The editor's left column: the mode and voice selectors, three choice rows (BBD model,
// interpolation, oversampling), the animated wave display and the session notes.
//
// The choice boxes are invisible click targets over rows the panel paints itself. The notes
// belong to the processor and are reached only through the two callbacks: typed text goes
// back nine timer ticks after the last change, on focus loss, on Escape and on destruction;
// the processor's text is taken over whenever nothing is pending and the notes are not
// being edited (a host restoring a state, for instance). Message thread only.
class LeftConfigPanel : public juce::Component,
                        public juce::Timer
{
public:
    using NotesGetter = std::function<juce::String()>;
    using NotesSetter = std::function<void (const juce::String&)>;

    static constexpr int maxNotesLength = 2000;
    static constexpr int commitDelayTicks = 9;

    LeftConfigPanel (juce::AudioProcessorValueTreeState& tree, NotesGetter getNotes, NotesSetter setNotes);
    ~LeftConfigPanel() override;

    // Hands the notes' text to the processor when it changed since the last hand-back or
    // take-over.
    void commitNotes();

    // True for the notes field and anything inside it.
    bool isNotesTarget (const juce::Component* c) const;

    // Ends editing of the notes (hands them back and moves the focus away) when they hold
    // the keyboard focus.
    void releaseNotesFocus();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The wave animation's phase after one more tick, kept within (0, 2 pi].
    static float nextWavePhase (float phase) noexcept;

    int getCommitCountdown() const noexcept { return commitCountdown; }
    float getWavePhase() const noexcept { return wavePhase; }
    juce::Rectangle<float> getWaveArea() const noexcept { return waveArea; }
    juce::Rectangle<float> getBbdModelIcon() const noexcept { return bbdModelIcon; }
    juce::Rectangle<float> getInterpolationIcon() const noexcept { return interpolationIcon; }
    juce::Rectangle<float> getOversamplingIcon() const noexcept { return oversamplingIcon; }
    juce::Rectangle<float> getNotesBox() const noexcept { return notesBox; }

private:
    void setUpChoiceBox (juce::ComboBox& box, const juce::StringArray& items);
    void setUpNotesEditor();
    bool notesHaveFocus() const;

    void paintWaves (juce::Graphics& g, float s) const;
    void paintRowText (juce::Graphics& g, juce::Rectangle<float> icon, const juce::String& title,
                       const juce::String& value) const;

    juce::AudioProcessorValueTreeState& tree;
    NotesGetter getNotes;
    NotesSetter setNotes;
    DorvaneModeSelector modeSelector;
    DorvaneModeSelector voicesSelector;
    juce::ComboBox bbdModelBox;
    juce::ComboBox interpolationBox;
    juce::ComboBox oversamplingBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> bbdModelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> interpolationAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> oversamplingAttachment;
    juce::TextEditor notesEditor;
    juce::String lastNotes;
    int commitCountdown = 0;
    float wavePhase = 0.0f;
    juce::Rectangle<float> waveArea;
    juce::Rectangle<float> bbdModelIcon;
    juce::Rectangle<float> interpolationIcon;
    juce::Rectangle<float> oversamplingIcon;
    juce::Rectangle<float> notesBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftConfigPanel)
};

} // namespace Dorvane
