/*
 * Carries out the "render" command. It checks the arguments, builds a RenderJob from them, opens
 * the bundle with an instance at the chosen rate and block size, and hands the job to
 * renderToFile. Argument mistakes go through reportUsageError, and failures while running go
 * through reportFailure. exitSuccess comes only once the file is written and, with
 * --require-audio, the render is loud enough.
 */
#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "Sequences.h"

namespace ondel::host
{

int runRender (const juce::StringArray& words)
{
    Arguments arguments;
    // The first list names options that take a value, the second names flags that stand alone.
    auto result = Arguments::parse (words, { "sample", "set", "midi", "rate", "block", "bpm", "seconds", "out",
                                                      "state", "save-state" },
                                    { "require-audio", "float" }, arguments);

    if (result.failed())
        return reportUsageError ("render: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("render needs exactly one bundle: OndelHost render <bundle.vst3> --sample <file> --out <file.wav>");

    if (! arguments.has ("sample"))
        return reportUsageError ("render needs --sample <file>");

    if (! arguments.has ("out"))
        return reportUsageError ("render needs --out <file.wav>");

    RenderJob job;
    job.sample = resolvePath (arguments.getValue ("sample"));
    job.assignments = arguments.getAllValues ("set");
    job.floatingPointWav = arguments.has ("float");

    if (arguments.has ("state"))
        job.stateToRestore = resolvePath (arguments.getValue ("state"));

    if (arguments.has ("save-state"))
        job.stateToSave = resolvePath (arguments.getValue ("save-state"));

    // All three checks run before the loop; the loop then reports the first failure in list order.
    for (auto check : { arguments.getNumber ("rate", 8000.0, 384000.0, job.options.sampleRate),
                        arguments.getInteger ("block", 1, 65536, job.options.blockSize),
                        arguments.getNumber ("bpm", 20.0, 400.0, job.options.bpm) })
        if (check.failed())
            return reportUsageError ("render: " + check.getErrorMessage());

    if (arguments.has ("midi"))
    {
        const auto midiFile = resolvePath (arguments.getValue ("midi"));
        result = readMidiFile (midiFile, job.beats);

        if (result.failed())
            return reportFailure (result.getErrorMessage());

        job.sequenceName = "MIDI file " + midiFile.getFullPathName();
    }
    else
    {
        // Without --midi the built-in sequence is played and named.
        job.beats = makeBuiltInSequence();
        job.sequenceName = getBuiltInSequenceName();
    }

    // Set only once the beats and the tempo are settled, so the default length follows the chosen
    // sequence unless --seconds is given.
    job.options.seconds = getDefaultSeconds (job.beats, job.options.bpm);
    result = arguments.getNumber ("seconds", 0.01, 3600.0, job.options.seconds);

    if (result.failed())
        return reportUsageError ("render: " + result.getErrorMessage());

    const auto out = resolvePath (arguments.getValue ("out"));

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    // The instance is created at the job's rate and block size, the same values the render uses.
    result = host.openAndCreateInstance (arguments.getPositional (0), job.options.sampleRate, job.options.blockSize,
                                         instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    RenderResult rendered;
    result = renderToFile (*instance, job, out, rendered);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    // Checked after the file is written, so a silent render still leaves its file behind.
    if (arguments.has ("require-audio") && ! isAudible (rendered))
        return reportFailure ("render is silent (peak below " + juce::String (silenceDecibels, 0) + " dBFS)");

    return exitSuccess;
}

} // namespace ondel::host
