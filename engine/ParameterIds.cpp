/*
 * Defines the 41 parameter ID strings, the ID groups that other engine code walks, the type
 * identifier of the parameter tree, and the display lists for the choice parameters. Choice lists
 * are read by index, so their order is part of what the engine relies on.
 */
#include "engine/ParameterIds.h"

// The ID constants are defined before the groups built from them: within one
// translation unit they are initialised in this order.
namespace ondel::ids
{
const juce::String sliceMode { "sliceMode" };
const juce::String sliceCount { "sliceCount" };
const juce::String sensitivity { "sensitivity" };
const juce::String playMode { "playMode" };
const juce::String sync { "sync" };
const juce::String loop { "loop" };
const juce::String keys { "keys" };
const juce::String mono { "mono" };
const juce::String pitch { "pitch" };
const juce::String glide { "glide" };
const juce::String reverse { "reverse" };
const juce::String attack { "attack" };
const juce::String release { "release" };
const juce::String filterType { "filterType" };
const juce::String cutoff { "cutoff" };
const juce::String resonance { "resonance" };
const juce::String lfoRate { "lfoRate" };
const juce::String lfoDepth { "lfoDepth" };
const juce::String bits { "bits" };
const juce::String downsample { "downsample" };
const juce::String delayTime { "delayTime" };
const juce::String delayFeedback { "delayFeedback" };
const juce::String delayMix { "delayMix" };
const juce::String gain { "gain" };
const juce::String tapeStop { "tapeStop" };
const juce::String tapeTime { "tapeTime" };
const juce::String halfTime { "halfTime" };
const juce::String doubleTime { "doubleTime" };
const juce::String shutter { "shutter" };
const juce::String shutterDiv { "shutterDiv" };
const juce::String gateFx { "gateFx" };
const juce::String gateDiv { "gateDiv" };
const juce::String gateDuty { "gateDuty" };
const juce::String grain { "grain" };
const juce::String grainSize { "grainSize" };
const juce::String grainSpray { "grainSpray" };
const juce::String grainMix { "grainMix" };
const juce::String vinyl { "vinyl" };
const juce::String vinylAmount { "vinylAmount" };
const juce::String drive { "drive" };
const juce::String width { "width" };

// Order matters here: the header pairs index i with MIDI note firstFxNote + i, so note 24 holds
// tapeStop and note 30 holds vinyl.
const juce::StringArray fxSwitches { tapeStop, halfTime, doubleTime, shutter, gateFx, grain, vinyl };

const juce::StringArray sliceAnalysis { sliceMode, sliceCount, sensitivity };

// Holds every ID from pitch on, 33 in all. The first eight IDs, sliceMode to mono, are left out.
const juce::StringArray resettable { pitch, glide, reverse, attack, release, filterType, cutoff,
                                     resonance, lfoRate, lfoDepth, bits, downsample, delayTime,
                                     delayFeedback, delayMix, gain, tapeStop, tapeTime, halfTime,
                                     doubleTime, shutter, shutterDiv, gateFx, gateDiv, gateDuty,
                                     grain, grainSize, grainSpray, grainMix, vinyl, vinylAmount,
                                     drive, width };

const juce::Identifier stateType { "OndelState" };
} // namespace ondel::ids

namespace ondel::choices
{
const juce::StringArray sliceMode { "GRID", "TRANSIENT" };
// These are display texts; the parameter holds the choice index, not the number.
const juce::StringArray sliceCount { "4", "8", "16", "32", "64" };
const juce::StringArray playMode { "GATE", "ONE-SHOT" };
// The index order matches OutputChainParams::filterType: 0 is low-pass, 1 high-pass and 2
// band-pass.
const juce::StringArray filterType { "LP", "HP", "BP" };
// Index i maps to delayTimeBeats[i] through delayTimeToBeats, so the entries here and in that
// table must stay in step.
const juce::StringArray delayTime { "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2" };
// Shared by shutterDiv and gateDiv in the layout.
const juce::StringArray syncDivision { "1/4", "1/8", "1/16", "1/32" };
} // namespace ondel::choices
