/*
 * Pins down what the plug-in reports to a host: its name, timing, MIDI use, programs, buses,
 * editor and creation. No audio is rendered; each test asks a newly built processor and compares
 * the answers with fixed expectations. A failure here means that hosts would see the plug-in
 * differently.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace Dorvane::Testing
{
namespace
{
TEST (ProcessorIdentity, WhatHostsAreToldAboutThePlugIn)
{
    OmbravaAudioProcessor p;
    EXPECT_EQ (p.getName(), "OMBRAVA");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.2);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    // The tree has its own "bypass" parameter, but it is not announced to the host as the bypass
    // control.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    // Must equal the number of ids in parameterIds(), so a new parameter has to be added in both
    // places.
    EXPECT_EQ (p.getParameters().size(), 25);
}

TEST (ProcessorIdentity, EditorIsBuiltOverTheProcessor)
{
    OmbravaAudioProcessor p;
    // The caller owns the editor. It is declared after the processor and so is destroyed first,
    // which matters because an editor refers to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &p);
}

TEST (ProcessorIdentity, OneEmptyProgramThatNothingChanges)
{
    OmbravaAudioProcessor p;
    // Moves depth from its default of 35, so a program change that reset the parameters would be
    // noticed in the final comparison.
    setPlain (p, "depth", 80.0f);
    const auto before = allValues (p);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // Indices 7 here and 3 below lie outside the single program, so out-of-range requests must be
    // harmless too.
    EXPECT_EQ (p.getProgramName (7), "");

    p.setCurrentProgram (3);
    p.changeProgramName (0, "Lush");

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (allValues (p), before);
}

TEST (ProcessorIdentity, DefaultBusesAreStereoInputAndOutput)
{
    OmbravaAudioProcessor p;
    // getBus() returns null for a bus that does not exist, so the counts are asserted before the
    // results are dereferenced.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
}

TEST (ProcessorIdentity, OnlyMonoToMonoAndStereoToStereoAreSupported)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        juce::Array<Set> inputs;
        juce::Array<Set> outputs;
        bool supported;
    };

    // Two conditions are tested apart. Mono to stereo uses allowed sets that differ, while 5.1,
    // quadraphonic and LCR match on both sides but are not allowed sets. A disabled bus is still
    // present with no channels, whereas an empty list has no bus at all, so each gets its own
    // case.
    const Case cases[] {
        { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "disabled input, stereo out", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus, stereo out", {}, { Set::stereo() }, false },
        { "stereo in, disabled output", { Set::stereo() }, { Set::disabled() }, false },
        { "5.1 to 5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "quadraphonic both ways", { Set::quadraphonic() }, { Set::quadraphonic() }, false },
        { "LCR to LCR", { Set::createLCR() }, { Set::createLCR() }, false },
    };

    OmbravaAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        // This only asks and applies nothing, so one processor can serve all the cases.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST (ProcessorIdentity, MonoLayoutCanBeApplied)
{
    OmbravaAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Here the layout is really applied. A refusal would leave the stereo default in place, making
    // the channel counts below meaningless.
    ASSERT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorIdentity, CreatedThroughTheFreeFactoryFunction)
{
    // The factory hands over ownership through a base class pointer, so the cast checks which
    // class was really built.
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (dynamic_cast<OmbravaAudioProcessor*> (p.get()), nullptr);
    EXPECT_EQ (p->getName(), "OMBRAVA");
}
} // namespace
} // namespace Dorvane::Testing
