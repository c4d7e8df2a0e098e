#pragma once

#include "ClapAbiAdditions.h"
#include "EditorChangeQueue.h"
#include "HostChangeScope.h"

#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Dorvane
{

class ClapEditorWindow;

// One CLAP plug-in instance around one JUCE processor. The host reaches it only through the
// C function tables below; every entry point is noexcept because nothing may unwind into C.
class ClapJuceWrapper final : private juce::AudioProcessorListener
{
public:
    // Creates the processor through createPluginFilter(). JUCE stays initialised while any
    // wrapper exists; the calling thread (the host's main thread) is JUCE's message thread.
    explicit ClapJuceWrapper (const clap_host_t& host);
    ~ClapJuceWrapper() override;

    bool hasProcessor() const noexcept { return processor != nullptr; }
    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }

    const clap_plugin_t* getClapPlugin() const noexcept { return &clapPlugin; }
    static ClapJuceWrapper& fromClap (const clap_plugin_t* plugin) noexcept;

    //==============================================================================
    // clap_plugin
    bool init() noexcept;
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames) noexcept;
    void deactivate() noexcept;
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    clap_process_status process (const clap_process_t* process) noexcept;
    const void* getExtension (const char* id) noexcept;
    void onMainThread() noexcept;

    //==============================================================================
    // clap.params
    uint32_t paramsCount() const noexcept;
    bool paramsGetInfo (uint32_t index, clap_param_info_t* info) const noexcept;
    bool paramsGetValue (clap_id paramId, double* value) const noexcept;
    bool paramsValueToText (clap_id paramId, double value, char* display, uint32_t size) const noexcept;
    bool paramsTextToValueHandler (clap_id paramId, const char* display, double* value) noexcept;
    void paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // Reads host-typed text as a normalised value. "tone_lpf" takes a frequency with an optional
    // "kHz" or "Hz" unit; every other parameter uses its own text reading.
    bool paramsTextToValue (clap_id paramId, const char* text, double* value) noexcept;

    //==============================================================================
    // clap.state
    bool stateSave (const clap_ostream_t* stream) noexcept;
    bool stateLoad (const clap_istream_t* stream) noexcept;

    //==============================================================================
    // clap.audio-ports and clap.audio-ports-config
    uint32_t audioPortsCount (bool isInput) const noexcept;
    bool audioPortsGet (uint32_t index, bool isInput, clap_audio_port_info_t* info) const noexcept;
    uint32_t portConfigsCount() const noexcept;
    bool portConfigsGet (uint32_t index, ombrava_clap_audio_ports_config_t* config) const noexcept;
    bool portConfigsSelect (clap_id configId) noexcept;

    //==============================================================================
    // clap.latency and clap.tail
    uint32_t latencyGet() const noexcept;
    uint32_t tailGet() const noexcept;

    //==============================================================================
    // clap.gui and clap.timer-support
    bool guiIsApiSupported (const char* api, bool isFloating) const noexcept;
    bool guiGetPreferredApi (const char** api, bool* isFloating) const noexcept;
    bool guiCreate (const char* api, bool isFloating) noexcept;
    void guiDestroy() noexcept;
    bool guiSetScale (double scale) noexcept;
    bool guiGetSize (uint32_t* width, uint32_t* height) const noexcept;
    bool guiCanResize() const noexcept;
    bool guiGetResizeHints (clap_gui_resize_hints_t* hints) const noexcept;
    bool guiAdjustSize (uint32_t* width, uint32_t* height) const noexcept;
    bool guiSetSize (uint32_t width, uint32_t height) noexcept;
    bool guiSetParent (const clap_window_t* window) noexcept;
    bool guiShow() noexcept;
    bool guiHide() noexcept;
    void onTimer (clap_id timerId) noexcept;

    // Called by the editor window when the editor changed its own size.
    void editorSizeChanged (uint32_t physicalWidth, uint32_t physicalHeight) noexcept;

    // The CLAP id of a parameter: JUCE's string hash of its ID, taken whole as unsigned.
    static clap_id clapIdFor (const juce::AudioProcessorParameter& parameter) noexcept;

private:
    struct ParamEntry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        int index = 0;
    };

    void buildParameterTable();
    const ParamEntry* findParam (clap_id paramId) const noexcept;
    const ParamEntry* entryFromEvent (const clap_event_param_value_t& event) const noexcept;

    void applyHostEvents (const clap_input_events_t* in) noexcept;
    void applyHostValue (const ParamEntry& entry, double normalisedValue) noexcept;
    void sendEditorChanges (const clap_output_events_t* out) noexcept;
    void processAudio (const clap_process_t& process) noexcept;

    bool hostCanRunEditor() const noexcept;
    void pumpMessageLoop() noexcept;
    double platformScale() const noexcept;
    double physicalPerLogical() const noexcept;
    void applyScale() noexcept;
    void destroyEditor() noexcept;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const noexcept
    {
        return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id))
                                             : nullptr;
    }

    void queueEditorChange (const EditorChangeQueue::Change& change) noexcept;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    //==============================================================================
    // Declared first so that JUCE outlives everything below.
    juce::ScopedJuceInitialiser_GUI juceLifetime;

    const clap_host_t& host;
    clap_plugin_t clapPlugin {};

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const ombrava_clap_host_tail_t* hostTail = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    clap_id pumpTimerId = CLAP_INVALID_ID;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<ParamEntry> params;              // host order
    std::vector<ParamEntry> paramsById;          // sorted by id, for lookups without allocation

    bool isActive = false;
    std::atomic<bool> isProcessing { false };
    double activeSampleRate = 0.0;
    int reportedLatency = 0;
    uint32_t reportedTail = 0;
    uint32_t maxFramesPerBlock = 0;
    juce::AudioBuffer<float> processBuffer;      // refers to the host's buffers
    juce::AudioBuffer<float> spareChannels;      // channels the processor has but the host did not give
    std::vector<float*> channelPointers;
    juce::MidiBuffer midiBuffer;

    EditorChangeQueue editorChanges;

    // Where each parameter's latest gesture stands, as sent to the host; only the sender
    // (process or flush, never both at once) touches it.
    enum class GestureState : uint8_t { none, open, changed };
    std::vector<GestureState> gestureStates;   // host order

    // The threads applying host values right now: the listener ignores changes that come
    // from them, so host values are never echoed back.
    HostChangeMarks hostChanges;

    std::atomic<bool> pendingParamRescan { false };
    std::atomic<bool> pendingValueRescan { false };
    std::atomic<bool> pendingStateDirty { false };
    std::atomic<bool> pendingLatencyChange { false };
    std::atomic<bool> pendingTailCheck { false };

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<ClapEditorWindow> editorWindow;
    double hostScale = 0.0;                      // 0 until the host sets one
    bool resizingFromHost = false;

    JUCE_DECLARE_NON_COPYABLE (ClapJuceWrapper)
};

} // namespace Dorvane
