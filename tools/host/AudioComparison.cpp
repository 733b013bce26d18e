/*
 * Compares two renders sample by sample. It first checks that channel counts and lengths match,
 * then records the largest absolute difference with its channel and sample, and the earliest
 * sample index above the tolerance across all channels.
 */
#include "AudioComparison.h"

#include <limits>

namespace ondel::host
{

juce::Result compareAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance,
                           AudioDifference& difference)
{
    // Cleared first, so a shape mismatch returns a zeroed record with firstAboveTolerance at -1.
    difference = {};

    if (a.getNumChannels() != b.getNumChannels())
        return juce::Result::fail ("the channel counts differ: " + juce::String (a.getNumChannels())
                                   + " and " + juce::String (b.getNumChannels()));

    if (a.getNumSamples() != b.getNumSamples())
        return juce::Result::fail ("the lengths differ: " + juce::String (a.getNumSamples())
                                   + " and " + juce::String (b.getNumSamples()) + " samples");

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
    {
        const auto* left = a.getReadPointer (channel);
        const auto* right = b.getReadPointer (channel);

        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            auto distance = std::abs (left[i] - right[i]);

            // A NaN or infinity in either input becomes an infinite distance, which exceeds any
            // finite tolerance and becomes the largest difference.
            if (! std::isfinite (distance))
                distance = std::numeric_limits<float>::infinity();

            // Keeps the smallest index over all channels: a difference at sample 10 of channel 1
            // replaces one found at sample 40 of channel 0.
            if (distance > tolerance && (difference.firstAboveTolerance < 0 || i < difference.firstAboveTolerance))
                difference.firstAboveTolerance = i;

            // The strict comparison keeps the earliest position, in channel order, when two
            // differences are equal.
            if (distance > difference.largest)
            {
                difference.largest = distance;
                difference.largestChannel = channel;
                difference.largestSample = i;
            }
        }
    }

    if (difference.firstAboveTolerance >= 0)
        return juce::Result::fail ("the largest difference, " + juce::String (difference.largest, 9)
                                   + ", is above the tolerance of " + juce::String (tolerance));

    return juce::Result::ok();
}

} // namespace ondel::host
