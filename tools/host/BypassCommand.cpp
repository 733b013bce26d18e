#include "Arguments.h"
#include "AudioFileWriter.h"
#include "Commands.h"
#include "Console.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "ScratchFolder.h"
#include "Sequences.h"

#include <iterator>

namespace ondel::host
{

namespace
{
    constexpr double bypassRate = 44100.0;
    constexpr int bypassBlock = 512;
    constexpr double bypassBpm = 120.0; // a beat is half a second
    constexpr double bypassFrom = 1.0, bypassTo = 2.0;
    constexpr int tapeStopNote = firstSwitchNote;

    juce::MidiMessage on (int note)  { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
    juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    /** Something the MIDI does while the host bypasses the plug-in (from 1 s to
        2 s), and whether the slice should still sound after. */
    struct BypassCase
    {
        const char* name;
        bool loop;
        std::vector<std::pair<double, juce::MidiMessage>> events; // beats
        bool soundsAfter;
    };

    std::vector<BypassCase> makeBypassCases()
    {

        return {
            { "a looping note released while bypassed", true, { { 0.0, on (36) }, { 3.0, off (36) } }, false },
            { "a gate-mode note released while bypassed", false, { { 0.0, on (36) }, { 3.0, off (36) } }, false },
            { "all notes off while bypassed", true, { { 0.0, on (36) }, { 3.0, juce::MidiMessage::allNotesOff (1) } }, false },
            { "a looping note held through the bypass", true, { { 0.0, on (36) }, { 9.0, off (36) } }, true },
        };
    }

    juce::MidiMessageSequence toSequence (const std::vector<std::pair<double, juce::MidiMessage>>& events)
    {
        juce::MidiMessageSequence sequence;

        for (const auto& [beat, message] : events)
            sequence.addEvent (message, beat);

        sequence.updateMatchedPairs();
        return sequence;
    }

    float rmsBetween (const RenderResult& rendered, double from, double to)
    {
        const auto start = (int) (from * bypassRate);
        const auto end = juce::jmin ((int) (to * bypassRate), rendered.audio.getNumSamples());
        return end > start ? rendered.audio.getRMSLevel (0, start, end - start) : 0.0f;
    }

    /** Where the bypassed blocks start and end: the first and the last block
        whose start lies in the bypassed time. */
    double blockTime (double seconds)
    {
        return std::ceil (seconds * bypassRate / bypassBlock) * bypassBlock / bypassRate;
    }

    // The filter's memory of the sound before the bypass fades within a few samples.
    constexpr double filterMemorySeconds = 0.01;

    juce::String describeLevel (float rms)
    {
        return rms > 0.0f ? juce::String (gainToDecibels (rms), 1) + " dBFS" : juce::String ("silent");
    }

    juce::Result render (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& beats, double seconds,
                         bool withBypass, RenderResult& rendered)
    {
        RenderOptions options;
        options.sampleRate = bypassRate;
        options.blockSize = bypassBlock;
        options.bpm = bypassBpm;
        options.seconds = seconds;

        if (withBypass)
        {
            options.bypassFrom = bypassFrom;
            options.bypassTo = bypassTo;
        }

        return renderSequence (instance, beats, options, rendered);
    }

    juce::Result setLoop (juce::AudioPluginInstance& instance, bool loop)
    {
        juce::StringArray reports;
        return applyAssignments (instance, { loop ? "Loop=On" : "Loop=Off" }, reports);
    }

    /** Silent while bypassed; after it, silent when what it let go of was all there was. */
    juce::Result checkCase (juce::AudioPluginInstance& instance, const BypassCase& c, juce::String& report)
    {
        auto result = setLoop (instance, c.loop);
        RenderResult rendered;

        if (result.wasOk())
            result = render (instance, toSequence (c.events), 5.0, true, rendered);

        if (result.failed())
            return result;

        const auto before = rmsBetween (rendered, 0.5, bypassFrom);
        const auto during = rmsBetween (rendered, blockTime (bypassFrom), blockTime (bypassTo));
        const auto justAfter = rmsBetween (rendered, blockTime (bypassTo) + filterMemorySeconds, blockTime (bypassTo) + 0.5);
        const auto later = rmsBetween (rendered, 4.0, 4.5);
        report = juce::String (c.name) + ": before " + describeLevel (before) + ", bypassed " + describeLevel (during)
               + ", the first 0.5 s after " + describeLevel (justAfter) + ", 2 s after " + describeLevel (later);

        const auto audible = [] (float rms) { return gainToDecibels (rms) >= silenceDecibels; };

        if (! audible (before))
            return juce::Result::fail (report + " (silent before: proves nothing)");

        if (during != 0.0f)
            return juce::Result::fail (report + " (bypassed, yet not silent)");

        if (audible (justAfter) != c.soundsAfter || (! c.soundsAfter && audible (later)))
            return juce::Result::fail (report + (c.soundsAfter ? " (should still sound)" : " (still sounding)"));

        return juce::Result::ok();
    }

    /** Tape stop held, released while bypassed: a later note plays as loud as
        one on an instrument that never stopped its tape. */
    juce::Result checkTapeStop (juce::AudioPluginInstance& instance, juce::String& report)
    {
        auto result = setLoop (instance, false);
        RenderResult reference, rendered;

        if (result.wasOk())
            result = render (instance, toSequence ({ { 5.0, on (36) } }), 3.5, false, reference);

        if (result.wasOk())
            result = render (instance, toSequence ({ { 0.0, on (tapeStopNote) }, { 3.0, off (tapeStopNote) }, { 5.0, on (36) } }),
                             3.5, true, rendered);

        if (result.failed())
            return result;

        const auto expected = rmsBetween (reference, 2.5, 3.0);
        const auto played = rmsBetween (rendered, 2.5, 3.0);
        report = "tape stop released while bypassed: note 36 after it " + describeLevel (played) + ", without the tape stop "
               + describeLevel (expected);

        if (gainToDecibels (expected) < -20.0f)
            return juce::Result::fail (report + " (the reference is silent: proves nothing)");

        if (std::abs (gainToDecibels (played) - gainToDecibels (expected)) > 0.5f)
            return juce::Result::fail (report + " (the tape still holds the instrument)");

        return juce::Result::ok();
    }
}

int runBypass (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, {}, {}, arguments);

    if (result.failed())
        return reportUsageError ("bypass: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("bypass needs a bundle: OndelHost bypass <bundle.vst3>");

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.openAndCreateInstance (arguments.getPositional (0), bypassRate, bypassBlock, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    if (instance->getBypassParameter() == nullptr)
        return reportFailure ("the hosted plug-in offers no bypass parameter");

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    // A 441 Hz sine of 8 s in 4 grid slices: note 36 plays 2 s of it.
    ScratchFolder scratch ("ondelhost-bypass");
    const auto sample = scratch.get().getChildFile ("sine.wav");
    juce::AudioBuffer<float> sine (1, (int) bypassRate * 8);

    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * i / bypassRate));

    juce::StringArray reports;
    result = writeAudioFile (sample, sine, bypassRate);

    if (result.wasOk())
        result = applyAssignments (*instance, { "Slices=4", "Release=20" }, reports);

    if (result.wasOk())
        result = loadSampleThroughState (*instance, sample);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    int problems = 0;
    const auto print = [&problems] (const juce::Result& r, const juce::String& report)
    {
        if (r.failed())
            ++problems;

        printLine ((r.failed() ? "FAIL " + r.getErrorMessage() : "ok   " + report));
    };

    for (const auto& c : makeBypassCases())
    {
        juce::String report;
        result = checkCase (*instance, c, report);
        print (result, report);
    }

    juce::String report;
    result = checkTapeStop (*instance, report);
    print (result, report);

    if (problems > 0)
        return reportFailure ("bypass failed: " + juce::String (problems) + " problem(s)");

    printLine ("bypass passed");
    return exitSuccess;
}

} // namespace ondel::host
