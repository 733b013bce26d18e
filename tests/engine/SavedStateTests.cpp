/*
 * Tests how OndelProcessor saves and restores its state: a header of magic, length and XML text,
 * with parameters, vary amounts, the sample path, slice order, selection and stored slice starts.
 * The helpers save a processor into a block, convert between blocks and XML, and restore blocks
 * into other processors. SavedSession sets up a session whose state differs from the defaults.
 * checkDamagedRestores restores damaged blocks into that session, then checks that playback stays
 * finite and that a valid block still replaces everything. The later tests cut transient slices
 * with vary offsets and check that a restore keeps those slices rather than cutting them again.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <functional>
#include <set>

namespace
{
using harness::parameterValue;
using harness::setParameter;

// Returns a fresh block from getStateInformation, so each call can be compared byte for byte with
// an earlier one.
juce::MemoryBlock saveState (OndelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Parses a block the way a host-side restore would; JUCE returns nullptr when the header or the
// XML is bad, and several tests dereference the result without a check.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Wraps XML in the same binary header the processor writes, so edited XML can be fed back through
// setStateInformation.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Passes the whole block, including the header, as a host would.
void restore (OndelProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Writes stereo noise at amplitude 0.5; the default 88200 samples is 2 s at 44100 Hz, which four
// slices split into 22050-sample pieces. A write failure is recorded but the file is still
// returned, so later steps report their own failures.
juce::File writeLoop (const juce::String& name, int numSamples = 88200)
{
    auto file = fixtures::makeTempFile (name);
    if (! fixtures::writeAudioFile (file, fixtures::makeNoise (2, numSamples, 0.5f), 44100.0))
        ADD_FAILURE() << "could not write " << name;
    return file;
}

/** A processor with a loaded four-slice sample, a reordered order, a vary
    amount and a few changed parameters. */
struct SavedSession
{
    // Declared before processor so the file exists when the constructor body loads it.
    juce::File file = writeLoop ("session loop.wav");
    OndelProcessor processor;

    SavedSession()
    {
        // Set before loading so the first cut already uses this count, which the tests treat as
        // four slices.
        setParameter (processor, "sliceCount", 0);
        processor.loadSampleFile (file);
        // "2,0,1,3" is a permutation of the four slice indices; the round-trip tests expect it
        // back unchanged.
        processor.setSliceOrderFromText ("2,0,1,3");
        processor.selectedSlice = 2;
        setParameter (processor, "cutoff", 800.0f);
        // Writing an amount directly does not refresh the active count, so updateActiveCount must
        // follow; the round trip then expects a count of 1.
        processor.vary.amounts[processor.vary.indexOfParameter ("cutoff")] = 0.25f;
        processor.vary.updateActiveCount();
    }
};

/** A block around XML text, as copyXmlToBinary stores it. */
juce::MemoryBlock blockOfText (const std::string& text)
{
    // Lays out the header by hand so that arbitrary text, including malformed XML, can be wrapped:
    // 4-byte magic, 4-byte length, the text, then a zero byte. For "not xml!!!" (10 bytes) that
    // makes a 19-byte block.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

/** Everything a restore could change: the parameter values and the saved state. */
struct Snapshot
{
    // Records the saved block and every parameter's normalised value in getParameters order, so
    // two snapshots compare element by element.
    explicit Snapshot (OndelProcessor& processor) : saved (saveState (processor))
    {
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
    }

    std::vector<float> values;
    juce::MemoryBlock saved;
};

struct DamagedBlock
{
    const char* name;
    juce::MemoryBlock block;
    // True when a restore of this block must leave every parameter and the saved state untouched;
    // false for blocks that parse but carry odd values.
    bool changesNothing;
};

/** Restores each block into a session whose state differs from the defaults;
    one that must change nothing leaves every parameter and the saved state as
    they were. Whatever a block did, what plays stays finite, and a valid block
    of other values then still replaces everything. */
void checkDamagedRestores (const std::vector<DamagedBlock>& blocks)
{
    SavedSession session;
    auto& processor = session.processor;
    // Needed before processBlock is called in the loop below.
    processor.prepareToPlay (44100.0, 128);
    // The baseline that each iteration restores first, so every damaged block starts from the same
    // state.
    const auto sessionBlock = saveState (processor);

    // Other values, and a path that the writer stores with references.
    OndelProcessor other;
    // Starts from the session's state, then changes the sample, two parameters, the order, the
    // selection and a vary amount, so a later valid restore visibly replaces each of them.
    restore (other, sessionBlock);
    // The ampersand and the characters beyond ASCII make the XML writer emit entity references,
    // which the valid restore must then read back.
    const auto otherFile = writeLoop (juce::String::fromUTF8 ("other's & \xc3\xa9 \xe9\x9f\xb3 loop.wav"));
    other.loadSampleFile (otherFile);
    setParameter (other, "cutoff", 2000.0f);
    setParameter (other, "pitch", -5.0f);
    other.setSliceOrderFromText ("3,2,1,0");
    other.selectedSlice = 1;
    other.vary.amounts[other.vary.indexOfParameter ("cutoff")] = 0.4f;
    const auto valid = saveState (other);
    const auto validXml = xmlOf (valid);
    ASSERT_EQ (validXml->getStringAttribute ("samplePath"), otherFile.getFullPathName());
    // Skips the 8 header bytes and drops 9 in all (header plus the trailing zero) to get the XML
    // text alone; for a 1000-byte block that is 991 characters from offset 8.
    const juce::String validText (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    // Ensures the valid block really contains escaped characters, so the restore below goes
    // through entity decoding.
    ASSERT_TRUE (validText.contains ("&amp;") && validText.contains ("&#"));

    for (const auto& damaged : blocks)
    {
        SCOPED_TRACE (damaged.name);
        // Resets to the session state first, so a block that changed something in an earlier
        // iteration cannot hide a change in this one.
        restore (processor, sessionBlock);
        const Snapshot before (processor);
        restore (processor, damaged.block);

        if (damaged.changesNothing)
        {
            const Snapshot after (processor);
            EXPECT_EQ (after.values, before.values);
            EXPECT_EQ (after.saved, before.saved);
        }

        // Runs for every block, including those allowed to change values: whatever they set, no
        // parameter may become NaN or infinite.
        for (auto* p : processor.getParameters())
            EXPECT_TRUE (std::isfinite (p->getValue()));

        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        // One note at the block start on note 36, so the note path runs with whatever the damaged
        // block left behind.
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 128; ++s)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s)));

        // A valid restore replaces everything (parameter values to float
        // precision: the framework's conversions depend on the previous value).
        restore (processor, valid);
        // Compares through a fresh save rather than internal fields, so anything the save writes
        // must match what was restored.
        auto restored = xmlOf (saveState (processor));
        ASSERT_EQ (restored->getNumChildElements(), validXml->getNumChildElements());
        for (int c = 0; c < validXml->getNumChildElements(); ++c)
        {
            const auto* want = validXml->getChildElement (c);
            const auto* got = restored->getChildElement (c);
            EXPECT_EQ (got->getStringAttribute ("id"), want->getStringAttribute ("id"));
            // Compared with a tolerance: after conversion through the parameter range and back,
            // values match only to about 1e-4.
            EXPECT_NEAR (got->getDoubleAttribute ("value"), want->getDoubleAttribute ("value"), 1.0e-4);
        }
        EXPECT_TRUE (restored->getChildByName ("VARY")->isEquivalentTo (validXml->getChildByName ("VARY"), false));
        // The children are stripped from both sides so the remaining check covers only the root
        // attributes: path, order, selection and slice data.
        restored->deleteAllChildElements();
        auto expected = *validXml;
        expected.deleteAllChildElements();
        EXPECT_TRUE (restored->isEquivalentTo (&expected, false));
    }
}
} // namespace

TEST (SavedState, FreshProcessorSavesParametersAnEmptyVaryChildAndTheSelection)
{
    OndelProcessor processor;
    const auto block = saveState (processor);

    // At least 9 bytes: 4 of magic, 4 of length and the zero terminator, so the reads below stay
    // inside the block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length is stored little-endian and counts only the XML text, so it equals the size minus
    // 9.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("OndelState"));
    // 41 PARAM children plus the VARY child, which is written last at index 41.
    EXPECT_EQ (xml->getNumChildElements(), 42);
    EXPECT_EQ (xml->getChildElement (41)->getTagName(), "VARY");
    // With every amount at zero, VARY carries no attributes: amounts are written only when
    // nonzero, and the default rate is not written either.
    EXPECT_EQ (xml->getChildElement (41)->getNumAttributes(), 0);

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        params += child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, 41);

    EXPECT_EQ (xml->getStringAttribute ("selectedSlice"), "0");
    // No sample is loaded, so neither the path nor the order is written.
    EXPECT_FALSE (xml->hasAttribute ("samplePath"));
    EXPECT_FALSE (xml->hasAttribute ("order"));

    // Saving must not depend on hidden state; identical blocks let hosts detect that nothing
    // changed.
    EXPECT_EQ (saveState (processor), block) << "saving twice gives identical blocks";
}

TEST (SavedState, RoundTripRestoresParametersVaryOrderAndSelection)
{
    SavedSession session;
    const auto block = saveState (session.processor);
    const auto xml = xmlOf (block);
    EXPECT_EQ (xml->getStringAttribute ("order"), "2,0,1,3");
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), session.file.getFullPathName());
    // Only the nonzero amount appears; qx_rate is absent because the rate is still at its default.
    EXPECT_DOUBLE_EQ (xml->getChildByName ("VARY")->getDoubleAttribute ("cutoff"), 0.25);
    EXPECT_FALSE (xml->getChildByName ("VARY")->hasAttribute ("qx_rate"));

    OndelProcessor other;
    restore (other, block);
    ASSERT_NE (other.sampleData, nullptr);
    EXPECT_EQ (other.sampleData->order, (std::vector<int> { 2, 0, 1, 3 }));
    EXPECT_EQ (other.selectedSlice.load(), 2);
    EXPECT_NEAR (parameterValue (other, "cutoff"), 800.0f, 0.01f);
    EXPECT_FLOAT_EQ (other.vary.amounts[other.vary.indexOfParameter ("cutoff")].load(), 0.25f);
    EXPECT_EQ (other.vary.activeCount.load(), 1);

    // Restoring and saving again reproduces the original block exactly, so no field is lost or
    // reformatted on the way.
    EXPECT_EQ (saveState (other), block);
}

TEST (SavedState, RestoredValuesAreClampedToWhatTheSampleAndModelAllow)
{
    SavedSession session;
    const auto xml = xmlOf (saveState (session.processor));

    // With four slices, the selection is clamped to 0..3 and the rate to 0..16. An order is kept
    // only if it is a full permutation; otherwise it falls back to identity. Examples: "99" gives
    // 3 and "40" gives 16; "0,0,1,2" repeats an index and "3,2,1" is short, so both give identity;
    // "nan" gives rate 0. Leading spaces are accepted.
    const struct { const char* selected; const char* order; const char* rate; int expectedSelected;
                   std::vector<int> expectedOrder; int expectedRate; } cases[] = {
        { "99", "1,0,3,2", "40", 3, { 1, 0, 3, 2 }, 16 },
        { "-3", "0,0,1,2", "-5", 0, { 0, 1, 2, 3 }, 0 },
        { "abc", "3,2,1", "7", 0, { 0, 1, 2, 3 }, 7 },
        { "99999999999999999999", "3,2,1,0,", "1e40", 3, { 0, 1, 2, 3 }, 16 },
        { " 2", " 3, 2, 1, 0", "nan", 2, { 3, 2, 1, 0 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        auto copy = *xml;
        copy.setAttribute ("selectedSlice", c.selected);
        copy.setAttribute ("order", c.order);
        copy.getChildByName ("VARY")->setAttribute ("qx_rate", c.rate);

        OndelProcessor processor;
        restore (processor, blockOf (copy));
        ASSERT_NE (processor.sampleData, nullptr);
        EXPECT_EQ (processor.selectedSlice.load(), c.expectedSelected);
        EXPECT_EQ (processor.sampleData->order, c.expectedOrder);
        EXPECT_EQ (processor.vary.rateIndex.load(), c.expectedRate);
        // The fallback 13 is the rate's default; the rate must appear in the next save whenever it
        // differs from 13.
        EXPECT_EQ (xmlOf (saveState (processor))->getChildByName ("VARY")->getIntAttribute ("qx_rate", 13), c.expectedRate);
    }
}

TEST (SavedState, VaryAmountsAreClampedAndGarbageCountsAsNone)
{
    OndelProcessor source;
    auto xml = xmlOf (saveState (source));
    // Edits a default save so that only the VARY amounts differ from a fresh processor.
    auto* vary = xml->getChildByName ("VARY");
    vary->setAttribute ("cutoff", "0.9");
    vary->setAttribute ("pitch", "-1");
    vary->setAttribute ("width", "nan");
    vary->setAttribute ("drive", "lots");
    vary->setAttribute ("gain", "1e300");
    // Parameters that take one of a fixed set of choices have no vary slot, so this attribute is
    // ignored rather than counted.
    vary->setAttribute ("sliceMode", "0.3"); // a choice has no slot

    OndelProcessor processor;
    restore (processor, blockOf (*xml));
    const auto amount = [&] (const char* id) { return processor.vary.amounts[processor.vary.indexOfParameter (id)].load(); };
    // Amounts are clamped to 0..0.5: 0.9 and 1e300 become 0.5; negative, NaN and non-numeric
    // values become 0. Only cutoff and gain stay nonzero, which is why the active count is 2.
    EXPECT_FLOAT_EQ (amount ("cutoff"), 0.5f);
    EXPECT_FLOAT_EQ (amount ("pitch"), 0.0f);
    EXPECT_FLOAT_EQ (amount ("width"), 0.0f);
    EXPECT_FLOAT_EQ (amount ("drive"), 0.0f);
    EXPECT_FLOAT_EQ (amount ("gain"), 0.5f);
    EXPECT_EQ (processor.vary.activeCount.load(), 2);

    // No VARY child at all: every amount 0 and the rate back to 13.
    xml->removeChildElement (xml->getChildByName ("VARY"), true);
    // Set to a non-default value so the check below shows that a restore without VARY resets the
    // rate to 13 rather than leaving it as it was.
    processor.vary.rateIndex = 3;
    restore (processor, blockOf (*xml));
    EXPECT_FLOAT_EQ (amount ("cutoff"), 0.0f);
    EXPECT_EQ (processor.vary.activeCount.load(), 0);
    EXPECT_EQ (processor.vary.rateIndex.load(), 13);
}

TEST (SavedState, ASampleThatCannotBeLoadedIsClearedAndAFileThatIsAwayIsKept)
{
    SavedSession session;
    const auto xml = xmlOf (saveState (session.processor));

    const auto folder = fixtures::makeTempDirectory();
    const auto text = fixtures::makeTempFile ("text.wav");
    fixtures::writeTextFile (text);

    // Paths that cannot name a file (empty, relative, a folder) are dropped from the state. A
    // missing file, a file that is not audio and an overlong name are kept in the saved state, so
    // a later save can still find them, though no sample is loaded.
    const struct { juce::String path; bool kept; } cases[] = {
        { "", false },
        { "relative/loop.wav", false },
        { folder.getFullPathName(), false },
        { folder.getChildFile ("missing.wav").getFullPathName(), true },
        { text.getFullPathName(), true },
        { folder.getFullPathName() + juce::File::getSeparatorString() + juce::String::repeatedString ("x", 5000) + ".wav", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.substring (0, 60));
        auto copy = *xml;
        copy.setAttribute ("samplePath", c.path);

        OndelProcessor processor;
        // A sample is loaded first, so the check below shows that a failed restore clears it
        // rather than keeping the old one.
        processor.loadSampleFile (session.file);
        restore (processor, blockOf (copy));

        EXPECT_EQ (processor.sampleData, nullptr);
        // Parameters and vary amounts are restored even when the sample is not.
        EXPECT_NEAR (parameterValue (processor, "cutoff"), 800.0f, 0.01f);
        EXPECT_FLOAT_EQ (processor.vary.amounts[processor.vary.indexOfParameter ("cutoff")].load(), 0.25f);

        // Written back unchanged, on every save.
        const auto again = saveState (processor);
        const auto againXml = xmlOf (again);
        EXPECT_EQ (againXml->hasAttribute ("samplePath"), c.kept);
        EXPECT_EQ (againXml->hasAttribute ("order"), c.kept);

        if (c.kept)
        {
            // A kept path keeps its order, selection and slice data verbatim, as text, so nothing
            // is lost until the file returns.
            for (const auto* key : { "samplePath", "order", "selectedSlice", "sliceStarts", "sampleLength" })
                EXPECT_EQ (againXml->getStringAttribute (key), copy.getStringAttribute (key)) << key;

            // A second save matches the first byte for byte, so the kept values are stable.
            EXPECT_EQ (saveState (processor), again);
        }
    }
}

TEST (SavedState, AFileThatWasAwayComesBackWithItsOrderFromASaveMadeMeanwhile)
{
    SavedSession session;
    const auto block = saveState (session.processor);
    const auto away = session.file.getSiblingFile ("away.wav");
    // The file is moved away before restoring, so the restore cannot load it.
    ASSERT_TRUE (session.file.moveFileTo (away));

    OndelProcessor processor;
    restore (processor, block);
    EXPECT_EQ (processor.sampleData, nullptr);
    EXPECT_NEAR (parameterValue (processor, "cutoff"), 800.0f, 0.01f);
    const auto savedMeanwhile = saveState (processor);
    // A save made while the file is missing still carries the original path and selection 2, not
    // the defaults of an empty processor.
    EXPECT_EQ (xmlOf (savedMeanwhile)->getStringAttribute ("samplePath"), session.file.getFullPathName());
    EXPECT_EQ (xmlOf (savedMeanwhile)->getStringAttribute ("selectedSlice"), "2");

    ASSERT_TRUE (away.moveFileTo (session.file));

    OndelProcessor fresh;

    // Covers both the processor that failed to load earlier and one that never saw the file; both
    // must now load it with the stored order.
    for (auto* target : { &processor, &fresh })
    {
        restore (*target, savedMeanwhile);
        ASSERT_NE (target->sampleData, nullptr);
        EXPECT_EQ (target->sampleData->path, session.file.getFullPathName());
        EXPECT_EQ (target->sampleData->order, (std::vector<int> { 2, 0, 1, 3 }));
        EXPECT_EQ (target->selectedSlice.load(), 2);
    }
}

TEST (SavedState, AKeptFileIsForgottenOnceTheUserReplacesOrClearsTheSample)
{
    SavedSession session;
    const auto block = saveState (session.processor);
    const auto other = writeLoop ("other loop.wav");
    OndelProcessor empty;
    // The file is moved, so the restore below leaves a kept path without a loaded sample.
    ASSERT_TRUE (session.file.moveFileTo (session.file.getSiblingFile ("gone.wav")));

    // Each action decides what the next save writes. Clearing, or restoring a state without a
    // sample, drops the kept path; a successful load replaces it with the new file; a failed load
    // leaves the kept path in place. An order is written exactly when a path is.
    const struct { const char* name; std::function<void (OndelProcessor&)> action; juce::String path; } cases[] = {
        { "clear", [] (OndelProcessor& p) { p.publishSampleData ({}, true); }, {} },
        { "load", [&] (OndelProcessor& p) { ASSERT_TRUE (p.loadSampleFile (other)); }, other.getFullPathName() },
        { "a failed load", [&] (OndelProcessor& p) { ASSERT_FALSE (p.loadSampleFile (other.getSiblingFile ("none.wav"))); },
          session.file.getFullPathName() },
        { "a state without a sample", [&] (OndelProcessor& p) { restore (p, saveState (empty)); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OndelProcessor processor;
        restore (processor, block);
        c.action (processor);
        const auto xml = xmlOf (saveState (processor));
        EXPECT_EQ (xml->getStringAttribute ("samplePath"), c.path);
        EXPECT_EQ (xml->hasAttribute ("order"), c.path.isNotEmpty());
    }
}

TEST (SavedState, ARestoreThatChangesTheSliceCountAnalysesTheStoredSampleWithIt)
{
    SavedSession session; // 4 slices
    const auto block = saveState (session.processor);

    OndelProcessor processor;
    const auto other = writeLoop ("other loop.wav", 44100);
    // Loaded with the default slice setting, so the restore has to change the count and cut the
    // stored sample with the new one.
    processor.loadSampleFile (other); // 16 slices
    restore (processor, block);

    ASSERT_NE (processor.sampleData, nullptr);
    EXPECT_EQ (processor.sampleData->path, session.file.getFullPathName());
    EXPECT_EQ (processor.sampleData->getNumSlices(), 4);
    // No update is left pending, so the slices were cut during the restore, not deferred.
    EXPECT_FALSE (processor.isUpdatePending());
}

TEST (SavedState, DamagedBlocksChangeNothingAndAValidRestoreStillReplacesAll)
{
    SavedSession session;
    const auto valid = saveState (session.processor);
    const auto validXml = xmlOf (valid);

    std::vector<DamagedBlock> damaged;
    damaged.push_back ({ "empty", {}, true });
    // Five bytes: the magic plus one byte, too short to hold a length.
    damaged.push_back ({ "short", { "VC2!\x01", 5 }, true });
    // A complete header whose length of 1 promises text that is not there.
    damaged.push_back ({ "header only", { "VC2!\x01\x00\x00\x00", 8 }, true });
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    damaged.push_back ({ "wrong magic", wrongMagic, true });
    // The high bit set in the length field reads as a negative 32-bit int.
    auto negative = valid;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (negative.getData()) + 4) = 0x80000000u;
    damaged.push_back ({ "negative length", negative, true });
    damaged.push_back ({ "not XML", blockOfText ("not xml!!!"), true });
    // Well-formed XML with a wrong root tag, so it must be rejected as a whole.
    damaged.push_back ({ "other root", blockOf (juce::XmlElement ("SomethingElse")), true });

    // The reader takes a stored length beyond the block as the rest of it.
    auto tooLong = valid;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (tooLong.getData()) + 4) = 0x7fffffff;
    // A length far beyond the block is read as "the rest of the block", so the XML still parses
    // and the restore may change values.
    damaged.push_back ({ "length beyond the block", tooLong, false });
    {
        auto garbage = *validXml;
        for (auto* child : garbage.getChildWithTagNameIterator ("PARAM"))
            child->setAttribute ("value", child->getStringAttribute ("id") == "gain" ? "nan" : "1e30");
        // An empty path makes this restore clear the sample instead of loading it.
        garbage.setAttribute ("samplePath", "");
        damaged.push_back ({ "values out of range", blockOf (garbage), false });
    }
    {
        auto text = *validXml;
        for (auto* child : text.getChildWithTagNameIterator ("PARAM"))
            child->setAttribute ("value", "text");
        // With all root attributes removed, the restore sees no sample, order or selection.
        text.removeAllAttributes();
        damaged.push_back ({ "values not numbers", blockOf (text), false });
    }

    checkDamagedRestores (damaged);
}

TEST (SavedState, TextThatWouldCrashOrHangTheXmlReaderChangesNothing)
{
    // The trailing space before the root element is accepted by the reader, as the cases below
    // rely on it.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    std::string deep = header + "<OndelState>";
    // 200000 nested elements: a reader that recurses per level could run out of stack.
    constexpr int levels = 200000;
    for (int i = 0; i < levels; ++i)
        deep += "<a>";
    for (int i = 0; i < levels; ++i)
        deep += "</a>";
    deep += "</OndelState>";

    // A self-referencing entity never finishes expanding; a processing instruction before text
    // inside the root is the third shape. Each must be rejected with nothing changed.
    checkDamagedRestores ({
        { "entity that refers to itself",
          blockOfText (header + "<!DOCTYPE OndelState [ <!ENTITY a \"xx&a;\"> ]><OndelState>&a;</OndelState>"), true },
        { "elements nested 200000 deep", blockOfText (deep), true },
        { "processing instruction before text", blockOfText (header + "<OndelState><?p?>x</OndelState>"), true },
    });
}

//==============================================================================
namespace
{
/** 4 s of 24 decaying noise hits of uneven loudness over a faint noise floor. */
juce::File writeUnevenHits()
{
    // 176400 samples is 4 s of mono at 44100 Hz, at a faint level of 0.01.
    auto audio = fixtures::makeNoise (1, 176400, 0.01f, 3);
    // A fixed seed makes the hit positions and levels the same on every run.
    juce::Random random (7);

    for (int i = 0; i < 24; ++i)
    {
        // Hits fall every 7350 samples (176400 / 24) with up to 2000 samples of jitter, so gaps
        // between onsets vary.
        const auto start = i * 7350 + random.nextInt (2000);
        // The product of two uniform draws leans toward small values, so levels run from 0.02 to
        // 0.92 with most hits quiet: near the detection threshold, which makes vary offsets change
        // the cut.
        const auto level = 0.02f + 0.9f * random.nextFloat() * random.nextFloat();

        // Each hit lasts at most 4000 samples and stops at the buffer end; the one starting at 23
        // * 7350 plus jitter can run past it.
        for (int k = 0; k < 4000 && start + k < audio.getNumSamples(); ++k)
            audio.addSample (0, start + k, level * std::exp (-(float) k / 900.0f) * (random.nextFloat() * 2.0f - 1.0f));
    }

    auto file = fixtures::makeTempFile ("uneven hits.wav");
    if (! fixtures::writeAudioFile (file, audio, 44100.0))
        ADD_FAILURE() << "could not write the hits";
    return file;
}

// Turns an order such as {3,2,1,0} into "3,2,1,0", the text form setSliceOrderFromText takes.
juce::String joinedOrder (const std::vector<int>& order)
{
    juce::StringArray parts;
    for (auto index : order)
        parts.add (juce::String (index));
    return parts.joinIntoString (",");
}

void playNotes (OndelProcessor& processor, int numNotes)
{
    juce::AudioBuffer<float> buffer (2, 256);

    for (int i = 0; i < numNotes; ++i)
    {
        juce::MidiBuffer midi;
        // One note per 256-sample block, cycling through notes 36 to 51, so each note draws fresh
        // vary offsets.
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 16, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
    }
}

/** Transient slicing of 64 slices at sensitivity 0.5, with vary on it. */
bool cutHitsWithVariedSensitivity (OndelProcessor& processor, const juce::File& file, float varyAmount)
{
    // Mode 1 is the transient mode the tests rely on.
    setParameter (processor, "sliceMode", 1);
    setParameter (processor, "sliceCount", 4); // 64 slices
    setParameter (processor, "sensitivity", 0.5f);
    // The amount must be set before the load, so the first cut already draws offsets;
    // updateActiveCount makes the change take effect.
    processor.vary.amounts[processor.vary.indexOfParameter ("sensitivity")] = varyAmount;
    processor.vary.updateActiveCount();
    return processor.loadSampleFile (file);
}

/** Notes draw vary offsets; Sensitivity moved then cuts again with them, as a
    user's move does; the order is reversed. Returns that order. */
std::vector<int> cutAgainWithDrawnOffsetsAndReverse (OndelProcessor& processor, int round)
{
    playNotes (processor, 12);
    // Alternates 0.51 and 0.5 so every round changes the value from the last one, which guarantees
    // a re-cut.
    setParameter (processor, "sensitivity", round % 2 == 0 ? 0.51f : 0.5f);
    // Runs the pending re-cut now, so sampleData below reflects the new slices.
    processor.handleUpdateNowIfNeeded();
    // A reversed identity order is valid for any slice count the cut produced.
    auto order = ondel::makeIdentityOrder (processor.sampleData->getNumSlices());
    std::reverse (order.begin(), order.end());
    processor.setSliceOrderFromText (joinedOrder (order));
    return order;
}
} // namespace

TEST (SavedState, TheSlicesAndOrderComeBackWhateverVaryOffsetsTheirCutDrew)
{
    const auto file = writeUnevenHits();
    OndelProcessor processor;
    // Fixed draws make the sequence of cuts repeatable.
    processor.seedRandomDrawsForTesting (5);
    processor.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (cutHitsWithVariedSensitivity (processor, file, 0.5f));

    // Collects the distinct slice counts; if every round cut the same, the restores below would
    // prove nothing.
    std::set<size_t> counts;

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        const auto order = cutAgainWithDrawnOffsetsAndReverse (processor, round);
        const auto starts = processor.sampleData->sliceStarts;
        counts.insert (starts.size());

        const auto block = saveState (processor);
        // More notes draw new offsets, so a restore that cut again would probably give different
        // slices.
        playNotes (processor, 12);

        OndelProcessor fresh;
        for (auto* target : { &fresh, &processor })
        {
            restore (*target, block);
            ASSERT_NE (target->sampleData, nullptr);
            EXPECT_EQ (target->sampleData->sliceStarts, starts);
            EXPECT_EQ (target->sampleData->order, order);
            // The restored state saves back to the same block, so the stored starts survived
            // unchanged.
            EXPECT_EQ (saveState (*target), block);
        }
    }

    // The offsets did cut differently: the restores had something to keep.
    EXPECT_GT (counts.size(), 1u);
}

TEST (SavedState, AReSliceAskedForWithTheValuesTheSlicesWereRestoredWithKeepsThemAndTheOrder)
{
    const auto file = writeUnevenHits();

    OndelProcessor unvaried;
    // With no vary, this cut gives the slices a plain fresh cut would give, for comparison below.
    ASSERT_TRUE (cutHitsWithVariedSensitivity (unvaried, file, 0.0f));
    const auto unvariedStarts = unvaried.sampleData->sliceStarts;

    OndelProcessor processor;
    processor.seedRandomDrawsForTesting (11);
    processor.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (cutHitsWithVariedSensitivity (processor, file, 0.5f));

    int cutOtherwise = 0;

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE (round);
        const auto order = cutAgainWithDrawnOffsetsAndReverse (processor, round);
        const auto starts = processor.sampleData->sliceStarts;
        cutOtherwise += starts != unvariedStarts ? 1 : 0;
        const auto block = saveState (processor);

        OndelProcessor fresh;
        for (auto* target : { &fresh, &processor })
        {
            restore (*target, block);

            // What a host's late change message, or its sending the restored
            // values again, asks for: the same values, so nothing is cut.
            target->handleAsyncUpdate();
            setParameter (*target, "sensitivity", parameterValue (*target, "sensitivity"));
            target->triggerAsyncUpdate();
            target->handleUpdateNowIfNeeded();

            ASSERT_NE (target->sampleData, nullptr);
            EXPECT_EQ (target->sampleData->sliceStarts, starts);
            EXPECT_EQ (target->sampleData->order, order);
        }

        // Another value does cut again.
        setParameter (fresh, "sliceCount", 1); // 8 slices
        fresh.handleUpdateNowIfNeeded();
        EXPECT_LE (fresh.sampleData->getNumSlices(), 8);
    }

    // The varied cuts differed from the unvaried one that a fresh cut gives.
    EXPECT_GT (cutOtherwise, 0);
}

TEST (SavedState, SlicesStoredForAnotherFileOrOutOfShapeAreCutAgain)
{
    SavedSession session;
    const auto xml = xmlOf (saveState (session.processor));
    // 88200 samples split into four gives starts 22050 apart; these are also the fallback in the
    // cases below.
    ASSERT_EQ (xml->getStringAttribute ("sliceStarts"), "0,22050,44100,66150");
    ASSERT_EQ (xml->getStringAttribute ("sampleLength"), "88200");

    // Stored starts are used only when sampleLength matches the file exactly, as a plain decimal,
    // and the starts are plain decimal integers. They must begin at 0, rise strictly, stay below
    // the length and number no more than the slice setting allows. Anything else cuts again:
    // "0,100,200,88200" fails because 88200 is not below the length. The order is kept in every
    // case.
    const struct { const char* starts; const char* length; std::vector<int> expected; } cases[] = {
        { "0,100,200,300", "88200", { 0, 100, 200, 300 } },
        { "0,100,200,300", "88201", { 0, 22050, 44100, 66150 } },
        { "0,100,200,300", "", { 0, 22050, 44100, 66150 } },
        { "0,300,200,100", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100,200,88200", "88200", { 0, 22050, 44100, 66150 } },
        { "-5,100,200,300", "88200", { 0, 22050, 44100, 66150 } },
        { "", "88200", { 0, 22050, 44100, 66150 } },
        // Only as a cut makes them: whole numbers, from 0, strictly rising,
        // no more than the setting's count.
        { "0,100,100,300", "88200", { 0, 22050, 44100, 66150 } },
        { "100,22050,44100,66150", "88200", { 0, 22050, 44100, 66150 } },
        { "5,100,200,300", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100,200,300,400", "88200", { 0, 22050, 44100, 66150 } },
        { "abc", "88200", { 0, 22050, 44100, 66150 } },
        { "nan", "88200", { 0, 22050, 44100, 66150 } },
        { "0x10", "88200", { 0, 22050, 44100, 66150 } },
        { "0.5", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100.5,200,300", "88200", { 0, 22050, 44100, 66150 } },
        { "0, 100,200,300", "88200", { 0, 22050, 44100, 66150 } },
        { "0,+100,200,300", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100,200,3e2", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100,200,99999999999", "88200", { 0, 22050, 44100, 66150 } },
        { "0,100,200,300", "88200.0", { 0, 22050, 44100, 66150 } },
        { "0,100,200,300", "88200abc", { 0, 22050, 44100, 66150 } },
        { "0,100,200,300", " 88200", { 0, 22050, 44100, 66150 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.starts) + " / " + c.length);
        auto copy = *xml;
        copy.setAttribute ("sliceStarts", c.starts);
        copy.setAttribute ("sampleLength", c.length);

        OndelProcessor processor;
        restore (processor, blockOf (copy));
        ASSERT_NE (processor.sampleData, nullptr);
        EXPECT_EQ (processor.sampleData->sliceStarts, c.expected);
        EXPECT_EQ (processor.sampleData->order, (std::vector<int> { 2, 0, 1, 3 }));
    }

    // A state saved before the slices were stored cuts them as before.
    auto old = *xml;
    old.removeAttribute ("sliceStarts");
    old.removeAttribute ("sampleLength");
    OndelProcessor processor;
    restore (processor, blockOf (old));
    ASSERT_NE (processor.sampleData, nullptr);
    EXPECT_EQ (processor.sampleData->order, (std::vector<int> { 2, 0, 1, 3 }));
}

TEST (SavedState, NumbersWithExponentsTooLongForTheFrameworksReaderKeepTheirValue)
{
    // Exponents with more digits than an int holds must keep their meaning: huge values clamp to
    // the top of each range (gain 12, amount 0.5, rate 16), negative ones to the bottom, and tiny
    // ones to 0. "0.5e+0000000000000001" is 5, "0.025e+0000000000001" is 0.25 and
    // "1.2e0000000000001" is 12.
    const struct { const char* param; const char* amount; const char* rate; float gain; float cutoffAmount; int rateIndex; }
    cases[] = {
        { "1e9999999999", "1e9999999999", "1e9999999999", 12.0f, 0.5f, 16 },
        // 2^32 + 1: an int that overflows as machines wrap would read 1.
        { "1e4294967297", "0.01e4294967297", "1e4294967297", 12.0f, 0.5f, 16 },
        { "-1e99999999999999999999", "-1e9999999999", "-1e9999999999", -24.0f, 0.0f, 0 },
        { "1e-9999999999", "2.5E-9999999999", "7e-9999999999", 0.0f, 0.0f, 0 },
        { "0.5e+0000000000000001", "0.025e+0000000000001", "1.2e0000000000001", 5.0f, 0.25f, 12 },
        { "  -3.5", "0.125", "9", -3.5f, 0.125f, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        OndelProcessor source;
        // Starts from a default save, so only gain, the cutoff amount and the rate differ.
        auto xml = xmlOf (saveState (source));
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == "gain")
                child->setAttribute ("value", c.param);
        xml->getChildByName ("VARY")->setAttribute ("cutoff", c.amount);
        xml->getChildByName ("VARY")->setAttribute ("qx_rate", c.rate);

        OndelProcessor processor;
        restore (processor, blockOf (*xml));
        EXPECT_NEAR (parameterValue (processor, "gain"), c.gain, 1.0e-4f);
        EXPECT_FLOAT_EQ (processor.vary.amounts[processor.vary.indexOfParameter ("cutoff")].load(), c.cutoffAmount);
        EXPECT_EQ (processor.vary.rateIndex.load(), c.rateIndex);
    }

    // The shortest such state there is.
    OndelProcessor processor;
    // No header attributes and no VARY child: one parameter is still read and clamped to 12.
    restore (processor, blockOfText ("<OndelState><PARAM id=\"gain\" value=\"1e9999999999\"/></OndelState>"));
    EXPECT_NEAR (parameterValue (processor, "gain"), 12.0f, 1.0e-4f);
}

TEST (SavedState, AValueAHostSetToNotANumberIsSavedAsItsDefault)
{
    for (const auto* id : { "gain", "pitch", "sensitivity", "loop" })
    {
        SCOPED_TRACE (id);
        OndelProcessor processor;
        auto* parameter = processor.parameters.getParameter (id);
        // Sets NaN through the host path, as a host might.
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

        const auto xml = xmlOf (saveState (processor));
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            if (child->getStringAttribute ("id") == id)
            {
                // The save writes the parameter's default, converted from normalised to its real
                // range, rather than NaN.
                EXPECT_EQ (child->getDoubleAttribute ("value"),
                           (double) processor.parameters.getParameterRange (id).convertFrom0to1 (parameter->getDefaultValue()));
            }
        }
        // The save also resets the live value to its default, so later processing reads a number.
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue());
    }
}
