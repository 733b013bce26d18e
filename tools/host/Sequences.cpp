/*
 * Builds and reads the sequences the host plays, all timed in quarter notes. makeBuiltInSequence
 * lays fixed slice notes and whole-bar switch notes onto four bars. readMidiFile merges a file's
 * tracks and rescales their times. getLengthInBeats and summarise read either kind back, and
 * summarise names switch notes through getSwitchName.
 */
#include "Sequences.h"

namespace ondel::host
{

namespace
{
    // A new order for the 16 slices: every slice once, no two neighbours adjacent,
    // and a loud slice last, so that the Shutter of bar 3 repeats something.
    constexpr int builtInOrder[16] = { 0, 5, 10, 3, 8, 13, 2, 15, 6, 11, 1, 9, 7, 4, 14, 12 };

    // A switch note held for one bar, with bars counted from 0: bar 1 starts at quarter note 4.
    struct HeldSwitch
    {
        int bar;
        int note;
    };

    // Half Time, Shutter, Gate: all three are deterministic, so two renders of
    // the same state agree sample for sample.
    constexpr HeldSwitch builtInSwitches[] = { { 1, 25 }, { 2, 27 }, { 3, 28 } };

    constexpr int builtInBars = 4;
    constexpr double sixteenth = 0.25;
    constexpr double noteLength = 0.9 * sixteenth;
}

juce::String getSwitchName (int note)
{
    // Note 27 gives index 3, "Shutter".
    static const char* const names[] = { "Tape Stop", "Half Time", "Double Time", "Shutter",
                                         "Gate", "Granular", "Vinyl" };

    if (note < firstSwitchNote || note > lastSwitchNote)
        return {};

    return names[note - firstSwitchNote];
}

juce::MidiMessageSequence makeBuiltInSequence()
{
    juce::MidiMessageSequence sequence;

    for (const auto& held : builtInSwitches)
    {
        // Released half a note length before the bar ends: bar 1 holds from 4.0 to 7.8875, clear
        // of the next switch.
        const auto start = held.bar * 4.0;
        sequence.addEvent (juce::MidiMessage::noteOn (1, held.note, (juce::uint8) 100), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, held.note), start + 4.0 - noteLength * 0.5);
    }

    for (int step = 0; step < builtInBars * 16; ++step)
    {
        const auto start = step * sixteenth;
        const auto note = firstSliceNote + builtInOrder[step % 16];
        // Steps on a beat get 112, those on the off eighth get 96, and the rest get 80.
        const auto velocity = (juce::uint8) (step % 4 == 0 ? 112 : (step % 2 == 0 ? 96 : 80));

        sequence.addEvent (juce::MidiMessage::noteOn (1, note, velocity), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + noteLength);
    }

    // updateMatchedPairs links each note-on to its note-off.
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}

juce::String getBuiltInSequenceName()
{
    return "built-in, " + juce::String (builtInBars) + " bars of sixteenths through the 16 slices in a new order";
}

juce::Result readMidiFile (const juce::File& file, juce::MidiMessageSequence& beats)
{
    // Failures return before clear, so beats keeps what it held.
    if (! file.existsAsFile())
        return juce::Result::fail ("MIDI file not found: " + file.getFullPathName());

    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;

    if (! stream.openedOk() || ! midiFile.readFrom (stream))
        return juce::Result::fail ("not a standard MIDI file: " + file.getFullPathName());

    const auto timeFormat = midiFile.getTimeFormat();

    // SMPTE time stamps are seconds of their own; 120 BPM makes them beats.
    if (timeFormat <= 0)
        midiFile.convertTimestampTicksToSeconds();

    // A positive format is ticks per quarter note: at 480, tick 960 becomes 2.0. Otherwise the
    // stamps are now seconds, and 120 BPM gives 2 quarter notes per second.
    const auto toBeats = timeFormat > 0 ? 1.0 / (double) timeFormat : 2.0;

    beats.clear();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        const auto& events = *midiFile.getTrack (track);

        for (int i = 0; i < events.getNumEvents(); ++i)
        {
            const auto& message = events.getEventPointer (i)->message;

            // Tempo, track names and other meta events never reach the sequence.
            if (message.isMetaEvent() || message.isSysEx())
                continue;

            auto copy = message;
            copy.setTimeStamp (message.getTimeStamp() * toBeats);
            beats.addEvent (copy);
        }
    }

    beats.sort();
    beats.updateMatchedPairs();
    return juce::Result::ok();
}

double getLengthInBeats (const juce::MidiMessageSequence& beats)
{
    // The end time includes the last note-off.
    return beats.getNumEvents() > 0 ? beats.getEndTime() : 0.0;
}

SequenceSummary summarise (const juce::MidiMessageSequence& beats)
{
    SequenceSummary summary;
    juce::Array<int> switchNotes;

    for (int i = 0; i < beats.getNumEvents(); ++i)
    {
        const auto& message = beats.getEventPointer (i)->message;

        if (! message.isNoteOn())
            continue;

        const auto note = message.getNoteNumber();

        // Any other note-on, below 24 or from 31 up, counts as played, so the built-in sequence
        // gives 64 notes and three switches. Velocity-0 note-ons count as neither.
        if (note >= firstSwitchNote && note <= lastSwitchNote)
            switchNotes.addIfNotAlreadyThere (note);
        else
            ++summary.notesPlayed;
    }

    switchNotes.sort();

    for (auto note : switchNotes)
        summary.switchesHeld.add (getSwitchName (note) + " (note " + juce::String (note) + ")");

    return summary;
}

} // namespace ondel::host
