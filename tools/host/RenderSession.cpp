/*
 * Drives one render. It restores an optional saved state, applies parameter assignments, gives the
 * plug-in its sample through its own state, optionally saves the state, renders the sequence,
 * prints summaries and writes the audio file. After each state or parameter change the message
 * loop runs for 50 ms, so that updates the plug-in posts are handled before the next step reads
 * its state. renderToFile is the entry point; it prints renderWithSample's log even when that step
 * fails.
 */
#include "RenderSession.h"

#include "AudioFileWriter.h"
#include "Console.h"
#include "HostedParameters.h"
#include "PluginState.h"
#include "Sequences.h"

#include <juce_events/juce_events.h>

namespace ondel::host
{

namespace
{
    const juce::Identifier samplePathAttribute ("samplePath");
}

bool isAudible (const RenderResult& result)
{
    // A peak exactly at silenceDecibels counts as audible.
    return gainToDecibels (result.getPeak()) >= silenceDecibels;
}

void pumpMessages (int milliseconds)
{
    // Runs the framework's message loop on the calling thread for the given time, dispatching
    // whatever is queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Result loadSampleThroughState (juce::AudioPluginInstance& instance, const juce::File& sample)
{
    // A missing file fails before the plug-in's state is touched.
    if (! sample.existsAsFile())
        return juce::Result::fail ("sample not found: " + sample.getFullPathName());

    PluginState state;
    auto result = PluginState::read (instance, state);

    if (result.failed())
        return result;

    // Only this attribute changes; the rest of the state goes back as it was read.
    state.getRoot().setAttribute (samplePathAttribute, sample.getFullPathName());
    result = state.write (instance);

    if (result.failed())
        return result;

    // Gives the plug-in time to handle the restore before its state is read back.
    pumpMessages (50);

    PluginState after;
    result = PluginState::read (instance, after);

    if (result.failed())
        return result;

    // Compared as the full path string; a missing attribute reads as empty.
    const auto kept = after.getRoot().getStringAttribute (samplePathAttribute);

    if (kept != sample.getFullPathName())
        return juce::Result::fail ("the plug-in did not load " + sample.getFullPathName()
                                   + (kept.isEmpty() ? " (its state names no sample after the restore)"
                                                     : " (its state names " + kept + ")"));

    return juce::Result::ok();
}

juce::Result applyAssignments (juce::AudioPluginInstance& instance, const juce::StringArray& assignments,
                               juce::StringArray& reports)
{
    const HostedParameters parameters (instance);

    // Stops at the first assignment that fails; the ones before it stay applied. Each successful
    // assignment adds one report.
    for (const auto& assignment : assignments)
    {
        juce::String report;
        const auto result = setParameterFromText (parameters, assignment, report);

        if (result.failed())
            return result;

        reports.add (report);
    }

    // Without an editor, the VST3 wrapper on Linux runs the plug-in's message
    // loop on a thread of its own: give it time to handle whatever the changes
    // posted (a re-slice) before the state is touched.
    if (! assignments.isEmpty())
        pumpMessages (50);

    return juce::Result::ok();
}

double getDefaultSeconds (const juce::MidiMessageSequence& beats, double bpm)
{
    // For example, 8 beats at 120 BPM give 8 × 60 / 120 + 1 = 5 seconds.
    return getLengthInBeats (beats) * 60.0 / bpm + 1.0;
}

juce::Result renderWithSample (juce::AudioPluginInstance& instance, const RenderJob& job,
                               RenderResult& result, juce::StringArray& log)
{
    // A default-constructed File means no state file was given.
    if (job.stateToRestore != juce::File())
    {
        PluginState saved;
        const auto read = readStateFile (job.stateToRestore, saved);

        if (read.failed())
            return read;

        // The file's host block goes to the instance byte for byte, not through
        // PluginState::write, so the state is restored exactly as saved.
        instance.setStateInformation (saved.getHostBlock().getData(), (int) saved.getHostBlock().getSize());
        pumpMessages (50);
        log.add ("state: " + job.stateToRestore.getFullPathName());
    }

    juce::StringArray reports;
    auto outcome = applyAssignments (instance, job.assignments, reports);

    if (outcome.failed())
        return outcome;

    for (const auto& report : reports)
        log.add ("set: " + report);

    // A failed sample load ends the job before anything is saved or rendered.
    outcome = loadSampleThroughState (instance, job.sample);

    if (outcome.failed())
        return outcome;

    log.add ("sample: " + job.sample.getFullPathName());

    if (job.stateToSave != juce::File())
    {
        PluginState state;
        outcome = PluginState::read (instance, state);

        // The file is written only if the read succeeded; either failure ends the job.
        if (outcome.wasOk())
            outcome = writeStateFile (job.stateToSave, state);

        if (outcome.failed())
            return outcome;

        // The byte count is that of the host block, which is the whole file.
        log.add ("state saved: " + job.stateToSave.getFullPathName() + " ("
                 + juce::String ((int) state.getHostBlock().getSize()) + " bytes)");
    }

    return renderSequence (instance, job.beats, job.options, result);
}

juce::String describeAudioFile (const juce::File& file, const RenderResult& rendered, bool floatingPointWav)
{
    // Exactly two channels read "stereo"; any other count is given as a number, for example "1
    // channels".
    const auto channels = rendered.audio.getNumChannels() == 2 ? juce::String ("stereo")
                                                               : juce::String (rendered.audio.getNumChannels()) + " channels";
    const auto wav = floatingPointWav ? juce::String ("32-bit float WAV") : juce::String ("24-bit WAV");
    // For any extension other than .wav, the extension without its dot names the format: out.flac
    // gives "stereo, flac".
    return channels + ", " + (file.hasFileExtension (".wav") ? wav : file.getFileExtension().substring (1));
}

juce::StringArray describeRender (const RenderJob& job, const RenderResult& result)
{
    const auto summary = summarise (job.beats);
    const auto& options = job.options;
    const auto peak = result.getPeak();

    juce::StringArray lines;
    lines.add ("tempo: " + juce::String (options.bpm, 2) + " BPM, " + juce::String (options.sampleRate, 0)
               + " Hz, blocks of " + juce::String (options.blockSize));
    lines.add ("sequence: " + job.sequenceName);
    lines.add ("notes played: " + juce::String (summary.notesPlayed));
    lines.add ("switches held: " + (summary.switchesHeld.isEmpty() ? juce::String ("none")
                                                                   : summary.switchesHeld.joinIntoString (", ")));
    // A zero peak prints as "silent" rather than as a decibel figure.
    lines.add ("peak: " + (peak > 0.0f ? juce::String (gainToDecibels (peak), 1) + " dBFS" : juce::String ("silent")));
    // The length comes from samples divided by the rate: 220500 samples at 44100 Hz read "5.00".
    lines.add ("seconds: " + juce::String ((double) result.audio.getNumSamples() / options.sampleRate, 2)
               + " (" + juce::String (result.numBlocks) + " blocks, " + juce::String (result.numEvents) + " MIDI events)");
    return lines;
}

juce::Result renderToFile (juce::AudioPluginInstance& instance, const RenderJob& job, const juce::File& out,
                           RenderResult& rendered)
{
    juce::StringArray log;
    auto result = renderWithSample (instance, job, rendered, log);
    // The log is printed before the result is checked, so the steps completed before a failure
    // still show.
    printLines (log);

    if (result.failed())
        return result;

    printLines (describeRender (job, rendered));
    result = writeAudioFile (out, rendered.audio, job.options.sampleRate, job.floatingPointWav);

    if (result.failed())
        return result;

    printLine ("written: " + out.getFullPathName() + " (" + describeAudioFile (out, rendered, job.floatingPointWav) + ")");
    return juce::Result::ok();
}

} // namespace ondel::host
