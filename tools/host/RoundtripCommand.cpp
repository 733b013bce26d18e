/*
 * Checks that the plug-in's state survives a save and restore. Instance A gets fixed parameter
 * values and a sample, and its state is given to a fresh instance B. The two plug-in blocks, the
 * two host blocks, each own parameter value and the renders of the built-in sequence are then
 * compared. Each mismatch counts as one problem and prints its detail, and a silent render from A
 * counts as one too. The command fails when any problem was found.
 */
#include "Arguments.h"
#include "AudioComparison.h"
#include "Commands.h"
#include "Console.h"
#include "HostedParameters.h"
#include "LineDiff.h"
#include "PluginHost.h"
#include "PluginState.h"
#include "RenderSession.h"
#include "Sequences.h"

#include <iterator>

namespace ondel::host
{

namespace
{
    // A spread of parameter kinds (choices, a snapped float, centred ranges,
    // plain fractions). Nothing here draws random numbers: no vary amounts,
    // and Granular and Vinyl stay off.
    const char* const roundtripAssignments[] = {
        "Slices=8",
        "Play Mode=ONE-SHOT",
        "Pitch=3.5",
        "Release=150",
        "Filter Type=BP",
        "Cutoff=3000",
        "Resonance=2.5",
        "Delay Time=1/8D",
        "Delay Mix=0.3",
        "Drive=0.4",
        "Width=1.5",
        "Gain=-3",
    };

    // The largest per-sample difference the two renders may show without counting as a problem.
    constexpr float tolerance = 1.0e-6f;
}

int runRoundtrip (const juce::StringArray& words)
{
    Arguments arguments;
    // No flags are accepted, and --seconds is not among the options, so the length is always the
    // default one.
    auto result = Arguments::parse (words, { "sample", "rate", "block", "bpm" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("roundtrip: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1 || ! arguments.has ("sample"))
        return reportUsageError ("roundtrip needs a bundle and a sample: OndelHost roundtrip <bundle.vst3> --sample <file>");

    RenderOptions options;

    for (auto check : { arguments.getNumber ("rate", 8000.0, 384000.0, options.sampleRate),
                        arguments.getInteger ("block", 1, 65536, options.blockSize),
                        arguments.getNumber ("bpm", 20.0, 400.0, options.bpm) })
        if (check.failed())
            return reportUsageError ("roundtrip: " + check.getErrorMessage());

    const auto sample = resolvePath (arguments.getValue ("sample"));
    const auto beats = makeBuiltInSequence();
    options.seconds = getDefaultSeconds (beats, options.bpm);

    PluginHost host;
    result = host.open (arguments.getPositional (0));

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    std::unique_ptr<juce::AudioPluginInstance> a, b;

    // A and B are created one after the other from the same opened bundle, at the same rate and
    // block size.
    for (auto* instance : { &a, &b })
    {
        result = host.createInstance (options.sampleRate, options.blockSize, *instance);

        if (result.failed())
            return reportFailure (result.getErrorMessage());
    }

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    juce::StringArray reports;
    // std::size gives the array's entry count, 12, which the string array needs.
    result = applyAssignments (*a, juce::StringArray (roundtripAssignments, (int) std::size (roundtripAssignments)), reports);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLines (reports, "A set: ");

    result = loadSampleThroughState (*a, sample);

    if (result.failed())
        return reportFailure ("A: " + result.getErrorMessage());

    printLine ("A sample: " + sample.getFullPathName());

    PluginState stateA, stateB;
    result = PluginState::read (*a, stateA);

    if (result.failed())
        return reportFailure ("A: " + result.getErrorMessage());

    // B gets A's host block unchanged, then the message loop runs so that B handles any updates it
    // posted before its state is read.
    b->setStateInformation (stateA.getHostBlock().getData(), (int) stateA.getHostBlock().getSize());
    pumpMessages (50);
    result = PluginState::read (*b, stateB);

    if (result.failed())
        return reportFailure ("B: " + result.getErrorMessage());

    int problems = 0;
    // Both comparisons are byte for byte over whole blocks.
    const auto samePluginBlock = stateA.getPluginBlock() == stateB.getPluginBlock();
    const auto sameHostBlock = stateA.getHostBlock() == stateB.getHostBlock();

    printLine ("state: A saved " + juce::String ((int) stateA.getPluginBlock().getSize()) + " bytes, B saved "
               + juce::String ((int) stateB.getPluginBlock().getSize()) + " bytes after restoring them: "
               + (samePluginBlock ? "identical" : "DIFFERENT"));

    if (! samePluginBlock)
    {
        ++problems;
        // When the plug-in blocks differ, the two roots are diffed as lines of XML, indented by
        // five spaces, to show where they part.
        printLines (diffLines (xmlToLines (stateA.getRoot()), xmlToLines (stateB.getRoot())), "     ");
    }

    printLine (juce::String ("hosted state blocks: ") + (sameHostBlock ? "identical" : "DIFFERENT"));
    // The host blocks count as a problem of their own, separate from the plug-in blocks.
    problems += sameHostBlock ? 0 : 1;

    const HostedParameters parametersA (*a), parametersB (*b);

    // Only the first min(A count, B count) parameters are compared, and each pair by exact
    // equality of normalised values.
    for (int i = 0; i < juce::jmin (parametersA.own.size(), parametersB.own.size()); ++i)
    {
        auto* pa = parametersA.own[i];
        auto* pb = parametersB.own[i];

        if (pa->getValue() != pb->getValue())
        {
            ++problems;
            printLine ("parameter " + pa->getName (256) + ": A " + pa->getText (pa->getValue(), 256)
                       + ", B " + pb->getText (pb->getValue(), 256));
        }
    }

    RenderResult renderedA, renderedB;

    // Both instances render the same beats with the same options, so any difference must come from
    // their state.
    for (auto pair : { std::make_pair (a.get(), &renderedA), std::make_pair (b.get(), &renderedB) })
    {
        result = renderSequence (*pair.first, beats, options, *pair.second);

        if (result.failed())
            return reportFailure (result.getErrorMessage());
    }

    AudioDifference difference;
    compareAudio (renderedA.audio, renderedB.audio, tolerance, difference);
    const auto largest = difference.largest;
    const auto firstDifference = difference.firstAboveTolerance;

    printLine ("render: " + juce::String (options.seconds, 2) + " s of the built-in sequence at "
               + juce::String (options.bpm, 2) + " BPM; peak A " + juce::String (gainToDecibels (renderedA.getPeak()), 1)
               + " dBFS, B " + juce::String (gainToDecibels (renderedB.getPeak()), 1)
               + " dBFS; largest difference " + juce::String (largest, 9));

    // firstAboveTolerance holds a sample index, and a negative value means no sample differs by
    // more than the tolerance.
    if (firstDifference >= 0)
    {
        ++problems;
        printLine ("renders differ by more than " + juce::String (tolerance, 7) + " from sample "
                   + juce::String (firstDifference) + " on");
    }

    // Two silent renders would match trivially, so a silent A counts as a problem too.
    if (! isAudible (renderedA))
    {
        ++problems;
        printLine ("A's render is silent, so the comparison proves nothing");
    }

    // For example, differing plug-in blocks and differing host blocks give "2 problem(s)".
    if (problems > 0)
        return reportFailure ("roundtrip failed: " + juce::String (problems) + " problem(s)");

    printLine ("roundtrip passed");
    return exitSuccess;
}

} // namespace ondel::host
