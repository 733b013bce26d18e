#include <gtest/gtest.h>

#include "engine/Mp3Length.h"
#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <cmath>
#include <ostream>

namespace
{
constexpr int mpeg1FrameSamples = 1152;
constexpr int mpeg2FrameSamples = 576;

struct Mp3Case
{
    const char* name;
    double rate;
    int channels;
    double seconds;
    int kilobitsPerSecond;
    int samplesPerFrame; // what the rate's MPEG version holds in a Layer III frame
};

void PrintTo (const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

/** The worst normalised correlation, window by window, between the source
    and the loaded channel read from offset on: near 1 only where the loaded
    audio is the source's, in its order. */
double worstWindowCorrelation (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& loaded,
                               int channel, juce::int64 offset, int window)
{
    auto worst = 1.0;

    for (int start = 0; start + window <= source.getNumSamples(); start += window)
    {
        double both = 0.0, s2 = 0.0, l2 = 0.0;

        for (int i = start; i < start + window; ++i)
        {
            const auto s = (double) source.getSample (channel, i);
            const auto l = (double) loaded.getSample (channel, (int) offset + i);
            both += s * l;
            s2 += s * s;
            l2 += l * l;
        }

        worst = juce::jmin (worst, l2 > 0.0 ? both / std::sqrt (s2 * l2) : 0.0);
    }

    return worst;
}

/** RMS of what a note plays of the record from 0.15 s to 0.3 s, on a
    processor of its own: past the codec's delay at the file's start. */
float noteRms (const ondel::SampleData& data, int note)
{
    harness::ProcessorHarness h;
    h.publish (data);
    h.render (7200, { { 0, harness::noteOn (note) } });
    return fixtures::rms (h.render (7200), 0);
}

std::optional<juce::int64> countSamples (const juce::File& file, juce::int64 limit = (juce::int64) 1 << 40)
{
    juce::FileInputStream in (file);
    return ondel::countMpeg2Mp3Samples (in, limit);
}

/** A stream that counts the bytes read from it and the questions about its length. */
class CountingStream final : public juce::InputStream
{
public:
    explicit CountingStream (const juce::MemoryBlock& bytes) : input (bytes, false) {}

    juce::int64 getPosition() override { return input.getPosition(); }
    bool setPosition (juce::int64 position) override { return input.setPosition (position); }
    bool isExhausted() override
    {
        ++lengthQueries;
        return input.isExhausted();
    }

    juce::int64 getTotalLength() override
    {
        ++lengthQueries;
        return input.getTotalLength();
    }

    int read (void* destination, int numBytes) override
    {
        const auto numRead = input.read (destination, numBytes);
        bytesRead += numRead;
        return numRead;
    }

    juce::int64 bytesRead = 0;
    int lengthQueries = 0; // what a file stream answers with a system call

private:
    juce::MemoryInputStream input;
};

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = fixtures::makeTempFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A 22.05 kHz mono MP3 of lame's, one second of a sweep at 64 kbit/s. */
juce::File writeMpeg2Mp3 (const juce::String& name)
{
    const auto file = fixtures::makeTempFile (name);
    return fixtures::writeMp3 (file, fixtures::makeSweep (1, 22050, 22050.0, 200.0, 800.0), 22050.0, 64) ? file
                                                                                                          : juce::File();
}
} // namespace

class LoaderMp3Length : public ::testing::TestWithParam<Mp3Case> {};

TEST_P (LoaderMp3Length, LoadsTheAudioOfEveryFrameInOrderAndEverySliceSounds)
{
    const auto& c = GetParam();
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto length = (int) (c.rate * c.seconds);
    const auto source = fixtures::makeSweep (c.channels, length, c.rate, 200.0, 800.0);
    const auto file = fixtures::makeTempFile (juce::String (c.name) + ".mp3");
    ASSERT_TRUE (fixtures::writeMp3 (file, source, c.rate, c.kilobitsPerSecond));

    // lame gives back the source's length once it has cut what its encoder
    // added; with that added back, every sample of every frame, as the
    // framework's decoder makes them.
    const auto reference = fixtures::decodeWithLame (file);
    ASSERT_TRUE (reference.ok);
    ASSERT_EQ (reference.audio.getNumSamples(), length);
    const auto expected = reference.untrimmedLength();
    ASSERT_EQ (expected % c.samplesPerFrame, 0);

    // The framework's reader on its own counts 1,152 samples a frame.
    const auto plain = fixtures::readAudioFile (file);
    ASSERT_DOUBLE_EQ (plain.sampleRate, c.rate);
    ASSERT_EQ (plain.lengthInSamples, expected / c.samplesPerFrame * mpeg1FrameSamples);

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& data = *processor.sampleData;
    const auto& loaded = *data.buffer;
    const auto loadedLength = loaded.getNumSamples();

    // The source's length: lame's tag gives the delay and padding it added.
    EXPECT_EQ (loadedLength, length) << "the file's frames hold " << expected;

    // The reader's own samples, bit for bit, from the encoder's and the
    // decoder's delay on (lame reports the two together).
    ASSERT_LE (reference.skippedAtStart + loadedLength, plain.audio.getNumSamples());
    int differing = 0;
    for (int ch = 0; ch < loaded.getNumChannels(); ++ch)
        for (int i = 0; i < loadedLength; ++i)
            differing += loaded.getSample (ch, i) != plain.audio.getSample (ch, (int) reference.skippedAtStart + i) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // The source itself, in its order, from the first sample on.
    for (int ch = 0; ch < loaded.getNumChannels(); ++ch)
        EXPECT_GT (worstWindowCorrelation (source, loaded, ch, 0, 2048), 0.99) << "channel " << ch;

    // The grid spreads over the audio: the middle and last slices sound as the first does.
    ASSERT_EQ (data.getNumSlices(), 16);
    const auto first = noteRms (data, 36);
    EXPECT_GT (first, 0.2f);
    for (const auto note : { 44, 51 })
        EXPECT_GT (noteRms (data, note), 0.5f * first) << "note " << note;
}

INSTANTIATE_TEST_SUITE_P (Files, LoaderMp3Length, ::testing::Values (
    Mp3Case { "mpeg2_22050Hz_mono_64k", 22050.0, 1, 8.0, 64, mpeg2FrameSamples },
    Mp3Case { "mpeg2_16000Hz_stereo_64k", 16000.0, 2, 5.0, 64, mpeg2FrameSamples },
    Mp3Case { "mpeg25_8000Hz_mono_32k", 8000.0, 1, 6.0, 32, mpeg2FrameSamples },
    // 800 seconds claimed (1,152 samples a frame): 400 decode.
    Mp3Case { "mpeg25_8000Hz_mono_400s", 8000.0, 1, 400.0, 32, mpeg2FrameSamples },
    Mp3Case { "mpeg1_44100Hz_stereo_128k", 44100.0, 2, 4.0, 128, mpeg1FrameSamples }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Mp3Length, CountsEveryFrameOfAnMpeg2FileAndLeavesMpeg1ToTheReader)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto mpeg2 = writeMpeg2Mp3 ("low.mp3");
    ASSERT_TRUE (mpeg2.existsAsFile());
    EXPECT_EQ (countSamples (mpeg2), fixtures::decodeWithLame (mpeg2).untrimmedLength());
    EXPECT_EQ (countSamples (mpeg2, 1000), 1000);

    const auto mpeg1 = fixtures::makeTempFile ("high.mp3");
    ASSERT_TRUE (fixtures::writeMp3 (mpeg1, fixtures::makeSine (2, 44100, 44100.0, 440.0), 44100.0));
    EXPECT_FALSE (countSamples (mpeg1).has_value());
}

TEST (Mp3Length, AnId3v2TagInFrontChangesNothing)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto plain = writeMpeg2Mp3 ("plain.mp3");
    ASSERT_TRUE (plain.existsAsFile());

    // ID3v2.3: a title frame, then padding, 1,000 bytes after the header.
    juce::MemoryOutputStream tag;
    tag.write ("ID3\x03\x00\x00\x00\x00\x07\x68", 10);
    tag.write ("TIT2\x00\x00\x00\x06\x00\x00\x00Sweep", 16);
    tag.writeRepeatedByte (0, 1000 - 16);
    tag.write (contentOf (plain).getData(), contentOf (plain).getSize());
    const auto tagged = writeBytes ("tagged.mp3", tag.getMemoryBlock());

    EXPECT_EQ (countSamples (tagged), countSamples (plain));

    OndelProcessor a, b;
    ASSERT_TRUE (a.loadSampleFile (plain));
    ASSERT_TRUE (b.loadSampleFile (tagged));
    EXPECT_EQ (b.sampleData->buffer->getNumSamples(), a.sampleData->buffer->getNumSamples());
}

TEST (Mp3Length, StopsWhereTheReaderGivesUpLookingForAFrame)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto one = writeMpeg2Mp3 ("one.mp3");
    ASSERT_TRUE (one.existsAsFile());
    const auto frames = contentOf (one);
    const auto alone = countSamples (one);
    ASSERT_TRUE (alone.has_value());

    // Past 32 KB of bytes that hold no frame header the reader decodes no more.
    juce::MemoryBlock twice (frames);
    twice.append (juce::MemoryBlock (40000, true).getData(), 40000);
    twice.append (frames.getData(), frames.getSize());
    const auto file = writeBytes ("gap.mp3", twice);

    EXPECT_EQ (countSamples (file), alone);

    const auto decoded = fixtures::readAudioFile (file);
    ASSERT_GT (decoded.audio.getNumSamples(), (int) *alone);
    EXPECT_EQ (harness::peak (decoded.audio, 0, (int) *alone), 0.0f) << "the reader decodes nothing after the gap";
}

TEST (Mp3Length, DamagedStreamsAreReadAtMostTwiceTheirLengthAskedOnce)
{
    // An MPEG-2 Layer III header of 8 kbit/s at 22.05 kHz, mono: 26 bytes a frame.
    const juce::uint8 header[] = { 0xff, 0xf3, 0x10, 0xc0 };
    constexpr int size = 1 << 20;

    const auto packedFrames = [&]
    {
        juce::MemoryBlock bytes (size, true);
        for (int i = 0; i + 4 <= size; i += 26)
            bytes.copyFrom (header, i, 4);
        return bytes;
    }();
    const auto headersEverywhere = [&]
    {
        juce::MemoryBlock bytes (size, true);
        for (int i = 0; i + 4 <= size; i += 4)
            bytes.copyFrom (header, i, 4);
        return bytes;
    }();
    const auto randomBytes = [&]
    {
        juce::MemoryBlock bytes (size, true);
        juce::Random random (7);
        for (int i = 0; i < size; ++i)
            bytes[(size_t) i] = (char) random.nextInt (256);
        return bytes;
    }();
    const auto tagClaimsAll = [&]
    {
        juce::MemoryBlock bytes (size, true);
        bytes.copyFrom ("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 0, 10);
        bytes.copyFrom (header, 10, 4);
        return bytes;
    }();

    const struct { const char* name; const juce::MemoryBlock& bytes; } cases[] = {
        { "frames without audio", packedFrames }, { "a header in every four bytes", headersEverywhere },
        { "random bytes", randomBytes }, { "a tag that claims 256 MB", tagClaimsAll },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto limit : { (juce::int64) 100000, (juce::int64) 1 << 40 })
        {
            CountingStream in (c.bytes);
            const auto samples = ondel::countMpeg2Mp3Samples (in, limit);

            if (samples.has_value())
            {
                EXPECT_LE (*samples, limit);
            }

            EXPECT_LE (in.bytesRead, (juce::int64) 2 * size + (1 << 16));
            EXPECT_LE (in.lengthQueries, 1);
        }
    }

    CountingStream in (packedFrames);
    EXPECT_EQ (ondel::countMpeg2Mp3Samples (in, (juce::int64) 1 << 40), (juce::int64) ((size - 4) / 26 + 1) * 576);
}

namespace
{
/** The bytes of the file's first frame, lame's tag frame: an MPEG-2 Layer
    III frame of kbps × 72,000 / rate bytes and its padding byte. */
int firstFrameBytes (const juce::MemoryBlock& bytes)
{
    static constexpr int kbps[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static constexpr int rates[] = { 22050, 24000, 16000 };
    const auto b2 = (juce::uint8) bytes[2];
    return kbps[b2 >> 4] * 72000 / rates[(b2 >> 2) & 3] + ((b2 >> 1) & 1);
}

/** count MPEG-2 frames (22.05 kHz, 64 kbit/s, mono, 208 bytes), each a
    valid header over random bytes. */
juce::MemoryBlock headersOverRandomPayload (int count)
{
    const juce::uint8 header[] = { 0xff, 0xf3, 0x80, 0xc4 };
    juce::MemoryBlock bytes ((size_t) count * 208, true);
    juce::Random random (11);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    for (int f = 0; f < count; ++f)
        bytes.copyFrom (header, f * 208, 4);

    return bytes;
}
} // namespace

TEST (Mp3Length, ATagFrameAfterAGapIsSkippedAsTheReaderSkipsIt)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto one = writeMpeg2Mp3 ("one.mp3");
    ASSERT_TRUE (one.existsAsFile());
    const auto frames = contentOf (one);
    const auto tagBytes = (size_t) firstFrameBytes (frames);
    ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (frames.getData()) + 13, 4), "Info");

    // After a gap the reader decodes the frame it finds, and looks for a tag
    // at the next: here the tag frame twice, then the file's audio again.
    juce::MemoryBlock joined (frames);
    joined.append (juce::MemoryBlock (1000, true).getData(), 1000);
    joined.append (frames.getData(), tagBytes);
    joined.append (frames.getData(), frames.getSize());
    const auto file = writeBytes ("tag-after-gap.mp3", joined);

    // Both decodes end on a block of silence the reader makes at the end of
    // a stream, which no frame holds: compare what the second copy adds.
    const auto added = fixtures::samplesTheMp3ReaderDecodes (file) - fixtures::samplesTheMp3ReaderDecodes (one);
    ASSERT_EQ (added, *countSamples (one) + 576) << "the reader decodes the first copy of the tag frame, not the second";
    EXPECT_EQ (*countSamples (file) - *countSamples (one), added);
}

TEST (LoaderMp3Length, KeepsNoMoreThanTheReaderDecodes)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    // Frames the decoder drops: headers over random payload.
    const auto random = writeBytes ("random-payload.mp3", headersOverRandomPayload (300));

    // Bytes after the last frame of a real file without a tag, with headers in them.
    const auto real = fixtures::makeTempFile ("real.mp3");
    ASSERT_TRUE (fixtures::writeMp3 (real, fixtures::makeSweep (1, 22050, 22050.0, 200.0, 800.0), 22050.0,
                                     { "-t", "--cbr", "-b", "64" }));
    auto junk = contentOf (real);
    const auto realSize = junk.getSize();
    junk.append (headersOverRandomPayload (12).getData(), 12 * 208);
    for (size_t i = realSize + 100; i + 4 < junk.getSize(); i += 397)
        junk[i] = (char) 0xff, junk[i + 1] = (char) 0xf3;
    const auto withJunk = writeBytes ("junk-after.mp3", junk);

    for (const auto& file : { random, withJunk })
    {
        SCOPED_TRACE (file.getFileName());
        const auto decoded = fixtures::samplesTheMp3ReaderDecodes (file);
        ASSERT_GT (decoded, 0);

        // The walk alone counts frames the decoder then drops.
        juce::FileInputStream in (file);
        EXPECT_GT (ondel::countMpeg2Mp3Samples (in, (juce::int64) 1 << 40).value_or (0), decoded);

        OndelProcessor processor;
        ASSERT_TRUE (processor.loadSampleFile (file));
        EXPECT_EQ (processor.sampleData->buffer->getNumSamples(), decoded);
    }

    // The real file's audio is all there, and the junk adds nothing the reader drops.
    OndelProcessor a, b;
    ASSERT_TRUE (a.loadSampleFile (real));
    ASSERT_TRUE (b.loadSampleFile (withJunk));
    const auto& clean = *a.sampleData->buffer;
    const auto& damaged = *b.sampleData->buffer;
    ASSERT_GE (damaged.getNumSamples(), clean.getNumSamples());
    int differing = 0;
    for (int i = 0; i < clean.getNumSamples(); ++i)
        differing += clean.getSample (0, i) != damaged.getSample (0, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
