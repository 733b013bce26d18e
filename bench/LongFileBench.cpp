// The cost of the longest sample the loader keeps: 600 seconds of stereo
// 44.1 kHz audio, as WAV and as FLAC. Decoding alone, the whole load, the
// transient analysis alone, and the memory a loaded record holds while it is
// re-sliced.

#include "engine/OndelProcessor.h"
#include "engine/ParameterIds.h"
#include "engine/SliceAnalysis.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <set>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
using harness::setParameter;

constexpr double fileRate = 44100.0;
constexpr int fileChannels = 2;
constexpr int fileFrames = 600 * 44100;

// A hit every half second (120 BPM) over a noise floor: enough transients for
// the analysis to choose from, and audio FLAC cannot shrink to nothing.
constexpr int hitSpacing = 22050;
constexpr double hitDecayFrames = 2500.0;
constexpr float noiseFloor = 0.03f;

constexpr float analysisSensitivity = 0.5f;
constexpr int analysisCount = 16;
constexpr int numReslices = 40;

enum class Format
{
    wav,
    flac
};

const char* extensionOf (Format format) { return format == Format::wav ? ".wav" : ".flac"; }

/** Level of hit number h, between 0.2 and 0.8, repeatable. */
float hitLevel (juce::int64 h)
{
    const auto hash = (std::uint32_t) h * 2654435761u;
    return 0.2f + 0.6f * (float) (hash >> 8) / 16777216.0f;
}

void fillNoiseWithHits (juce::AudioBuffer<float>& block, juce::int64 firstFrame)
{
    // Seeded by position, so the audio does not depend on the writer's block size.
    juce::Random random (0x0d1e1u ^ firstFrame);

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const auto frame = firstFrame + i;
        const auto sinceHit = (double) (frame % hitSpacing);
        const auto level = noiseFloor + hitLevel (frame / hitSpacing) * (float) std::exp (-sinceHit / hitDecayFrames);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    }
}

/** The two long files, written on first use and deleted at exit. */
class LongFiles
{
public:
    ~LongFiles()
    {
        if (folder.isDirectory())
            folder.deleteRecursively();
    }

    /** The file, or an invalid File when it could not be written. */
    juce::File get (Format format)
    {
        auto& file = files[format == Format::wav ? 0 : 1];

        if (file.existsAsFile())
            return file;

        if (! folder.isDirectory())
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("ondel-bench-" + juce::String ((int) getpid()), {}, false);
            folder.createDirectory();
        }

        const auto target = folder.getChildFile (juce::String ("long-600s") + extensionOf (format));
        std::fprintf (stderr, "writing %s ...\n", target.getFullPathName().toRawUTF8());

        if (! fixtures::writeAudioFileStreamed (target, fileChannels, fileFrames, fileRate, fillNoiseWithHits, 16))
            return {};

        file = target;
        return file;
    }

private:
    juce::File folder;
    juce::File files[2];
};

juce::File longFile (Format format)
{
    static LongFiles files;
    return files.get (format);
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

/** The decoded file, kept for the analysis benchmark; only the latest format stays. */
const juce::AudioBuffer<float>* decodedFile (Format format)
{
    static std::unique_ptr<juce::AudioBuffer<float>> decoded;
    static Format decodedFormat = Format::wav;

    if (decoded != nullptr && decodedFormat == format)
        return decoded.get();

    decoded.reset();
    const auto file = longFile (format);
    auto reader = file.existsAsFile() ? openReader (file) : nullptr;

    if (reader == nullptr)
        return nullptr;

    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    buffer->clear();
    reader->read (buffer.get(), 0, buffer->getNumSamples(), 0, true, true);
    decoded = std::move (buffer);
    decodedFormat = format;
    return decoded.get();
}

double megabytes (double bytes) { return bytes / 1.0e6; }

/** Bytes the allocator has handed out and not taken back (arena and mmap). */
double heapInUse()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

double residentBytes()
{
    long pages = 0, resident = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (f);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void setTransientMode (OndelProcessor& processor)
{
    setParameter (processor, ondel::ids::sliceMode, 1.0f);
    setParameter (processor, ondel::ids::sliceCount, 2.0f);  // 16 slices
    processor.handleUpdateNowIfNeeded();
}

juce::File fileOrSkip (benchmark::State& state, Format format)
{
    const auto file = longFile (format);

    if (! file.existsAsFile())
        state.SkipWithError ("could not write the 600-second file");

    return file;
}

void setAudioRate (benchmark::State& state)
{
    // Seconds of audio handled per second of CPU.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * fileFrames / fileRate,
                                                       benchmark::Counter::kIsRate);
}

//==============================================================================
/** The JUCE reader alone, into a buffer whose pages are already mapped. */
void BM_Decode (benchmark::State& state, Format format)
{
    const auto file = fileOrSkip (state, format);

    if (! file.existsAsFile())
        return;

    juce::AudioBuffer<float> buffer (fileChannels, fileFrames);
    buffer.clear();

    for (auto _ : state)
    {
        auto reader = openReader (file);
        reader->read (&buffer, 0, fileFrames, 0, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (1)[fileFrames - 1]);
        benchmark::ClobberMemory();
    }

    state.counters["file_MB"] = megabytes ((double) file.getSize());
    setAudioRate (state);
}

/** What the loader does before the analysis: a new buffer, cleared, decoded
    into. Includes the first touch of 212 MB of fresh pages and their release. */
void BM_DecodeIntoNewBuffer (benchmark::State& state, Format format)
{
    const auto file = fileOrSkip (state, format);

    if (! file.existsAsFile())
        return;

    for (auto _ : state)
    {
        auto reader = openReader (file);
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (fileChannels, fileFrames);
        buffer->clear();
        reader->read (buffer.get(), 0, fileFrames, 0, true, true);
        benchmark::DoNotOptimize (buffer->getReadPointer (1)[fileFrames - 1]);
        benchmark::ClobberMemory();
    }

    setAudioRate (state);
}

/** The whole loadSampleFile: allocate, decode, tempo, transient analysis, publish. */
void BM_Load (benchmark::State& state, Format format)
{
    const auto file = fileOrSkip (state, format);

    if (! file.existsAsFile())
        return;

    OndelProcessor processor;
    setTransientMode (processor);

    for (auto _ : state)
    {
        if (! processor.loadSampleFile (file))
        {
            state.SkipWithError ("loadSampleFile failed");
            break;
        }
    }

    if (processor.sampleData != nullptr)
    {
        state.counters["slices"] = processor.sampleData->getNumSlices();
        state.counters["frames"] = processor.sampleData->buffer->getNumSamples();
    }

    setAudioRate (state);
}

void BM_DetectTransients (benchmark::State& state, Format format)
{
    const auto* buffer = decodedFile (format);

    if (buffer == nullptr)
    {
        state.SkipWithError ("could not decode the 600-second file");
        return;
    }

    std::size_t found = 0;

    for (auto _ : state)
    {
        const auto starts = ondel::detectTransientSlices (*buffer, fileRate, analysisSensitivity, analysisCount);
        found = starts.size();
        benchmark::DoNotOptimize (starts.data());
    }

    state.counters["slices"] = (double) found;
    setAudioRate (state);
}

/** Decode and analysis of the same file timed in the same iteration, so that
    the share is taken under the same load on this shared machine. */
void BM_AnalysisShare (benchmark::State& state, Format format)
{
    const auto file = fileOrSkip (state, format);

    if (! file.existsAsFile())
        return;

    juce::AudioBuffer<float> buffer (fileChannels, fileFrames);
    buffer.clear();
    double decodeSeconds = 0.0, analysisSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        auto reader = openReader (file);
        reader->read (&buffer, 0, fileFrames, 0, true, true);
        const auto decoded = threadCpuSeconds();
        const auto starts = ondel::detectTransientSlices (buffer, fileRate, analysisSensitivity, analysisCount);
        const auto analysed = threadCpuSeconds();

        benchmark::DoNotOptimize (starts.data());
        decodeSeconds += decoded - start;
        analysisSeconds += analysed - decoded;
    }

    const auto n = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.counters["decode_ms"] = decodeSeconds * 1.0e3 / n;
    state.counters["analysis_ms"] = analysisSeconds * 1.0e3 / n;
    state.counters["share_pct"] = decodeSeconds > 0.0 ? analysisSeconds / decodeSeconds * 100.0 : 0.0;
}

/** Memory of one loaded record, and after re-slicing it numReslices times
    (count and mode changed through the parameters, as the editor does). */
void BM_RecordMemory (benchmark::State& state, Format format)
{
    const auto file = fileOrSkip (state, format);

    if (! file.existsAsFile())
        return;

    for (auto _ : state)
    {
        OndelProcessor processor;
        setTransientMode (processor);

        const auto heapBefore = heapInUse();
        const auto rssBefore = residentBytes();

        if (! processor.loadSampleFile (file))
        {
            state.SkipWithError ("loadSampleFile failed");
            break;
        }

        const auto heapLoaded = heapInUse();
        const auto rssLoaded = residentBytes();

        // Every record is kept, so no address is reused and a copied buffer would stay counted.
        std::vector<ondel::SampleDataPtr> records { processor.sampleData };
        std::set<const void*> buffers { processor.sampleData->buffer.get() };

        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int k = 1; k <= numReslices; ++k)
        {
            // The count moves every step; the mode every fifth, so both kinds of analysis run.
            setParameter (processor, ondel::ids::sliceCount, (float) (k % 5));
            setParameter (processor, ondel::ids::sliceMode, (float) ((k / 5) % 2));
            processor.handleUpdateNowIfNeeded();

            if (processor.sampleData != records.back())
                records.push_back (processor.sampleData);

            buffers.insert (processor.sampleData->buffer.get());
        }

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        const auto& audio = *processor.sampleData->buffer;

        state.counters["record_MB"] = megabytes ((double) audio.getNumChannels() * audio.getNumSamples() * sizeof (float));
        state.counters["heap_loaded_MB"] = megabytes (heapLoaded - heapBefore);
        state.counters["heap_resliced_MB"] = megabytes (heapInUse() - heapBefore);
        state.counters["rss_loaded_MB"] = megabytes (rssLoaded - rssBefore);
        state.counters["rss_resliced_MB"] = megabytes (residentBytes() - rssBefore);
        state.counters["reslices"] = (double) records.size() - 1.0;
        state.counters["audio_buffers"] = (double) buffers.size();
        state.counters["reslice_ms"] = elapsed / numReslices;
    }
}
} // namespace

BENCHMARK_CAPTURE (BM_Decode, wav, Format::wav)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Decode, flac, Format::flac)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DecodeIntoNewBuffer, wav, Format::wav)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DecodeIntoNewBuffer, flac, Format::flac)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Load, wav, Format::wav)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Load, flac, Format::flac)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DetectTransients, wav, Format::wav)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DetectTransients, flac, Format::flac)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisShare, wav, Format::wav)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisShare, flac, Format::flac)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RecordMemory, wav, Format::wav)->Unit (benchmark::kMillisecond)->Iterations (1);
