/*
 * Drives loadSampleFile with audio that fixtures write to temporary files: each supported format,
 * the 600-second cap, files the loader must refuse, damaged headers and metadata, and float
 * samples out of range. A successful load publishes a new sampleData (buffer, rate, bpm, name,
 * path, slice starts and order) and resets selectedSlice to 0. A refused load returns false and
 * must leave the previous sampleData pointer, its order and selectedSlice as they were, which
 * expectSameSample checks. Some tests then render notes through the harness to show the audio
 * plays and the output stays finite.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <cstdio>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <unistd.h>
#endif

namespace
{
// One format case: the extension, how many channels the fixture writes, and how many the loaded
// buffer must hold.
struct FormatCase
{
    const char* extension;
    int channelsWritten;
    int channelsExpected;
};

// MP3 goes through its own writer; every other extension uses the general audio writer.
bool writeFixture (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    if (file.hasFileExtension ("mp3"))
        return fixtures::writeMp3 (file, audio, rate);

    return fixtures::writeAudioFile (file, audio, rate);
}

// A refusal must keep the very same shared sampleData, compared as a pointer and not as an equal
// copy. Order is compared only when there was a sample, and selectedSlice must keep the value set
// before the load.
void expectSameSample (const OndelProcessor& processor, const ondel::SampleDataPtr& before,
                       const std::vector<int>& order, int selected)
{
    EXPECT_EQ (processor.sampleData, before);
    if (before != nullptr)
    {
        EXPECT_EQ (processor.sampleData->order, order);
    }
    EXPECT_EQ (processor.selectedSlice.load(), selected);
}
/** Loads a short stereo sine and selects a slice: what a refused load must leave. */
ondel::SampleDataPtr loadASample (OndelProcessor& processor, int selected)
{
    const auto file = fixtures::makeTempFile ("playing.wav");

    // Returns null when writing or loading fails, so callers assert a non-null result before using
    // it.
    if (! fixtures::writeAudioFile (file, fixtures::makeSine (2, 22050, 44100.0, 220.0), 44100.0)
        || ! processor.loadSampleFile (file))
        return nullptr;

    // Set after the load, since a successful load resets selectedSlice to 0.
    processor.selectedSlice = selected;
    return processor.sampleData;
}
} // namespace

class LoaderFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P (LoaderFormats, DecodesKeepsTwoChannelsAndPublishes)
{
    const auto& c = GetParam();
    // MP3 cases are skipped, not failed, when the fixtures cannot encode MP3.
    if (juce::String (c.extension) == ".mp3" && ! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const double rate = 44100.0;
    const auto file = fixtures::makeTempFile (juce::String ("Break_174bpm") + c.extension);
    ASSERT_TRUE (writeFixture (file, fixtures::makeDistinctChannels (c.channelsWritten, 44100, rate), rate));

    OndelProcessor processor;
    // A nonzero selection before loading shows that the load resets it to 0.
    processor.selectedSlice = 5;
    ASSERT_TRUE (processor.loadSampleFile (file));

    const auto data = processor.sampleData;
    ASSERT_NE (data, nullptr);
    // At most the file's first two channels are kept: six written channels give two.
    // makeDistinctChannels gives each channel its own amplitude, so the RMS check below (amplitude
    // over root two, within 0.02) shows which source channel landed where.
    EXPECT_EQ (data->buffer->getNumChannels(), c.channelsExpected);
    // At least one second rather than exactly, so a decoder that adds frames still passes.
    EXPECT_GE (data->buffer->getNumSamples(), 44100);
    EXPECT_DOUBLE_EQ (data->sampleRate, rate);
    // The test expects the tempo from "174bpm" in the file name, and the name without its
    // extension.
    EXPECT_DOUBLE_EQ (data->bpm, 174.0);
    EXPECT_EQ (data->name, "Break_174bpm");
    EXPECT_EQ (data->path, file.getFullPathName());
    // Sixteen slices come from sliceCount's default, index 2, in the default grid mode, and order
    // starts as the identity.
    EXPECT_EQ (data->getNumSlices(), 16);
    EXPECT_EQ (data->order, ondel::makeIdentityOrder (16));
    EXPECT_EQ (processor.selectedSlice.load(), 0);

    // The first two channels are the file's first two, in order.
    for (int ch = 0; ch < c.channelsExpected; ++ch)
        EXPECT_NEAR (fixtures::rms (*data->buffer, ch), fixtures::distinctChannelAmplitude (ch) / std::sqrt (2.0f), 0.02f)
            << "channel " << ch;
}

// Covers mono, stereo and six-channel sources across WAV, both AIFF extensions, FLAC, Ogg and MP3.
INSTANTIATE_TEST_SUITE_P (Files, LoaderFormats,
                          ::testing::Values (FormatCase { ".wav", 1, 1 }, FormatCase { ".wav", 2, 2 },
                                             FormatCase { ".wav", 6, 2 }, FormatCase { ".aif", 2, 2 },
                                             FormatCase { ".aiff", 1, 1 }, FormatCase { ".flac", 6, 2 },
                                             FormatCase { ".ogg", 2, 2 }, FormatCase { ".mp3", 1, 1 },
                                             FormatCase { ".mp3", 2, 2 }));

TEST (Loader, KeepsAtMostTheFirst600Seconds)
{
    // 20 minutes at a low rate keeps the file small.
    const double rate = 8000.0;
    const auto file = fixtures::makeTempFile ("long take.wav");
    // 1200 seconds of mono at 8 kHz is 9,600,000 frames, twice what the loader keeps.
    ASSERT_TRUE (fixtures::writeAudioFileStreamed (file, 1, (juce::int64) (rate * 1200), rate, {}));

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    // 600 s at 8000 Hz is 4,800,000 frames; with 16 grid slices the last one starts at 15/16 of
    // that, frame 4,500,000.
    EXPECT_EQ (processor.sampleData->buffer->getNumSamples(), 600 * 8000);
    EXPECT_EQ (processor.sampleData->sliceStarts.back(), 600 * 8000 * 15 / 16);
    // With no tempo in the name, the test expects 120 bpm.
    EXPECT_DOUBLE_EQ (processor.sampleData->bpm, 120.0);
}

TEST (Loader, RefusesWhatItCannotReadAndKeepsTheCurrentSample)
{
    OndelProcessor processor;
    const auto good = fixtures::makeTempFile ("good.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (good, fixtures::makeSine (2, 22050, 44100.0, 220.0), 44100.0));
    ASSERT_TRUE (processor.loadSampleFile (good));
    // Swapping two slices and selecting slice 7 give a non-default state, so a refusal that reset
    // the order or the selection would show.
    processor.swapSlices (0, 3);
    processor.selectedSlice = 7;

    const auto before = processor.sampleData;
    const auto order = before->order;

    // Each bad file fails in its own way: absent, a directory, a valid WAV with no frames, headers
    // cut after 20 bytes in four formats, random bytes, plain text, and a valid WAV under an
    // extension the test expects to be refused.
    std::vector<juce::File> bad;
    bad.push_back (fixtures::makeTempFile ("missing.wav"));
    bad.push_back (fixtures::makeTempDirectory());
    auto zero = fixtures::makeTempFile ("zero.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (zero, fixtures::makeSilence (2, 0), 44100.0));
    bad.push_back (zero);
    for (const auto* ext : { ".wav", ".aif", ".flac", ".ogg" })
    {
        auto cut = fixtures::makeTempFile (juce::String ("cut") + ext);
        ASSERT_TRUE (fixtures::writeTruncatedHeader (cut, 20));
        bad.push_back (cut);
    }
    auto noise = fixtures::makeTempFile ("noise.wav");
    ASSERT_TRUE (fixtures::writeRandomBytes (noise, 4096));
    bad.push_back (noise);
    auto text = fixtures::makeTempFile ("notes.wav");
    ASSERT_TRUE (fixtures::writeTextFile (text));
    bad.push_back (text);
    auto unknown = fixtures::makeTempFile ("good.xyz");
    ASSERT_TRUE (good.copyFileTo (unknown));
    bad.push_back (unknown);

    for (const auto& file : bad)
    {
        // Every case is checked against the same before pointer, so one bad file that replaced the
        // sample would fail each later case too.
        EXPECT_FALSE (processor.loadSampleFile (file)) << file.getFileName();
        expectSameSample (processor, before, order, 7);
    }
}

TEST (Loader, AFileCutShortLoadsWhatItHolds)
{
    const auto file = fixtures::makeTempFile ("cut short.wav");
    // 0.5 keeps roughly half the promised data, about 22050 of the header's 44100 frames.
    ASSERT_TRUE (fixtures::writeTruncatedAudio (file, fixtures::makeSine (1, 44100, 44100.0, 440.0), 44100.0, 0.5));

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& audio = *processor.sampleData->buffer;
    // The header promises 44100 frames; the file holds its header and about half of them.
    EXPECT_LE (audio.getNumSamples(), (int) file.getSize() / 2);
    // A 100-frame margin below the half mark allows for where the cut falls.
    EXPECT_GE (audio.getNumSamples(), 22050 - 100);
    // A peak above 0.4 in the first 20000 frames shows that audio was decoded, not silence.
    EXPECT_GT (audio.getMagnitude (0, 0, 20000), 0.4f);
}

// Headers that claim more than their files hold: what is allocated follows
// the file, and a frame the framework's readers cannot copy is refused.
TEST (Loader, DamagedHeadersAllocateOnlyWhatTheFileHolds)
{
    OndelProcessor processor;
    const auto good = fixtures::makeTempFile ("good.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (good, fixtures::makeSine (2, 22050, 44100.0, 220.0), 44100.0));

    // Two claimed rates, each in a file under 200 bytes, so at most 100 frames may be allocated
    // however many frames the header claims.
    for (const double rate : { 96000.0, 384000.0 })
    {
        const auto file = fixtures::makeTempFile ("claims " + juce::String (rate) + ".wav");
        ASSERT_TRUE (fixtures::writeOverclaimingWav (file, rate));
        ASSERT_LT (file.getSize(), 200);

        ASSERT_TRUE (processor.loadSampleFile (file)) << rate;
        // Two bytes a frame: never more frames than half the file's size.
        EXPECT_LE (processor.sampleData->buffer->getNumSamples(), (int) file.getSize() / 2) << rate;

        // The same file named by a restored project.
        ASSERT_TRUE (processor.loadSampleFile (good));
        // Saves the state of a real sample, points its samplePath attribute at the damaged file
        // and restores it, so a restore is held to the same size bound as a direct load.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("samplePath", file.getFullPathName());
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_NE (processor.sampleData, nullptr);
        EXPECT_EQ (processor.sampleData->path, file.getFullPathName());
        EXPECT_LE (processor.sampleData->buffer->getNumSamples(), (int) file.getSize() / 2) << rate;
    }

    // 11,780 channels of 16 bits: the readers would loop for ever on it.
    ASSERT_TRUE (processor.loadSampleFile (good));
    // A fresh good sample with slice 3 selected is the state each of the three refusals below must
    // leave.
    processor.selectedSlice = 3;
    const auto before = processor.sampleData;
    const auto wide = fixtures::makeTempFile ("wide.aif");
    ASSERT_TRUE (fixtures::writeOverwideAiff (wide));
    EXPECT_FALSE (processor.loadSampleFile (wide));
    expectSameSample (processor, before, before->order, 3);

    // No bits per sample: the framework's reader would divide by zero (a crash).
    const auto noBits = fixtures::makeTempFile ("no bits.aif");
    ASSERT_TRUE (fixtures::writeAiffWithNoBits (noBits));
    EXPECT_FALSE (processor.loadSampleFile (noBits));
    expectSameSample (processor, before, before->order, 3);

    // A metadata chunk that claims 2 GB: the framework's reader would walk it for minutes.
    const auto chunk = fixtures::makeTempFile ("chunk.wav");
    ASSERT_TRUE (fixtures::writeWavWithOverclaimingChunk (chunk));
    EXPECT_FALSE (processor.loadSampleFile (chunk));
    expectSameSample (processor, before, before->order, 3);
}

TEST (Loader, ACompressedFileThatClaimsMoreLoadsWhatItDecodes)
{
    const double rate = 44100.0;
    // 4410 frames, a tenth of a second at 44.1 kHz.
    const auto sine = fixtures::makeSine (2, 4410, rate, 440.0);
    const auto file = fixtures::makeTempFile ("claims.flac");
    ASSERT_TRUE (fixtures::writeOverclaimingFlac (file, sine, rate));
    // Confirms that the header really claims over 2^31 frames, so a load that trusted the claim
    // could not pass.
    ASSERT_GT (fixtures::readAudioFile (file).lengthInSamples, (juce::int64) 1 << 31);

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& audio = *processor.sampleData->buffer;
    // Not the 600 seconds the header would give: what decodes, and at most
    // a second or two of the silence the reader pads with.
    EXPECT_GE (audio.getNumSamples(), 4410);
    // The lower bound needs everything that decodes; the upper bound, 88200 frames, allows up to
    // two seconds of padding.
    EXPECT_LE (audio.getNumSamples(), (int) (2 * rate));
    // One frame of the second channel matched against the source shows that decoded audio, not
    // padding, leads the buffer.
    EXPECT_NEAR (audio.getSample (1, 1000), sine.getSample (1, 1000), 1.0e-3f);
}

#if ! JUCE_WINDOWS // the corpus is named by its path on the build machine
TEST (Loader, AnMp3WhoseDecoderRunsOnPastItsEndLoadsWhatItHolds)
{
    // Damaged 2.5–3.4 KB MP3s (fuzzers' finds) whose headers claim 33 M
    // frames: the decoder goes on making the same loud frame for ever, once
    // it has taken the whole file in while opening, or while decoding.
    for (const auto* seed : { "mp3-decodes-past-its-end", "mp3-repeats-a-frame-for-ever" })
    {
        SCOPED_TRACE (seed);
        juce::MemoryBlock input;
        // The temporary copy holds the corpus entry without its first byte.
        ASSERT_TRUE (juce::File (ONDEL_FUZZ_CORPUS_DIR "/loader").getChildFile (seed).loadFileAsData (input));
        const auto file = fixtures::makeTempFile ("past-its-end.mp3");
        ASSERT_TRUE (file.replaceWithData (static_cast<const char*> (input.getData()) + 1, input.getSize() - 1));
        // Confirms the header still claims more than 2^24 (16,777,216) frames, far beyond what the
        // file holds.
        ASSERT_GT (fixtures::readAudioFile (file).lengthInSamples, (juce::int64) 1 << 24);

        OndelProcessor processor;

        // A refusal is also accepted; a load passes only if it kept at most 2^17, 131072, frames.
        if (processor.loadSampleFile (file))
        {
            EXPECT_LE (processor.sampleData->buffer->getNumSamples(), 1 << 17) << "not 600 seconds of a repeated frame";
        }
    }
}
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizers reserve large address ranges, which the address-space limit of the death test below
 // would break, so that test is left out of such builds.
 #define ONDEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ONDEL_UNDER_SANITIZER 1
 #endif
#endif

#if JUCE_LINUX && ! defined(ONDEL_UNDER_SANITIZER)
// A small sample loaded first, with slice 2 selected, is the state the failed load must keep.
TEST (LoaderDeathTest, RunningOutOfMemoryIsAFailedLoad)
{
    // 16 M frames of 8-bit mono: a 16 MB file that needs 64 MB of floats.
    const auto file = fixtures::makeTempFile ("large.wav");
    ASSERT_TRUE (fixtures::writeAudioFileStreamed (file, 1, (juce::int64) 1 << 24, 44100.0, {}, 8));

    OndelProcessor processor;
    const auto small = fixtures::makeTempFile ("small.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (small, fixtures::makeSine (1, 4410, 44100.0, 220.0), 44100.0));
    ASSERT_TRUE (processor.loadSampleFile (small));
    processor.selectedSlice = 2;
    const auto before = processor.sampleData;

    // In a child process whose address space ends 32 MB above what it uses.
    const auto loadWithLittleMemory = [&]
    {
        // The first field of /proc/self/statm is the process's total virtual size in pages; pages
        // stays 0 if it cannot be read.
        long pages = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        const auto used = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE);
        // The soft and hard limits are both the current size plus 32 MB, half of the 64 MB the
        // decoded file needs.
        const rlimit limit { used + (32u << 20), used + (32u << 20) };
        // Exit code 3 marks a child that could not set the limit; it fails the test rather than
        // passing without a limit.
        if (pages == 0 || setrlimit (RLIMIT_AS, &limit) != 0)
            std::_Exit (3);

        const bool loaded = processor.loadSampleFile (file);
        const bool unchanged = processor.sampleData == before && processor.selectedSlice.load() == 2;
        // _Exit skips destructors and exit handlers in the child. The code is 0 only when the load
        // failed and sampleData and selectedSlice are unchanged, and 1 otherwise.
        std::_Exit (! loaded && unchanged ? 0 : 1);
    };

    // EXPECT_EXIT runs the lambda in a child process, so the limit never reaches the test runner;
    // the empty pattern accepts any output.
    EXPECT_EXIT (loadWithLittleMemory(),
        ::testing::ExitedWithCode (0), "");
}
#endif
TEST (Loader, TransientModeSlicesAtTheOnsets)
{
    const double rate = 44100.0;
    const auto file = fixtures::makeTempFile ("hits.wav");
    std::vector<fixtures::Burst> bursts;
    for (int i = 1; i < 8; ++i)
        bursts.push_back ({ i * 11025, 0.8f, 2048 });
    ASSERT_TRUE (fixtures::writeAudioFile (file, fixtures::makeBurstTrain (2, 8 * 11025, bursts), rate, 24));

    OndelProcessor processor;
    auto* mode = processor.parameters.getParameter ("sliceMode");
    // Transient mode is chosen before loading because the slice starts are found during the load.
    mode->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (processor.loadSampleFile (file));

    const auto& starts = processor.sampleData->sliceStarts;
    // Eight slices: one before the first burst plus one per burst, and each onset must be found
    // within 512 frames.
    ASSERT_EQ (starts.size(), 8u);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR (starts[(size_t) i], i * 11025, 512) << i;
}

TEST (Loader, NonFiniteSamplesInAFloatFileLoadAsSilence)
{
    auto audio = fixtures::makeSine (1, 4410, 44100.0, 440.0);
    // Three non-finite values at known frames of an ordinary sine; writing 32-bit float keeps them
    // in the file.
    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, 200, std::numeric_limits<float>::infinity());
    audio.setSample (0, 300, -std::numeric_limits<float>::infinity());

    const auto file = fixtures::makeTempFile ("float.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (file, audio, 44100.0, 32));

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& loaded = *processor.sampleData->buffer;
    for (const int index : { 100, 200, 300 })
        EXPECT_EQ (loaded.getSample (0, index), 0.0f) << index;
    // A neighbouring ordinary sample must come through unchanged within 1e-6.
    EXPECT_NEAR (loaded.getSample (0, 50), audio.getSample (0, 50), 1.0e-6f);
}

// Headers whose chunks claim more than the file holds where the framework's
// reader would follow the claim: refused before the reader sees them.
TEST (Loader, ChunksThatWouldStallTheReaderAreRefused)
{
    OndelProcessor processor;
    // Loads a real sample with slice 3 selected; each refused case below must leave it.
    const auto before = loadASample (processor, 3);
    ASSERT_NE (before, nullptr);

    // Pairs a file name with its writer. Each writer returns false if its fixture did not come out
    // as intended, and the first marker case also demands a 52-byte file.
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    } cases[] = {
        // 65,531 markers claimed by chunks of 2 bytes: the reader walks every
        // one of them, about 1.5 s a chunk.
        { "markers.aif", [] (const juce::File& f) { return fixtures::writeAiffWithOverclaimingMarkers (f, 4, false)
                                                            && f.getSize() == 52; } },
        { "markers before the audio.aif", [] (const juce::File& f)
          { return fixtures::writeAiffWithOverclaimingMarkers (f, 1, true); } },
        // The reader would walk past the end of the file for ever.
        { "labels past the end.wav", [] (const juce::File& f)
          { return fixtures::writeWavWithDamagedLabels (f, fixtures::DamagedLabels::listClaimsMore); } },
        // The reader would read the rest of the file as each label's text.
        { "labels without an id.wav", [] (const juce::File& f)
          { return fixtures::writeWavWithDamagedLabels (f, fixtures::DamagedLabels::labelShorterThanItsId); } },
    };

    for (const auto& c : cases)
    {
        const auto file = fixtures::makeTempFile (c.name);
        ASSERT_TRUE (c.write (file)) << c.name;
        EXPECT_FALSE (processor.loadSampleFile (file)) << c.name;
        expectSameSample (processor, before, before->order, 3);
    }
}

// XML metadata that would take down the framework's XML reader never reaches
// it, and the audio loads as from the same file without the chunk.
TEST (Loader, XmlMetadataIsKeptFromTheXmlReaderAndTheAudioLoads)
{
    // 200 frames of 16-bit mono. The plain file's decode is the reference every case must match
    // sample for sample.
    const auto audio = fixtures::makeSine (1, 200, 44100.0, 440.0);
    const auto plain = fixtures::makeTempFile ("without metadata.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (plain, audio, 44100.0, 16));
    const auto expected = fixtures::readAudioFile (plain);
    ASSERT_EQ (expected.lengthInSamples, 200);

    // 100000 opening tags with no closing ones, nested inside one root.
    std::string deep = "<BWFXML>";

    for (int i = 0; i < 100000; ++i)
        deep += "<TRACK>";

    // Each case is a chunk type and its text, written alongside the same audio.
    const struct
    {
        const char* name;
        const char* type;
        std::string text;
    } cases[] = {
        // The XML reader descends one call per level: the stack overflows.
        { "nested 100000 deep.wav", "iXML", deep },
        // An entity that refers to itself: the XML reader expands it for ever.
        { "entity refers to itself.wav", "axml",
          "<!DOCTYPE ebuCoreMain [ <!ENTITY a \"xx&a;\"> ]><ebuCoreMain>&a;</ebuCoreMain>" },
        // Latin-1 text, as older recorders write it, and an odd length.
        { "latin-1.wav", "iXML", "<BWFXML><NOTE>caf\xe9s</NOTE></BWFXML>" },
    };

    for (const auto& c : cases)
    {
        const auto file = fixtures::makeTempFile (c.name);
        ASSERT_TRUE (fixtures::writeWavWithXmlChunk (file, audio, c.type, c.text)) << c.name;

        OndelProcessor processor;
        ASSERT_TRUE (processor.loadSampleFile (file)) << c.name;
        const auto& loaded = *processor.sampleData->buffer;
        ASSERT_EQ (loaded.getNumSamples(), 200) << c.name;

        // Exact equality, not a tolerance: the XML chunk must not change a single decoded sample.
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (loaded.getSample (0, i), expected.audio.getSample (0, i)) << c.name << " " << i;
    }
}

TEST (Loader, MetadataChunksThatFitTheirFilesLoadAsBefore)
{
    // Fills the BWAV metadata with loops, cue points, labels, a region, an artist, a note range,
    // acid beats and an ASWG project containing an ampersand, so the writer produces many kinds of
    // chunk for the reader to parse.
    auto wavMetadata = juce::WavAudioFormat::createBWAVMetadata ("a take", "ondel", "ref", juce::Time (2024, 1, 2, 3, 4), 4410, "A=PCM");
    wavMetadata.set ("NumSampleLoops", "2");
    wavMetadata.set ("Loop0Start", "100");
    wavMetadata.set ("Loop0End", "900");
    wavMetadata.set ("Loop1Start", "1000");
    wavMetadata.set ("Loop1End", "4000");
    wavMetadata.set ("NumCuePoints", "2");
    wavMetadata.set ("Cue0Identifier", "1");
    wavMetadata.set ("Cue0Offset", "10");
    wavMetadata.set ("Cue1Identifier", "2");
    wavMetadata.set ("Cue1Offset", "2000");
    wavMetadata.set ("NumCueLabels", "2");
    wavMetadata.set ("CueLabel0Identifier", "1");
    wavMetadata.set ("CueLabel0Text", "odd");
    wavMetadata.set ("CueLabel1Identifier", "2");
    wavMetadata.set ("CueLabel1Text", "even");
    wavMetadata.set ("NumCueRegions", "1");
    wavMetadata.set ("CueRegion0Identifier", "1");
    wavMetadata.set ("CueRegion0SampleLength", "500");
    wavMetadata.set ("CueRegion0Text", "a region");
    wavMetadata.set (juce::WavAudioFormat::riffInfoArtist, "someone");
    wavMetadata.set ("LowNote", "10");
    wavMetadata.set ("HighNote", "100");
    wavMetadata.set (juce::WavAudioFormat::acidBeats, "8");
    wavMetadata.set (juce::WavAudioFormat::aswgProject, "Rock & Roll");

    juce::StringPairArray aiffMetadata;
    aiffMetadata.set ("NumCuePoints", "3");
    aiffMetadata.set ("NumCueLabels", "3");

    // "marker " has seven characters, so paddedRight gives labels of 7, 8 and 9 characters, both
    // odd and even lengths.
    for (int i = 0; i < 3; ++i)
    {
        aiffMetadata.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        aiffMetadata.set ("Cue" + juce::String (i) + "Offset", juce::String (i * 1000));
        aiffMetadata.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        aiffMetadata.set ("CueLabel" + juce::String (i) + "Text", juce::String ("marker ").paddedRight ('x', 7 + i));
    }

    aiffMetadata.set ("NumCueNotes", "1");
    aiffMetadata.set ("CueNote0Text", "a comment");
    aiffMetadata.set ("LowNote", "10");
    aiffMetadata.set ("HighNote", "100");

    const auto audio = fixtures::makeDistinctChannels (2, 4410, 44100.0);

    // As a field recorder writes it: five levels deep, escaped text, UTF-8.
    const std::string fieldRecording = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML><IXML_VERSION>2.10</IXML_VERSION>"
        "<ASWG><project>Rock &amp; Roll \xc3\xa9t\xc3\xa9</project></ASWG><TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
        "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom &lt;L&gt;</NAME><EXT><MIC>MS</MIC></EXT></TRACK>"
        "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Boom R</NAME></TRACK></TRACK_LIST></BWFXML>";

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
        const char* project; // the project's name the framework's reader finds in the iXML, if any
    } cases[] = {
        { "tagged.wav", [&] (const juce::File& f) { return fixtures::writeAudioFile (f, audio, 44100.0, 16, wavMetadata); },
          "Rock & Roll" },
        { "marked.aif", [&] (const juce::File& f) { return fixtures::writeAudioFile (f, audio, 44100.0, 16, aiffMetadata); },
          nullptr },
        { "field recording.wav", [&] (const juce::File& f) { return fixtures::writeWavWithXmlChunk (f, audio, "iXML", fieldRecording); },
          "Rock & Roll \xc3\xa9t\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        const auto file = fixtures::makeTempFile (c.name);
        ASSERT_TRUE (c.write (file)) << c.name;
        // The reference is the framework's own decode of the file, which must see all 4410 frames.
        const auto decoded = fixtures::readAudioFile (file);
        ASSERT_EQ (decoded.lengthInSamples, 4410) << c.name;

        // Only the WAV cases carry an iXML project. Reading it back with the framework's WAV
        // reader shows the metadata was written and parses before the processor sees it.
        if (c.project != nullptr)
        {
            juce::WavAudioFormat wav;
            // release() hands the stream to the reader, which deletes it as the second argument
            // asks.
            const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << c.name;
            EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::aswgProject], juce::String::fromUTF8 (c.project)) << c.name;
        }

        OndelProcessor processor;
        ASSERT_TRUE (processor.loadSampleFile (file)) << c.name;
        const auto& loaded = *processor.sampleData->buffer;
        ASSERT_EQ (loaded.getNumSamples(), 4410) << c.name;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4410; ++i)
                ASSERT_EQ (loaded.getSample (ch, i), decoded.audio.getSample (ch, i)) << c.name << " " << ch << " " << i;
    }
}

TEST (Loader, AWavWithUnpaddedChunksAfterAnOddDataChunkLoadsAndPlays)
{
    const double rate = 22050.0;
    const auto file = fixtures::makeTempFile ("tracker sample.wav");
    // 2425 frames at 22050 Hz, with the chunks after the data left unpadded by the fixture.
    ASSERT_TRUE (fixtures::writeWavWithUnpaddedChunks (file, fixtures::makeSine (1, 2425, rate, 441.0, 0.8f), rate));
    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_EQ (decoded.lengthInSamples, 2425);

    harness::ProcessorHarness h;
    harness::setParameter (h.processor, ondel::ids::sliceCount, 0.0f); // 4 slices
    ASSERT_TRUE (h.processor.loadSampleFile (file));
    const auto& loaded = *h.processor.sampleData->buffer;
    ASSERT_EQ (loaded.getNumSamples(), 2425);
    ASSERT_EQ (loaded.getNumChannels(), 1);

    for (int i = 0; i < 2425; ++i)
        ASSERT_EQ (loaded.getSample (0, i), decoded.audio.getSample (0, i)) << i;

    // Each of the four slices sounds.
    for (int note = 36; note < 40; ++note)
    {
        // Each render sends one note-on at frame 0. Notes 36 to 39 must each peak above 0.3 within
        // a 2048-frame block without going above 1.0.
        const auto out = h.render (2048, { { 0, harness::noteOn (note) } });
        EXPECT_GT (harness::peak (out, 0), 0.3f) << note;
        EXPECT_LE (harness::peak (out, 0), 1.0f) << note;
    }
}

TEST (Loader, HugeAndNonFiniteFloatSamplesAreBoundedAndHonestOnesKeptExactly)
{
    // The fixture's overloud float audio fills 400 frames, and its second 200 frames are replaced
    // by ordinary noise.
    auto audio = fixtures::makeOverloudFloatAudio (2, 400);
    // Honest values, loud ones too, in the second half.
    const auto honest = fixtures::makeNoise (2, 200, 1.5f);

    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 200, honest, ch, 0, 200);

    // Frames 300 and 301 hold edge values: a large and a very large magnitude, exactly
    // maxSampleMagnitude, and a tiny positive value that must survive unchanged.
    audio.setSample (0, 300, 32767.0f);
    audio.setSample (1, 300, -2147483648.0f);
    audio.setSample (0, 301, ondel::maxSampleMagnitude);
    audio.setSample (1, 301, 1.0e-30f);

    const auto file = fixtures::makeTempFile ("damaged float.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (file, audio, 44100.0, 32));
    // Confirms that the written file really starts with 1e38, so any bounding below is the
    // loader's doing.
    ASSERT_EQ (fixtures::readAudioFile (file).audio.getSample (0, 0), 1.0e38f);

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& loaded = *processor.sampleData->buffer;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto x = audio.getSample (ch, i);
            // The rule under test: a non-finite sample becomes 0, a magnitude above
            // maxSampleMagnitude becomes that bound with the sample's sign, and anything else is
            // kept exactly.
            const auto expected = ! std::isfinite (x) ? 0.0f
                                : std::abs (x) > ondel::maxSampleMagnitude ? std::copysign (ondel::maxSampleMagnitude, x)
                                                                           : x;
            ASSERT_EQ (loaded.getSample (ch, i), expected) << ch << " " << i;
        }
    }
}

// One named set of extreme settings: parameter values in each range's own units (cutoff 3000, gain
// 12), and the ids whose vary amount is set to the full 1.0.
struct ExtremeSettings
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
    std::vector<const char*> variedAtFullAmount;
};

// Lets the test framework print a case by its name instead of its bytes.
void PrintTo (const ExtremeSettings& settings, std::ostream* os)
{
    *os << settings.name;
}

class LoaderOverloudFloat : public ::testing::TestWithParam<ExtremeSettings> {};

// A ±1e38 square wave with NaN and infinities, played by 16 voices at once
// for a second and then left to ring out: every output sample stays finite.
TEST_P (LoaderOverloudFloat, NeverMakesTheOutputNonFinite)
{
    const auto& settings = GetParam();
    const auto file = fixtures::makeTempFile ("overloud.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (file, fixtures::makeOverloudFloatAudio (2, 48000, 1), 48000.0, 32));

    // 48 kHz with 512-frame blocks, matching the file's rate.
    harness::ProcessorHarness h (48000.0, 512);

    for (const auto& [id, value] : settings.parameters)
        h.setParameter (id, value);

    // Writes the full amount straight into vary for each listed id; updateActiveCount is called
    // once all of them are written, before the sample loads.
    for (const auto* id : settings.variedAtFullAmount)
        h.processor.vary.amounts[h.processor.vary.indexOfParameter (id)] = 1.0f;

    h.processor.vary.updateActiveCount();
    ASSERT_TRUE (h.processor.loadSampleFile (file));

    std::vector<harness::Event> notes;

    // Sixteen note-ons, 36 to 51, all at frame 0 of the first second.
    for (int note = 36; note < 52; ++note)
        notes.push_back ({ 0, harness::noteOn (note) });

    for (int second = 0; second < 4; ++second)
    {
        // Note-offs go out at the start of the second second, and seconds three and four let the
        // sound ring out.
        if (second == 1)
            for (int note = 36; note < 52; ++note)
                notes.push_back ({ 0, harness::noteOff (note) });

        const auto out = h.render (48000, notes);
        // Events are cleared after each render, so each note-on and note-off is sent only once.
        notes.clear();
        // ASSERT stops at the first second with a non-finite sample, naming the settings and the
        // second.
        ASSERT_TRUE (harness::allFinite (out)) << settings.name << ", second " << second;
    }
}

// The fourth argument names each instance after its settings: dry, loudest, driven and varied.
// filterType 2 and 0 are the table's BP and LP, bits 1 is the lowest setting and 15 one step below
// OFF, and delayTime 0 is the shortest division, 1/16.
INSTANTIATE_TEST_SUITE_P (Files, LoaderOverloudFloat, ::testing::Values (
    ExtremeSettings { "dry", {}, {} },
    ExtremeSettings { "loudest", { { "gain", 12.0f }, { "resonance", 8.0f }, { "filterType", 2.0f }, { "cutoff", 3000.0f },
                                   { "lfoDepth", 1.0f }, { "lfoRate", 20.0f }, { "bits", 15.0f }, { "delayTime", 0.0f },
                                   { "delayFeedback", 0.95f }, { "delayMix", 1.0f }, { "width", 2.0f }, { "grain", 1.0f },
                                   { "grainMix", 1.0f }, { "grainSpray", 0.0f }, { "grainSize", 200.0f }, { "pitch", 24.0f },
                                   { "loop", 1.0f } }, {} },
    ExtremeSettings { "driven", { { "drive", 1.0f }, { "bits", 1.0f }, { "downsample", 40.0f },
                                  { "gateFx", 1.0f }, { "vinyl", 1.0f }, { "vinylAmount", 1.0f }, { "filterType", 0.0f },
                                  { "resonance", 8.0f }, { "cutoff", 20000.0f }, { "reverse", 1.0f }, { "doubleTime", 1.0f } }, {} },
    ExtremeSettings { "varied", { { "gain", 12.0f }, { "resonance", 8.0f }, { "delayFeedback", 0.95f }, { "delayMix", 1.0f },
                                  { "filterType", 1.0f } },
                      { "gain", "resonance", "cutoff", "pitch", "delayFeedback", "bits", "width", "grainMix" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
