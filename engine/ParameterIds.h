#pragma once

#include <juce_core/juce_core.h>

// The string IDs of the 41 parameters, in the order the layout creates them
// (and so the order a host lists them), the choice lists, and the ID groups
// that several parts of the engine walk.
namespace ondel::ids
{
extern const juce::String sliceMode, sliceCount, sensitivity, playMode, sync, loop, keys, mono,
    pitch, glide, reverse, attack, release, filterType, cutoff, resonance, lfoRate, lfoDepth,
    bits, downsample, delayTime, delayFeedback, delayMix, gain, tapeStop, tapeTime, halfTime,
    doubleTime, shutter, shutterDiv, gateFx, gateDiv, gateDuty, grain, grainSize, grainSpray,
    grainMix, vinyl, vinylAmount, drive, width;

/** The seven performance switches; index i is held on by MIDI note 24 + i. */
extern const juce::StringArray fxSwitches;

/** The parameters whose change re-runs the slice analysis. */
extern const juce::StringArray sliceAnalysis;

/** The 33 sound and effect parameters, "pitch" to "width", that "clean" resets. */
extern const juce::StringArray resettable;

/** Type of the parameter-state tree, and so the root tag of the saved state. */
extern const juce::Identifier stateType;

/** MIDI notes firstFxNote .. firstFxNote + 6 hold the performance switches. */
inline constexpr int firstFxNote = 24;
inline constexpr int numFxSwitches = 7;
} // namespace ondel::ids

namespace ondel::choices
{
extern const juce::StringArray sliceMode, sliceCount, playMode, filterType, delayTime, syncDivision;
} // namespace ondel::choices
