#pragma once

#include <juce_core/juce_core.h>

namespace ondel
{
/** The tempo of a sample: a number of 60 to 200 BPM found in its file name
    (extension included), else the tempo at which 1 to 32 bars of 4/4 fill
    its length, nearest to 110 BPM within 70 to 180, else 120. */
double guessTempoFromFileName (const juce::String& fileName, int numSamples, double sampleRate);

namespace tempo
{
    inline constexpr double minimumFromName = 60.0;
    inline constexpr double maximumFromName = 200.0;

    /** Tempi a length may suggest, and the one it leans towards. */
    inline constexpr double minimumFromLength = 70.0;
    inline constexpr double maximumFromLength = 180.0;
    inline constexpr double preferredFromLength = 110.0;

    inline constexpr double fallback = 120.0;
} // namespace tempo
} // namespace ondel
