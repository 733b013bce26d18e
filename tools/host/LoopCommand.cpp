/*
 * Runs the loop command: it requires --out and range-checks the tempo, bar count and rate. It then
 * synthesises the drum loop, writes it to the given file and prints the path, bar count, tempo and
 * length.
 */
#include "Arguments.h"
#include "AudioFileWriter.h"
#include "Commands.h"
#include "Console.h"
#include "DrumLoop.h"

namespace ondel::host
{

int runLoop (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "out", "bpm", "bars", "rate" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("loop: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 0 || ! arguments.has ("out"))
        return reportUsageError ("loop needs --out <file>: OndelHost loop --out gondrel-demo-loop_120bpm.wav");

    DrumLoopSettings settings;

    // All three checks are evaluated before the loop, and the first failing one is reported: BPM
    // 60 to 200, 1 to 16 bars, rate 8 to 384 kHz.
    for (auto check : { arguments.getNumber ("bpm", 60.0, 200.0, settings.bpm),
                        arguments.getInteger ("bars", 1, 16, settings.bars),
                        arguments.getNumber ("rate", 8000.0, 384000.0, settings.sampleRate) })
        if (check.failed())
            return reportUsageError ("loop: " + check.getErrorMessage());

    const auto out = resolvePath (arguments.getValue ("out"));
    const auto loop = synthesiseDrumLoop (settings);
    result = writeAudioFile (out, loop, settings.sampleRate);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    // The length comes from the written buffer, e.g. 88200 samples at 44100 Hz prints 2.000 s.
    printLine ("written: " + out.getFullPathName() + " (" + juce::String (settings.bars) + " bar(s) of sixteenths at "
               + juce::String (settings.bpm, 2) + " BPM, " + juce::String ((double) loop.getNumSamples() / settings.sampleRate, 3)
               + " s)");
    return exitSuccess;
}

} // namespace ondel::host
