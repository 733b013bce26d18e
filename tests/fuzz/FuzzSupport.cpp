/*
 * Builds the fixed files and checks shared by the fuzz targets and their seed writer.
 * writeStateLoop renders a synthetic stereo loop of noise bursts and moves it into place under the
 * work folder. isWellFormed and isFinite test a published record and rendered audio, and print why
 * a record fails. currentRecord copies the processor's record pointer under its sample lock.
 * writeInput rewrites an input file in place, and fail aborts the process.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/OndelProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
namespace
{
constexpr double loopRate = 22050.0;
constexpr int loopLength = 22050;
// Integer division gives 2756, so the envelope restarts at 0, 2756, …, 19292 and once more at
// 22048, where two samples remain.
constexpr int hitSpacing = loopLength / 8;

/** Eight decaying noise hits: enough onsets for every slice mode. */
juce::AudioBuffer<float> makeLoop()
{
    juce::AudioBuffer<float> loop (2, loopLength);
    // A fixed seed makes every call produce identical samples, so the file's content never changes
    // between runs.
    juce::Random random (20240611);

    for (int i = 0; i < loopLength; ++i)
    {
        const auto sinceHit = (float) (i % hitSpacing);
        // Peaks at 0.8 on each restart and falls exponentially, to about 0.29 after 600 samples.
        const auto envelope = 0.8f * std::exp (-sinceHit / 600.0f);

        for (int c = 0; c < loop.getNumChannels(); ++c)
            loop.setSample (c, i, envelope * (2.0f * random.nextFloat() - 1.0f));
    }

    return loop;
}
} // namespace

juce::File workFolder()
{
    return juce::File ("/tmp/ondel-fuzz");
}

juce::File stateLoopFile()
{
    return workFolder().getChildFile ("loop.wav");
}

bool writeStateLoop()
{
    const auto target = stateLoopFile();

    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    // The temporary sits beside the target, and the final rename replaces it in one step.
    juce::TemporaryFile temp (target);
    const auto loop = makeLoop();

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), loopRate, (unsigned int) loop.getNumChannels(), 16, {}, 0));

        if (writer == nullptr)
            return false;

        // Released only once the writer exists; while createWriterFor has failed, the unique_ptr
        // still deletes the stream.
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (loop, 0, loop.getNumSamples()))
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool isWellFormed (const ondel::SampleData& data)
{
    // Returns false so each check can end with a single return of complain.
    const auto complain = [] (const char* why) {
        std::fprintf (stderr, "malformed record: %s\n", why);
        return false;
    };

    if (data.buffer == nullptr)
        return complain ("no buffer");

    const auto length = data.buffer->getNumSamples();
    const auto channels = data.buffer->getNumChannels();

    if (length < 1 || channels < 1 || channels > 2)
        return complain ("buffer size");

    // Written as a negated comparison so that NaN fails as well as zero and negatives.
    if (! (data.sampleRate > 0.0) || ! std::isfinite (data.sampleRate))
        return complain ("sample rate");

    if (! std::isfinite (data.bpm))
        return complain ("tempo");

    const auto n = data.getNumSlices();

    if (n < 1 || n > 64 || data.sliceStarts.front() != 0)
        return complain ("slice count or first slice");

    // Equal neighbours pass, so starts of 0,100,100 are accepted; only a drop fails.
    for (size_t i = 1; i < data.sliceStarts.size(); ++i)
        if (data.sliceStarts[i] < data.sliceStarts[i - 1])
            return complain ("slice starts not ascending");

    // Starts are ascending by now, so checking the last one against the length covers all of them.
    if (data.sliceStarts.back() >= length)
        return complain ("slice start past the end");

    // After sorting, any duplicate, missing or extra entry leaves the copy unequal to the identity
    // order.
    auto sorted = data.order;
    std::sort (sorted.begin(), sorted.end());

    if (sorted != ondel::makeIdentityOrder (n))
        return complain ("order is no permutation of the slices");

    return true;
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);

        if (! std::all_of (samples, samples + buffer.getNumSamples(), [] (float x) { return std::isfinite (x); }))
            return false;
    }

    return true;
}

ondel::SampleDataPtr currentRecord (OndelProcessor& processor)
{
    const juce::ScopedLock lock (processor.sampleLock);
    return processor.sampleData;
}

void fixRandomDraws (OndelProcessor& processor)
{
    processor.seedRandomDrawsForTesting (20240611);
}

bool writeInput (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file);

    // Rewinding and truncating keeps a shorter input from leaving the previous input's tail, and
    // the comma expression flushes before the status is read, so buffered write errors are caught.
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (data, size)
           && (out.flush(), out.getStatus().wasOk());
}

void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace fuzz
