#pragma once

#include "OfflineRenderer.h"

namespace ondel::host
{

/** A render whose peak stays below this counts as silent. */
constexpr float silenceDecibels = -60.0f;

bool isAudible (const RenderResult& result);

/** Lets the message loop run, e.g. for updates the plug-in posted to itself. */
void pumpMessages (int milliseconds);

/** Hands the plug-in a sample the way a project reload does: takes its state,
    sets the root attribute "samplePath" to the file's full path and gives the
    state back. Fails unless the plug-in's state names the file afterwards.
*/
juce::Result loadSampleThroughState (juce::AudioPluginInstance& instance, const juce::File& sample);

/** Applies "Name=text" assignments; one report line per assignment. */
juce::Result applyAssignments (juce::AudioPluginInstance& instance, const juce::StringArray& assignments,
                               juce::StringArray& reports);

struct RenderJob
{
    juce::File sample;
    /** A state file to restore before the assignments, and one to save the
        state into once the assignments and the sample are in; either may be
        left unset. */
    juce::File stateToRestore, stateToSave;
    juce::StringArray assignments;
    juce::MidiMessageSequence beats;
    juce::String sequenceName;
    RenderOptions options;
    /** WAV as 32-bit float rather than 24-bit: nothing rounded, nothing clipped. */
    bool floatingPointWav = false;
};

/** The seconds to render when none are given: the sequence and one second more. */
double getDefaultSeconds (const juce::MidiMessageSequence& beats, double bpm);

/** A saved state first when there is one, then the parameters, then the
    sample (a saved state may name a sample path of another machine).
    Restoring the sample's state reads the slice settings that the
    assignments made, so the sample is analysed with them at once instead of
    through a later asynchronous re-slice. The state is saved just before
    the render.
*/
juce::Result renderWithSample (juce::AudioPluginInstance& instance, const RenderJob& job,
                               RenderResult& result, juce::StringArray& log);

/** e.g. "stereo, 24-bit WAV". */
juce::String describeAudioFile (const juce::File& file, const RenderResult& rendered, bool floatingPointWav = false);

/** The lines that "render" and "demo" end with: tempo, notes, switches, peak, length. */
juce::StringArray describeRender (const RenderJob& job, const RenderResult& result);

/** The end of "render" and "demo": renderWithSample, printing its log, then
    describeRender, then the audio written to out and a line naming the file.
*/
juce::Result renderToFile (juce::AudioPluginInstance& instance, const RenderJob& job, const juce::File& out,
                           RenderResult& rendered);

} // namespace ondel::host
