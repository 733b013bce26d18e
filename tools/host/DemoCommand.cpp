/*
 * Renders a demonstration: it opens the given bundle, synthesises a one-bar drum loop into a
 * scratch folder and renders the built-in sequence over that loop to a WAV file. All options are
 * parsed and range-checked before the plug-in is opened, the loop file is written before any
 * instance exists, and every failure returns at once with its exit code.
 */
#include "Arguments.h"
#include "AudioFileWriter.h"
#include "Commands.h"
#include "Console.h"
#include "DrumLoop.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "ScratchFolder.h"
#include "Sequences.h"

namespace ondel::host
{

int runDemo (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "out", "bpm", "rate", "block" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("demo: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("demo needs exactly one bundle: OndelHost demo <bundle.vst3> [--out demo.wav]");

    RenderJob job;

    // Ranges allowed: 60 to 200 BPM, sample rates of 8 to 384 kHz, blocks of 1 to 65536 samples;
    // the first option out of range is the one reported.
    for (auto check : { arguments.getNumber ("bpm", 60.0, 200.0, job.options.bpm),
                        arguments.getNumber ("rate", 8000.0, 384000.0, job.options.sampleRate),
                        arguments.getInteger ("block", 1, 65536, job.options.blockSize) })
        if (check.failed())
            return reportUsageError ("demo: " + check.getErrorMessage());

    const auto out = resolvePath (arguments.getValue ("out", "demo.wav"));

    PluginHost host;
    result = host.open (arguments.getPositional (0));

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    ScratchFolder scratch ("ondelhost-demo");
    DrumLoopSettings loopSettings;
    // The loop takes the render's tempo, and getDrumLoopFileName puts that tempo into the file
    // name, which is where the plug-in reads a loop's tempo from.
    loopSettings.bpm = job.options.bpm;

    job.sample = scratch.get().getChildFile (getDrumLoopFileName (loopSettings.bpm, ".wav"));
    // The loop is written at its own rate, 44100 Hz by default, whatever --rate the render uses.
    result = writeAudioFile (job.sample, synthesiseDrumLoop (loopSettings), loopSettings.sampleRate);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());
    printLine ("loop: " + job.sample.getFullPathName() + " (" + juce::String (loopSettings.bars)
               + " bar of sixteenths at " + juce::String (loopSettings.bpm, 2)
               + " BPM: kick, snare, closed hats)");

    job.beats = makeBuiltInSequence();
    job.sequenceName = getBuiltInSequenceName();
    // The render's length follows from the sequence and the tempo; no option sets it here.
    job.options.seconds = getDefaultSeconds (job.beats, job.options.bpm);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.createInstance (job.options.sampleRate, job.options.blockSize, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    RenderResult rendered;
    result = renderToFile (*instance, job, out, rendered);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    return exitSuccess;
}

} // namespace ondel::host
