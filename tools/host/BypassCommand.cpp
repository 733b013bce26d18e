/*
 * Tests how the hosted plug-in behaves across a host bypass. It writes a 441 Hz sine to a scratch
 * file and loads it as a four-slice sample, then renders MIDI at 44100 Hz in 512-sample blocks
 * with the bypass from 1 s to 2 s. Each case compares RMS levels in windows before, during and
 * after the bypass, and checkResume looks at the first samples after it for leftover sound or a
 * click. Tape-stop cases render twice, with and without the switch note, and compare the level of
 * a later note. The print lambda in runBypass counts every failure, and a count above zero ends in
 * reportFailure.
 */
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
    // The bypass window in seconds. At 120 BPM it covers beats 2 to 4, so a message at beat 3
    // lands in its middle.
    constexpr double bypassFrom = 1.0, bypassTo = 2.0;
    // The switch note that checkTapeStop presses and releases around the bypass.
    constexpr int tapeStopNote = firstSwitchNote;

    // Both helpers use channel 1: a note-on at velocity 100 and its matching note-off.
    juce::MidiMessage on (int note)  { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
    juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    /** Something the MIDI does while the host bypasses the plug-in (from 1 s to
        2 s), and whether the slice should still sound after. */
    struct BypassCase
    {
        const char* name;
        bool loop;
        // At 120 BPM beat 3 is 1.5 s, inside the bypass. Beat 9 is 4.5 s, the end of the last
        // window that checkCase measures.
        std::vector<std::pair<double, juce::MidiMessage>> events; // beats
        // Whether the slice must be audible in the half second after the bypass. When false, it
        // must also be inaudible from 4.0 s to 4.5 s.
        bool soundsAfter;
    };

    std::vector<BypassCase> makeBypassCases()
    {

        // The first three cases let go of note 36 at beat 3 (1.5 s), by a note-off or
        // all-notes-off, in loop and gate mode. The last holds the note until beat 9 (4.5 s), past
        // every window checked.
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

        // Timestamps are beats, which renderSequence places using the tempo in RenderOptions.
        for (const auto& [beat, message] : events)
            sequence.addEvent (message, beat);

        // Links each note-on to its note-off so the sequence knows which note each release ends.
        sequence.updateMatchedPairs();
        return sequence;
    }

    float rmsBetween (const RenderResult& rendered, double from, double to)
    {
        // Only channel 0 is measured. from is truncated to a sample index and to is clamped to the
        // render's length, so 0.5 s to 1.0 s covers samples 22050 to 44100. An empty or reversed
        // range gives 0.
        const auto start = (int) (from * bypassRate);
        const auto end = juce::jmin ((int) (to * bypassRate), rendered.audio.getNumSamples());
        return end > start ? rendered.audio.getRMSLevel (0, start, end - start) : 0.0f;
    }

    /** Where the bypassed blocks start and end: the first and the last block
        whose start lies in the bypassed time. */
    double blockTime (double seconds)
    {
        // Rounds up to the next multiple of 512 samples. For 1.0 s, 44100 / 512 = 86.13, so 87
        // blocks = 44544 samples, about 1.0101 s. For 2.0 s it gives 173 blocks = 88576 samples,
        // about 2.0085 s.
        return std::ceil (seconds * bypassRate / bypassBlock) * bypassBlock / bypassRate;
    }

    juce::String describeLevel (float rms)
    {
        return rms > 0.0f ? juce::String (gainToDecibels (rms), 1) + " dBFS" : juce::String ("silent");
    }

    // Renders at the fixed rate, block size and tempo. The bypass window is set only when
    // withBypass is true, running from bypassFrom to bypassEnd; checkRingingDelay shortens it to
    // 1.5 s.
    juce::Result render (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& beats, double seconds,
                         bool withBypass, RenderResult& rendered, double bypassEnd = bypassTo)
    {
        RenderOptions options;
        options.sampleRate = bypassRate;
        options.blockSize = bypassBlock;
        options.bpm = bypassBpm;
        options.seconds = seconds;

        if (withBypass)
        {
            options.bypassFrom = bypassFrom;
            options.bypassTo = bypassEnd;
        }

        return renderSequence (instance, beats, options, rendered);
    }

    // What follows the bypass at once: the first samples, where a click would
    // be, and the first 10 ms, where a frozen echo would resume.
    constexpr int clickSamples = 16;
    // At 44100 Hz, 10 ms rounds to 441 samples.
    constexpr double resumeSeconds = 0.01;

    // The first sample of the first block after the bypass; for 2.0 s this is sample 88576.
    int firstSampleAfter (double bypassEnd) { return (int) std::lround (blockTime (bypassEnd) * bypassRate); }

    float peakOf (const RenderResult& rendered, int start, int length)
    {
        float peak = 0.0f;

        // Takes the largest magnitude over every output channel, so the same call serves a mono or
        // a stereo render.
        for (int channel = 0; channel < rendered.audio.getNumChannels(); ++channel)
            peak = juce::jmax (peak, rendered.audio.getMagnitude (channel, start, length));

        return peak;
    }

    /** The largest difference between neighbouring samples of channel 0 in
        [start, start + length), the sample before start included. */
    float largestStep (const RenderResult& rendered, int start, int length)
    {
        const auto* samples = rendered.audio.getReadPointer (0);
        float step = 0.0f;

        // Starting at max(start, 1) keeps i - 1 inside the buffer when start is 0.
        for (int i = juce::jmax (start, 1); i < start + length; ++i)
            step = juce::jmax (step, std::abs (samples[i] - samples[i - 1]));

        return step;
    }

    juce::String describePeak (float peak)
    {
        return peak > 0.0f ? juce::String (gainToDecibels (peak), 1) + " dBFS" : juce::String ("silent");
    }

    // A level counts as audible at or above silenceDecibels, the threshold that the report prints.
    bool audible (float level) { return gainToDecibels (level) >= silenceDecibels; }

    /** After the bypass: nothing of what was let go in it, nothing from before
        it, and for a note held through it no step larger than its own. */
    juce::String checkResume (const RenderResult& rendered, double bypassEnd, bool soundsAfter, juce::String& report)
    {
        const auto start = firstSampleAfter (bypassEnd);
        const auto resume = (int) std::lround (resumeSeconds * bypassRate);
        // Both windows begin at the first unbypassed block: the 16-sample peak is the start of the
        // 441-sample one.
        const auto click = peakOf (rendered, start, clickSamples);
        const auto firstMs = peakOf (rendered, start, resume);
        report << "; right after it: the first " << clickSamples << " samples " << describePeak (click)
               << ", the first 10 ms " << describePeak (firstMs);

        // For sound let go of during the bypass, any audible peak in the first 10 ms fails. The
        // per-sample count only goes into the report.
        if (! soundsAfter)
        {
            int audibleSamples = 0;

            for (int i = start; i < start + resume; ++i)
                if (audible (peakOf (rendered, i, 1)))
                    ++audibleSamples;

            report << ", " << audibleSamples << " samples of it above " << juce::String (silenceDecibels, 0) << " dBFS";
            return audible (firstMs) ? " (sound from before the bypass after it)" : "";
        }

        // A step from the bypass's silence straight into the note is a click.
        const auto stepBefore = largestStep (rendered, (int) (0.5 * bypassRate), (int) (0.5 * bypassRate));
        // The reference step comes from 0.5 s to 1.0 s, where the held note plays steadily before
        // the bypass. A step after it more than 10% larger fails: against a reference of 0.030, a
        // step of 0.034 exceeds 0.033.
        const auto stepAfter = largestStep (rendered, start, resume);
        report << ", its largest step " << juce::String (stepAfter, 4) << " against " << juce::String (stepBefore, 4)
               << " before";
        return stepAfter > 1.1f * stepBefore ? " (it clicks back in)" : "";
    }

    juce::Result setLoop (juce::AudioPluginInstance& instance, bool loop)
    {
        juce::StringArray reports;
        // Sets only the Loop parameter; the assignment reports are dropped.
        return applyAssignments (instance, { loop ? "Loop=On" : "Loop=Off" }, reports);
    }

    /** Silent while bypassed; after it, silent when what it let go of was all there was. */
    juce::Result checkCase (juce::AudioPluginInstance& instance, const BypassCase& c, juce::String& report)
    {
        // Every case renders 5 s with the bypass from 1 s to 2 s. A failed loop setting skips the
        // render.
        auto result = setLoop (instance, c.loop);
        RenderResult rendered;

        if (result.wasOk())
            result = render (instance, toSequence (c.events), 5.0, true, rendered);

        if (result.failed())
            return result;

        const auto before = rmsBetween (rendered, 0.5, bypassFrom);
        const auto during = rmsBetween (rendered, blockTime (bypassFrom), blockTime (bypassTo));
        // The bypassed window runs on block edges, from sample 44544 to 88576, which leaves out
        // the block that straddles 1.0 s. justAfter covers the half second from 88576.
        const auto justAfter = rmsBetween (rendered, blockTime (bypassTo), blockTime (bypassTo) + 0.5);
        const auto later = rmsBetween (rendered, 4.0, 4.5);
        report = juce::String (c.name) + ": before " + describeLevel (before) + ", bypassed " + describeLevel (during)
               + ", the first 0.5 s after " + describeLevel (justAfter) + ", 2 s after " + describeLevel (later);

        // Called before the checks below, so report carries the resume figures whichever check
        // fails.
        const auto resumeProblem = checkResume (rendered, bypassTo, c.soundsAfter, report);

        if (! audible (before))
            return juce::Result::fail (report + " (silent before: proves nothing)");

        // The bypassed stretch must be exactly zero, not merely below the silence threshold.
        if (during != 0.0f)
            return juce::Result::fail (report + " (bypassed, yet not silent)");

        // justAfter must be audible exactly when soundsAfter is set. A released note must also
        // stay inaudible from 4.0 s to 4.5 s.
        if (audible (justAfter) != c.soundsAfter || (! c.soundsAfter && audible (later)))
            return juce::Result::fail (report + (c.soundsAfter ? " (should still sound)" : " (still sounding)"));

        return resumeProblem.isEmpty() ? juce::Result::ok() : juce::Result::fail (report + resumeProblem);
    }

    /** A note's echoes ringing when the bypass starts are gone when it ends. */
    juce::Result checkRingingDelay (juce::AudioPluginInstance& instance, juce::String& report)
    {
        juce::StringArray reports;
        // This bypass lasts 0.5 s, from 1.0 s to 1.5 s.
        constexpr double shortBypassEnd = bypassFrom + 0.5;
        auto result = setLoop (instance, false);

        // High feedback keeps echoes of the note, which is released at beat 1 (0.5 s), ringing
        // into the bypass.
        if (result.wasOk())
            result = applyAssignments (instance, { "Delay Mix=0.5", "Delay Feedback=0.9" }, reports);

        RenderResult rendered;

        if (result.wasOk())
            result = render (instance, toSequence ({ { 0.0, on (36) }, { 1.0, off (36) } }), 3.0, true, rendered,
                             shortBypassEnd);

        // Restores the delay settings whether or not the render worked. A failed render is
        // reported in preference to a failed restore.
        const auto restored = applyAssignments (instance, { "Delay Mix=0", "Delay Feedback=0.35" }, reports);

        if (result.failed() || restored.failed())
            return result.failed() ? result : restored;

        // The echo level in the quarter second before the bypass, from 0.75 s to 1.0 s.
        const auto ringing = rmsBetween (rendered, bypassFrom - 0.25, bypassFrom);
        report = "echoes ringing into a 0.5 s bypass: before it " + describeLevel (ringing);
        // With soundsAfter false, no echo may be audible in the first 10 ms after the block edge
        // past 1.5 s, which is sample 66560.
        const auto resumeProblem = checkResume (rendered, shortBypassEnd, false, report);

        if (! audible (ringing))
            return juce::Result::fail (report + " (no echoes before: proves nothing)");

        return resumeProblem.isEmpty() ? juce::Result::ok() : juce::Result::fail (report + resumeProblem);
    }

    /** A tape stop that the bypass lets go of, or that is pressed in it and
        held, has no hold after it: a later note plays as loud as one on an
        instrument that never stopped its tape. */
    struct TapeStopCase
    {
        const char* name;
        // The press and release times of the switch note, in beats.
        double press, release; // beats
    };

    juce::Result checkTapeStop (juce::AudioPluginInstance& instance, const TapeStopCase& c, juce::String& report)
    {
        auto result = setLoop (instance, false);
        RenderResult reference, rendered;

        // The reference plays note 36 alone at beat 5 (2.5 s), without a bypass. Both renders last
        // 3.5 s and never release note 36.
        if (result.wasOk())
            result = render (instance, toSequence ({ { 5.0, on (36) } }), 3.5, false, reference);

        // The same note 36, this time after the switch note and with the bypass from 1 s to 2 s.
        if (result.wasOk())
            result = render (instance, toSequence ({ { c.press, on (tapeStopNote) }, { c.release, off (tapeStopNote) }, { 5.0, on (36) } }),
                             3.5, true, rendered);

        if (result.failed())
            return result;

        // Both levels are measured over 2.5 s to 3.0 s, the first half second of note 36.
        const auto expected = rmsBetween (reference, 2.5, 3.0);
        const auto played = rmsBetween (rendered, 2.5, 3.0);
        report = juce::String (c.name) + ": note 36 after it " + describeLevel (played) + " (RMS "
               + juce::String (played, 4) + "), without the tape stop " + describeLevel (expected) + " (RMS "
               + juce::String (expected, 4) + ")";

        // A reference under -20 dBFS RMS is too quiet to compare against.
        if (gainToDecibels (expected) < -20.0f)
            return juce::Result::fail (report + " (the reference is silent: proves nothing)");

        // Levels more than 0.5 dB apart fail; for example -12.0 dBFS against -11.4 dBFS.
        if (std::abs (gainToDecibels (played) - gainToDecibels (expected)) > 0.5f)
            return juce::Result::fail (report + " (the tape still holds the instrument)");

        return juce::Result::ok();
    }
}

int runBypass (const juce::StringArray& words)
{
    Arguments arguments;
    // No options are taken; the single positional argument is the bundle.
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

    // An instance without a bypass parameter ends the command before any rendering.
    if (instance->getBypassParameter() == nullptr)
        return reportFailure ("the hosted plug-in offers no bypass parameter");

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    // A 441 Hz sine of 8 s in 4 grid slices: note 36 plays 2 s of it.
    ScratchFolder scratch ("ondelhost-bypass");
    const auto sample = scratch.get().getChildFile ("sine.wav");
    // 8 s at 44100 Hz is 352800 samples. At 441 Hz each cycle is exactly 100 samples, at amplitude
    // 0.5.
    juce::AudioBuffer<float> sine (1, (int) bypassRate * 8);

    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * i / bypassRate));

    juce::StringArray reports;
    result = writeAudioFile (sample, sine, bypassRate);

    // Runs only if the file was written. Release=20 is set with the slice count before the sample
    // is loaded through the state, and a failure in any of the three steps ends the command.
    if (result.wasOk())
        result = applyAssignments (*instance, { "Slices=4", "Release=20" }, reports);

    if (result.wasOk())
        result = loadSampleThroughState (*instance, sample);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    int problems = 0;
    // Counts each failed result, and prints either its error message or the case's report.
    const auto print = [&problems] (const juce::Result& r, const juce::String& report)
    {
        if (r.failed())
            ++problems;

        printLine ((r.failed() ? "FAIL " + r.getErrorMessage() : "ok   " + report));
    };

    // The bypass cases run first, then the tape stops, then the ringing delay, all on the same
    // instance.
    for (const auto& c : makeBypassCases())
    {
        juce::String report;
        result = checkCase (*instance, c, report);
        print (result, report);
    }

    // In seconds, the first case presses at 0 s and lets go at 1.5 s, inside the bypass. The
    // second presses at 1.25 s, inside the bypass, and lets go at 4.5 s, after the 3.5 s render,
    // so the note is held throughout.
    const TapeStopCase tapeStops[] = {
        { "tape stop released while bypassed", 0.0, 3.0 },
        { "tape stop pressed while bypassed and held", 2.5, 9.0 },
    };

    for (const auto& c : tapeStops)
    {
        juce::String report;
        result = checkTapeStop (*instance, c, report);
        print (result, report);
    }

    juce::String report;
    // Runs last. It changes the delay settings, then sets Delay Mix=0 and Delay Feedback=0.35
    // afterwards.
    result = checkRingingDelay (*instance, report);
    print (result, report);

    if (problems > 0)
        return reportFailure ("bypass failed: " + juce::String (problems) + " problem(s)");

    printLine ("bypass passed");
    return exitSuccess;
}

} // namespace ondel::host
