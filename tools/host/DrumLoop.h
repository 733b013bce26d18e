#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondel::host
{

struct DrumLoopSettings
{
    double bpm = 120.0;
    int bars = 1;
    double sampleRate = 44100.0;
};

/** A stereo drum loop of sixteenths made from scratch: kicks from a
    pitch-swept sine burst, snares from noise plus a sine burst, closed hats
    from high-passed noise bursts. The same settings always give the same audio.
*/
juce::AudioBuffer<float> synthesiseDrumLoop (const DrumLoopSettings& settings);

/** e.g. "gondrel-demo-loop_120bpm.wav": the tempo in the name is what the
    plug-in reads a loop's tempo from.
*/
juce::String getDrumLoopFileName (double bpm, const juce::String& extension);

} // namespace ondel::host
