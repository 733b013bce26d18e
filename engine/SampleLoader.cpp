#include "engine/OndelProcessor.h"
#include "engine/SliceAnalysis.h"
#include "engine/TempoGuess.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxSampleSeconds = 600.0;

// A damaged header can claim any sample rate; the buffer we allocate must not
// follow it. No sample holds more than 600 seconds at 384 kHz.
constexpr juce::int64 maxSampleFrames = 600 * 384000;
} // namespace

bool OndelProcessor::loadSampleFile (const juce::File& file)
{
    const juce::ScopedLock messageSide (sampleLock);

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return false;

    const auto rate = reader->sampleRate;

    if (! (rate > 0.0) || ! std::isfinite (rate))
        return false;

    const auto cap = (juce::int64) juce::jmin (rate * maxSampleSeconds, (double) maxSampleFrames);
    const auto numSamples = (int) juce::jmin (reader->lengthInSamples, cap);

    if (numSamples < 1)
        return false;

    const auto channels = juce::jlimit (1, 2, (int) reader->numChannels);

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, numSamples);
    // Whatever a reader fails to decode stays silent.
    buffer->clear();
    reader->read (buffer.get(), 0, numSamples, 0, true, true);

    // A damaged float file or stream can decode to NaN or infinity, which would
    // reach the output and poison the filter and delay states.
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = buffer->getWritePointer (c);
        std::replace_if (samples, samples + numSamples, [] (float x) { return ! std::isfinite (x); }, 0.0f);
    }

    auto data = std::make_shared<ondel::SampleData>();
    data->buffer = std::move (buffer);
    data->sampleRate = rate;
    data->path = file.getFullPathName();
    data->name = file.getFileNameWithoutExtension();
    data->bpm = ondel::guessTempoFromFileName (file.getFileName(), numSamples, rate);

    analyseSlices (*data);
    data->order = ondel::makeIdentityOrder (data->getNumSlices());

    selectedSlice.exchange (0);
    publishSampleData (std::move (data), true);
    return true;
}

void OndelProcessor::analyseSlices (ondel::SampleData& data)
{
    const auto count = ondel::sliceCountForChoice (getVariedValue (ondel::ids::sliceCount));
    const bool transient = getVariedValue (ondel::ids::sliceMode) > 0.5f;

    if (transient)
        data.sliceStarts = ondel::detectTransientSlices (*data.buffer, data.sampleRate,
                                                         getVariedValue (ondel::ids::sensitivity), count);
    else
        data.sliceStarts = ondel::makeGridSlices (data.buffer->getNumSamples(), count);
}
