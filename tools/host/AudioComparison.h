#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondel::host
{

/** Where two renders differ most, and where they first differ by more than
    the tolerance (-1 when nowhere). A sample that is not finite counts as an
    infinite difference.
*/
struct AudioDifference
{
    float largest = 0.0f;
    int largestChannel = 0;
    int largestSample = 0;
    int firstAboveTolerance = -1;
};

/** Compares sample by sample; fails when the channel counts or lengths differ,
    or when any difference exceeds the tolerance. difference is filled in
    whenever the shapes match.
*/
juce::Result compareAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance,
                           AudioDifference& difference);

} // namespace ondel::host
