#pragma once

#include "engine/StereoVisualizerBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Dorvane
{

// The output display: a Mid/Side goniometer of the latest 512 frames with an automatic
// display gain, a phase-correlation readout and a 14-segment correlation meter. It is the
// only reader of the processor's visualiser queue and drains it from a 30 Hz timer.
class StereoVisualizer : public juce::Component,
                         public juce::Timer
{
public:
    static constexpr int windowSize = 512;
    static constexpr int numMeterSegments = 14;

    explicit StereoVisualizer (StereoVisualizerBuffer& queue);
    ~StereoVisualizer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // How many meter segments, counted from the bottom, a correlation lights (1 to 13).
    static int litSegmentsFor (float correlation) noexcept;

    // The readout: signed, two decimals ("+0.00", "-0.42").
    static juce::String readoutTextFor (float correlation);

    float getCorrelation() const noexcept { return smoothedCorrelation; }
    float getDisplayGain() const noexcept { return autoGain; }
    bool isShowingTrace() const noexcept { return hasSignal; }
    juce::Rectangle<float> getScopeArea() const noexcept { return scopeArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }

private:
    void takeNewFrames (const float* newLeft, const float* newRight, int n) noexcept;
    void analyseWindow() noexcept;
    void decayAfterSilence() noexcept;

    void paintScope (juce::Graphics& g, float c) const;
    void paintTrace (juce::Graphics& g, juce::Point<float> centre, float radius) const;
    void paintReadout (juce::Graphics& g, float c) const;
    void paintMeter (juce::Graphics& g, float c) const;

    StereoVisualizerBuffer& buffer;
    std::vector<float> historyL;
    std::vector<float> historyR;
    float smoothedCorrelation = 0.0f;
    float autoGain = 1.0f;
    int silentTicks = 0;
    bool hasSignal = false;
    juce::Rectangle<float> scopeArea;
    juce::Rectangle<float> readoutArea;
    juce::Rectangle<float> meterArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoVisualizer)
};

} // namespace Dorvane
