/*
 * Checks that OndelProcessor loads lame-encoded MP3 files at the length of the audio given to the
 * encoder, with the encoder's delay and padding taken off when the tag frame records them. Each
 * parameterised case builds a two-second burst loop with makeLoop, encodes it through
 * fixtures::writeMp3 with the case's lame options, loads it, and compares the result with the
 * source by cross-correlation (correlationAt, bestLag) and by RMS at each slice start. Untagged
 * files are compared sample by sample with decodeEverything, which keeps reading the framework's
 * reader past the length it claims. The tag test patches the frame count and delay/padding fields
 * that findTagFields locates, using writeBigEndian, and checks that the loaded length never
 * exceeds what decodes. The last test cuts files short and checks the 600-second cap.
 */
#include <gtest/gtest.h>

#include "engine/Mp3Gapless.h"
#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"

#include <cmath>
#include <cstring>
#include <ostream>

namespace
{
// One encoding case: name becomes both the gtest test name and part of the temp file name, rate
// and channels shape the source loop, and lameOptions go to the encoder in order.
struct LoopCase
{
    const char* name;
    double rate;
    int channels;
    // Copied in order into a juce::StringArray by optionsOf, or after "-t" in the untagged test.
    std::vector<const char*> lameOptions;
};

// gtest calls this overload to print a case by its name alone in failure messages.
void PrintTo (const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr double loopSeconds = 2.0;
constexpr double burstSeconds = 0.01;
// The number of evenly spaced bursts, which is also the slice count the loaded sample must report.
constexpr int sixteenths = 16;

/** A loop with a 10 ms burst opening each sixteenth, and nothing between. */
juce::AudioBuffer<float> makeLoop (int channels, double rate)
{
    // At 44100 Hz the loop is 88200 samples; at 8000 Hz it is 16000.
    const auto length = (int) (rate * loopSeconds);
    std::vector<fixtures::Burst> bursts;

    for (int i = 0; i < sixteenths; ++i)
        bursts.push_back ({ i * length / sixteenths, 0.8f, (int) (rate * burstSeconds) });

    return fixtures::makeBurstTrain (channels, length, bursts);
}

/** The normalised correlation of channel 0 of loaded, moved by lag, with the source's. */
double correlationAt (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& loaded, int lag)
{
    // The sums cover only the samples both buffers share at this lag. A negative lag starts the
    // source at -lag so that the loaded index never drops below zero.
    double both = 0.0, s2 = 0.0, l2 = 0.0;

    for (int i = juce::jmax (0, -lag); i < source.getNumSamples() && i + lag < loaded.getNumSamples(); ++i)
    {
        const auto s = (double) source.getSample (0, i);
        const auto l = (double) loaded.getSample (0, i + lag);
        both += s * l;
        s2 += s * s;
        l2 += l * l;
    }

    // A silent loaded overlap returns 0 rather than dividing by zero.
    return l2 > 0.0 ? both / std::sqrt (s2 * l2) : 0.0;
}

/** The lag within maxLag either way at which loaded lines up best with the source. */
int bestLag (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& loaded, int maxLag)
{
    // Only a strictly greater correlation replaces best, so ties keep the earliest lag. With
    // maxLag 48 this tries 97 lags.
    int best = -maxLag;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (correlationAt (source, loaded, lag) > correlationAt (source, loaded, best))
            best = lag;

    return best;
}

float rmsOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;

    // Reads length samples from start, so the caller must keep start + length inside the buffer.
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return (float) std::sqrt (sum / length);
}

juce::StringArray optionsOf (const LoopCase& c)
{
    juce::StringArray options;

    for (const auto* option : c.lameOptions)
        options.add (option);

    return options;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File writeBytes (const juce::String& name, const void* data, size_t size)
{
    const auto file = fixtures::makeTempFile (name);
    file.replaceWithData (data, size);
    return file;
}

/** Where lame's tag frame keeps its frame count and where its delay and
    padding start (all four fields present, as lame writes them). */
struct TagFields
{
    // Byte offset of the 4-byte frame count, 8 bytes past the tag word.
    size_t frames = 0;
    // Byte offset of the 3 bytes holding delay and padding at 12 bits each, 141 bytes past the tag
    // word.
    size_t gap = 0;
};

TagFields findTagFields (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const char*> (bytes.getData());

    // Takes the first "Info" or "Xing" in the file. The i + 200 bound keeps the 3-byte write at i
    // + 141 inside the block. If neither word is found, both offsets stay 0, which the tag test
    // rejects.
    for (size_t i = 0; i + 200 < bytes.getSize(); ++i)
        if (std::memcmp (d + i, "Info", 4) == 0 || std::memcmp (d + i, "Xing", 4) == 0)
            return { i + 8, i + 141 };

    return {};
}

void writeBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value, int numBytes)
{
    // Writes the low numBytes bytes of value, most significant first. For example, 0x2403E8 in 3
    // bytes becomes 0x24, 0x03, 0xE8. Any higher bytes of value are dropped.
    for (int i = 0; i < numBytes; ++i)
        bytes[at + (size_t) i] = (char) (value >> (8 * (numBytes - 1 - i)));
}

int loadedLength (const juce::File& file)
{
    OndelProcessor processor;
    // -1 marks a file the processor refuses, which the cut-file test allows.
    return processor.loadSampleFile (file) ? processor.sampleData->buffer->getNumSamples() : -1;
}
} // namespace

class LoaderMp3Gapless : public ::testing::TestWithParam<LoopCase> {};

TEST_P (LoaderMp3Gapless, ALoopLoadsAtItsOwnLengthWithEverySliceOnItsHit)
{
    const auto& c = GetParam();
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto source = makeLoop (c.channels, c.rate);
    const auto file = fixtures::makeTempFile (juce::String (c.name) + ".mp3");
    ASSERT_TRUE (fixtures::writeMp3 (file, source, c.rate, optionsOf (c)));

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& data = *processor.sampleData;
    const auto& loaded = *data.buffer;

    ASSERT_EQ (loaded.getNumChannels(), c.channels);
    // The loaded length must be within one sample of the source length, so delay and padding are
    // both gone.
    EXPECT_NEAR (loaded.getNumSamples(), source.getNumSamples(), 1);

    // The source's first sample is the sample's first.
    EXPECT_EQ (bestLag (source, loaded, 48), 0);
    // A lag of 0 could still be the best of several poor fits, so the match at 0 must also be
    // strong.
    EXPECT_GT (correlationAt (source, loaded, 0), 0.5);

    // Each grid slice opens with its burst, as the source's slices do.
    ASSERT_EQ (data.getNumSlices(), sixteenths);
    // RMS is taken over one burst's length from each slice start, in every channel, and must
    // exceed 0.3.
    const auto burst = (int) (c.rate * burstSeconds);
    for (int s = 0; s < sixteenths; ++s)
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_GT (rmsOf (loaded, ch, data.sliceStarts[(size_t) s], burst), 0.3f) << "slice " << s << ", channel " << ch;
}

// The cases cover the mpeg1, mpeg2 and mpeg25 rate families with constant, variable and average
// bitrate options. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P (Files, LoaderMp3Gapless, ::testing::Values (
    LoopCase { "mpeg1_44100Hz_stereo_cbr192", 44100.0, 2, { "--cbr", "-b", "192" } },
    LoopCase { "mpeg1_44100Hz_mono_vbr2", 44100.0, 1, { "-V", "2" } },
    LoopCase { "mpeg1_44100Hz_stereo_abr128", 44100.0, 2, { "--abr", "128" } },
    LoopCase { "mpeg1_48000Hz_mono_cbr128", 48000.0, 1, { "--cbr", "-b", "128" } },
    LoopCase { "mpeg1_48000Hz_stereo_vbr2", 48000.0, 2, { "-V", "2" } },
    LoopCase { "mpeg1_48000Hz_mono_abr160", 48000.0, 1, { "--abr", "160" } },
    LoopCase { "mpeg1_32000Hz_stereo_cbr96", 32000.0, 2, { "--cbr", "-b", "96" } },
    LoopCase { "mpeg1_32000Hz_mono_vbr4", 32000.0, 1, { "-V", "4" } },
    LoopCase { "mpeg1_32000Hz_stereo_abr96", 32000.0, 2, { "--abr", "96" } },
    LoopCase { "mpeg2_22050Hz_mono_cbr64", 22050.0, 1, { "--cbr", "-b", "64" } },
    LoopCase { "mpeg2_22050Hz_stereo_vbr2", 22050.0, 2, { "-V", "2" } },
    LoopCase { "mpeg2_22050Hz_mono_abr64", 22050.0, 1, { "--abr", "64" } },
    LoopCase { "mpeg2_24000Hz_stereo_cbr64", 24000.0, 2, { "--cbr", "-b", "64" } },
    LoopCase { "mpeg2_24000Hz_mono_vbr4", 24000.0, 1, { "-V", "4" } },
    LoopCase { "mpeg2_24000Hz_stereo_abr80", 24000.0, 2, { "--abr", "80" } },
    LoopCase { "mpeg2_16000Hz_mono_cbr48", 16000.0, 1, { "--cbr", "-b", "48" } },
    LoopCase { "mpeg2_16000Hz_stereo_vbr2", 16000.0, 2, { "-V", "2" } },
    LoopCase { "mpeg2_16000Hz_mono_abr48", 16000.0, 1, { "--abr", "48" } },
    LoopCase { "mpeg25_11025Hz_stereo_cbr32", 11025.0, 2, { "--cbr", "-b", "32" } },
    LoopCase { "mpeg25_11025Hz_mono_vbr4", 11025.0, 1, { "-V", "4" } },
    LoopCase { "mpeg25_11025Hz_stereo_abr40", 11025.0, 2, { "--abr", "40" } },
    LoopCase { "mpeg25_12000Hz_mono_cbr32", 12000.0, 1, { "--cbr", "-b", "32" } },
    LoopCase { "mpeg25_12000Hz_stereo_vbr2", 12000.0, 2, { "-V", "2" } },
    LoopCase { "mpeg25_12000Hz_mono_abr24", 12000.0, 1, { "--abr", "24" } },
    LoopCase { "mpeg25_8000Hz_stereo_cbr32", 8000.0, 2, { "--cbr", "-b", "32" } },
    LoopCase { "mpeg25_8000Hz_mono_vbr6", 8000.0, 1, { "-V", "6" } },
    LoopCase { "mpeg25_8000Hz_stereo_abr24", 8000.0, 2, { "--abr", "24" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

namespace
{
/** Everything the framework's reader decodes of a file, read past the
    length it claims until a read of its fails. */
juce::AudioBuffer<float> decodeEverything (const juce::File& file)
{
    // Uses the basic formats to get the framework's reader. A file none of them opens yields an
    // empty two-channel buffer.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> all (2, 0);

    if (reader == nullptr)
        return all;

    constexpr int step = 192;
    juce::AudioBuffer<float> piece (2, step);

    // Stops at the first failed read or at 100 times the length the reader claims. A claimed
    // length of 0 reads nothing.
    for (juce::int64 at = 0; at < 100 * reader->lengthInSamples; at += step)
    {
        // Cleared so that any samples a read does not write stay zero instead of holding the
        // previous piece.
        piece.clear();

        if (! reader->read (&piece, 0, step, at, true, true))
            break;

        // Grows by a whole step each time while keeping existing content, so the result is always
        // a multiple of 192 samples.
        all.setSize (2, all.getNumSamples() + step, true, true);

        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, all.getNumSamples() - step, piece, ch, 0, step);
    }

    return all;
}

// The same kind of cases, lame told to write no tag frame.
class LoaderMp3Untagged : public ::testing::TestWithParam<LoopCase> {};
} // namespace

TEST_P (LoaderMp3Untagged, LoadsEveryFrameTheReaderDecodesAsItDecodesThem)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const auto& c = GetParam();
    const auto source = makeLoop (c.channels, c.rate);
    const auto file = fixtures::makeTempFile ("untagged.mp3");
    // "-t" goes first, followed by the case's own options.
    juce::StringArray options { "-t" };

    for (const auto* option : c.lameOptions)
        options.add (option);

    ASSERT_TRUE (fixtures::writeMp3 (file, source, c.rate, options));

    juce::FileInputStream in (file);
    // With no tag frame written, readMp3EncoderGap must find no delay or padding.
    ASSERT_FALSE (ondel::readMp3EncoderGap (in).has_value());

    // The reader guesses a VBR file's length from its first frame, a third
    // short or more; what it decodes is every frame, delay and padding kept.
    const auto everything = decodeEverything (file);
    // The decode must run more than 1000 samples past the source but stay under four 1152-sample
    // frames past it.
    ASSERT_GT (everything.getNumSamples(), source.getNumSamples() + 1000);
    ASSERT_LT (everything.getNumSamples(), source.getNumSamples() + 4 * 1152);

    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (file));
    const auto& loaded = *processor.sampleData->buffer;

    // All of it but the block of silence the reader makes up at the file's end.
    const auto left = everything.getNumSamples() - loaded.getNumSamples();
    ASSERT_GE (left, 0);
    ASSERT_LE (left, 1152);
    // A zero magnitude over the left-out span means only silence was dropped.
    EXPECT_EQ (everything.getMagnitude (loaded.getNumSamples(), left), 0.0f);

    // Counts exact float mismatches across every channel, so the loader must pass the decoded
    // samples through unchanged.
    int differing = 0;
    for (int ch = 0; ch < loaded.getNumChannels(); ++ch)
        for (int i = 0; i < loaded.getNumSamples(); ++i)
            differing += loaded.getSample (ch, i) != everything.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // At 44.1 kHz a constant rate is what the reader claims, every sample its own.
    if (juce::String (c.name).contains ("cbr"))
    {
        const auto plain = fixtures::readAudioFile (file);
        // Worked example: a claimed 92160 samples is 80 frames, so at 22050 Hz the loaded length
        // must be 80 * 576 = 46080. Only rates above 40 kHz keep 1152 per frame.
        const auto frames = plain.lengthInSamples / 1152;
        EXPECT_EQ (loaded.getNumSamples(), frames * (c.rate > 40000.0 ? 1152 : 576));
    }
}

INSTANTIATE_TEST_SUITE_P (Files, LoaderMp3Untagged, ::testing::Values (
    LoopCase { "mpeg1_44100Hz_stereo_cbr128", 44100.0, 2, { "--cbr", "-b", "128" } },
    LoopCase { "mpeg2_22050Hz_stereo_cbr64", 22050.0, 2, { "--cbr", "-b", "64" } },
    LoopCase { "mpeg1_44100Hz_stereo_vbr2", 44100.0, 2, { "-V", "2" } },
    LoopCase { "mpeg1_44100Hz_stereo_abr128", 44100.0, 2, { "--abr", "128" } },
    LoopCase { "mpeg1_48000Hz_mono_vbr4", 48000.0, 1, { "-V", "4" } },
    LoopCase { "mpeg1_32000Hz_mono_abr96", 32000.0, 1, { "--abr", "96" } },
    LoopCase { "mpeg2_22050Hz_mono_vbr2", 22050.0, 1, { "-V", "2" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LoaderMp3Gapless, ATagThatClaimsTooMuchIsBoundedByWhatDecodes)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    const double rate = 22050.0;
    const auto source = makeLoop (1, rate);
    const auto file = fixtures::makeTempFile ("tagged.mp3");
    ASSERT_TRUE (fixtures::writeMp3 (file, source, rate, { "--cbr", "-b", "64" }));
    // The untouched bytes; each case patches its own copy of them.
    const auto original = contentOf (file);
    const auto fields = findTagFields (original);
    ASSERT_GT (fields.gap, 0u);

    juce::FileInputStream in (file);
    const auto gap = ondel::readMp3EncoderGap (in);
    ASSERT_TRUE (gap.has_value());
    const auto decoded = fixtures::samplesTheMp3ReaderDecodes (file);
    // The frames' samples, and a block of silence the reader makes where the
    // stream ends, which the loader leaves out.
    const auto held = gap->frames * gap->samplesPerFrame;
    ASSERT_GE (decoded, held);
    const struct
    {
        const char* name;
        juce::uint32 frames;
        juce::uint32 delayAndPadding; // 12 bits each
        juce::int64 expected;
    } cases[] = {
        { "as written", (juce::uint32) gap->frames, (juce::uint32) (gap->delay << 12 | gap->padding), source.getNumSamples() },
        { "more frames than the file holds", 0x7fffffff, (juce::uint32) (gap->delay << 12 | gap->padding),
          held - gap->audioStart() },
        // The decoder's delay would take the end past the last frame.
        { "no padding", (juce::uint32) gap->frames, (juce::uint32) gap->delay << 12, held - gap->audioStart() },
        { "the largest delay", (juce::uint32) gap->frames, 0xfff000u, held - (0xfff + ondel::mp3DecoderDelay) },
        // Ignored: the reader's own count of 1,152 a frame, or with none,
        // the frames the file holds.
        { "delay and padding more than the frames hold", 2, 0xffffffu, 2 * 1152 },
        { "no frames", 0, (juce::uint32) (gap->delay << 12 | gap->padding), held },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = original;
        // Patches the 4-byte frame count and the 3-byte delay/padding field at the offsets found
        // in the unaltered file.
        writeBigEndian (bytes, fields.frames, c.frames, 4);
        writeBigEndian (bytes, fields.gap, c.delayAndPadding, 3);
        const auto length = loadedLength (writeBytes ("damaged-tag.mp3", bytes.getData(), bytes.getSize()));

        // Each patched file must load within one sample of the expected length, at least 1 sample
        // long, and no longer than what decodes.
        EXPECT_NEAR (length, c.expected, 1);
        EXPECT_GE (length, 1);
        EXPECT_LE (length, decoded);
    }
}

TEST (LoaderMp3Gapless, AFileCutWithinItsDelayKeepsWhatItHoldsAndALongOneKeeps600Seconds)
{
    if (! fixtures::lameAvailable())
        GTEST_SKIP() << fixtures::noLameMessage();

    // Cut within the tag frame, after it, within the first frame (288 bytes
    // each) and after it: refused, or no more than decodes, never nothing.
    const auto loop = fixtures::makeTempFile ("loop.mp3");
    // At 8000 Hz and 32 kbit/s constant rate, each frame is 288 bytes, as the comment above
    // states.
    ASSERT_TRUE (fixtures::writeMp3 (loop, makeLoop (1, 8000.0), 8000.0, { "--cbr", "-b", "32" }));
    const auto bytes = contentOf (loop);

    // The sizes cut within the tag frame, right after it, within the first audio frame, and after
    // it.
    for (const auto size : { 200, 288, 388, 576 })
    {
        SCOPED_TRACE (size);
        const auto cut = writeBytes ("cut.mp3", bytes.getData(), (size_t) size);
        const auto length = loadedLength (cut);

        // A refused load (-1) is accepted. Any length that does load must be at least 1 and no
        // longer than what decodes.
        if (length != -1)
        {
            EXPECT_GE (length, 1);
            EXPECT_LE (length, fixtures::samplesTheMp3ReaderDecodes (cut));
        }

        // One frame's 576 samples, fewer than the delay: all of them.
        if (size == 576)
        {
            EXPECT_EQ (length, 576);
        }
    }

    // 601 seconds: the cap counts from the source's first sample.
    const double rate = 8000.0;
    // 601 seconds at 8000 Hz is 4,808,000 samples, one second over the cap.
    const auto longSource = fixtures::makeSweep (1, (int) (601 * rate), rate, 100.0, 3000.0);
    const auto longFile = fixtures::makeTempFile ("long.mp3");
    ASSERT_TRUE (fixtures::writeMp3 (longFile, longSource, rate, { "--cbr", "-b", "32" }));
    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (longFile));
    const auto& loaded = *processor.sampleData->buffer;
    // The cap keeps exactly 600 * 8000 = 4,800,000 samples.
    EXPECT_EQ (loaded.getNumSamples(), (int) (600 * rate));
    // Compares only the first 8000 samples of source and loaded.
    juce::AudioBuffer<float> head (1, (int) rate), loadedHead (1, (int) rate);
    head.copyFrom (0, 0, longSource, 0, 0, (int) rate);
    loadedHead.copyFrom (0, 0, loaded, 0, 0, (int) rate);
    // A lag of 0 at the head shows the cap cut samples from the end and kept the start aligned
    // after the delay was removed.
    EXPECT_EQ (bestLag (head, loadedHead, 48), 0);
}
