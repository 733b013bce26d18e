/*
 * Compares two rendered audio files or two saved plug-in state files and turns the verdict into an
 * exit code. runCompare parses the words, picks the kind of comparison from the two extensions and
 * hands off to compareAudioFiles or compareStateFiles. Each of these reads both files first,
 * prints one line describing each, then reports agreement on standard output or a difference
 * through reportFailure. Audio may differ within a tolerance, while states must match exactly once
 * the sample path has been removed from both.
 */
#include "Arguments.h"
#include "AudioComparison.h"
#include "Commands.h"
#include "Console.h"
#include "LineDiff.h"
#include "OfflineRenderer.h"
#include "PluginState.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondel::host
{

namespace
{
    const juce::Identifier samplePathAttribute ("samplePath");
    const juce::String audioExtensions (".wav;.aif;.aiff;.flac");

    juce::String describeNumber (double value)
    {
        // The third argument asks for scientific notation, so a tolerance of 1e-4 stays readable
        // instead of rounding to 0.00 at two decimals.
        return juce::String (value, 2, true);
    }

    juce::Result readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return juce::Result::fail ("cannot read audio from " + file.getFullPathName());

        // AudioBuffer sizes are ints, so a file longer than an int can count is refused here
        // rather than cut short by the casts below.
        if (reader->lengthInSamples > std::numeric_limits<int>::max())
            return juce::Result::fail (file.getFullPathName() + " is too long to compare");

        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

        // Reads every sample of the file from its start into the buffer, which was just sized to
        // the file's channels and length.
        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
            return juce::Result::fail ("reading " + file.getFullPathName() + " failed");

        sampleRate = reader->sampleRate;
        return juce::Result::ok();
    }

    juce::String describeAudio (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        return juce::String (audio.getNumChannels()) + " channels, " + juce::String (audio.getNumSamples())
             + " samples at " + juce::String (sampleRate, 0) + " Hz";
    }

    int compareAudioFiles (const juce::File& fileA, const juce::File& fileB, double tolerance)
    {
        RenderResult a, b;
        double rateA = 0.0, rateB = 0.0;

        // The initializer list evaluates both reads before either result is checked, so both files
        // are always read, and the first failure in the order A, B is the one reported.
        for (auto read : { readAudio (fileA, a.audio, rateA), readAudio (fileB, b.audio, rateB) })
            if (read.failed())
                return reportFailure (read.getErrorMessage());

        printLine ("A: " + fileA.getFullPathName() + " (" + describeAudio (a.audio, rateA) + ")");
        printLine ("B: " + fileB.getFullPathName() + " (" + describeAudio (b.audio, rateB) + ")");

        // compareAudio receives only the buffers, so the rates must match exactly here; the same
        // sound at 44100 and 48000 Hz would otherwise be compared sample by sample.
        if (rateA != rateB)
            return reportFailure ("compare: the sample rates differ");

        AudioDifference difference;
        const auto compared = compareAudio (a.audio, b.audio, (float) tolerance, difference);

        // Peaks and the place of the largest difference are printed only when both buffers have
        // the same shape; otherwise the verdict rests on compareAudio's result alone.
        if (a.audio.getNumChannels() == b.audio.getNumChannels() && a.audio.getNumSamples() == b.audio.getNumSamples())
        {
            printLine ("peaks: A " + juce::String (gainToDecibels (a.getPeak()), 1) + " dBFS, B "
                       + juce::String (gainToDecibels (b.getPeak()), 1) + " dBFS");
            // The position is turned into seconds with A's rate, which equals B's by now: sample
            // 72000 at 48000 Hz prints as 1.500 s. A largest difference of zero means the buffers
            // are identical.
            const auto where = difference.largest > 0.0f
                                   ? " (channel " + juce::String (difference.largestChannel) + ", sample "
                                         + juce::String (difference.largestSample) + ", "
                                         + juce::String (difference.largestSample / rateA, 3) + " s)"
                                   : juce::String (" (sample for sample the same)");
            printLine ("largest difference: " + describeNumber (difference.largest) + where + "; tolerance "
                       + describeNumber (tolerance));
        }

        // A negative firstAboveTolerance means compareAudio recorded no position, and the "from
        // sample" note is then left off.
        if (compared.failed())
            return reportFailure ("compare: " + compared.getErrorMessage()
                                  + (difference.firstAboveTolerance >= 0
                                         ? " (from sample " + juce::String (difference.firstAboveTolerance) + " on)"
                                         : juce::String()));

        printLine ("audio agrees");
        return exitSuccess;
    }

    int compareStateFiles (const juce::File& fileA, const juce::File& fileB)
    {
        PluginState a, b;

        for (auto read : { readStateFile (fileA, a), readStateFile (fileB, b) })
            if (read.failed())
                return reportFailure (read.getErrorMessage());

        // Used before the sample path is removed below, so the printed lines still show where each
        // state pointed.
        const auto describe = [] (const juce::File& file, PluginState& state)
        {
            return file.getFullPathName() + " (plug-in block of " + juce::String ((int) state.getPluginBlock().getSize())
                 + " bytes, sample " + state.getRoot().getStringAttribute (samplePathAttribute).quoted() + ")";
        };

        printLine ("A: " + describe (fileA, a));
        printLine ("B: " + describe (fileB, b));

        // The sample path names a file of the machine that saved the state.
        for (auto* state : { &a, &b })
            state->getRoot().removeAttribute (samplePathAttribute);

        // Counts the kinds of mismatch so that an XML difference and a wrapper difference are both
        // printed before the single failure is returned.
        int problems = 0;
        // Both trees are flattened to lines first, so the diff lists changed lines of XML rather
        // than changed bytes.
        const auto differences = diffLines (xmlToLines (a.getRoot()), xmlToLines (b.getRoot()));

        if (! differences.isEmpty())
        {
            ++problems;
            printLine ("the plug-in's states differ apart from the sample path:");
            printLines (differences, "     ");
        }

        // The wrapper's bytes are kept outside the XML tree and are compared byte for byte; when
        // they differ, both blocks are printed in full as hex.
        if (a.getWrapperData() != b.getWrapperData())
        {
            ++problems;
            const auto hex = [] (const juce::MemoryBlock& data) { return juce::String::toHexString (data.getData(), (int) data.getSize()); };
            printLine ("the VST3 wrapper's data differs: " + hex (a.getWrapperData()) + " and " + hex (b.getWrapperData()));
        }

        if (problems > 0)
            return reportFailure ("compare: the states differ");

        printLine ("states agree apart from the sample path");
        return exitSuccess;
    }
}

// Returns the usage code for an unusable command line, the failure code for unreadable or
// differing files and the success code when the two agree.
int runCompare (const juce::StringArray& words)
{
    Arguments arguments;
    // Only --tolerance takes a value and no flags are accepted; exactly two positional paths must
    // follow.
    auto result = Arguments::parse (words, { "tolerance" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("compare: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 2)
        return reportUsageError ("compare needs two files: OndelHost compare <a.wav> <b.wav> [--tolerance 1e-4]");

    // The default when --tolerance is absent; a given value must lie between 0 and 2.
    double tolerance = 1.0e-4;
    result = arguments.getNumber ("tolerance", 0.0, 2.0, tolerance);

    if (result.failed())
        return reportUsageError ("compare: " + result.getErrorMessage());

    const auto a = resolvePath (arguments.getPositional (0));
    const auto b = resolvePath (arguments.getPositional (1));
    const auto audioA = a.hasFileExtension (audioExtensions);

    // hasFileExtension takes the semicolon-separated list, so .wav, .aif, .aiff and .flac count as
    // audio and any other file is read as a state; a mix of the two is refused.
    if (audioA != b.hasFileExtension (audioExtensions))
        return reportUsageError ("compare takes two audio files or two state files");

    if (audioA)
        return compareAudioFiles (a, b, tolerance);

    // Checked only once both files are states, so an explicit tolerance is rejected rather than
    // silently ignored.
    if (arguments.has ("tolerance"))
        return reportUsageError ("compare: --tolerance is for audio files; states must agree exactly");

    return compareStateFiles (a, b);
}

} // namespace ondel::host
