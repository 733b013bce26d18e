#include <gtest/gtest.h>

#include "engine/Mp3Length.h"
#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

namespace
{
std::optional<juce::int64> countSamples (const juce::File& file, juce::int64 limit = (juce::int64) 1 << 40)
{
    juce::FileInputStream in (file);
    return ondel::countMpeg2Mp3Samples (in, limit);
}

/** A stream that counts the bytes read from it. */
class CountingStream final : public juce::InputStream
{
public:
    explicit CountingStream (const juce::MemoryBlock& bytes) : input (bytes, false) {}

    juce::int64 getTotalLength() override { return input.getTotalLength(); }
    juce::int64 getPosition() override { return input.getPosition(); }
    bool setPosition (juce::int64 position) override { return input.setPosition (position); }
    bool isExhausted() override { return input.isExhausted(); }

    int read (void* destination, int numBytes) override
    {
        const auto numRead = input.read (destination, numBytes);
        bytesRead += numRead;
        return numRead;
    }

    juce::int64 bytesRead = 0;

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

TEST (Mp3Length, DamagedStreamsAreReadAtMostTwice)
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
        }
    }

    CountingStream in (packedFrames);
    EXPECT_EQ (ondel::countMpeg2Mp3Samples (in, (juce::int64) 1 << 40), (juce::int64) ((size - 4) / 26 + 1) * 576);
}
