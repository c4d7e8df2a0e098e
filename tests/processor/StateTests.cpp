/*
 * Checks that a saved state brings parameters and notes back exactly, and that unusable data
 * leaves a processor as it was. sessionBlob supplies the reference state; the tests restore it, or
 * a damaged or handwritten one, and compare values and notes with what is expected. Where data
 * must be ignored, setAwayFromEverything first moves the processor to distinctive values, so even
 * a partial restore or a reset to defaults shows up in the snapshots. Every test builds its own
 * processors, so their order doesn't matter.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace Dorvane::Testing
{
namespace
{
// Undoes the binary framing around the XML text. The result is null when the block doesn't hold
// framed, parseable XML.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Joins the parameters and the notes, so a single comparison catches a change in either. The
// defaulted equality compares member by member, with no tolerance for near values.
struct Snapshot
{
    Values values;
    juce::String notes;
    bool operator== (const Snapshot&) const = default;
};

Snapshot snapshotOf (OmbravaAudioProcessor& p) { return { allValues (p), p.getUserNotes() }; }

// A processor whose every parameter and notes differ from the defaults and from the session.
void setAwayFromEverything (OmbravaAudioProcessor& p)
{
    setAll (p, { { "mode", 1.0f }, { "voice_count", 1.0f }, { "bbd_model", 0.0f }, { "interpolation", 2.0f },
                 { "oversampling", 2.0f }, { "rate", 3.5f }, { "depth", 12.0f }, { "spread", 22.5f },
                 { "bbd_drive", 1.5f }, { "color", 10.0f }, { "feedback", 40.0f }, { "feedback_enabled", 1.0f },
                 { "mod_shape", 2.0f }, { "mod_phase", 200.0f }, { "mod_offset", 9.0f }, { "mod_width", 20.0f },
                 { "tone_hpf", 300.0f }, { "tone_lpf", 4000.0f }, { "voice1_level", -20.0f },
                 { "voice2_level", -30.0f }, { "voice3_level", -40.0f }, { "mix", 90.0f },
                 { "output_gain", 6.0f }, { "bypass", 0.0f }, { "delta", 0.0f } });
    p.setUserNotes ("notes typed before the restore");
}

// The notes contain a character that takes three bytes in UTF-8, so the round trip also covers
// text beyond ASCII. The space after \x94 matters: a hex escape runs on as long as hex digits
// follow.
juce::MemoryBlock sessionBlob()
{
    OmbravaAudioProcessor source;
    setAll (source, sessionSetting());
    source.setUserNotes (juce::String::fromUTF8 ("Session notes \xe2\x80\x94 keep the wet level low"));
    return saveState (source);
}

TEST (ProcessorState, WithoutNotesTheSavedXmlIsTheTreeAlone)
{
    OmbravaAudioProcessor p;
    setAll (p, sessionSetting());
    const auto xml = xmlOf (saveState (p));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Parameters");
    // The false makes the order of attributes count as well, so the saved XML has to match the
    // tree's own layout.
    EXPECT_TRUE (xml->isEquivalentTo (p.apvts.copyState().createXml().get(), false));
    EXPECT_EQ (xml->getChildByName ("UserNotes"), nullptr);

    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        ids.insert (id);
        // The file holds values in the parameter's own units, not normalised to 0..1. They are
        // narrowed to float before the comparison so that it can be exact.
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), plainValue (p, id)) << id;
    }
    // Equal sets mean that no id is missing and none is unknown. A set would swallow a duplicate;
    // the fixed child count in the next test covers that.
    EXPECT_EQ (ids, std::set<juce::String> (parameterIds().begin(), parameterIds().end()));
}

TEST (ProcessorState, NotesFollowTheParametersAsOneElement)
{
    OmbravaAudioProcessor p;
    p.setUserNotes ("abc");
    const auto xml = xmlOf (saveState (p));
    ASSERT_NE (xml, nullptr);
    // 25 parameters plus one notes element. This has to be an ASSERT, because the lines below
    // dereference the child at index 25.
    ASSERT_EQ (xml->getNumChildElements(), 26);

    auto* last = xml->getChildElement (25);
    EXPECT_EQ (last->getTagName(), "UserNotes");
    EXPECT_EQ (last->getNumAttributes(), 1);
    EXPECT_EQ (last->getStringAttribute ("text"), "abc");
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
}

TEST (ProcessorState, RoundTripBringsBackParametersAndNotesUnchanged)
{
    const auto blob = sessionBlob();

    OmbravaAudioProcessor restored;
    restoreState (restored, blob);

    EXPECT_EQ (allValues (restored), sessionValues());
    EXPECT_EQ (restored.getUserNotes(), juce::String::fromUTF8 ("Session notes \xe2\x80\x94 keep the wet level low"));
    // Notes are kept outside the tree. If restoring left the element in it, the next save would
    // write the notes twice and the count of 26 below would become 27.
    EXPECT_EQ (restored.apvts.state.getChildWithName ("UserNotes").isValid(), false);

    const auto again = saveState (restored);
    // Byte for byte equality shows that values don't drift as they pass through text and back.
    EXPECT_EQ (again, blob);
    EXPECT_EQ (xmlOf (again)->getNumChildElements(), 26);
}

TEST (ProcessorState, AStateWithoutNotesClearsNotesTypedSince)
{
    OmbravaAudioProcessor p;
    // Saved while the notes are still empty, so the blob has no UserNotes element. A missing
    // element must mean empty notes, not "keep the current ones".
    const auto withoutNotes = saveState (p);
    p.setUserNotes ("typed after saving");
    restoreState (p, withoutNotes);
    EXPECT_EQ (p.getUserNotes(), "");
}

TEST (ProcessorState, NotesFromAStateAreCutAndNeverReachTheTree)
{
    const auto longNotes = juce::String::repeatedString ("z", 2500);
    OmbravaAudioProcessor p;
    // Built by hand from the tree's XML, so the overlong text reaches the restore without passing
    // through setUserNotes first.
    auto xml = p.apvts.copyState().createXml();
    xml->createNewChildElement ("UserNotes")->setAttribute ("text", longNotes);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    restoreState (p, blob);
    // Of 2500 characters the first 2000 are kept and the last 500 are dropped.
    EXPECT_EQ (p.getUserNotes(), longNotes.substring (0, 2000));
    EXPECT_FALSE (p.apvts.state.getChildWithName ("UserNotes").isValid());

    const auto saved = xmlOf (saveState (p));
    // A copy left behind in the tree would show here as a second element, with its uncut 2500
    // characters.
    int notesElements = 0;
    for (auto* child : saved->getChildWithTagNameIterator ("UserNotes"))
    {
        ++notesElements;
        EXPECT_EQ (child->getStringAttribute ("text").length(), 2000);
    }
    EXPECT_EQ (notesElements, 1);
}

TEST (ProcessorState, NamesAreMatchedIgnoringCaseAndMissingTextMeansNoNotes)
{
    struct Case
    {
        const char* xml;
        float expectedMix;
        const char* expectedNotes;
    };

    const Case cases[] {
        { R"(<Parameters><PARAM id="mix" value="20"/><USERNOTES text="shouted"/></Parameters>)", 20.0f, "shouted" },
        { R"(<parameters><PARAM id="mix" value="30"/><UserNotes text="lower-case root"/></parameters>)", 30.0f, "lower-case root" },
        { R"(<Parameters><PARAM id="mix" value="40"/><UserNotes/></Parameters>)", 40.0f, "" },
    };

    for (const auto& c : cases)
    {
        OmbravaAudioProcessor p;
        // Starting from non-empty notes lets the third case prove that an element without text
        // clears them, instead of just finding them empty.
        p.setUserNotes ("old");
        restoreState (p, blobOf (c.xml));
        EXPECT_FLOAT_EQ (plainValue (p, "mix"), c.expectedMix) << c.xml;
        EXPECT_EQ (p.getUserNotes(), c.expectedNotes) << c.xml;
    }
}

// The tree takes the state over as a whole: a parameter the state does not list returns to
// its default, exactly as one whose value is missing.
TEST (ProcessorState, ParametersMissingFromAStateReturnToTheirDefaults)
{
    OmbravaAudioProcessor defaults;
    auto expected = allValues (defaults);
    // Only these two entries carry a value in the state below. "depth" is listed without one, so
    // the 12 set beforehand has to fall back to the default.
    expected["mix"] = 12.5f;
    expected["mode"] = 1.0f;

    OmbravaAudioProcessor p;
    setAwayFromEverything (p);
    restoreState (p, blobOf (R"(<Parameters><PARAM id="mix" value="12.5"/><PARAM id="mode" value="1"/><PARAM id="depth"/></Parameters>)"));
    EXPECT_EQ (allValues (p), expected);
}

TEST (ProcessorState, RestoringLeavesPresetsAndHostDisplayAlone)
{
    OmbravaAudioProcessor p;
    p.presetManager.loadPreset (5);
    p.presetManager.toggleAB();
    // Read after both preset calls, so whatever the toggle does to the index is already part of
    // the baseline.
    const auto index = p.presetManager.getCurrentPresetIndex();
    const auto slot = p.presetManager.getActiveSlot();

    struct DisplayCounter : juce::AudioProcessorListener
    {
        // Left empty on purpose: a restore may report parameter changes, and only the general
        // "processor changed" notice is counted.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++calls; }
        int calls = 0;
    } counter;
    // Registered after the preset calls, so notices they cause don't count.
    p.addListener (&counter);

    restoreState (p, sessionBlob());

    EXPECT_EQ (counter.calls, 0);
    EXPECT_EQ (p.presetManager.getCurrentPresetIndex(), index);
    EXPECT_EQ (p.presetManager.getActiveSlot(), slot);
    // counter is declared after p and so is destroyed before it; without this line p would briefly
    // hold a pointer to a dead listener.
    p.removeListener (&counter);
}

// Whatever arrives, a state that is not a whole "Parameters" blob changes nothing.
TEST (ProcessorState, DamagedOrForeignDataChangesNothing)
{
    const auto good = sessionBlob();
    const auto* goodBytes = static_cast<const char*> (good.getData());

    // Builds a new processor for each input, so one that wrongly gets through can't affect the
    // verdict on the next.
    const auto expectIgnored = [] (const juce::String& name, const juce::MemoryBlock& data)
    {
        OmbravaAudioProcessor p;
        setAwayFromEverything (p);
        const auto before = snapshotOf (p);
        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (snapshotOf (p), before) << name;
    };

    expectIgnored ("empty", juce::MemoryBlock());
    expectIgnored ("root Presets", blobOf (R"(<Presets><PARAM id="mix" value="1"/></Presets>)"));
    // The frame starts with a 4-byte magic number and a 4-byte length. Skipping those 8 bytes
    // leaves the XML text and its terminator.
    expectIgnored ("plain XML without framing", juce::MemoryBlock (goodBytes + 8, good.getSize() - 8));
    expectIgnored ("complete framing around cut-off XML",
                   blobOf (R"(<Parameters><PARAM id="mix" value="1"/><PARAM id="depth" val)"));
    expectIgnored ("unclosed root", blobOf (R"(<Parameters><PARAM id="mix" value="1"/>)"));
    expectIgnored ("not XML at all", blobOf ("mix=1"));

    // For example, a blob of 109 bytes has 8 of header, 100 of text and 1 terminator, and declares
    // 100. Adding 2 gives 102, which would end at byte 110, one past the data.
    auto claimsTooMuch = good;
    // The declared length leaves out the terminator, so one more than that is past the data.
    static_cast<juce::uint32*> (claimsTooMuch.getData())[1] += 2;
    expectIgnored ("declared length past the data", claimsTooMuch);

    auto claimsNothing = good;
    static_cast<juce::uint32*> (claimsNothing.getData())[1] = 0;
    expectIgnored ("declared length zero", claimsNothing);

    auto wrongMagic = good;
    // XOR with a non-zero mask is certain to change the byte, whatever it held.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;
    expectIgnored ("wrong magic", wrongMagic);

    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Sizes 8 and 9
    // sit on the edge of the header: no text at all, then a single byte.
    juce::Random random (20261221);
    for (int size : { 1, 8, 9, 64, 1000, 5000 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        expectIgnored ("random bytes: " + juce::String (size), bytes);
    }

    OmbravaAudioProcessor p;
    setAwayFromEverything (p);
    const auto before = snapshotOf (p);
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshotOf (p), before) << "null data";
}

TEST (ProcessorState, EveryTruncationOfARealBlobIsIgnoredWhole)
{
    const auto blob = sessionBlob();
    const auto size = (int) blob.getSize();

    // One processor takes all the cuts in turn. The check is an ASSERT because once a cut has
    // changed it, each later comparison would fail for the same reason.
    OmbravaAudioProcessor p;
    setAwayFromEverything (p);
    const auto before = snapshotOf (p);

    // Everything short of the whole XML; the last byte is only the text's terminator.
    for (int length = 0; length < size - 1; ++length)
    {
        p.setStateInformation (blob.getData(), length);
        ASSERT_EQ (snapshotOf (p), before) << "cut to " << length << " of " << size << " bytes";
    }

    // With 109 bytes the loop tries 0 to 107, and this call passes 108, which is the header and
    // the full text. It also shows that the processor still accepts good data after all those
    // rejections.
    p.setStateInformation (blob.getData(), size - 1);
    EXPECT_EQ (allValues (p), sessionValues());
}
} // namespace
} // namespace Dorvane::Testing
