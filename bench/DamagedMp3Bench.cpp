// How long a damaged MP3 holds the loader: frames far apart over zeros, and
// a real file with every other 16 kB zeroed, as a partly downloaded file
// looks. Each load is timed once: the files are large and the cost is in
// seconds when the frame walk reads badly. Beside them, an honest 600 s file
// loaded, and decoded by the framework's reader in one call, shows what the
// loader's short MP3 reads cost.

#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
/** 320 silent MPEG-2.5 frames (8 kHz, 8 kbit/s, mono), each followed by
    32,000 zero bytes: 10 MB. */
juce::File writeSparseFrames()
{
    static const auto file = []
    {
        const juce::uint8 header[] = { 0xff, 0xe3, 0x18, 0xc4 };
        constexpr int frameBytes = 72; // 8 kbit/s at 8 kHz, one granule
        constexpr int gapBytes = 32000;
        juce::MemoryOutputStream out;

        for (int i = 0; i < 320; ++i)
        {
            out.write (header, 4);
            out.writeRepeatedByte (0, frameBytes - 4 + gapBytes);
        }

        const auto f = fixtures::makeTempFile ("sparse-frames.mp3");
        f.replaceWithData (out.getData(), out.getDataSize());
        return f;
    }();
    return file;
}

/** A real 22.05 kHz mono MP3 of lame's, 600 s of noise at 64 kbit/s
    (4.8 MB), with every other 16 kB zeroed. */
juce::File writeHalfZeroed()
{
    static const auto file = []
    {
        const auto f = fixtures::makeTempFile ("half-zeroed.mp3");

        if (! fixtures::writeMp3 (f, fixtures::makeNoise (1, 600 * 22050, 0.3f), 22050.0, 64))
            return juce::File();

        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);

        for (size_t block = 16384; block < bytes.getSize(); block += 2 * 16384)
            for (size_t i = block; i < juce::jmin (bytes.getSize(), block + 16384); ++i)
                bytes[i] = 0;

        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }();
    return file;
}

/** A real 44.1 kHz MP3 of lame's with no tag frame (2.5 s), 10 MB of zeros
    after it: the reader guesses 600 s from its first frame. */
juce::File writeUntaggedWithZeros()
{
    static const auto file = []
    {
        const auto f = fixtures::makeTempFile ("untagged-zeros.mp3");

        if (! fixtures::writeMp3 (f, fixtures::makeNoise (2, 110250, 0.3f), 44100.0, { "-t", "--cbr", "-b", "128" }))
            return juce::File();

        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        bytes.ensureSize (bytes.getSize() + 10 * 1000 * 1000, true);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }();
    return file;
}

/** The half-zeroed file's source before the damage, and a 44.1 kHz stereo
    VBR one of the same length (lame -V 2): what a long loop or set is. */
juce::File writeHonest (bool stereoVbr)
{
    static const juce::File files[2] = {
        []
        {
            const auto f = fixtures::makeTempFile ("honest-22k.mp3");
            return fixtures::writeMp3 (f, fixtures::makeNoise (1, 600 * 22050, 0.3f), 22050.0, 64) ? f : juce::File();
        }(),
        []
        {
            const auto f = fixtures::makeTempFile ("honest-44k-vbr.mp3");
            return fixtures::writeMp3 (f, fixtures::makeNoise (2, 600 * 44100, 0.3f), 44100.0, { "-V", "2" })
                       ? f : juce::File();
        }()
    };
    return files[stereoVbr ? 1 : 0];
}

void loadOnce (benchmark::State& state, const juce::File& file)
{
    if (! file.existsAsFile())
    {
        state.SkipWithError ("no fixture (lame missing?)");
        return;
    }

    OndelProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.loadSampleFile (file));

    if (processor.sampleData != nullptr)
        state.counters["frames"] = processor.sampleData->buffer->getNumSamples();
    state.counters["fileMB"] = (double) file.getSize() / 1.0e6;
}

/** The framework's reader alone, its claimed length in one read. */
void decodeInOneRead (benchmark::State& state, const juce::File& file)
{
    if (! file.existsAsFile())
    {
        state.SkipWithError ("no fixture (lame missing?)");
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void BM_LoadSparseMpeg25Frames (benchmark::State& state) { loadOnce (state, writeSparseFrames()); }
void BM_LoadHalfZeroedMp3 (benchmark::State& state) { loadOnce (state, writeHalfZeroed()); }

void BM_LoadUntaggedMp3WithZeros (benchmark::State& state) { loadOnce (state, writeUntaggedWithZeros()); }
void BM_LoadHonestMp3 (benchmark::State& state) { loadOnce (state, writeHonest (state.range (0) != 0)); }
void BM_DecodeHonestMp3InOneRead (benchmark::State& state) { decodeInOneRead (state, writeHonest (state.range (0) != 0)); }

BENCHMARK (BM_LoadSparseMpeg25Frames)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (BM_LoadHalfZeroedMp3)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (BM_LoadUntaggedMp3WithZeros)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoadHonestMp3)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (BM_DecodeHonestMp3InOneRead)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace
