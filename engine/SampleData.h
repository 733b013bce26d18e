#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace ondel
{
/** The raw values of the three slice-analysis parameters, as a cut used them.
    A record that was never cut matches no values. */
struct SliceSettings
{
    float mode = -1.0f, count = -1.0f, sensitivity = -1.0f;

    bool operator== (const SliceSettings& other) const noexcept
    {
        return mode == other.mode && count == other.count && sensitivity == other.sensitivity;
    }
};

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
    /** What the slice starts were cut or restored with: a re-slice asked for
        with the same values leaves them, and the order, as they are. */
    SliceSettings cutWith;

    int getNumSlices() const noexcept { return (int) sliceStarts.size(); }
};

using SampleDataPtr = std::shared_ptr<SampleData>;

/** The largest magnitude a loaded sample holds: the loader clamps beyond it
    (and turns NaN and infinities into 0). 2^32 is far above any real
    recording, even a float file written at 32-bit integer scale (2^31), and
    small enough that no stage can overflow a float at any setting. The
    worst-case gains multiplied, intermediate values counted, stay below
    10^10: 16 voices with their interpolation's terms 20 (12 inside one
    interpolation), 24 grains and full width 48, the filter at full
    resonance under 100, the bit reduction's division by its step 16,384,
    then 0.95 feedback and +12 dB 84. 2^32 times that is 4e19, against the
    largest float's 3.4e38. */
inline constexpr float maxSampleMagnitude = 4294967296.0f;

/** 0, 1, ..., n - 1; empty when n is below 1. */
std::vector<int> makeIdentityOrder (int n);
} // namespace ondel
