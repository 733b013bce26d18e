/*
 * Tests the audio fixture helpers that the other tests build on. Buffers are written to temporary
 * files in each supported format and read back, through a plain writer, a block-by-block streamed
 * writer and an external MP3 encoder, and the decoded length, rate, channel count and samples are
 * checked. Further cases check which requests the writers turn down, that damaged or non-audio
 * files fail to open, where temporary files land, and that burst trains put their energy exactly
 * where asked.
 */
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row of the round-trip table; lossless rows are compared sample by sample, the others only by
// per-channel RMS.
struct RoundTripCase
{
    const char* extension;
    int numChannels;
    int bitsPerSample;
    bool lossless;
};

// Lets gtest print a case as its extension, channels and bits when a parameterised test fails.
std::ostream& operator<< (std::ostream& os, const RoundTripCase& c)
{
    return os << c.extension << ", " << c.numChannels << " ch, " << c.bitsPerSample << " bit";
}

class FixtureRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P (FixtureRoundTrip, BasicFormatsReadBackWhatWasWritten)
{
    const auto& c = GetParam();
    // Half a second at 44100 Hz.
    const auto numSamples = 22050;
    const auto original = fixtures::makeDistinctChannels (c.numChannels, numSamples, 44100.0);
    const auto file = fixtures::makeTempFile (juce::String ("round trip") + c.extension);

    ASSERT_TRUE (fixtures::writeAudioFile (file, original, 44100.0, c.bitsPerSample));

    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_TRUE (decoded.opened) << file.getFullPathName();
    EXPECT_EQ (decoded.numChannels, c.numChannels);
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    ASSERT_EQ (decoded.lengthInSamples, numSamples);

    for (int ch = 0; ch < c.numChannels; ++ch)
    {
        if (c.lossless)
        {
            // Slightly more than one quantisation step: at 16 bits it is 1.01 / 32768, about
            // 3.08e-5, and at 24 bits 1.01 / 8388608.
            const auto tolerance = 1.01f / (float) (1 << (c.bitsPerSample - 1));
            auto worst = 0.0f;

            for (int i = 0; i < numSamples; ++i)
                worst = juce::jmax (worst, std::abs (decoded.audio.getSample (ch, i) - original.getSample (ch, i)));

            // The largest error over the whole channel must stay within the tolerance, so a single
            // bad sample fails the check.
            EXPECT_LE (worst, tolerance) << "channel " << ch;
        }
        else if (! (c.numChannels == 6 && ch == 5))
        {
            // (Vorbis maps six channels as 5.1 and low-passes its LFE channel, the last.)
            EXPECT_NEAR (fixtures::rms (decoded.audio, ch), fixtures::rms (original, ch),
                         0.1f * fixtures::rms (original, ch)) << "channel " << ch;
        }
    }
}

// The ".WAV" row requires the writer and reader to accept an upper-case extension, and the
// six-channel rows cover layouts with more than stereo.
INSTANTIATE_TEST_SUITE_P (Writers, FixtureRoundTrip, ::testing::Values (
    RoundTripCase { ".wav", 1, 16, true }, RoundTripCase { ".wav", 2, 24, true },
    RoundTripCase { ".wav", 6, 16, true }, RoundTripCase { ".WAV", 2, 16, true },
    RoundTripCase { ".aif", 2, 16, true }, RoundTripCase { ".aiff", 1, 24, true },
    RoundTripCase { ".flac", 2, 16, true }, RoundTripCase { ".flac", 1, 24, true },
    RoundTripCase { ".flac", 6, 16, true },
    RoundTripCase { ".ogg", 1, 16, false }, RoundTripCase { ".ogg", 2, 16, false },
    RoundTripCase { ".ogg", 6, 16, false }));

// Nothing writes MP3 or .txt here, FLAC at 32 bits is refused, and so is a buffer with no
// channels.
TEST (FixtureWriters, RefuseWhatTheyCannotWrite)
{
    const auto sine = fixtures::makeSine (2, 1000, 44100.0, 440.0);
    EXPECT_FALSE (fixtures::writeAudioFile (fixtures::makeTempFile ("x.mp3"), sine, 44100.0));
    EXPECT_FALSE (fixtures::writeAudioFile (fixtures::makeTempFile ("x.txt"), sine, 44100.0));
    EXPECT_FALSE (fixtures::writeAudioFile (fixtures::makeTempFile ("x.flac"), sine, 44100.0, 32));
    EXPECT_FALSE (fixtures::writeAudioFile (fixtures::makeTempFile ("x.wav"), juce::AudioBuffer<float>(), 44100.0));
}

// Two channels with zero frames are accepted, unlike the empty buffer above, and the file reads
// back with length 0.
TEST (FixtureWriters, AFileOfZeroFramesStillOpens)
{
    const auto file = fixtures::makeTempFile ("empty.wav");
    ASSERT_TRUE (fixtures::writeAudioFile (file, fixtures::makeSilence (2, 0), 44100.0));

    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_TRUE (decoded.opened);
    EXPECT_EQ (decoded.lengthInSamples, 0);
}

TEST (FixtureWriters, StreamedWriterWritesEveryBlockInOrder)
{
    // 200000 frames, cut into blocks by the streamed writer; the callback gets each block and the
    // index of its first frame.
    const auto numFrames = (juce::int64) 200000; // several blocks and a partial one
    const auto file = fixtures::makeTempFile ("ramp.flac");

    ASSERT_TRUE (fixtures::writeAudioFileStreamed (file, 2, numFrames, 48000.0,
                                                   [] (juce::AudioBuffer<float>& block, juce::int64 first)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // A ramp that repeats every 1000 frames and runs from -0.5 to 0.499, so a block
            // written late or twice shows up as a wrong value at a known index.
            const auto value = (float) ((first + i) % 1000) / 1000.0f - 0.5f;
            block.setSample (0, i, value);
            block.setSample (1, i, -value);
        }
    }, 24));

    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_TRUE (decoded.opened);
    EXPECT_EQ (decoded.sampleRate, 48000.0);
    ASSERT_EQ (decoded.lengthInSamples, numFrames);

    // Checks the first and last frames and both sides of 65536; for example i = 150001 gives 1 /
    // 1000 - 0.5 = -0.499 on the left and 0.499 on the right.
    for (const int i : { 0, 65535, 65536, 150001, 199999 })
    {
        const auto expected = (float) (i % 1000) / 1000.0f - 0.5f;
        EXPECT_NEAR (decoded.audio.getSample (0, i), expected, 1.0e-6f) << i;
        EXPECT_NEAR (decoded.audio.getSample (1, i), -expected, 1.0e-6f) << i;
    }
}

// Skipped, not failed, when the external encoder cannot be found.
TEST (FixtureMp3, LameEncodesFilesTheBasicFormatsDecode)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    for (int numChannels : { 1, 2 })
    {
        const auto numSamples = 44100;
        const auto original = fixtures::makeDistinctChannels (numChannels, numSamples, 44100.0);
        const auto file = fixtures::makeTempFile ("encoded.mp3");

        ASSERT_TRUE (fixtures::writeMp3 (file, original, 44100.0));

        const auto decoded = fixtures::readAudioFile (file);
        ASSERT_TRUE (decoded.opened) << "no basic format reads MP3: is JUCE_USE_MP3AUDIOFORMAT set?";
        EXPECT_EQ (decoded.numChannels, numChannels);
        EXPECT_EQ (decoded.sampleRate, 44100.0);

        // Encoder delay and padding make it longer, by less than three frames of 1152.
        EXPECT_GE (decoded.lengthInSamples, numSamples);
        // The bound is 44100 + 3456 samples.
        EXPECT_LT (decoded.lengthInSamples, numSamples + 3 * 1152);

        for (int ch = 0; ch < numChannels; ++ch)
            EXPECT_NEAR (fixtures::rms (decoded.audio, ch), fixtures::rms (original, ch),
                         0.15f * fixtures::rms (original, ch)) << numChannels << " channels, channel " << ch;
    }
}

// Runs once per extension with four kinds of unreadable file: a short header, an empty file,
// random bytes and text.
class FixtureDamaged : public ::testing::TestWithParam<const char*> {};

TEST_P (FixtureDamaged, DamagedFilesOpenWithNoFormat)
{
    const juce::String ext (GetParam());

    const auto truncated = fixtures::makeTempFile ("truncated" + ext);
    ASSERT_TRUE (fixtures::writeTruncatedHeader (truncated));
    // The default truncated header is 20 bytes long.
    EXPECT_EQ (truncated.getSize(), 20);
    EXPECT_FALSE (fixtures::readAudioFile (truncated).opened);

    const auto empty = fixtures::makeTempFile ("empty" + ext);
    ASSERT_TRUE (fixtures::writeTruncatedHeader (empty, 0));
    EXPECT_TRUE (empty.existsAsFile());
    EXPECT_EQ (empty.getSize(), 0);
    EXPECT_FALSE (fixtures::readAudioFile (empty).opened);

    const auto noise = fixtures::makeTempFile ("noise" + ext);
    ASSERT_TRUE (fixtures::writeRandomBytes (noise, 4096));
    EXPECT_EQ (noise.getSize(), 4096);
    EXPECT_FALSE (fixtures::readAudioFile (noise).opened);

    const auto text = fixtures::makeTempFile ("text" + ext);
    ASSERT_TRUE (fixtures::writeTextFile (text));
    EXPECT_FALSE (fixtures::readAudioFile (text).opened);
}

INSTANTIATE_TEST_SUITE_P (Formats, FixtureDamaged, ::testing::Values (".wav", ".aif", ".aiff", ".flac", ".ogg"));

TEST (FixtureDamagedAudio, AWavCutShortStillOpensAndDecodesItsFirstPart)
{
    const auto original = fixtures::makeDistinctChannels (2, 44100, 44100.0);
    const auto file = fixtures::makeTempFile ("cut short.wav");
    ASSERT_TRUE (fixtures::writeTruncatedAudio (file, original, 44100.0, 0.5));
    // The bound counts 16-bit stereo data as 176400 bytes whole and 88200 at half, plus 100 bytes
    // for the header.
    EXPECT_LT (file.getSize(), 44100 * 2 * 2 / 2 + 100);

    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_TRUE (decoded.opened);
    // Half of 44100 is 22050, so 20000 frames sit well inside what should survive.
    ASSERT_GE (decoded.lengthInSamples, 20000);

    for (int i = 0; i < 20000; i += 997)
        EXPECT_NEAR (decoded.audio.getSample (1, i), original.getSample (1, i), 1.0e-4f) << i;
}

// Every test run has one folder under the system temp directory, and the same path is returned on
// each call.
TEST (FixtureTempFiles, LiveInOneFolderPerRunAndKeepTheirNames)
{
    const auto run = fixtures::testRunDirectory();
    EXPECT_TRUE (run.isDirectory());
    EXPECT_TRUE (run.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_EQ (fixtures::testRunDirectory(), run);

    const auto a = fixtures::makeTempFile ("Break_174bpm.wav");
    // A second request for the same name gives a different file with the same name, so each file
    // gets a folder of its own inside the run folder.
    const auto b = fixtures::makeTempFile ("Break_174bpm.wav");
    EXPECT_EQ (a.getFileName(), "Break_174bpm.wav");
    EXPECT_NE (a, b);
    // The path is only reserved; the file does not exist until something writes it.
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (a.isAChildOf (run));
    EXPECT_TRUE (a.getParentDirectory().isDirectory());

    const auto dir = fixtures::makeTempDirectory();
    EXPECT_TRUE (dir.isDirectory());
    EXPECT_TRUE (dir.isAChildOf (run));
}

TEST (FixtureSignals, BurstsHaveExactFrameEnergyAndStartPositive)
{
    // The checks below read each triple as start frame, level and length; the second burst asks
    // for 5000 frames but is cut at the 4096-frame end.
    const auto audio = fixtures::makeBurstTrain (2, 4096, { { 1024, 0.5f, 512 }, { 3000, 0.25f, 5000 } });

    // The frames before the first burst must be exactly silent, not just quiet.
    EXPECT_EQ (audio.getRMSLevel (0, 0, 1024), 0.0f);
    EXPECT_FLOAT_EQ (audio.getRMSLevel (0, 1024, 512), 0.5f);
    EXPECT_FLOAT_EQ (audio.getRMSLevel (1, 1024, 512), 0.5f);
    EXPECT_EQ (audio.getRMSLevel (1, 1536, 1464), 0.0f);
    EXPECT_FLOAT_EQ (audio.getRMSLevel (0, 3000, 1096), 0.25f);
    // Each burst's first sample is positive.
    EXPECT_GT (audio.getSample (0, 1024), 0.0f);
    EXPECT_GT (audio.getSample (0, 3000), 0.0f);
}
} // namespace
