#include "processor/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "processor/StateBlob.h"

#include <cmath>

namespace Dorvane
{
namespace
{
    // The root tag of every saved state. isRestorableState spells the same name out as a literal,
    // so the two must change together, and a new name would turn away states saved under this one.
    const juce::Identifier stateType { "Parameters" };
    // Tag and attribute are part of the saved format: renaming either would drop the notes from
    // existing sessions.
    constexpr const char* notesTag = "UserNotes";
    constexpr const char* notesAttribute = "text";

    // The first child of this name in any case. JUCE's getChildByName matches the same, but
    // asserts on every match that differs in case.
    juce::XmlElement* childNamedIgnoringCase (const juce::XmlElement& parent, const char* name)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

        return nullptr;
    }

    juce::String cutNotes (const juce::String& text)
    {
        // Characters, not bytes: a note in any script keeps its first 2000 letters whole.
        return text.substring (0, OmbravaAudioProcessor::maxNotesLength);
    }

    // Choices and counts are stored as floats. Rounding makes 1.9999 read as 2 where a bare cast
    // would give 1. Relaxed order is enough because no other memory depends on the value read.
    int rounded (const std::atomic<float>* value) noexcept
    {
        return static_cast<int> (std::roundf (value->load (std::memory_order_relaxed)));
    }

    // A switch is a float too, split at the midpoint; exactly 0.5 reads as off.
    bool isOn (const std::atomic<float>* value) noexcept
    {
        return value->load (std::memory_order_relaxed) > 0.5f;
    }

    float plain (const std::atomic<float>* value) noexcept
    {
        return value->load (std::memory_order_relaxed);
    }
} // namespace

OmbravaAudioProcessor::OmbravaAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createParameterLayout()),
      presetManager (apvts),
      // The tail has no flag of its own in a change notice: the host is told that something
      // other than latency, parameters, program or state changed, and asks again.
      tailTracker ([this] { return readParameters(); }, [this] { return getSampleRate(); },
                   [this] { updateHostDisplay (ChangeDetails {}); })
{
    modeParam = apvts.getRawParameterValue ("mode");
    voiceCountParam = apvts.getRawParameterValue ("voice_count");
    bbdModelParam = apvts.getRawParameterValue ("bbd_model");
    interpolationParam = apvts.getRawParameterValue ("interpolation");
    oversamplingParam = apvts.getRawParameterValue ("oversampling");
    rateParam = apvts.getRawParameterValue ("rate");
    depthParam = apvts.getRawParameterValue ("depth");
    spreadParam = apvts.getRawParameterValue ("spread");
    bbdDriveParam = apvts.getRawParameterValue ("bbd_drive");
    colorParam = apvts.getRawParameterValue ("color");
    feedbackParam = apvts.getRawParameterValue ("feedback");
    feedbackEnabledParam = apvts.getRawParameterValue ("feedback_enabled");
    modShapeParam = apvts.getRawParameterValue ("mod_shape");
    modPhaseParam = apvts.getRawParameterValue ("mod_phase");
    modOffsetParam = apvts.getRawParameterValue ("mod_offset");
    modWidthParam = apvts.getRawParameterValue ("mod_width");
    toneHpfParam = apvts.getRawParameterValue ("tone_hpf");
    toneLpfParam = apvts.getRawParameterValue ("tone_lpf");
    voice1LevelParam = apvts.getRawParameterValue ("voice1_level");
    voice2LevelParam = apvts.getRawParameterValue ("voice2_level");
    voice3LevelParam = apvts.getRawParameterValue ("voice3_level");
    mixParam = apvts.getRawParameterValue ("mix");
    outputGainParam = apvts.getRawParameterValue ("output_gain");
    bypassParam = apvts.getRawParameterValue ("bypass");
    deltaParam = apvts.getRawParameterValue ("delta");
    tailTracker.start();
}

OmbravaAudioProcessor::~OmbravaAudioProcessor() = default;

const juce::String OmbravaAudioProcessor::getName() const { return "OMBRAVA"; }

void OmbravaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    chorusEngine.prepare (sampleRate, samplesPerBlock);
    visualizerBuffer.clear();
}

void OmbravaAudioProcessor::releaseResources() {}

// Each value is loaded on its own, so a preset change halfway through can give one block a mix of
// old and new values. Within a block the engine works on this one fixed copy.
ChorusParameters OmbravaAudioProcessor::readParameters() const noexcept
{
    ChorusParameters p;
    p.mode = rounded (modeParam);
    p.voiceCount = rounded (voiceCountParam);
    p.bbdModel = rounded (bbdModelParam);
    p.interpolation = rounded (interpolationParam);
    p.oversampling = rounded (oversamplingParam);
    p.rate = plain (rateParam);
    p.depth = plain (depthParam);
    p.spread = plain (spreadParam);
    p.bbdDrive = plain (bbdDriveParam);
    p.color = plain (colorParam);
    p.feedback = plain (feedbackParam);
    p.feedbackEnabled = isOn (feedbackEnabledParam);
    p.modShape = rounded (modShapeParam);
    p.modPhase = plain (modPhaseParam);
    p.modOffset = plain (modOffsetParam);
    p.modWidth = plain (modWidthParam);
    p.toneHpf = plain (toneHpfParam);
    p.toneLpf = plain (toneLpfParam);
    p.voice1Level = plain (voice1LevelParam);
    p.voice2Level = plain (voice2LevelParam);
    p.voice3Level = plain (voice3LevelParam);
    p.mix = plain (mixParam);
    p.outputGain = plain (outputGainParam);
    p.bypass = isOn (bypassParam);
    p.delta = isOn (deltaParam);
    return p;
}

void OmbravaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying signals reach denormal floats, which many processors handle slowly; they are
    // flushed to zero until this returns.
    juce::ScopedNoDenormals noDenormals;
    const auto params = readParameters();
    chorusEngine.processBlock (buffer, params, &visualizerBuffer);
}

// Never below 0.2 s; infinity where the feedback sustains itself.
double OmbravaAudioProcessor::getTailLengthSeconds() const { return tailTracker.seconds(); }
bool OmbravaAudioProcessor::acceptsMidi() const { return false; }
bool OmbravaAudioProcessor::producesMidi() const { return false; }
bool OmbravaAudioProcessor::isMidiEffect() const { return false; }

void OmbravaAudioProcessor::reset()
{
    chorusEngine.reset();
    visualizerBuffer.clear();
}

juce::AudioProcessorEditor* OmbravaAudioProcessor::createEditor()
{
    return new OmbravaAudioProcessorEditor (*this);
}

bool OmbravaAudioProcessor::hasEditor() const { return true; }

// The factory presets live in the editor's header, not in the host's program list.
int OmbravaAudioProcessor::getNumPrograms() { return 1; }
int OmbravaAudioProcessor::getCurrentProgram() { return 0; }
void OmbravaAudioProcessor::setCurrentProgram (int) {}
const juce::String OmbravaAudioProcessor::getProgramName (int) { return {}; }
void OmbravaAudioProcessor::changeProgramName (int, const juce::String&) {}

void OmbravaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState brings the tree up to date with the parameters and copies it under the tree's own
    // lock, so the XML can be extended freely.
    auto xml = apvts.copyState().createXml();

    if (xml == nullptr)
        return;

    const auto notes = getUserNotes();

    // Empty notes write no element; a restore reads the missing element as empty notes, so nothing
    // is lost.
    if (notes.isNotEmpty())
        xml->createNewChildElement (notesTag)->setAttribute (notesAttribute, notes);

    // Adds the marker and length header that readCompleteStateXml checks.
    copyXmlToBinary (*xml, destData);
}

void OmbravaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged, foreign or made-up state is ignored whole: restoring part of it would reset
    // every parameter that it lost, and what it holds beyond the processor's own form would be
    // kept by the tree and saved again.
    auto xml = readRestorableStateXml (data, sizeInBytes);

    if (xml == nullptr)
        return;

    juce::String newNotes;

    if (auto* notesElement = childNamedIgnoringCase (*xml, notesTag))
    {
        newNotes = cutNotes (notesElement->getStringAttribute (notesAttribute));
        // The notes are not a parameter: the tree must never hold them, or each save would add one.
        xml->removeChildElement (notesElement, true);
    }

    {
        const juce::ScopedLock sl (notesLock);
        userNotes = newNotes;
    }

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

// Accepts mono to mono and stereo to stereo. Mono in with stereo out fails the last comparison,
// and so does a disabled input.
bool OmbravaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out;
}

juce::String OmbravaAudioProcessor::getUserNotes() const
{
    const juce::ScopedLock sl (notesLock);
    return userNotes;
}

void OmbravaAudioProcessor::setUserNotes (const juce::String& notes)
{
    // Cut before comparing, so the test below sees the form that is stored: 2500 characters whose
    // first 2000 match the present notes count as no change.
    const auto cut = cutNotes (notes);

    {
        const juce::ScopedLock sl (notesLock);

        // Unchanged notes must not reach the host, which would otherwise be told that the project
        // has changed.
        if (cut == userNotes)
            return;

        userNotes = cut;
    }

    // Outside the lock: a host may call straight back into getStateInformation.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

} // namespace Dorvane

// JUCE's plug-in wrappers call this by name from the global namespace and own the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Dorvane::OmbravaAudioProcessor();
}
