/*
 * Checks compareAudio against a two-channel, ten-sample ramp. For each case B is a copy of the
 * ramp that is either reshaped or has one sample nudged. Each case states whether the comparison
 * should agree and where the first sample above tolerance should be. A shape mismatch leaves
 * firstAboveTolerance at -1, so shape is checked apart from the values.
 */
#include "tools/host/AudioComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using ondel::host::AudioDifference;
using ondel::host::compareAudio;

constexpr float tolerance = 1.0e-4f;

// Sample i of channel c holds 0.01 × (i + c), so the channels differ and every position is
// distinct; e.g. channel 1, sample 5 holds 0.06.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.01f * (float) (i + c));

    return audio;
}

struct Case
{
    const char* name;
    int channelsB, lengthB;
    float change;        // added to B at channel 1, sample 5
    bool agrees;
    // Expected difference.firstAboveTolerance: 5 where the nudged sample exceeds the tolerance,
    // and -1 otherwise, including every shape mismatch.
    int firstAbove;
};

TEST (HostAudioComparison, AgreesOnlyWithinTheToleranceAndTheSameShape)
{
    const Case cases[] = {
        { "identical", 2, 10, 0.0f, true, -1 },
        { "just within", 2, 10, 0.9e-4f, true, -1 },
        { "just above", 2, 10, 1.1e-4f, false, 5 },
        { "not a number", 2, 10, std::numeric_limits<float>::quiet_NaN(), false, 5 },
        { "shorter", 2, 9, 0.0f, false, -1 },
        { "longer", 2, 11, 0.0f, false, -1 },
        { "fewer channels", 1, 10, 0.0f, false, -1 },
    };

    const auto a = ramp (2, 10);

    for (const auto& c : cases)
    {
        auto b = ramp (c.channelsB, c.lengthB);

        // A one-channel B has no channel 1 to nudge, so its case tests shape alone.
        if (c.channelsB > 1)
            b.setSample (1, 5, b.getSample (1, 5) + c.change);

        AudioDifference difference;
        EXPECT_EQ (compareAudio (a, b, tolerance, difference).wasOk(), c.agrees) << c.name;
        EXPECT_EQ (difference.firstAboveTolerance, c.firstAbove) << c.name;

        if (c.change != 0.0f && c.channelsB == 2)
        {
            EXPECT_EQ (difference.largestChannel, 1) << c.name;
            EXPECT_EQ (difference.largestSample, 5) << c.name;
            // A NaN difference is expected to be reported as an infinite largest difference, which
            // keeps it above any finite tolerance.
            if (std::isnan (c.change))
                EXPECT_TRUE (std::isinf (difference.largest)) << c.name;
            else
                EXPECT_NEAR (difference.largest, c.change, 1.0e-6f) << c.name;
        }
    }
}

} // namespace
