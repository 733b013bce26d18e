#include "engine/OndelProcessor.h"

#include <thread>

namespace
{
constexpr int immediateRetries = 20;
}

bool OndelProcessor::tryEnterHandOver() noexcept
{
    int expected = 0;
    return handOverLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void OndelProcessor::exitHandOver() noexcept
{
    handOverLock.store (0, std::memory_order_release);
}

void OndelProcessor::publishSampleData (ondel::SampleDataPtr data, bool resetVoices)
{
    const juce::ScopedLock messageSide (sampleLock);

    sampleData = data;
    // Whatever is published now replaces a sample a restore could not find.
    missingSample.clear();

    // The audio thread holds the lock for at most one block: spin briefly,
    // then give the rest of each time slice away.
    for (int attempt = 0; ! tryEnterHandOver(); ++attempt)
        if (attempt >= immediateRetries)
            std::this_thread::yield();

    auto previous = std::move (audioSampleData);
    audioSampleData = std::move (data);

    if (resetVoices)
        resetVoicesPending = true;

    exitHandOver();

    // Normally the last reference: the old record dies here, never on the audio thread.
    previous.reset();

    sampleBroadcaster.sendChangeMessage();
}

void OndelProcessor::clearSample()
{
    publishSampleData ({}, true);
}

void OndelProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

ondel::SliceSettings OndelProcessor::currentSliceSettings() const
{
    return { getRawValue (ondel::ids::sliceMode), getRawValue (ondel::ids::sliceCount),
             getRawValue (ondel::ids::sensitivity) };
}

void OndelProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock messageSide (sampleLock);

    // A change message can arrive late, after a restore has put back the slices
    // these very values gave (a host sending them again, or its own earlier
    // change): cutting again would draw other vary offsets and lose the order.
    if (sampleData == nullptr || sampleData->cutWith == currentSliceSettings())
        return;

    auto copy = std::make_shared<ondel::SampleData> (*sampleData);
    analyseSlices (*copy);

    const auto n = copy->getNumSlices();

    if ((int) copy->order.size() != n)
        copy->order = ondel::makeIdentityOrder (n);

    const auto selected = selectedSlice.load();
    selectedSlice.store (selected < 0 ? 0 : juce::jmin (selected, n - 1));

    publishSampleData (std::move (copy), false);
}
