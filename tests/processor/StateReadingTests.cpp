/*
 * Feeds saved states to the processor and compares values, notes and saved bytes. States to be
 * refused go to a processor that already holds settings and notes, so a partial restore shows.
 * States to be accepted go through expectLoadsAndSavesBackUnchanged, which saves what it loaded,
 * loads that into a fresh processor and saves again. The last test ties the list of known ids to
 * the processor's parameters.
 */
#include "ProcessorTestSupport.h"

#include "processor/ParameterIds.h"
#include "processor/StateBlob.h"
#include "../support/StateFuzzCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Crafted states from damaged or made-up project files: each is refused whole, while every
// state the processor writes, at its largest and at its extremes, loads and saves back as it
// was loaded.
namespace Dorvane::Testing
{
namespace
{
void setAwayFromTheStates (OmbravaAudioProcessor& p)
{
    setAll (p, sessionSetting());
    p.setUserNotes ("notes typed before the restore");
}

TEST (StateReading, CraftedStatesAreRefusedWholeAndChangeNothing)
{
    OmbravaAudioProcessor p;
    setAwayFromTheStates (p);
    const auto values = allValues (p);
    const auto notes = p.getUserNotes();
    const auto saved = saveState (p);

    // One processor takes the whole table in turn and the snapshots stay the reference, so a
    // change left by one entry also fails the later ones.
    for (const auto& c : refusedStates())
    {
        EXPECT_FALSE (isRestorableState (c.blob.data(), (int) c.blob.size())) << c.what;
        // This call returns nothing, so a refusal shows only in what it leaves alone: the values,
        // the notes and the bytes of a new save.
        p.setStateInformation (c.blob.data(), (int) c.blob.size());
        EXPECT_EQ (allValues (p), values) << c.what;
        EXPECT_EQ (p.getUserNotes(), notes) << c.what;
        EXPECT_EQ (saveState (p), saved) << c.what;
    }
}

// A state loads exactly when it saves back as it was loaded: nothing is kept that the
// processor would not write, and nothing it wrote is lost.
void expectLoadsAndSavesBackUnchanged (const juce::String& what, const juce::MemoryBlock& blob)
{
    // A failed ASSERT leaves this helper, not the calling test, so a loop goes on to its next
    // state.
    ASSERT_TRUE (isRestorableState (blob.getData(), (int) blob.getSize())) << what;

    OmbravaAudioProcessor first;
    setAwayFromTheStates (first);
    restoreState (first, blob);
    const auto resaved = saveState (first);
    ASSERT_TRUE (isRestorableState (resaved.getData(), (int) resaved.getSize())) << what;

    // The second save is held against the first, not against the blob, whose spelling may differ
    // (2.5E+1 for 25). Starting fresh, this processor shows a default wherever the first save lost
    // a changed value.
    OmbravaAudioProcessor second;
    restoreState (second, resaved);
    EXPECT_EQ (allValues (second), allValues (first)) << what;
    EXPECT_EQ (second.getUserNotes(), first.getUserNotes()) << what;
    EXPECT_EQ (saveState (second), resaved) << what;
}

TEST (StateReading, TheLargestNotesTheProcessorWritesLoad)
{
    // 2000 characters of four UTF-8 bytes each, which JUCE writes as numeric references.
    juce::String widest;
    for (int i = 0; i < OmbravaAudioProcessor::maxNotesLength; ++i)
        widest += juce::String::charToString ((juce::juce_wchar) (0x10fff0 + i % 16));

    // Every character that needs escaping, and line breaks.
    const auto escaped = juce::String::repeatedString ("\"&<>'\n\t\r", OmbravaAudioProcessor::maxNotesLength / 8);

    // The escaped pattern has 8 characters, so 250 repeats fill the 2000 allowed.
    for (const auto& notes : { widest, escaped })
    {
        OmbravaAudioProcessor source;
        setAll (source, sessionSetting());
        source.setUserNotes (notes);
        const auto blob = saveState (source);
        if (notes == widest)
        {
            // A decimal reference to 0x10fff0 takes 10 bytes, seven of them digits, so 2000 of
            // them come to 20,000 before the rest of the state is added. Plain UTF-8 would need
            // 8000.
            EXPECT_GT (blob.getSize(), 20000u);
        }

        OmbravaAudioProcessor restored;
        restoreState (restored, blob);
        EXPECT_EQ (restored.getUserNotes(), notes);
        EXPECT_EQ (allValues (restored), sessionValues());
        expectLoadsAndSavesBackUnchanged ("largest notes", blob);
    }
}

TEST (StateReading, StatesAtTheRangeEndsLoad)
{
    for (const bool atEnd : { false, true })
    {
        OmbravaAudioProcessor source;
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (atEnd ? 1.0f : 0.0f);
        source.setUserNotes (juce::String::fromUTF8 ("\xe2\x80\x94 \xf0\x9f\x8e\xb8"));

        const auto blob = saveState (source);
        OmbravaAudioProcessor restored;
        restoreState (restored, blob);
        EXPECT_EQ (allValues (restored), allValues (source));
        expectLoadsAndSavesBackUnchanged (atEnd ? "range ends" : "range starts", blob);
    }
}

TEST (StateReading, HandWrittenStatesInTheProcessorsFormLoad)
{
    const char* states[] {
        R"(<Parameters><PARAM id="mix" value="20"/><PARAM id="depth" value="-0"/></Parameters>)",
        R"(<parameters><PARAM id="mix" value="1.0e-06"/><usernotes text=""/></parameters>)",
        R"(<Parameters ><PARAM  id = 'mix'  value = '2.5E+1' /><PARAM id="depth"/></Parameters >)",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters>\n  <PARAM id=\"mix\" value=\"12.5\"/>\n</Parameters>\n",
        R"(<Parameters><UserNotes text="&amp;&lt;&gt;&quot;&apos;&#233;&#x1F3B8;"/></Parameters>)",
    };

    for (const auto* text : states)
        expectLoadsAndSavesBackUnchanged (text, blobOf (text));

    // A round trip would also pass if both loads misread a text in the same way, so two states are
    // checked against known results. The indices follow the order of the table above.
    OmbravaAudioProcessor p;
    restoreState (p, blobOf (states[2]));
    EXPECT_FLOAT_EQ (plainValue (p, "mix"), 25.0f);
    restoreState (p, blobOf (states[4]));
    EXPECT_EQ (p.getUserNotes(), juce::String::fromUTF8 ("&<>\"'\xc3\xa9\xf0\x9f\x8e\xb8"));
}

// The reading's list of ids is the processor's own.
TEST (StateReading, TheKnownIdsAreTheProcessorsParameters)
{
    OmbravaAudioProcessor p;
    juce::StringArray processorIds;
    for (auto* parameter : p.getParameters())
        processorIds.add (dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID);

    juce::StringArray known;
    for (const auto* id : Dorvane::parameterIds)
        known.add (id);

    // The comparison goes element by element, so a different order fails as well as a missing or
    // extra id.
    EXPECT_EQ (known, processorIds);
}
} // namespace
} // namespace Dorvane::Testing
