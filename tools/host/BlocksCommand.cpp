#include "Arguments.h"
#include "AudioComparison.h"
#include "Commands.h"
#include "Console.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "Sequences.h"

#include <iterator>

namespace ondel::host
{

namespace
{
    // The chain and the effect stage at work, with a filter sweep whose
    // coefficients follow the block grid; nothing that draws random numbers
    // (no vary amounts, Granular and Vinyl off) and no slice settings, whose
    // re-slice would come later on the plug-in's own message thread.
    const char* const blocksAssignments[] = {
        "Cutoff=3000",   "Resonance=2",   "LFO Depth=0.5", "LFO Rate=3",
        "Delay Mix=0.3", "Drive=0.4",     "Width=1.5",     "Glide=30",
    };

    struct BlocksCase
    {
        int announced;
        int sent;
        bool mono;
        bool bypassed;
    };

    constexpr BlocksCase blocksCases[] = {
        { 64, 65, false, false },    { 64, 128, false, false },  { 64, 4096, false, false },
        { 64, 32768, false, false }, { 512, 1024, false, false }, { 64, 4096, true, false },
        { 64, 4096, false, true },
    };

    /** The built-in sequence without its bar of Gate. The gate locks to the
        host's position at each block, which for a piece of a long block the
        plug-in works out from the block's start; the host's own figure for
        that point may differ in its last bit, and at a gate edge that moves
        the edge by a sample. */
    juce::MidiMessageSequence makeBlocksSequence()
    {
        constexpr int gateNote = firstSwitchNote + 4;
        juce::MidiMessageSequence sequence;

        for (const auto* event : makeBuiltInSequence())
            if (! (event->message.isNoteOnOrOff() && event->message.getNoteNumber() == gateNote))
                sequence.addEvent (event->message);

        sequence.updateMatchedPairs();
        return sequence;
    }

    constexpr double blocksRate = 44100.0;
    constexpr double blocksBpm = 120.0;

    juce::String describe (const BlocksCase& c)
    {
        return "prepared for " + juce::String (c.announced) + ", blocks of " + juce::String (c.sent)
               + (c.mono ? ", mono" : "") + (c.bypassed ? ", bypassed" : "");
    }

    int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        int count = 0;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (! (a.getSample (channel, i) == b.getSample (channel, i)))
                    ++count;

        return count;
    }

    juce::Result setOutput (juce::AudioPluginInstance& instance, bool mono)
    {
        auto layout = instance.getBusesLayout();
        layout.getChannelSet (false, 0) = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

        return instance.setBusesLayout (layout) ? juce::Result::ok()
                                                : juce::Result::fail ("could not switch the output layout");
    }

    /** The blocks as sent, against the same stretches sent as pieces of at
        most the announced size: they must be the same samples. */
    juce::Result checkCase (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& beats,
                            const BlocksCase& c, juce::String& report)
    {
        auto result = setOutput (instance, c.mono);

        if (result.failed())
            return result;

        RenderOptions options;
        options.sampleRate = blocksRate;
        options.bpm = blocksBpm;
        options.seconds = getDefaultSeconds (beats, blocksBpm);
        options.blockSize = c.sent;
        options.announcedBlockSize = c.announced;
        options.bypassed = c.bypassed;

        RenderResult pieces, whole;
        options.splitBlocks = true;
        result = renderSequence (instance, beats, options, pieces);

        if (result.wasOk())
        {
            options.splitBlocks = false;
            result = renderSequence (instance, beats, options, whole);
        }

        if (result.failed())
            return result;

        const auto differences = countDifferences (pieces.audio, whole.audio);
        const auto peak = whole.getPeak();
        AudioDifference difference;
        compareAudio (pieces.audio, whole.audio, 0.0f, difference);
        report = describe (c) + ": " + juce::String (whole.numBlocks) + " blocks, "
                 + juce::String (differences) + " of " + juce::String (whole.audio.getNumSamples() * whole.audio.getNumChannels())
                 + " samples differ from pieces of " + juce::String (c.announced) + ", peak "
                 + (peak > 0.0f ? juce::String (gainToDecibels (peak), 1) + " dBFS" : juce::String ("silent"));

        if (differences > 0)
            report << " (first at sample " << difference.firstAboveTolerance << ", largest "
                   << juce::String (difference.largest, 9) << " at " << difference.largestSample << ")";

        if (differences > 0)
            return juce::Result::fail (report);

        if (c.bypassed ? peak != 0.0f : ! isAudible (whole))
            return juce::Result::fail (report + (c.bypassed ? " (bypassed, yet not silent)" : " (silent: proves nothing)"));

        return juce::Result::ok();
    }
}

int runBlocks (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "sample" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("blocks: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1 || ! arguments.has ("sample"))
        return reportUsageError ("blocks needs a bundle and a sample: OndelHost blocks <bundle.vst3> --sample <file>");

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.openAndCreateInstance (arguments.getPositional (0), blocksRate, blocksCases[0].announced, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    juce::StringArray reports;
    result = applyAssignments (*instance, juce::StringArray (blocksAssignments, (int) std::size (blocksAssignments)), reports);

    if (result.wasOk())
        result = loadSampleThroughState (*instance, resolvePath (arguments.getValue ("sample")));

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLines (reports, "set: ");

    const auto beats = makeBlocksSequence();
    int problems = 0;

    for (const auto& c : blocksCases)
    {
        juce::String report;
        result = checkCase (*instance, beats, c, report);

        if (result.failed())
        {
            ++problems;
            printLine ("FAIL " + result.getErrorMessage());
        }
        else
        {
            printLine ("ok   " + report);
        }
    }

    if (problems > 0)
        return reportFailure ("blocks failed: " + juce::String (problems) + " problem(s)");

    printLine ("blocks passed");
    return exitSuccess;
}

} // namespace ondel::host
