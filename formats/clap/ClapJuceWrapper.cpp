#include "ClapJuceWrapper.h"

#include "ClapDescriptor.h"
#include "ClapEditorWindow.h"
#include "ClapExtensionTables.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Dorvane
{
namespace
{
    ClapJuceWrapper& self (const clap_plugin_t* plugin) noexcept { return ClapJuceWrapper::fromClap (plugin); }

    bool CLAP_ABI pluginInit (const clap_plugin_t* p) { return self (p).init(); }
    // The factory gave up ownership when it returned the plug-in, so this is where the wrapper is
    // freed. The pointer is invalid afterwards.
    void CLAP_ABI pluginDestroy (const clap_plugin_t* p) { delete &self (p); }
    bool CLAP_ABI pluginActivate (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        return self (p).activate (rate, minFrames, maxFrames);
    }
    void CLAP_ABI pluginDeactivate (const clap_plugin_t* p) { self (p).deactivate(); }
    bool CLAP_ABI pluginStartProcessing (const clap_plugin_t* p) { return self (p).startProcessing(); }
    void CLAP_ABI pluginStopProcessing (const clap_plugin_t* p) { self (p).stopProcessing(); }
    void CLAP_ABI pluginReset (const clap_plugin_t* p) { self (p).reset(); }
    clap_process_status CLAP_ABI pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
    {
        return self (p).process (process);
    }
    const void* CLAP_ABI pluginGetExtension (const clap_plugin_t* p, const char* id) { return self (p).getExtension (id); }
    void CLAP_ABI pluginOnMainThread (const clap_plugin_t* p) { self (p).onMainThread(); }

    bool is (const char* id, const char* wanted) noexcept { return std::strcmp (id, wanted) == 0; }
} // namespace

ClapJuceWrapper::ClapJuceWrapper (const clap_host_t& hostIn)
    : host (hostIn)
{
    // Makes the creating thread JUCE's message thread. The message pump and the thread test in
    // queueEditorChange() rely on this.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // This JUCE version knows no CLAP wrapper type; the processor must not take itself for
    // a VST3 or a stand-alone program.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    processor.reset (createPluginFilter());

    // Leaves clapPlugin without its callbacks; the factory checks hasProcessor() before handing it
    // out.
    if (processor == nullptr)
        return;

    // Storing this ties the struct to the object's address, so the wrapper must not be copied or
    // moved after construction.
    clapPlugin = { &ombravaClapDescriptor(), this,
                   pluginInit, pluginDestroy, pluginActivate, pluginDeactivate,
                   pluginStartProcessing, pluginStopProcessing, pluginReset, pluginProcess,
                   pluginGetExtension, pluginOnMainThread };

    processor->enableAllBuses();
    buildParameterTable();
}

ClapJuceWrapper::~ClapJuceWrapper()
{
    // The editor goes first, while the processor it belongs to still exists.
    destroyEditor();

    if (pumpTimerId != CLAP_INVALID_ID && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (&host, pumpTimerId);

    if (processor != nullptr)
    {
        processor->removeListener (this);

        // Covers a host that destroys the plug-in without deactivating it, so prepareToPlay()
        // still gets its matching release.
        if (isActive)
            processor->releaseResources();

        processor.reset();
    }
}

ClapJuceWrapper& ClapJuceWrapper::fromClap (const clap_plugin_t* plugin) noexcept
{
    return *static_cast<ClapJuceWrapper*> (plugin->plugin_data);
}

//==============================================================================
bool ClapJuceWrapper::init() noexcept
{
    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY);
    hostTail = hostExtension<ombrava_clap_host_tail_t> (OMBRAVA_CLAP_EXT_TAIL);
    hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
    hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);

    // JUCE's timers, repaints and asynchronous callbacks only run when its message loop is
    // pumped; the host's timer is the only clock on the host's main thread we can borrow.
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr && hostTimers->unregister_timer != nullptr)
    {
        clap_id id = CLAP_INVALID_ID;

        if (hostTimers->register_timer (&host, 16, &id))
            pumpTimerId = id;
    }

    processor->addListener (this);
    return true;
}

bool ClapJuceWrapper::activate (double sampleRate, uint32_t, uint32_t maxFrames) noexcept
{
    if (isActive || ! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0
        || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    const auto channels = juce::jmax (1, processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    channelPointers.assign ((size_t) channels, nullptr);
    spareChannels.setSize (channels, (int) maxFrames);

    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    activeSampleRate = sampleRate;
    reportedLatency = processor->getLatencySamples();
    maxFramesPerBlock = maxFrames;
    isActive = true;
    reportedTail = tailGet();
    return true;
}

void ClapJuceWrapper::deactivate() noexcept
{
    if (! isActive)
        return;

    // Cleared here too, in case the host never called stopProcessing().
    isProcessing = false;
    processor->releaseResources();
    isActive = false;
}

bool ClapJuceWrapper::startProcessing() noexcept
{
    if (! isActive)
        return false;

    // Also decides how edits reach the host: while this is set, queueEditorChange() asks for no
    // flush.
    isProcessing = true;
    return true;
}

void ClapJuceWrapper::stopProcessing() noexcept
{
    isProcessing = false;
}

void ClapJuceWrapper::reset() noexcept
{
    processor->reset();
}

const void* ClapJuceWrapper::getExtension (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    if (is (id, CLAP_EXT_PARAMS))                      return &ClapTables::params();
    if (is (id, CLAP_EXT_STATE))                       return &ClapTables::state();
    if (is (id, CLAP_EXT_AUDIO_PORTS))                 return &ClapTables::audioPorts();
    if (is (id, OMBRAVA_CLAP_EXT_AUDIO_PORTS_CONFIG))  return &ClapTables::audioPortsConfig();
    if (is (id, CLAP_EXT_LATENCY))                     return &ClapTables::latency();
    if (is (id, OMBRAVA_CLAP_EXT_TAIL))                return &ClapTables::tail();
    if (is (id, CLAP_EXT_GUI))                         return processor->hasEditor() ? &ClapTables::gui() : nullptr;
    if (is (id, CLAP_EXT_TIMER_SUPPORT))               return pumpTimerId != CLAP_INVALID_ID ? &ClapTables::timerSupport() : nullptr;

    return nullptr;
}

void ClapJuceWrapper::onMainThread() noexcept
{
    const auto infoChanged = pendingParamRescan.exchange (false);
    const auto valuesChanged = pendingValueRescan.exchange (false);

    if ((infoChanged || valuesChanged) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, infoChanged ? CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO
                                               : CLAP_PARAM_RESCAN_VALUES);

    // JUCE raises the latency flag for every plain updateHostDisplay(); only a real change
    // is worth a restart.
    if (pendingLatencyChange.exchange (false) && processor->getLatencySamples() != reportedLatency
        && hostLatency != nullptr && hostLatency->changed != nullptr)
    {
        // The host may only hear of a new latency while the plug-in is deactivated.
        if (isActive)
        {
            if (host.request_restart != nullptr)
                host.request_restart (&host);
        }
        else
        {
            reportedLatency = processor->getLatencySamples();
            hostLatency->changed (&host);
        }
    }

    if (pendingStateDirty.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);

    // The tail is measured in frames at the active rate: only a change of those is news.
    if (pendingTailCheck.exchange (false))
    {
        const auto tail = tailGet();

        if (tail != reportedTail)
        {
            reportedTail = tail;

            if (hostTail != nullptr && hostTail->changed != nullptr)
                hostTail->changed (&host);
        }
    }
}

//==============================================================================
void ClapJuceWrapper::queueEditorChange (const EditorChangeQueue::Change& change) noexcept
{
    editorChanges.push (change);

    // The host is asked to collect it, through a block or a flush, even while processing: a
    // host that has put the plug-in to sleep (after its tail, or on a silent track) would
    // otherwise never hear of it. Never from the audio thread, which sends the queue itself.
    if (juce::MessageManager::existsAndIsCurrentThread()
        && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

void ClapJuceWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (hostChanges.isCurrentThreadMarked())
        return;

    queueEditorChange ({ EditorChangeQueue::Kind::value, parameterIndex, newValue });
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // A gesture mark has no value of its own; 0.0f only fills the field.
    queueEditorChange ({ EditorChangeQueue::Kind::gestureBegin, parameterIndex, 0.0f });
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    queueEditorChange ({ EditorChangeQueue::Kind::gestureEnd, parameterIndex, 0.0f });
}

void ClapJuceWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // May arrive on any thread: note what changed and tell the host on its main thread. The
    // tail has no flag of its own, so every notice may carry a new one.
    pendingTailCheck = true;

    if (details.parameterInfoChanged)      pendingParamRescan = true;
    if (details.programChanged)            pendingValueRescan = true;
    if (details.nonParameterStateChanged)  pendingStateDirty = true;
    if (details.latencyChanged)            pendingLatencyChange = true;

    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

} // namespace Dorvane
