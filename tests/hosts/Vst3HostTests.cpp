/*
 * Loads the built VST3 bundle as a host would and checks its exports, description, parameters, bus
 * layouts, audio, saved state and editor. One test calls the module's entry points directly
 * through dlopen; the others go through describe and load, which use JUCE's hosting classes and
 * give each caller an instance of its own. Audio tests send repeatable noise through processBlock
 * and compare output with input. State tests unwrap the host's XML to reach the processor's blob
 * inside. The editor test also runs the message loop by hand while a second thread processes
 * audio.
 */
#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own headers are not written for this project's warning level.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>

namespace juce
{
// JUCE's own dispatch step (Linux): the host's message loop, run by the test.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Loads the built OMBRAVA.vst3 the way a DAW does, through JUCE's own VST3 hosting, and checks
// what the host sees. Nothing of the plug-in's code is linked into this program.
namespace
{
// The path is fixed at build time by a macro, and the bundle is opened only at run time.
const juce::File bundle { OMBRAVA_VST3_BUNDLE };

// What a host should see of one parameter in a freshly loaded instance. The texts are UTF-8 and
// have to pass through text() before they are compared.
struct ParameterFacts
{
    const char* name;
    juce::uint32 vst3Id;
    const char* defaultText;
};

// Hosts store automation under these numbers: they may never change.
const ParameterFacts parameterFacts[] {
    { "Mode", 3357091u, "Classic Ensemble" },
    { "Voices", 268527554u, "3" },
    { "BBD Model", 1487220558u, "Analog" },
    { "Interpolation", 559331748u, "Vintage (Linear)" },
    { "Oversampling", 1420097723u, "Auto (Drive > 0 dB)" },
    { "Rate", 3493088u, "0.80 Hz" },
    { "Depth", 95472323u, "35 %" },
    { "Spread", 1251799411u, "100 %" },
    { "BBD Drive", 1479003567u, "0.0 dB" },
    { "Color", 94842723u, "50 %" },
    { "Feedback", 1955982213u, "+12 %" },
    { "Feedback Enable", 363317383u, "On" },
    { "Shape", 2119602212u, "Sine" },
    { "Phase", 2116831742u, "0\xc2\xb0" },
    { "Offset", 1166947440u, "0.00 ms" },
    { "Width", 2123329097u, "50 %" },
    { "HPF", 1129128977u, "80 Hz" },
    { "LPF", 1129132821u, "13.5 kHz" },
    { "Voice 1 Level", 1741166724u, "0.0 dB" },
    { "Voice 2 Level", 481186757u, "0.0 dB" },
    { "Voice 3 Level", 1368690438u, "0.0 dB" },
    { "MIX", 108124u, "50 %" },
    { "OUTPUT", 1322673149u, "0.00 dB" },
    { "Bypass", 773352680u, "Off" },
    { "Delta", 95468472u, "Off" },
};

// The four letters are packed as ASCII codes, first letter highest: 0x62797073 is 1652125811. This
// parameter is separate from the "Bypass" entry in the table above, which has its own id.
constexpr juce::uint32 hostBypassId = 1652125811u; // "byps"

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    // Returns a copy, because the array deletes its descriptions when it goes out of scope. If
    // nothing is found, the description is empty, so the checks on its fields fail rather than the
    // lookup crashing.
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), 48000.0, 512, error);
    // ASSERT cannot be used in a function that returns a value, so this records the failure and
    // each caller stops on a null instance itself.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Looks a parameter up by its VST3 id, which the hosting layer presents as decimal text. Gives
// null if no parameter matches. The lookup does not depend on the parameter's position.
juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& plugin, juce::uint32 id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (id))
                return p;
    return nullptr;
}

// The value is normalised from 0 to 1, not in the parameter's own unit: 0.25 sets the mix to 25 %.
void setParameter (juce::AudioPluginInstance& plugin, juce::uint32 id, float normalised)
{
    auto* p = parameterWithId (plugin, id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (normalised);
}

// The same seed gives the same samples, so failures can be reproduced. Samples run from -0.5 to
// just under 0.5, and channels are filled one after the other, so left and right differ.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Runs a few blocks and returns the largest difference between output and input.
float largestChange (juce::AudioPluginInstance& plugin, int numChannels, int numBlocks = 8)
{
    juce::MidiBuffer midi;
    float largest = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        // Each block has its own seed, so the input does not repeat from block to block.
        // processBlock overwrites its buffer, which is why it gets a copy and the input is kept
        // for the comparison.
        const auto input = noise (numChannels, 512, b + 1);
        auto buffer = input;
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < 512; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
    }
    // Zero means that the output equalled the input sample for sample. Eight blocks of 512 are
    // 4096 samples, about 85 ms at 48 kHz.
    return largest;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Needed for texts such as the degree sign: JUCE's plain constructor from const char* expects
// ASCII only.
juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

TEST (Vst3Host, ModuleExportsItsEntryPointsAndAFactoryOfTwoClasses)
{
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/OMBRAVA.so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // RTLD_NOW resolves every symbol while loading, so an unresolved one makes this call fail
    // instead of surfacing in a later call.
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // These are the Windows names; Linux hosts call ModuleEntry and ModuleExit.
    EXPECT_EQ (dlsym (handle, "InitDll"), nullptr);
    // dlsym finding nothing is the wanted result here.
    EXPECT_EQ (dlsym (handle, "ExitDll"), nullptr);

    // The module has to be initialised with its library handle before the factory is requested.
    ASSERT_TRUE (moduleEntry (handle));
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "DORVANE STUDIO");
    EXPECT_TRUE (juce::String (info.url).startsWith ("https://")) << info.url;
    EXPECT_STREQ (info.email, "");

    // Class IDs carry the manufacturer code "Dorv" and the plug-in code "Omb7".
    const std::pair<const char*, std::array<juce::uint8, 16>> expectedClasses[] {
        { "Audio Module Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'D', 'o', 'r', 'v', 'O', 'm', 'b', '7' } },
        { "Component Controller Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'D', 'o', 'r', 'v', 'O', 'm', 'b', '7' } },
    };
    // An ASSERT, because the loop below relies on there being exactly two classes, the audio
    // component first and its controller second.
    ASSERT_EQ (factory->countClasses(), 2);
    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.name, "OMBRAVA");
        EXPECT_STREQ (classInfo.category, expectedClasses[i].first);
        // The ids are 16 raw bytes that may contain zeros, so they are compared as memory and not
        // as strings.
        EXPECT_EQ (std::memcmp (classInfo.cid, expectedClasses[i].second.data(), 16), 0) << classInfo.category;
    }

    // The order matters: the factory's code lives in the library, so it is released first, then
    // the module shuts down, and only then is the library unloaded.
    factory->release();
    EXPECT_TRUE (moduleExit());
    dlclose (handle);
}

TEST (Vst3Host, HostSeesNameVendorVersionAndCategory)
{
    // The first half checks what a scan reports without the test creating an instance; the second
    // half checks a loaded one.
    const auto d = describe();
    EXPECT_EQ (d.name, "OMBRAVA");
    EXPECT_EQ (d.manufacturerName, "DORVANE STUDIO");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx|Modulation");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "OMBRAVA");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.2, 1e-9);
}

TEST (Vst3Host, TwentyFiveParametersPlusTheHostBypassWithTheirIdsNamesAndTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    // The loop and the host bypass check index up to 25, so a wrong count has to end the test
    // here.
    ASSERT_EQ (params.size(), 26);

    for (int i = 0; i < 25; ++i)
    {
        // The table is matched by position, so this checks the order of the parameters as well as
        // their ids, names and default texts.
        const auto& facts = parameterFacts[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (params[i]->getName (64), facts.name) << i;
        EXPECT_EQ (hosted->getParameterID(), juce::String (facts.vst3Id)) << facts.name;
        EXPECT_EQ (params[i]->getCurrentValueAsText(), text (facts.defaultText)) << facts.name;
        EXPECT_TRUE (params[i]->isAutomatable()) << facts.name;
    }

    auto* hostBypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[25]);
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass->getParameterID(), juce::String (hostBypassId));
    // The plug-in's own parameter at index 23 has the same name; only the id tells the two apart.
    EXPECT_EQ (params[25]->getName (64), "Bypass");

    // A text that a parameter should show for a given normalised value. Asking for the text does
    // not change the parameter. For example, the LPF goes from 1.0 kHz at 0 to 20.0 kHz at 1.
    struct TextCase
    {
        juce::uint32 id;
        float normalised;
        const char* expected;
    };
    const TextCase texts[] {
        { 1129132821u, 0.0f, "1.0 kHz" },
        { 1129132821u, 1.0f, "20.0 kHz" },
        { 1955982213u, 0.0f, "-90 %" },
        { 2119602212u, 1.0f, "S&H" },
        { 1420097723u, 0.0f, "Off" },
        { 363317383u, 0.0f, "Off" },
        { 2116831742u, 1.0f, "360\xc2\xb0" },
        { 1322673149u, 0.0f, "-24.00 dB" },
    };
    for (const auto& t : texts)
    {
        auto* p = parameterWithId (*plugin, t.id);
        ASSERT_NE (p, nullptr) << t.id;
        EXPECT_EQ (p->getText (t.normalised, 64), text (t.expected)) << t.id;
    }
}

TEST (Vst3Host, StereoAndMonoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // These calls only ask whether a layout would be accepted; they do not apply it.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::create5point1(), Set::create5point1())));

    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST (Vst3Host, ChorusIsAudibleInStereoAndMonoAndMixZeroIsTheDrySignal)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        // A fresh instance for each layout, so mix starts at its default again after the previous
        // round set it to zero.
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        // The layout is set before prepareToPlay, so that processing is prepared for the channel
        // count used below.
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (set, set))) << set.getDescription();
        const auto channels = set.size();
        plugin->prepareToPlay (48000.0, 512);

        EXPECT_GT (largestChange (*plugin, channels), 0.01f) << set.getDescription();

        setParameter (*plugin, 108124u, 0.0f); // "mix"
        // An exact zero is demanded from the first block after the change; no blocks are run in
        // between to let the value settle.
        EXPECT_EQ (largestChange (*plugin, channels), 0.0f) << set.getDescription();
        plugin->releaseResources();
    }
}

TEST (Vst3Host, HostParameterChangesReachTheAudio)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_GT (largestChange (*plugin, 2), 0.01f);

    // The plug-in's own bypass and the host's bypass both pass the input through untouched.
    setParameter (*plugin, 773352680u, 1.0f);
    EXPECT_EQ (largestChange (*plugin, 2), 0.0f) << "bypass";
    setParameter (*plugin, 773352680u, 0.0f);
    // The effect has to be audible again before the host's bypass is tried, otherwise the next
    // zero could still come from the plug-in's own bypass.
    EXPECT_GT (largestChange (*plugin, 2), 0.01f) << "bypass off again";

    setParameter (*plugin, hostBypassId, 1.0f);
    EXPECT_EQ (largestChange (*plugin, 2), 0.0f) << "host bypass";
    // With bypass still on, the gain measurement below would see untouched input and a ratio of 1.
    setParameter (*plugin, hostBypassId, 0.0f);

    // Output gain at its minimum takes the level down by 24 dB.
    setParameter (*plugin, 108124u, 0.0f);        // "mix"
    // With mix at zero the output is the dry signal, so the level ratio shows the output gain
    // alone. Minus 24 dB is a factor of about 0.063.
    setParameter (*plugin, 1322673149u, 0.0f);    // "output_gain"
    juce::MidiBuffer midi;
    const auto input = noise (2, 512, 77);
    auto buffer = input;
    plugin->processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getRMSLevel (0, 0, 512) / input.getRMSLevel (0, 0, 512),
                 juce::Decibels::decibelsToGain (-24.0f), 1e-4);
    plugin->releaseResources();
}

// Reads the outer layer of a saved state: the XML that the hosting side wraps around the plug-in's
// own data.
std::unique_ptr<juce::XmlElement> hostedStateXml (const juce::MemoryBlock& state)
{
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

// Takes the processor's part out of the hosted state, where it is base64 text in the IComponent
// element. The block stays empty if the XML cannot be read or the element is missing.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostedState)
{
    juce::MemoryBlock component;
    if (auto xml = hostedStateXml (hostedState))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

TEST (Vst3Host, StateSavedByOneInstanceRestoresByteForByteInAnother)
{
    // Lives outside the inner scope, so the first instance is gone before the second is loaded and
    // nothing but these bytes can carry the values over.
    juce::MemoryBlock saved;
    {
        auto first = load();
        ASSERT_NE (first, nullptr);
        setParameter (*first, 108124u, 0.25f);      // "mix"
        setParameter (*first, 3357091u, 1.0f);      // "mode"
        setParameter (*first, 3493088u, 0.7f);      // "rate"
        setParameter (*first, 2119602212u, 0.6f);   // "mod_shape"
        first->getStateInformation (saved);
    }

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Comparing whole blocks also catches changes in parameters that this test never touched.
    EXPECT_EQ (again, saved);

    // Both texts differ from the defaults, which are "50 %" and "Classic Ensemble", so they must
    // come from the restored state.
    EXPECT_EQ (parameterWithId (*second, 108124u)->getCurrentValueAsText(), "25 %");
    EXPECT_EQ (parameterWithId (*second, 3357091u)->getCurrentValueAsText(), "Pro Matrix");

    // The component state is the processor's own blob followed by JUCE's trailer, with no
    // header in front of it.
    const auto component = componentStateOf (saved);
    // Makes sure there are enough bytes for the reads at the front and at the end of the block.
    ASSERT_GT (component.getSize(), 24u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (component.getData()), 0x21324356u);
    // The blob's header stores the length of its XML, so the trailer behind it does not disturb
    // the parsing.
    const auto processorXml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (processorXml, nullptr);
    EXPECT_EQ (processorXml->getTagName(), "Parameters");
    // The trailer is looked for in the last 15 bytes, the length of the expected text.
    const juce::String tail (static_cast<const char*> (component.getData()) + component.getSize() - 15, 15);
    EXPECT_EQ (tail, "JUCEPrivateData");
}

TEST (Vst3Host, NotesTravelInTheHostsState)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock saved;
    // An unchanged instance supplies the base state, so the edited copy has the full set of
    // parameters.
    plugin->getStateInformation (saved);

    // A project written elsewhere: the same state with notes added to the processor's blob.
    auto processorXml = juce::AudioProcessor::getXmlFromBinary (componentStateOf (saved).getData(),
                                                                 (int) componentStateOf (saved).getSize());
    ASSERT_NE (processorXml, nullptr);
    const auto notes = text ("Lead vocal double \xe2\x80\x94 automate the mix in the chorus");
    processorXml->createNewChildElement ("UserNotes")->setAttribute ("text", notes);
    juce::MemoryBlock processorBlob;
    juce::AudioProcessor::copyXmlToBinary (*processorXml, processorBlob);

    // Rebuilds the outer layer that componentStateOf takes apart. This one carries only the
    // component's part, and the blob in it has no trailer, so the plug-in must accept a state
    // without one.
    juce::XmlElement hosted ("VST3PluginState");
    hosted.createNewChildElement ("IComponent")->addTextElement (processorBlob.toBase64Encoding());
    juce::MemoryBlock project;
    juce::AudioProcessor::copyXmlToBinary (hosted, project);

    auto other = load();
    ASSERT_NE (other, nullptr);
    other->setStateInformation (project.getData(), (int) project.getSize());
    juce::MemoryBlock resaved;
    // Saving again from the second instance shows that the notes were taken in and are written
    // out, not just tolerated while loading.
    other->getStateInformation (resaved);

    const auto component = componentStateOf (resaved);
    const auto restored = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (restored, nullptr);
    auto* restoredNotes = restored->getChildByName ("UserNotes");
    ASSERT_NE (restoredNotes, nullptr);
    EXPECT_EQ (restoredNotes->getStringAttribute ("text"), notes);
}

// Xlib's default error handler ends the program; a host answers X errors itself. Without a
// window manager some window hints draw a harmless error from the server.
void tolerateXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    // The handler is set for the whole process and stays in place, as the library handle is not
    // closed. If the library or the function is not found, nothing changes.
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
        if (auto* set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// Nothing else runs a message loop in this program, so editor windows get their events only while
// this function is running.
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // Handles everything that is waiting, then sleeps briefly so that the outer loop does not
        // take up a whole core.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (5);
    }
}

// The plug-in's own editor embedded in the host's window, as a DAW opens it, while the audio
// thread runs with host automation.
TEST (Vst3Host, EditorOpensAtItsSmallestSizeResizesAndClosesWhileAudioRuns)
{
    // Comes before the first editor window, since errors from the server could otherwise end the
    // program.
    tolerateXErrors();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    // Written by the test and read by the audio thread, hence atomic.
    std::atomic<bool> running { true };
    // The thread uses plugin and running by reference, so it has to be joined before either goes
    // out of scope.
    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        auto* depth = parameterWithId (*plugin, 95472323u);
        for (int b = 0; running; ++b)
        {
            auto buffer = noise (2, 512, b);
            // Steps through 0.0 to 0.9 and starts over: block 17 sets 0.7. The depth thus changes
            // with every block while the editor is open.
            if (depth != nullptr)
                depth->setValueNotifyingHost ((float) (b % 10) / 10.0f);
            plugin->processBlock (buffer, midi);
            // A block of 512 samples lasts about 10.7 ms at 48 kHz, so with this short pause
            // blocks may follow each other faster than in real time.
            juce::Thread::sleep (2);
        }
    });

    // Opening the editor repeatedly on one instance shows that closing it leaves the plug-in ready
    // for the next one.
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (0);
        runMessageLoopFor (300);
        // Expected in every round, although the previous editor was closed at 1244 by 672: a new
        // editor does not take over the last size.
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 540);

        editor->setSize (1244, 672);
        runMessageLoopFor (200);
        EXPECT_EQ (editor->getWidth(), 1244);
        EXPECT_EQ (editor->getHeight(), 672);

        // createEditorIfNeeded returns an existing editor if there is one, so this one must be
        // destroyed before the next round for a new one to be built.
        editor.reset();
        // Lets messages still queued from the closed window be handled before the next editor
        // opens.
        runMessageLoopFor (50);
    }

    // Stop, join, then release: processBlock must not be running or start again once the resources
    // are released.
    running = false;
    audio.join();
    plugin->releaseResources();
}
} // namespace
