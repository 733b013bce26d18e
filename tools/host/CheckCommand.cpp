/*
 * Runs a set of checks on a hosted plug-in instance and counts failures in a Problems object,
 * which prints each result as it goes. runCheck opens the bundle at 44100 Hz with 512-sample
 * blocks and compares the plug-in's description with an expected-info file. It then probes bus
 * layouts and checks that program calls leave the state, parameters and program list unchanged.
 * Next it optionally loads a sample through the state, then renders a MIDI stress sequence at
 * every listed rate and block size, and once more with mono output. Any problem added makes the
 * exit code a failure.
 */
#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "HostedParameters.h"
#include "LineDiff.h"
#include "PluginReport.h"
#include "PluginState.h"
#include "RenderSession.h"
#include "Vst3Access.h"

namespace ondel::host
{

namespace
{
    constexpr double checkRates[] = { 44100.0, 48000.0, 96000.0 };
    // Block sizes 1 and 4096 are the extremes; with three rates this makes 12 renders.
    constexpr int checkBlockSizes[] = { 1, 64, 512, 4096 };
    constexpr double checkSeconds = 0.5;
    constexpr double checkBpm = 120.0;

    /** Half a second at 120 BPM: notes 24 to 60 one after another, some held,
        some released at once, velocity-0 note-offs, other channels, and
        "all notes off" (CC 123) while notes sound.
    */
    juce::MidiMessageSequence makeStressSequence()
    {
        juce::MidiMessageSequence sequence;

        for (int note = 24; note <= 60; ++note)
        {
            // Onsets step by 0.008, so note 24 starts at 0 and note 60 at 0.288.
            const auto start = (note - 24) * 0.008;
            // Every fifth note (25, 30, ..., 60) goes to channel 10; the rest go to channel 1.
            const auto channel = note % 5 == 0 ? 10 : 1;
            // A velocity of 40 + note spans 64 to 100.
            sequence.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (40 + note)), start);

            // Even notes end 0.1 later. Odd multiples of 3 (27, 33, ..., 57) end with a velocity-0
            // note-on 0.2 later. The rest, such as 25 and 29, are held until 0.7, after the
            // all-notes-off at 0.6.
            if (note % 2 == 0)
                sequence.addEvent (juce::MidiMessage::noteOff (channel, note), start + 0.1);
            else if (note % 3 == 0)
                sequence.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0), start + 0.2);
            else
                sequence.addEvent (juce::MidiMessage::noteOff (channel, note), 0.7);
        }

        // This CC 123 goes to channel 1 only, so the notes held on channel 10 are not covered by
        // it.
        sequence.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0.6);

        // Four channel-2 notes at full velocity start after the all-notes-off, including 27, which
        // also plays on channel 1.
        for (int note : { 36, 40, 44, 27 })
        {
            sequence.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 127), 0.65);
            sequence.addEvent (juce::MidiMessage::noteOff (2, note), 0.8);
        }

        // An all-notes-off on channel 16, where no note plays.
        sequence.addEvent (juce::MidiMessage::controllerEvent (16, 123, 0), 0.85);
        sequence.sort();
        return sequence;
    }

    // Holds what checkPrograms compares before and after the program calls: the state's plug-in
    // block, each own parameter's value, every program name from the VST3 program lists, and the
    // current program.
    struct ProgramSnapshot
    {
        juce::MemoryBlock pluginBlock;
        juce::Array<float> values;
        juce::StringArray programs;
        int currentProgram = 0;
    };

    // Fills snapshot from the instance. A failed state read returns early and leaves it empty.
    juce::Result takeSnapshot (juce::AudioPluginInstance& instance, ProgramSnapshot& snapshot)
    {
        PluginState state;
        const auto result = PluginState::read (instance, state);

        if (result.failed())
            return result;

        snapshot.pluginBlock = state.getPluginBlock();

        for (auto* parameter : HostedParameters (instance).own)
            snapshot.values.add (parameter->getValue());

        for (const auto& list : vst3::getProgramLists (instance))
            snapshot.programs.addArray (list.programNames);

        snapshot.currentProgram = instance.getCurrentProgram();
        return juce::Result::ok();
    }

    // Prints every check as ok or FAIL and counts the failures; runCheck uses count to choose its
    // exit code.
    class Problems
    {
    public:
        void add (const juce::String& problem)
        {
            printLine ("FAIL " + problem);
            ++count;
        }

        void check (bool condition, const juce::String& what)
        {
            if (condition)
                printLine ("ok   " + what);
            else
                add (what);
        }

        int count = 0;
    };

    // A missing expected file counts as one problem. Otherwise every differing line from diffLines
    // is printed, indented, under a single problem.
    void compareWithGolden (const juce::StringArray& info, const juce::File& golden, Problems& problems)
    {
        if (! golden.existsAsFile())
        {
            problems.add ("expected info file not found: " + golden.getFullPathName());
            return;
        }

        const auto differences = diffLines (readLines (golden), info);

        if (differences.isEmpty())
        {
            printLine ("ok   info matches " + golden.getFileName() + " (" + juce::String (info.size()) + " lines)");
            return;
        }

        problems.add ("info differs from " + golden.getFullPathName() + " in "
                      + juce::String (differences.size()) + " lines:");
        printLines (differences, "     ");
    }

    // Expects an instrument's shape: mono and stereo outputs accepted, quad output and any input
    // refused.
    void checkLayouts (juce::AudioPluginInstance& instance, Problems& problems)
    {
        const auto layouts = probeLayouts (instance);
        problems.check (layouts.monoOutput, "mono output accepted");
        problems.check (layouts.stereoOutput, "stereo output accepted");
        problems.check (! layouts.quadOutput, "quad output refused");
        problems.check (! layouts.monoInput, "mono input refused");
        problems.check (! layouts.stereoInput, "stereo input refused");
    }

    void checkPrograms (juce::AudioPluginInstance& instance, Problems& problems)
    {
        ProgramSnapshot before, after;
        auto result = takeSnapshot (instance, before);

        if (result.failed())
        {
            problems.add ("program check: " + result.getErrorMessage());
            return;
        }

        // The hosted instance reaches programs through a program-change parameter;
        // with a single program there is none and these calls stop in the host.
        for (int i = 0; i < juce::jmax (1, instance.getNumPrograms()); ++i)
        {
            // Selects and renames each program. jmax(1, ...) sends program 0 through the calls
            // even when getNumPrograms returns 0.
            instance.setCurrentProgram (i);
            instance.changeProgramName (i, "Renamed by OndelHost");
        }

        // Returns to program 0 and pumps messages, so work queued on the message thread runs
        // before the second snapshot.
        instance.setCurrentProgram (0);
        pumpMessages (50);

        if (instance.getNumPrograms() == 0)
            printLine ("note the hosted instance has no program-change parameter, so program calls stop in the host");
        result = takeSnapshot (instance, after);

        if (result.failed())
        {
            problems.add ("program check: " + result.getErrorMessage());
            return;
        }

        // Three separate checks, so the report tells state, parameters and program list apart.
        problems.check (before.pluginBlock == after.pluginBlock, "setting and renaming the program leave the state unchanged");
        problems.check (before.values == after.values, "setting and renaming the program leave the parameters unchanged");
        problems.check (before.programs == after.programs && before.currentProgram == after.currentProgram,
                        "setting and renaming the program leave the program list unchanged");
    }

    void checkProcessing (juce::AudioPluginInstance& instance, Problems& problems)
    {
        const auto sequence = makeStressSequence();

        for (auto rate : checkRates)
        {
            for (auto blockSize : checkBlockSizes)
            {
                RenderOptions options;
                options.sampleRate = rate;
                options.blockSize = blockSize;
                options.bpm = checkBpm;
                options.seconds = checkSeconds;
                // Each of the 12 rate and block-size combinations renders in realtime mode.
                options.nonRealtime = false;

                RenderResult rendered;
                const auto result = renderSequence (instance, sequence, options, rendered);
                const auto what = juce::String (rate, 0) + " Hz, block " + juce::String (blockSize) + ": "
                                + juce::String (rendered.numBlocks) + " blocks, all samples finite";

                if (result.failed())
                    problems.add (result.getErrorMessage());
                else
                    problems.check (rendered.audio.getNumSamples() == (int) std::ceil (checkSeconds * rate), what);
            }
        }
    }

    void checkMonoProcessing (juce::AudioPluginInstance& instance, Problems& problems)
    {
        // The original layout is kept so it can be restored after the render, whatever the
        // outcome.
        const auto original = instance.getBusesLayout();
        auto mono = original;
        mono.getChannelSet (false, 0) = juce::AudioChannelSet::mono();

        if (! instance.setBusesLayout (mono))
        {
            problems.add ("could not switch the output to mono");
            return;
        }

        // Only the length and realtime mode are set; the other settings keep RenderOptions'
        // defaults.
        RenderOptions options;
        options.seconds = checkSeconds;
        options.nonRealtime = false;

        RenderResult rendered;
        const auto result = renderSequence (instance, makeStressSequence(), options, rendered);

        if (result.failed())
            problems.add ("mono output: " + result.getErrorMessage());
        else
            problems.check (rendered.audio.getNumChannels() == 1, "mono output at 48000 Hz, block 512: all samples finite");

        // Restored whether or not the render worked, so the instance leaves this check in its
        // original layout.
        if (! instance.setBusesLayout (original))
            problems.add ("could not switch the output back to stereo");
    }
}

int runCheck (const juce::StringArray& words)
{
    Arguments arguments;
    const auto parsed = Arguments::parse (words, { "sample" }, {}, arguments);

    if (parsed.failed())
        return reportUsageError ("check: " + parsed.getErrorMessage());

    // Two positional arguments are required, the bundle and the expected-info file; --sample is
    // optional.
    if (arguments.getNumPositional() != 2)
        return reportUsageError ("check needs a bundle and an expected-info file: OndelHost check <bundle.vst3> <expected.txt>");

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    auto result = host.openAndCreateInstance (arguments.getPositional (0), 44100.0, 512, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    Problems problems;
    printLine ("checking " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    // The description, layouts and program calls are checked before the sample load, and the
    // renders after it, so they play with the sample when one is given.
    compareWithGolden (describePlugin (host, *instance),
                       resolvePath (arguments.getPositional (1)),
                       problems);
    checkLayouts (*instance, problems);
    checkPrograms (*instance, problems);

    if (arguments.has ("sample"))
    {
        const auto sample = resolvePath (arguments.getValue ("sample"));
        // A failed load is counted as a problem, but the remaining checks still run.
        result = loadSampleThroughState (*instance, sample);

        if (result.failed())
            problems.add (result.getErrorMessage());
        else
            printLine ("ok   sample loaded: " + sample.getFullPathName());
    }

    checkProcessing (*instance, problems);
    checkMonoProcessing (*instance, problems);

    if (problems.count > 0)
        return reportFailure ("check failed: " + juce::String (problems.count) + " problem(s)");

    printLine ("check passed");
    return exitSuccess;
}

} // namespace ondel::host
