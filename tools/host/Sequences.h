#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondel::host
{

/** Sequences here carry their time stamps in quarter notes, so that they play
    at whatever tempo the host's transport runs.
*/

/** The first note that plays a slice, and the notes that hold the effect switches. */
constexpr int firstSliceNote = 36;
constexpr int firstSwitchNote = 24;
constexpr int lastSwitchNote = 30;

/** The effect switch held by a note from 24 to 30, e.g. "Half Time"; empty otherwise. */
juce::String getSwitchName (int note);

/** Four bars of sixteenths through the 16 slices (notes 36 to 51) in a fixed
    shuffled order, with Half Time, Shutter and Gate each held for one bar
    (bars 2, 3 and 4). None of the switches draws random numbers.
*/
juce::MidiMessageSequence makeBuiltInSequence();
juce::String getBuiltInSequenceName();

/** Reads a standard MIDI file, all tracks merged, with its time stamps turned
    into quarter notes (SMPTE-timed files through their own seconds, at 120 BPM).
*/
juce::Result readMidiFile (const juce::File& file, juce::MidiMessageSequence& beats);

/** The time of the last event, in quarter notes. */
double getLengthInBeats (const juce::MidiMessageSequence& beats);

struct SequenceSummary
{
    int notesPlayed = 0;
    juce::StringArray switchesHeld;
};

SequenceSummary summarise (const juce::MidiMessageSequence& beats);

} // namespace ondel::host
