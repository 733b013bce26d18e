#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace ondel
{
/** Slice counts offered by "sliceCount", by choice index. */
inline constexpr std::array<int, 5> sliceCountTable { 4, 8, 16, 32, 64 };

/** The slice count for a (possibly varied) "sliceCount" value: truncated
    toward zero, clamped to the table. */
int sliceCountForChoice (float choiceValue);

/** count equal parts of length samples (count is raised to 1): entry i is
    length * i / count, truncated. Short samples repeat start positions. */
std::vector<int> makeGridSlices (int length, int count);

/** At most count slice starts at the strongest rises of loudness, the first
    always 0, ascending. Sensitivity 0..1 lowers the detection threshold. */
std::vector<int> detectTransientSlices (const juce::AudioBuffer<float>& buffer,
                                        double sampleRate,
                                        float sensitivity,
                                        int count);

namespace transient
{
    /** Frames are analysed without overlap: the hop equals the length. */
    inline constexpr int frameLength = 512;

    /** Keeps the logarithm finite on digital silence (-90 dB). */
    inline constexpr double energyFloor = 1.0e-9;

    /** Per frame, the sum of the squares of its samples over every channel
        (channel 0's sum first), in double. At most as many frames as the
        buffer holds whole. */
    std::vector<double> frameSums (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Shorter samples are one slice: too few frames for a peak. */
    inline constexpr int minimumLength = 2048;

    /** Threshold above the mean flux, in deviations: base - slope * sensitivity. */
    inline constexpr float thresholdBase = 3.0f;
    inline constexpr float thresholdSlope = 2.8f;

    /** No rise of less than this many decibels counts, whatever the statistics. */
    inline constexpr float thresholdFloorDb = 1.5f;

    /** Slices closer than this are one hit (flams, double triggers). */
    inline constexpr double minimumSpacingSeconds = 0.06;

    /** How far back a start may move to reach a zero crossing (avoids clicks). */
    inline constexpr int zeroCrossingReach = 256;
} // namespace transient
} // namespace ondel
