// Audio-thread side of the wrapper: everything here runs inside process() or flush() and must
// neither allocate nor wait.

#include "ClapJuceWrapper.h"
#include "HostChangeScope.h"

#include <cmath>
#include <cstring>

namespace Dorvane
{
namespace
{
    // Everything the plug-in sends is placed at the start of the block.
    clap_event_header_t headerFor (uint32_t size, uint16_t type) noexcept
    {
        // The fields are size, time, space, type and flags. The size is that of the whole event,
        // not of this header, since a receiver uses it to check what it may read.
        return { size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    }
} // namespace

// Parameter events are exchanged before the early returns, so a call with no frames or no outputs
// still delivers them. Event times are not used: a change stamped at frame 300 of a 512-frame
// block already applies from frame 0.
clap_process_status ClapJuceWrapper::process (const clap_process_t* p) noexcept
{
    if (p == nullptr || ! isActive)
        return CLAP_PROCESS_ERROR;

    applyHostEvents (p->in_events);
    sendEditorChanges (p->out_events);

    if (p->frames_count == 0)
        return CLAP_PROCESS_CONTINUE;

    if (p->audio_outputs_count == 0 || p->audio_outputs == nullptr)
        return CLAP_PROCESS_CONTINUE;

    // Only 32-bit ports are offered.
    if (p->audio_outputs[0].data32 == nullptr
        || (p->audio_inputs_count > 0 && p->audio_inputs != nullptr
            && p->audio_inputs[0].channel_count > 0 && p->audio_inputs[0].data32 == nullptr))
        return CLAP_PROCESS_ERROR;

    // processAudio reads the first output port unchecked and relies on the tests above; the input
    // port may be missing.
    processAudio (*p);
    return CLAP_PROCESS_CONTINUE;
}

// Renders directly into the host's output buffers, slice by slice. With 512 prepared frames, a
// block of 1200 runs as 512, 512 and 176. maxFramesPerBlock must be above zero, or done would
// never advance.
void ClapJuceWrapper::processAudio (const clap_process_t& p) noexcept
{
    const auto& out = p.audio_outputs[0];
    const auto* in = (p.audio_inputs_count > 0 && p.audio_inputs != nullptr) ? &p.audio_inputs[0] : nullptr;
    const auto inChannels = in != nullptr ? in->channel_count : 0u;
    const auto processorChannels = (uint32_t) channelPointers.size();

    // A host may hand over a longer block than it announced; the processor only ever sees
    // blocks of the prepared size.
    for (uint32_t done = 0; done < p.frames_count;)
    {
        const auto frames = juce::jmin (p.frames_count - done, maxFramesPerBlock);

        for (uint32_t ch = 0; ch < processorChannels; ++ch)
        {
            const float* source = ch < inChannels ? in->data32[ch] + done : nullptr;
            // Spare channels have no offset: each slice reuses them from the first sample, so they
            // need room for maxFramesPerBlock frames only.
            float* destination = ch < out.channel_count ? out.data32[ch] + done
                                                        : spareChannels.getWritePointer ((int) ch);

            // A processor channel without a host input starts silent. When the host processes in
            // place, both pointers are equal and the samples are already where they belong.
            if (source == nullptr)
                std::memset (destination, 0, sizeof (float) * frames);
            else if (source != destination)
                std::memcpy (destination, source, sizeof (float) * frames);

            channelPointers[ch] = destination;
        }

        // Output channels beyond the processor's own stay silent.
        for (uint32_t ch = processorChannels; ch < out.channel_count; ++ch)
            std::memset (out.data32[ch] + done, 0, sizeof (float) * frames);

        if (processor->isSuspended())
        {
            // The input has already been copied into these buffers, so without clearing them a
            // suspended processor would let the dry signal through.
            for (uint32_t ch = 0; ch < processorChannels; ++ch)
                std::memset (channelPointers[ch], 0, sizeof (float) * frames);
        }
        else
        {
            processBuffer.setDataToReferTo (channelPointers.data(), (int) processorChannels, (int) frames);
            // Cleared for each slice, so that MIDI the processor wrote during the previous one
            // does not come back as input.
            midiBuffer.clear();
            processor->processBlock (processBuffer, midiBuffer);
        }

        done += frames;
    }
}

//==============================================================================
void ClapJuceWrapper::applyHostEvents (const clap_input_events_t* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    const auto count = in->size (in);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);

        // The size is checked before the cast below, so that a short event is never read beyond
        // its end. Other event types are skipped, not treated as errors.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID
            || header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof (clap_event_param_value_t))
            continue;

        const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (header);

        if (const auto* entry = entryFromEvent (event))
            applyHostValue (*entry, event.value);
    }
}

void ClapJuceWrapper::applyHostValue (const ParamEntry& entry, double normalisedValue) noexcept
{
    if (! std::isfinite (normalisedValue))
        return;

    const auto value = (float) juce::jlimit (0.0, 1.0, normalisedValue);
    auto& parameter = *entry.parameter;

    if (parameter.getValue() == value)
        return;

    // The listeners (the parameter tree's atomics, the editor's attachments) must hear of the
    // change; this wrapper's own listener recognises the thread and does not send it back.
    const HostChangeScope scope (hostChanges);
    parameter.setValue (value);
    parameter.sendValueChangedMessageToListeners (value);
}

void ClapJuceWrapper::sendEditorChanges (const clap_output_events_t* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return;

    bool somethingCompleted = false;

    editorChanges.drain ([this, out, &somethingCompleted] (const EditorChangeQueue::Change& change)
    {
        if (change.parameterIndex < 0 || change.parameterIndex >= (int) params.size())
            return true; // not a parameter the host knows: drop it

        const auto& entry = params[(size_t) change.parameterIndex];
        auto& gesture = gestureStates[(size_t) change.parameterIndex];

        if (change.kind == EditorChangeQueue::Kind::value)
        {
            clap_event_param_value_t event {};
            event.header = headerFor (sizeof (event), CLAP_EVENT_PARAM_VALUE);
            event.param_id = entry.id;
            event.cookie = const_cast<ParamEntry*> (&entry);
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = (double) change.value;

            if (! out->try_push (out, &event.header))
                return false;

            // Inside a gesture the change is complete only when the gesture ends.
            if (gesture == GestureState::none)
                somethingCompleted = true;
            else
                gesture = GestureState::changed;

            return true;
        }

        const auto begins = change.kind == EditorChangeQueue::Kind::gestureBegin;
        clap_event_param_gesture_t event {};
        event.header = headerFor (sizeof (event), begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
        event.param_id = entry.id;

        if (! out->try_push (out, &event.header))
            return false;

        // A knob pressed and let go without moving changed nothing.
        if (! begins && gesture == GestureState::changed)
            somethingCompleted = true;

        gesture = begins ? GestureState::open : GestureState::none;
        return true;
    });

    // A host need not count the plug-in's own parameter events as an edit of the project (some
    // leave "Save" disabled), so each finished change is reported as one. That report is a
    // main-thread call: the host is asked for its callback, and all changes finished before it
    // comes make a single report.
    if (somethingCompleted)
    {
        pendingStateDirty = true;

        if (host.request_callback != nullptr)
            host.request_callback (&host);
    }
}

} // namespace Dorvane
