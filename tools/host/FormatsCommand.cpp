/*
 * Checks that the hosted plug-in plays a sample in every listed audio file format. It synthesises
 * one drum loop and writes it once per extension into a folder. For each file it creates a fresh
 * instance, renders the built-in sequence with that file as the sample for a fixed time, and tests
 * the output for audibility. Each format prints one result line, and the command fails if any
 * format could not be written, could not be rendered or came out silent. A missing MP3 encoder
 * skips that format without counting it.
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

namespace
{
    // The extensions the plug-in's file dialog offers, one file of each.
    const char* const formatExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };

    // Render length per format; the result lines print this same constant, so the reported time
    // matches what was rendered.
    constexpr double formatSeconds = 3.0;
}

int runFormats (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "dir", "rate", "block" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("formats: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("formats needs exactly one bundle: OndelHost formats <bundle.vst3> [--dir <folder>]");

    RenderJob job;

    // Both range checks are evaluated when the list is built, before the loop runs, so the first
    // failing one in list order is the one reported.
    for (auto check : { arguments.getNumber ("rate", 8000.0, 384000.0, job.options.sampleRate),
                        arguments.getInteger ("block", 1, 65536, job.options.blockSize) })
        if (check.failed())
            return reportUsageError ("formats: " + check.getErrorMessage());

    job.beats = makeBuiltInSequence();
    job.sequenceName = getBuiltInSequenceName();
    job.options.seconds = formatSeconds;

    PluginHost host;
    result = host.open (arguments.getPositional (0));

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    ScratchFolder scratch ("ondelhost-formats");
    // With --dir the files go to the given folder, otherwise to the scratch folder;
    // createDirectory also succeeds on a folder that already exists.
    const auto folder = arguments.has ("dir") ? resolvePath (arguments.getValue ("dir")) : scratch.get();

    if (! folder.createDirectory())
        return reportFailure ("cannot create " + folder.getFullPathName());

    DrumLoopSettings loopSettings;
    loopSettings.bpm = job.options.bpm;
    const auto loop = synthesiseDrumLoop (loopSettings);
    const auto canWriteMp3 = findMp3Encoder().existsAsFile();
    int failures = 0, played = 0;

    for (const auto* extension : formatExtensions)
    {
        // The extension without its dot, e.g. "flac" for ".flac", labels each result line.
        const juce::String name (juce::String (extension).substring (1));

        if (juce::String (extension) == ".mp3" && ! canWriteMp3)
        {
           #if JUCE_WINDOWS
            printLine (name + ": skipped, lame.exe is not on the PATH (Debian's lame does not run under Wine)");
           #else
            printLine (name + ": skipped, the \"lame\" encoder is not installed");
           #endif
            continue;
        }

        job.sample = folder.getChildFile (getDrumLoopFileName (loopSettings.bpm, extension));
        result = writeAudioFile (job.sample, loop, loopSettings.sampleRate);

        if (result.failed())
        {
            ++failures;
            printLine (name + ": FAIL writing the loop: " + result.getErrorMessage());
            continue;
        }

        // A new instance for every format, so each file is loaded into an instance that has not
        // played another one; if creation fails, rendering is skipped and the creation error is
        // reported.
        std::unique_ptr<juce::AudioPluginInstance> instance;
        result = host.createInstance (job.options.sampleRate, job.options.blockSize, instance);

        RenderResult rendered;
        juce::StringArray log;

        if (result.wasOk())
            result = renderWithSample (*instance, job, rendered, log);

        if (result.failed())
        {
            ++failures;
            printLine (name + ": FAIL " + result.getErrorMessage());
            continue;
        }

        ++played;
        // The peak is printed in dBFS with one decimal, e.g. a peak gain of 0.5 prints as -6.0.
        const auto audible = isAudible (rendered);
        failures += audible ? 0 : 1;
        printLine (name + ": " + (audible ? "ok, " : "FAIL silent, ") + job.sample.getFileName() + " peak "
                   + juce::String (gainToDecibels (rendered.getPeak()), 1) + " dBFS over "
                   + juce::String (formatSeconds, 1) + " s");
    }

    if (failures > 0)
        return reportFailure ("formats failed: " + juce::String (failures) + " of "
                              + juce::String (played + failures) + " formats");

    printLine ("formats passed: " + juce::String (played) + " formats play audibly");
    return exitSuccess;
}

} // namespace ondel::host
