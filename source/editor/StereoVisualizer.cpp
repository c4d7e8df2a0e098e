/*
 * Turns the queued stereo output into a goniometer trace, a correlation readout and a meter. On
 * each timer tick the queue is read into a sliding window, the window is analysed for display gain
 * and correlation, and a repaint is requested; paint() only reads the results. One counter of
 * silent ticks links the steps: analysis resets it on signal, and once it passes its limit the
 * display decays towards rest. Timer and painting both run on the message thread, so the shared
 * state needs no lock.
 */
#include "StereoVisualizer.h"

#include "DesignPalettes.h"
#include "DesignSystem.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{
namespace
{
constexpr float invSqrt2 = 0.70710677f;

// Gain reached at the loudest point of the window, and the limits of the automatic gain.
constexpr float targetPeak = 0.75f;
// The display gain does not shrink loud signals: a peak of 0.9 asks for 0.83 and gets 1. At the
// other end, every peak below 0.125 asks for more than 6 and gets 6.
constexpr float minGain = 1.0f;
constexpr float maxGain = 6.0f;

// The gain falls fast when the signal gets louder and rises slowly when it gets quieter.
constexpr float gainFallRate = 0.4f;
constexpr float gainRiseRate = 0.03f;

constexpr float signalThreshold = 0.001f;
// The comparison is "greater than", so decay starts on the fourth silent tick in a row, about 133
// ms at 30 Hz.
constexpr int silentTicksBeforeDecay = 3;

const juce::Colour traceGlowColour { 0xFF0099FFu };
const juce::Colour traceColour { 0xFF3EC6FFu };
const juce::Colour negativeCorrelationColour { 0xFFE57373u };
const juce::Colour meterTopColour { 0xFF54E0FFu };
const juce::Colour meterLitColour { 0xFF14A8FFu };
const juce::Colour meterUnlitColour { 0xFF0C243Cu };

juce::Rectangle<int> truncated (float x, float y, float w, float h)
{
    return { (int) x, (int) y, (int) w, (int) h };
}
} // namespace

StereoVisualizer::StereoVisualizer (StereoVisualizerBuffer& queue)
    : buffer (queue),
      historyL ((std::size_t) windowSize, 0.0f),
      historyR ((std::size_t) windowSize, 0.0f)
{
    startTimerHz (30);
}

StereoVisualizer::~StereoVisualizer()
{
    // Stopped before the members go, so no tick can reach a destroyed history.
    stopTimer();
}

int StereoVisualizer::litSegmentsFor (float correlation) noexcept
{
    // Maps -1..1 to 0.05..0.95 of the strip: 0 lights 7 segments, +1 gives 13.3 and lights 13.
    // Below 0.1 the result is held at 1.4, so even -1 lights one segment.
    const auto v = 0.5f + 0.45f * correlation;
    const auto lit = v < 0.1f ? 1.4f : std::min (v, 1.0f) * (float) numMeterSegments;
    return (int) std::lround (lit);
}

juce::String StereoVisualizer::readoutTextFor (float correlation)
{
    // A negative zero would read "+-0.00".
    const auto value = correlation == 0.0f ? 0.0f : correlation;
    // String writes the minus sign itself, so only the plus is added: 0.5 reads "+0.50".
    return (value >= 0.0f ? "+" : "") + juce::String (value, 2);
}

void StereoVisualizer::timerCallback()
{
    // Left uninitialised; only the first n entries are read afterwards.
    float newLeft[windowSize];
    float newRight[windowSize];
    const auto n = buffer.readStereoSamples (newLeft, newRight, windowSize);

    if (n < 1)
    {
        // An empty queue counts as silence but leaves the history untouched, so a short gap does
        // not blank the trace.
        ++silentTicks;
    }
    else
    {
        takeNewFrames (newLeft, newRight, n);
        analyseWindow();
    }

    if (silentTicks > silentTicksBeforeDecay)
        decayAfterSilence();

    repaint();
}

void StereoVisualizer::takeNewFrames (const float* newLeft, const float* newRight, int n) noexcept
{
    // Needs n between 1 and windowSize. With n = 100, frames 100 to 511 move to 0 to 411 and the
    // new ones fill 412 to 511; with n = 512 nothing moves and the whole window is replaced.
    const auto kept = (std::ptrdiff_t) (windowSize - n);

    std::move (historyL.begin() + n, historyL.end(), historyL.begin());
    std::move (historyR.begin() + n, historyR.end(), historyR.begin());
    std::copy (newLeft, newLeft + n, historyL.begin() + kept);
    std::copy (newRight, newRight + n, historyR.begin() + kept);
}

void StereoVisualizer::analyseWindow() noexcept
{
    float peak = 0.0f;
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;

    for (std::size_t i = 0; i < historyL.size(); ++i)
    {
        const auto l = historyL[i];
        const auto r = historyR[i];
        // The level of a frame is the RMS of its two channels: 0.5 in both gives 0.5, 0.5 in one
        // alone gives 0.354.
        peak = std::max (peak, std::sqrt ((l * l + r * r) * 0.5f));
        sumLL += (double) l * (double) l;
        sumRR += (double) r * (double) r;
        sumLR += (double) l * (double) r;
    }

    // Gain, correlation and hasSignal keep their values on a quiet window, until the decay takes
    // over.
    if (peak <= signalThreshold)
    {
        ++silentTicks;
        return;
    }

    silentTicks = 0;
    hasSignal = true;

    const auto target = std::clamp (targetPeak / peak, minGain, maxGain);
    // Each tick covers a fraction of the remaining distance: from 6 towards 1 the first step
    // reaches 4, from 1 towards 6 only 1.15.
    autoGain += (target - autoGain) * (autoGain > target ? gainFallRate : gainRiseRate);

    // With one channel silent the correlation is undefined and keeps its value.
    const auto denom = std::sqrt (sumRR * sumLL);
    // Smoothed over ticks: starting at 0, a steady +1 gives 0.3, 0.51, 0.657. The clamp removes
    // rounding overshoot beyond 1.
    if (denom > 1e-9)
        smoothedCorrelation = 0.7f * smoothedCorrelation + 0.3f * (float) std::clamp (sumLR / denom, -1.0, 1.0);
}

void StereoVisualizer::decayAfterSilence() noexcept
{
    hasSignal = false;
    std::fill (historyL.begin(), historyL.end(), 0.0f);
    std::fill (historyR.begin(), historyR.end(), 0.0f);
    autoGain += (1.0f - autoGain) * 0.08f;
    smoothedCorrelation *= 0.85f;

    // The multiplication alone approaches zero without settling there soon, and a tiny negative
    // rest would keep the readout in its negative colour. From 1.0 the cut-off is reached after 33
    // ticks, about 1.1 s.
    if (std::abs (smoothedCorrelation) < 0.005f)
        smoothedCorrelation = 0.0f;
}

void StereoVisualizer::resized()
{
    const auto inner = getLocalBounds().toFloat().reduced (4.0f);
    // Meter and readout scale with u, and the scope takes the width that is left. At 264 x 150, u
    // is 1: scope from x 8 to 160, readout 162 to 218, meter 226 to 260.
    const auto u = std::min (inner.getHeight() / 142.0f, inner.getWidth() / 256.0f);

    meterArea = { inner.getRight() - 34.0f * u, inner.getY() + 4.0f * u, 34.0f * u, inner.getHeight() - 8.0f * u };
    readoutArea = { inner.getRight() - 98.0f * u, inner.getY() + 8.0f * u, 56.0f * u, 44.0f * u };
    scopeArea = { inner.getX() + 4.0f * u, inner.getY() + 4.0f * u, inner.getWidth() - 104.0f * u, inner.getHeight() - 8.0f * u };
}

void StereoVisualizer::paint (juce::Graphics& g)
{
    // Measured on the full bounds, while u in resized() excludes the fixed 4 pixel margin. The two
    // agree at 264 x 150 and drift slightly apart elsewhere: at 528 x 300, c is 2 and u about
    // 2.03.
    const auto c = std::min ((float) getWidth() / 264.0f, (float) getHeight() / 150.0f);

    paintScope (g, c);
    paintReadout (g, c);
    paintMeter (g, c);
}

void StereoVisualizer::paintScope (juce::Graphics& g, float c) const
{
    DesignSystem::drawPanelSurface (g, scopeArea, 6.0f * c, false, true);

    const auto centre = scopeArea.getCentre();
    const auto cx = centre.x;
    const auto cy = centre.y;
    const auto r = 0.42f * std::min (scopeArea.getWidth(), scopeArea.getHeight());
    const auto d = invSqrt2 * r;

    g.setColour (Colors::gridLine);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.8f);
    g.drawEllipse (cx - 0.5f * r, cy - 0.5f * r, r, r, 0.6f);
    // The diagonals are the single-channel axes: a frame with signal in the left channel alone
    // falls on the line through "L", and one in the right alone on the line through "R".
    g.drawLine (cx - d, cy - d, cx + d, cy + d, 0.7f);
    g.drawLine (cx + d, cy - d, cx - d, cy + d, 0.7f);

    g.setColour (Colors::gridZeroLine.withAlpha (0.65f));
    g.drawLine (cx, cy - r, cx, cy + r, 0.8f);
    g.drawLine (cx - r, cy, cx + r, cy, 0.8f);

    g.setFont (juce::Font ("Segoe UI", std::clamp (13.5f * c, 10.5f, 18.0f), juce::Font::plain));
    g.setColour (Colors::textLight);
    const auto boxW = 18.0f * c;
    const auto boxH = 16.0f * c;
    const auto labelTop = cy - d - 0.65f * boxH;
    g.drawText ("L", truncated (cx - d - 0.75f * boxW, labelTop, boxW, boxH), juce::Justification::centred, true);
    g.drawText ("R", truncated (cx + d - 0.25f * boxW, labelTop, boxW, boxH), juce::Justification::centred, true);
    g.drawText ("S", truncated (cx + r - 0.35f * boxW, cy + 2.0f * c, boxW, boxH), juce::Justification::centred, true);

    if (hasSignal)
        paintTrace (g, centre, r);
}

void StereoVisualizer::paintTrace (juce::Graphics& g, juce::Point<float> centre, float radius) const
{
    // Mid upwards, Side to the right: mono is vertical, anti-phase horizontal.
    juce::Path trace;
    // A point's distance from the centre becomes sqrt(l*l + r*r) * radius * autoGain. With both
    // channels at 0.5 and gain 1 it lies 0.707 of the radius above the centre.
    const auto scale = invSqrt2 * radius * autoGain;

    // Every second frame is enough for the picture and halves the path to 256 points.
    for (std::size_t i = 0; i < historyL.size(); i += 2)
    {
        const auto l = historyL[i];
        const auto r = historyR[i];
        auto x = (r - l) * scale;
        auto y = -(l + r) * scale;

        const auto m = std::sqrt (x * x + y * y);
        // Points outside the circle are pulled back to its edge in the same direction. A zero
        // radius gives m = 0 and skips the division.
        if (m > radius)
        {
            x *= radius / m;
            y *= radius / m;
        }

        if (i == 0)
            trace.startNewSubPath (centre.x + x, centre.y + y);
        else
            trace.lineTo (centre.x + x, centre.y + y);
    }

    if (trace.isEmpty())
        return;

    // Restores the clip region on return; otherwise the readout and meter, painted next, would be
    // cut off.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (scopeArea.reduced (2.0f).toNearestInt());

    g.setColour (traceGlowColour.withAlpha (0.22f));
    g.strokePath (trace, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (traceColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void StereoVisualizer::paintReadout (juce::Graphics& g, float c) const
{
    const auto x = readoutArea.getX();
    const auto y = readoutArea.getY();
    const auto w = readoutArea.getWidth();

    g.setFont (juce::Font ("Segoe UI", std::clamp (15.5f * c, 12.5f, 20.5f), juce::Font::plain));
    g.setColour (DesignTokens::textSecondary);
    g.drawText ("Corr.", truncated (x, y, w, 20.0f * c), juce::Justification::centredRight, true);

    g.setFont (juce::Font ("Segoe UI Semibold", std::clamp (19.5f * c, 15.0f, 25.0f), juce::Font::plain));
    g.setColour (smoothedCorrelation < 0.0f ? negativeCorrelationColour : DesignTokens::textPrimary);
    g.drawText (readoutTextFor (smoothedCorrelation), truncated (x, y + 20.0f * c, w, 22.0f * c),
                juce::Justification::centredRight, true);
}

void StereoVisualizer::paintMeter (juce::Graphics& g, float c) const
{
    // Fourteen segments and thirteen gaps of 3c fill the strip exactly.
    const auto segmentHeight = (meterArea.getHeight() - 39.0f * c) / (float) numMeterSegments;
    const auto pitch = segmentHeight + 3.0f * c;
    const auto mx = meterArea.getX() + meterArea.getWidth() / 2.0f;
    // Two cells of 10c with a gap of 4c between them, centred on the strip; both show the same
    // value.
    const auto leftCellX = mx - 12.0f * c;
    const auto rightCellX = mx + 2.0f * c;
    const auto cellWidth = 10.0f * c;
    const auto lit = litSegmentsFor (smoothedCorrelation);

    for (int k = 0; k < numMeterSegments; ++k)
    {
        // k runs from the top for drawing, j from the bottom for lighting. With 13 lit, j = 12
        // takes the top colour and j = 13 stays dark.
        const auto j = numMeterSegments - 1 - k;
        const auto y = meterArea.getY() + (float) k * pitch;

        g.setColour (j >= lit ? meterUnlitColour : (j >= 12 ? meterTopColour : meterLitColour));
        g.fillRoundedRectangle (leftCellX, y, cellWidth, segmentHeight, 1.5f);
        g.fillRoundedRectangle (rightCellX, y, cellWidth, segmentHeight, 1.5f);
    }
}

} // namespace Dorvane
