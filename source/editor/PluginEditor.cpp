/*
 * Builds the editor window, lays it out for its current size and paints what the child components
 * do not draw themselves. Knobs and the feedback switch are attached to processor parameters; a
 * press on the switch goes out to its parameter and comes back as a callback that updates the
 * flag, the knob's enablement and the picture. Layout has to run before painting and hit testing:
 * resized() stores the panel, divider, icon and switch geometry in members that paint() and the
 * mouse handlers then read. A separate mouse listener ends notes editing when a press lands
 * elsewhere.
 */
#include "editor/PluginEditor.h"

#include "editor/DesignPalettes.h"
#include "editor/DesignSystem.h"

#include <array>
#include <cmath>
#include <utility>

namespace Dorvane
{

namespace
{

// Three roundings, each kept where the layout needs it: knob boxes and the header height
// round halves away from zero, the panel and the visualiser halves to even, and the section
// titles truncate.
int roundHalfAwayFromZero (float v) { return static_cast<int> (std::round (v)); }
// nearbyint follows the current floating-point rounding mode, which by default sends halves to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4, where the function above gives 3 and 4.
int roundHalfToEven (float v)       { return static_cast<int> (std::nearbyint (v)); }

// Position and size are rounded independently, so the right and bottom edges can land a pixel away
// from where rounding the edges themselves would put them.
juce::Rectangle<int> roundedHalfToEven (juce::Rectangle<float> r)
{
    return { roundHalfToEven (r.getX()), roundHalfToEven (r.getY()),
             roundHalfToEven (r.getWidth()), roundHalfToEven (r.getHeight()) };
}

juce::Rectangle<int> truncated (float x, float y, float w, float h)
{
    return { static_cast<int> (x), static_cast<int> (y), static_cast<int> (w), static_cast<int> (h) };
}

// sx and sy stretch positions and panels with the window; s, the smaller of the two, sizes
// whatever must keep its proportions. At 900 x 540, sx is about 0.723, sy about 0.804, and s
// equals sx.
struct Scale
{
    float sx, sy, s;
};

Scale scaleFor (int width, int height)
{
    // The casts come before the division because an integer division would give 0 for every width
    // below the reference.
    const auto sx = static_cast<float> (width) / static_cast<float> (OmbravaAudioProcessorEditor::referenceWidth);
    const auto sy = static_cast<float> (height) / static_cast<float> (OmbravaAudioProcessorEditor::referenceHeight);
    return { sx, sy, juce::jmin (sx, sy) };
}

juce::Rectangle<float> scaledArea (const Scale& k, float x, float y, float w, float h)
{
    return { x * k.sx, y * k.sy, w * k.sx, h * k.sy };
}

// A box of the given reference size, scaled with s so it keeps its shape, centred on a point.
juce::Rectangle<int> knobBox (const Scale& k, float cx, float cy, float baseW, float baseH)
{
    const auto w = baseW * k.s;
    const auto h = baseH * k.s;
    // Example at 900 x 540: the Rate knob has cx = 261.17 and w = 127.33, so its left edge 197.51
    // becomes 198 and its width 127.
    return { roundHalfAwayFromZero (cx - w / 2.0f), roundHalfAwayFromZero (cy - h / 2.0f),
             roundHalfAwayFromZero (w), roundHalfAwayFromZero (h) };
}

// The left and top edges belong to the area, the right and bottom ones do not. An empty rectangle
// therefore contains no point, and the feedback switch cannot be hit before resized() has placed
// it.
bool containsHalfOpen (juce::Rectangle<float> r, juce::Point<float> p)
{
    return r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom();
}

// Rising (high-pass) or falling (low-pass) edge; the "+ 1" keeps the flat part one pixel
// inside the top of the area whatever the scale.
juce::Path filterIconPath (juce::Rectangle<float> a, bool highPass)
{
    // Each control point shares the height of its nearer end point, so the curve leaves and
    // arrives horizontally. The low-pass curve is the exact mirror image of the high-pass one,
    // drawn from its upper end.
    const auto x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    juce::Path p;
    if (highPass)
    {
        p.startNewSubPath (x, y + h);
        p.cubicTo (x + 0.4f * w, y + h, x + 0.5f * w, y + 1.0f, x + w, y + 1.0f);
    }
    else
    {
        p.startNewSubPath (x, y + 1.0f);
        p.cubicTo (x + 0.5f * w, y + 1.0f, x + 0.6f * w, y + h, x + w, y + h);
    }
    return p;
}

void drawFilterIcon (juce::Graphics& g, juce::Rectangle<float> area, bool highPass)
{
    const auto path = filterIconPath (area, highPass);
    // The wide translucent stroke goes down first as a glow; in the other order it would tint the
    // thin bright line.
    g.setColour (Colors::bluePrimary.withAlpha (0.3f));
    g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colors::blueBright);
    g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace

void OmbravaAudioProcessorEditor::NotesFocusListener::mouseDown (const juce::MouseEvent& e)
{
    // The listener is registered for nested children too, so eventComponent can be a deep
    // descendant rather than the editor.
    owner.releaseNotesUnlessPressedInside (e.eventComponent);
}

OmbravaAudioProcessorEditor::OmbravaAudioProcessorEditor (OmbravaAudioProcessor& audioProcessor)
    : juce::AudioProcessorEditor (audioProcessor),
      processorRef (audioProcessor),
      notesFocusListener (*this),
      header (audioProcessor.apvts, audioProcessor.presetManager,
              {}, {}, {},
              [this] (bool on)
              {
                  // The host-facing value is normalised, hence 1 and 0. processorRef is declared
                  // before the header and so is already bound whenever the header calls back.
                  // Without a "delta" parameter the click does nothing.
                  if (auto* delta = processorRef.apvts.getParameter ("delta"))
                      delta->setValueNotifyingHost (on ? 1.0f : 0.0f);
              },
              [this]
              {
                  // Reads the parameter's current value at each call instead of keeping a copy, so
                  // a change made by the host is seen as well. A missing parameter counts as off.
                  const auto* raw = processorRef.apvts.getRawParameterValue ("delta");
                  return raw != nullptr && raw->load() > 0.5f;
              }),
      configPanel (audioProcessor.apvts,
                   [&audioProcessor] { return audioProcessor.getUserNotes(); },
                   [&audioProcessor] (const juce::String& text) { audioProcessor.setUserNotes (text); }),
      rateKnob ("Rate", KnobFormat::Frequency, true, false),
      depthKnob ("Depth", KnobFormat::Percent, true, false),
      spreadKnob ("Spread", KnobFormat::Percent, true, true),
      bbdDriveKnob ("BBD Drive", KnobFormat::Decibels, false, false),
      colorKnob ("Color", KnobFormat::Percent, false, false),
      feedbackKnob ("Feedback", KnobFormat::Percent, true, true),
      shapeKnob ("Shape", KnobFormat::Shape, false, false),
      phaseKnob ("Phase", KnobFormat::Degrees, false, false),
      offsetKnob ("Offset", KnobFormat::Milliseconds, false, false),
      widthKnob ("Width", KnobFormat::Percent, false, false),
      hpfKnob ("HPF", KnobFormat::Frequency, false, false),
      lpfKnob ("LPF", KnobFormat::Frequency, false, false),
      voice1Knob ("1", KnobFormat::Decibels, false, false),
      voice2Knob ("2", KnobFormat::Decibels, false, false),
      voice3Knob ("3", KnobFormat::Decibels, false, false),
      mixKnob ({}, KnobFormat::Percent, false, false),
      outputKnob ({}, KnobFormat::Decibels, false, false),
      stereoVisualizer (audioProcessor.visualizerBuffer)
{
    setLookAndFeel (&editorLookAndFeel);

    addAndMakeVisible (header);
    addAndMakeVisible (configPanel);

    // The array size is fixed at 17: an entry removed without lowering it leaves a pair of null
    // pointers, which the loop below would dereference.
    const std::array<std::pair<DorvaneKnob*, const char*>, 17> knobs {{
        { &rateKnob, "rate" }, { &depthKnob, "depth" }, { &spreadKnob, "spread" },
        { &bbdDriveKnob, "bbd_drive" }, { &colorKnob, "color" }, { &feedbackKnob, "feedback" },
        { &shapeKnob, "mod_shape" }, { &phaseKnob, "mod_phase" }, { &offsetKnob, "mod_offset" },
        { &widthKnob, "mod_width" }, { &hpfKnob, "tone_hpf" }, { &lpfKnob, "tone_lpf" },
        { &voice1Knob, "voice1_level" }, { &voice2Knob, "voice2_level" }, { &voice3Knob, "voice3_level" },
        { &mixKnob, "mix" }, { &outputKnob, "output_gain" } }};

    for (auto& [knob, parameterId] : knobs)
    {
        addAndMakeVisible (*knob);
        knob->attachToParameter (processorRef.apvts, parameterId);

        // The switch is bound right after the knob it enables, so the knob already exists
        // when the initial update sets its enablement.
        if (knob == &feedbackKnob)
        {
            // If the parameter does not exist, the attachment stays null and mouseDown() falls
            // back to toggling a local flag.
            if (auto* parameter = processorRef.apvts.getParameter ("feedback_enabled"))
            {
                // The callback captures this and touches feedbackKnob. The attachment is declared
                // after that knob, so it is destroyed first and cannot call into a dead one.
                feedbackEnabledAttachment = std::make_unique<juce::ParameterAttachment> (
                    *parameter, [this] (float value) { followFeedbackEnabled (value); },
                    processorRef.apvts.undoManager);
                // Runs the callback once with the current value; otherwise feedbackEnabled would
                // keep its default of true even when the parameter is off.
                feedbackEnabledAttachment->sendInitialUpdate();
            }
        }
    }

    addAndMakeVisible (stereoVisualizer);

    setWantsKeyboardFocus (true);
    setResizable (true, true);
    // Sizing comes after the children are added and bound, because a change of size runs
    // resized(), which positions them all.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (minimumWidth, minimumHeight);

    addMouseListener (&notesFocusListener, true);
}

OmbravaAudioProcessorEditor::~OmbravaAudioProcessorEditor()
{
    // The listener and the look-and-feel are members, destroyed before the Component base class.
    // Both are detached here so that the base is not left holding pointers to dead objects.
    removeMouseListener (&notesFocusListener);
    setLookAndFeel (nullptr);
}

void OmbravaAudioProcessorEditor::followFeedbackEnabled (float value)
{
    // The value arrives in the parameter's own range, and anything above 0.5 counts as on. The
    // repaint is needed because the switch is drawn by the editor and is not a child that would
    // refresh itself.
    feedbackEnabled = value > 0.5f;
    feedbackKnob.setEnabled (feedbackEnabled);
    repaint();
}

void OmbravaAudioProcessorEditor::releaseNotesUnlessPressedInside (const juce::Component* pressed)
{
    if (! configPanel.isNotesTarget (pressed))
        configPanel.releaseNotesFocus();
}

void OmbravaAudioProcessorEditor::handleGlobalMouseDown (const juce::MouseEvent& e)
{
    releaseNotesUnlessPressedInside (e.eventComponent);
}

void OmbravaAudioProcessorEditor::resized()
{
    // All plain numbers below are coordinates or sizes in the 1244 x 672 reference layout.
    // Children receive integer bounds, while the panel areas stay in floats for paint().
    const auto k = scaleFor (getWidth(), getHeight());

    // paint() rounds the same expression for its separator line, so that line lies directly under
    // the header: at 900 x 540, 38.57 becomes 39 for both. Change the two together.
    header.setBounds (0, 0, getWidth(), roundHalfAwayFromZero (48.0f * k.sy));

    configPanelArea = scaledArea (k, 12, 56, 234, 602);
    configPanel.setBounds (roundedHalfToEven (configPanelArea));

    mainPanelArea = scaledArea (k, 258, 56, 770, 256);
    const auto mainCentreY = mainPanelArea.getY() + mainPanelArea.getHeight() / 2.0f;
    rateKnob.setBounds (knobBox (k, 361 * k.sx, mainCentreY, 176, 202));
    depthKnob.setBounds (knobBox (k, 565 * k.sx, mainCentreY, 176, 202));
    spreadKnob.setBounds (knobBox (k, 767 * k.sx, mainCentreY, 176, 202));
    // The two small knobs sit above and below the horizontal divider: at reference size they end
    // at 174 and start at 194, with the line at 188.
    bbdDriveKnob.setBounds (knobBox (k, 948 * k.sx, 122 * k.sy, 116, 104));
    colorKnob.setBounds (knobBox (k, 948 * k.sx, 246 * k.sy, 116, 104));

    feedbackPanelArea = scaledArea (k, 1040, 56, 192, 256);
    feedbackKnob.setBounds (knobBox (k, feedbackPanelArea.getX() + feedbackPanelArea.getWidth() / 2.0f,
                                     189 * k.sy, 160, 186));

    modulationPanelArea = scaledArea (k, 258, 322, 566, 168);
    // The tone knobs reuse this centre, which works because both panels start at 322. Moving the
    // modulation panel vertically would move the HPF and LPF knobs as well.
    const auto modulationCentreY = modulationPanelArea.getY() + 94 * k.sy;
    shapeKnob.setBounds (knobBox (k, 335 * k.sx, modulationCentreY, 104, 124));
    phaseKnob.setBounds (knobBox (k, 484 * k.sx, modulationCentreY, 104, 124));
    offsetKnob.setBounds (knobBox (k, 600 * k.sx, modulationCentreY, 104, 124));
    widthKnob.setBounds (knobBox (k, 747 * k.sx, modulationCentreY, 104, 124));

    tonePanelArea = scaledArea (k, 836, 322, 396, 168);
    hpfKnob.setBounds (knobBox (k, 935 * k.sx, modulationCentreY, 120, 124));
    lpfKnob.setBounds (knobBox (k, 1133 * k.sx, modulationCentreY, 120, 124));

    voiceMixPanelArea = scaledArea (k, 258, 500, 342, 158);
    const auto voiceCentreY = voiceMixPanelArea.getY() + 89 * k.sy;
    voice1Knob.setBounds (knobBox (k, 323 * k.sx, voiceCentreY, 94, 118));
    voice2Knob.setBounds (knobBox (k, 429 * k.sx, voiceCentreY, 94, 118));
    voice3Knob.setBounds (knobBox (k, 535 * k.sx, voiceCentreY, 94, 118));

    mixPanelArea = scaledArea (k, 612, 500, 332, 158);
    const auto mixCentreY = mixPanelArea.getY() + 91 * k.sy;
    mixKnob.setBounds (knobBox (k, 695 * k.sx, mixCentreY, 116, 114));
    outputKnob.setBounds (knobBox (k, 861 * k.sx, mixCentreY, 116, 114));

    visualizerPanelArea = scaledArea (k, 956, 500, 276, 158);

    // The 48 is the 36 wide switch plus a 12 margin to the panel's right edge. At reference size
    // the switch covers x 1184 to 1220 and y 68 to 86.
    feedbackSwitchBounds = { feedbackPanelArea.getRight() - 48 * k.s, feedbackPanelArea.getY() + 12 * k.sy,
                             36 * k.s, 18 * k.s };

    // From the integer positions the two knobs were just given, so the icons sit at the
    // same spot of the knob box at every size.
    const auto iconAt = [&k] (const DorvaneKnob& knob)
    {
        return juce::Rectangle<float> (static_cast<float> (knob.getX()) + 14 * k.s,
                                       static_cast<float> (knob.getY()) + 2 * k.s, 22 * k.s, 13 * k.s);
    };
    hpfIconBounds = iconAt (hpfKnob);
    lpfIconBounds = iconAt (lpfKnob);

    mainDividerX1 = 464 * k.sx;
    mainDividerX2 = 666 * k.sx;
    mainDividerX3 = 868 * k.sx;
    mainDividerY = 188 * k.sy;
    modulationDividerX1 = 412 * k.sx;
    modulationDividerX2 = 670 * k.sx;
    toneDividerX = 1034 * k.sx;

    // At reference size the insets turn the 276 x 158 panel into a 264 x 150 display, the size at
    // which the visualiser's own drawing scale is exactly 1. The jmax calls below keep the size
    // from going negative.
    const auto insetX = 6 * k.sx, insetY = 4 * k.sy;
    const juce::Rectangle<float> visualizerArea (
        visualizerPanelArea.getX() + insetX, visualizerPanelArea.getY() + insetY,
        juce::jmax (0.0f, visualizerPanelArea.getWidth() - 2 * insetX),
        juce::jmax (0.0f, visualizerPanelArea.getHeight() - 2 * insetY));
    stereoVisualizer.setBounds (roundedHalfToEven (visualizerArea));
}

void OmbravaAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto k = scaleFor (getWidth(), getHeight());
    const auto W = static_cast<float> (getWidth());

    // Children are painted after this method, so everything here lies behind them. Within it, the
    // surfaces must precede the dividers, titles and switch, which are drawn on top of them.
    g.fillAll (Colors::backgroundDark);
    DesignSystem::drawNoiseOverlay (g, getLocalBounds().toFloat(), 0.0f);

    g.setColour (juce::Colour (0xFF0A2034u));
    g.drawHorizontalLine (roundHalfAwayFromZero (48.0f * k.sy), 12 * k.sx, W - 12 * k.sx);

    const auto radius = 10 * k.s;
    // The flag is the elevated argument of drawPanelSurface.
    const std::array<std::pair<juce::Rectangle<float>, bool>, 8> surfaces {{
        { configPanelArea, false }, { mainPanelArea, true }, { feedbackPanelArea, true },
        { modulationPanelArea, false }, { tonePanelArea, false }, { voiceMixPanelArea, false },
        { mixPanelArea, true }, { visualizerPanelArea, false } }};
    for (const auto& [area, elevated] : surfaces)
        DesignSystem::drawPanelSurface (g, area, radius, elevated, false);

    g.setColour (Colors::dividerLine);
    const auto vertical = [&g] (float x, float top, float bottom)
    {
        // Dividers hold 0 until the first layout, and a line at 0 is skipped.
        if (x > 0)
            g.drawLine (x, top, x, bottom, 1.0f);
    };
    vertical (mainDividerX1, mainPanelArea.getY() + 34 * k.sy, mainPanelArea.getBottom() - 26 * k.sy);
    vertical (mainDividerX2, mainPanelArea.getY() + 34 * k.sy, mainPanelArea.getBottom() - 26 * k.sy);
    vertical (mainDividerX3, mainPanelArea.getY() + 16 * k.sy, mainPanelArea.getBottom() - 16 * k.sy);
    // Splits just the compartment to the right of the third vertical divider, between the BBD
    // Drive and Color knobs.
    if (mainDividerY > 0)
        g.drawLine (mainDividerX3 + 12 * k.sx, mainDividerY, mainPanelArea.getRight() - 12 * k.sx, mainDividerY, 1.0f);
    vertical (modulationDividerX1, modulationPanelArea.getY() + 40 * k.sy, modulationPanelArea.getBottom() - 16 * k.sy);
    vertical (modulationDividerX2, modulationPanelArea.getY() + 40 * k.sy, modulationPanelArea.getBottom() - 16 * k.sy);
    vertical (toneDividerX, tonePanelArea.getY() + 40 * k.sy, tonePanelArea.getBottom() - 16 * k.sy);

    // Follows the scale only between its limits: s = 0.723 would give 12.3 and is raised to 13.5,
    // s = 1 gives 17, and s = 2 would give 34 and is cut to 23.
    const auto titleHeight = juce::jlimit (13.5f, 23.0f, 17 * k.s);
    const auto title = [&] (const char* text, float x, float y, float w)
    {
        DesignSystem::drawSectionHeader (g, truncated (x, y + 6 * k.sy, w, 22 * k.sy), text,
                                         titleHeight, juce::Justification::centred);
    };
    title ("MODULATION", modulationPanelArea.getX(), modulationPanelArea.getY(), modulationPanelArea.getWidth());
    title ("TONE (WET)", tonePanelArea.getX(), tonePanelArea.getY(), tonePanelArea.getWidth());
    title ("VOICE MIX", voiceMixPanelArea.getX(), voiceMixPanelArea.getY(), voiceMixPanelArea.getWidth());
    // Cut to whole pixels so both titles get the same width. At 900 x 540 the panel is 240.19 wide
    // and half is 120: MIX starts at 442 and OUTPUT at 562.
    const auto half = static_cast<float> (static_cast<int> (mixPanelArea.getWidth() * 0.5f));
    title ("MIX", mixPanelArea.getX(), mixPanelArea.getY(), half);
    title ("OUTPUT", static_cast<float> (static_cast<int> (mixPanelArea.getX() + half)), mixPanelArea.getY(), half);

    drawFilterIcon (g, hpfIconBounds, true);
    drawFilterIcon (g, lpfIconBounds, false);

    DesignSystem::drawHardwareSwitch (g, feedbackSwitchBounds, feedbackEnabled, feedbackSwitchHover);
}

void OmbravaAudioProcessorEditor::setFeedbackSwitchHover (bool hovered)
{
    // Mouse moves arrive in quick succession; leaving early limits the full repaint to real
    // changes of state.
    if (hovered == feedbackSwitchHover)
        return;

    feedbackSwitchHover = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void OmbravaAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    setFeedbackSwitchHover (containsHalfOpen (feedbackSwitchBounds, e.position));
}

void OmbravaAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a child component also counts as leaving the editor, so the highlight is cleared
    // then too.
    setFeedbackSwitchHover (false);
}

void OmbravaAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! containsHalfOpen (feedbackSwitchBounds, e.position))
        return;

    // With the parameter bound, the switch shows the new state only once the parameter
    // has taken it (the attachment's callback); a host that refuses it leaves it unchanged.
    if (feedbackEnabledAttachment != nullptr)
    {
        // A complete gesture wraps the change in its begin and end notifications, so the host sees
        // one finished edit. The flag is left alone here, since followFeedbackEnabled() sets it.
        feedbackEnabledAttachment->setValueAsCompleteGesture (feedbackEnabled ? 0.0f : 1.0f);
        return;
    }

    // Without a parameter no callback will come, so the same three updates are made directly.
    feedbackEnabled = ! feedbackEnabled;
    feedbackKnob.setEnabled (feedbackEnabled);
    repaint();
}

} // namespace Dorvane
