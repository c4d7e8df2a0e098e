/*
 * Keeps a highlighted index and a parameter in step by way of a slider that is never seen. A press
 * is matched against the rectangles laid out by resized() and goes through setSelectedIndex(),
 * which moves the index first and then the slider, whose attachment passes the value on. A change
 * of the parameter comes back through the slider's callback into followHiddenSlider(), which moves
 * the highlight and nothing else. Both directions convert with valueOffset, so attachToParameter()
 * has to read it after the attachment has set the slider's range.
 */
#include "DorvaneModeSelector.h"

#include "DesignPalettes.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{
namespace
{
// Slider values are doubles, and a plain cast would turn 1.9999 into 1 and pick the segment to the
// left.
int roundHalfAway (double v) { return (int) std::lround (v); }

// Half-open, so a point on the edge shared by two segments belongs to the right one only.
bool containsHalfOpen (const juce::Rectangle<float>& r, juce::Point<float> p)
{
    return r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom();
}
} // namespace

DorvaneModeSelector::DorvaneModeSelector (const juce::StringArray& optionsToShow)
    : options (optionsToShow)
{
    // Makes the slider a child but leaves it invisible, so it takes no presses meant for the
    // segments.
    addChildComponent (hiddenSlider);
    hiddenSlider.onValueChange = [this] { followHiddenSlider(); };
}

DorvaneModeSelector::~DorvaneModeSelector() = default;

void DorvaneModeSelector::attachToParameter (juce::AudioProcessorValueTreeState& tree,
                                             const juce::String& parameterId)
{
    // The former binding goes first: while it still listens, the new one's first update of
    // the slider would be written into the former parameter. An unknown ID binds nothing,
    // as JUCE's attachment would, but without tripping its debug assertion.
    attachment.reset();
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, hiddenSlider);

    // Only now does the hidden slider carry the parameter's range.
    valueOffset = roundHalfAway (hiddenSlider.getMinimum());
    // followHiddenSlider() may already have run with the former offset while the attachment was
    // made, so the index is worked out afresh. A range of 1 to 3 and a value of 3 give offset 1
    // and index 2.
    const auto idx = roundHalfAway (hiddenSlider.getValue()) - valueOffset;
    // The inner max keeps the upper bound at 0 when there are no options; std::clamp is undefined
    // for bounds in reverse order.
    selectedIndex = std::clamp (idx, 0, std::max (options.size() - 1, 0));
    repaint();
}

void DorvaneModeSelector::followHiddenSlider()
{
    const auto idx = roundHalfAway (hiddenSlider.getValue()) - valueOffset;
    // A value without a segment leaves the highlight where it was. After a write by
    // setSelectedIndex() the index is equal already, so the round trip ends here.
    if (idx >= 0 && idx < options.size() && idx != selectedIndex)
    {
        selectedIndex = idx;
        repaint();
    }
}

void DorvaneModeSelector::setSelectedIndex (int index, juce::NotificationType notification)
{
    if (index < 0 || index >= options.size() || index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();

    // Without notification only the highlight moves; the slider and the parameter keep their
    // value.
    if (notification == juce::dontSendNotification)
        return;

    const auto target = (double) (valueOffset + selectedIndex);
    // Both sides stand for whole numbers, so the tolerance absorbs rounding alone. The synchronous
    // call lets the attachment update the parameter before onChange runs.
    if (std::abs (hiddenSlider.getValue() - target) > 0.01)
        hiddenSlider.setValue (target, juce::sendNotificationSync);

    if (onChange)
        onChange (selectedIndex);
}

void DorvaneModeSelector::mouseDown (const juce::MouseEvent& e)
{
    // Segments are tested in their own coordinates, so a press on the one-pixel frame around them
    // matches none and changes nothing.
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (containsHalfOpen (segments[i], e.position))
        {
            setSelectedIndex ((int) i, juce::sendNotificationSync);
            return;
        }
    }
}

void DorvaneModeSelector::resized()
{
    const auto n = options.size();
    if (n < 1)
        return;

    segments.resize ((size_t) n);
    const auto innerW = (float) std::max (getWidth() - 2, 0);
    const auto innerH = (float) std::max (getHeight() - 2, 0);
    // A width of 202 with two options leaves 200 inside the frame, so the segments are 100 wide
    // and start at 1 and 101.
    const auto segW = innerW / (float) n;

    for (int i = 0; i < n; ++i)
        segments[(size_t) i] = { 1.0f + (float) i * segW, 1.0f, segW, innerH };

    // The last segment closes the row exactly, whatever the rounding of the others.
    auto& last = segments.back();
    last.setWidth (1.0f + innerW - last.getX());
}

void DorvaneModeSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (DesignTokens::bgPanel);
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 6.0f);

    {
        // The rounded clip trims the outer corners of the first and last segments; it ends with
        // this block so that the frame below is drawn whole.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 5.0f, 5.0f);
        g.reduceClipRegion (clip);

        if (! segments.empty())
        {
            // A height of 32 gives 15.36, while a height of 24 would give 11.52 and is raised to
            // 13.
            const auto fontHeight = std::clamp (0.48f * h, 13.0f, 20.0f);

            for (size_t i = 0; i < segments.size(); ++i)
            {
                const auto& r = segments[i];
                const bool selected = (int) i == selectedIndex;

                g.setGradientFill (selected
                    ? juce::ColourGradient (DesignTokens::accentBright, r.getX(), r.getY(),
                                            DesignTokens::accentDeep, r.getX(), r.getBottom(), false)
                    : juce::ColourGradient (DesignTokens::bgPanel, r.getX(), r.getY(),
                                            DesignTokens::bgPanelHeader, r.getX(), r.getBottom(), false));
                g.fillRect (r);

                g.setFont (juce::Font (selected ? "Segoe UI Semibold" : "Segoe UI", fontHeight, juce::Font::plain));
                g.setColour (selected ? DesignTokens::textPrimary : DesignTokens::textSecondary);
                g.drawText (options[(int) i], r, juce::Justification::centred, true);

                // Dividers only ever separate two unselected segments.
                if (i >= 1 && ! selected && (int) i - 1 != selectedIndex)
                {
                    g.setColour (DesignTokens::borderSubtle.withAlpha (0.85f));
                    g.drawLine (r.getX(), r.getY() + 3.0f, r.getX(), r.getBottom() - 3.0f, 1.0f);
                }
            }
        }
    }

    g.setColour (DesignTokens::borderPanel);
    // A one-pixel stroke is centred on its path, so the half-pixel inset makes it fill the
    // outermost pixels instead of being cut in half.
    g.drawRoundedRectangle ({ 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 6.0f, 1.0f);
}

} // namespace Dorvane
