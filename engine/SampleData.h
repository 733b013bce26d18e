#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace ondel
{
/** The loaded sample: never changed once published. Every change copies the
    record (sharing the audio), edits the copy and publishes the copy, so the
    audio thread can read a published record without a lock. */
struct SampleData
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    double sampleRate = 44100.0;
    double bpm = 120.0;
    juce::String name;
    juce::String path;
    std::vector<int> sliceStarts;
    std::vector<int> order;

    int getNumSlices() const noexcept { return (int) sliceStarts.size(); }
};

using SampleDataPtr = std::shared_ptr<SampleData>;

/** 0, 1, ..., n - 1; empty when n is below 1. */
std::vector<int> makeIdentityOrder (int n);
} // namespace ondel
