/*
 * On Linux, measures the processor time a plug-in's editor costs while the instance plays in real
 * time. A PacedPlayer drives processBlock on a thread of its own, runMessagesFor runs the message
 * loop for fixed phases, and measure reads every thread's scheduler figures before and after each
 * phase. Each round measures a phase with no editor, one with the editor shown and one with the
 * host window unmapped, printing the last two relative to the first; the medians over the rounds
 * follow. Screen grabs count the colours shown, so an editor that paints nothing fails. Other
 * platforms get a stub that fails at once.
 */
#include "Arguments.h"
#include "AudioFileWriter.h"
#include "Commands.h"
#include "Console.h"
#include "DrumLoop.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "XDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <algorithm>
 #include <atomic>
 #include <chrono>
 #include <map>
 #include <limits>
 #include <thread>
 #include <time.h>
 #include <unistd.h>

namespace juce
{
// One step of the framework's message loop; with false it sleeps until
// something arrives, as a host's event loop does (runDispatchLoopUntil
// instead wakes every millisecond, which would drown what is measured).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace ondel::host
{
namespace
{

/** Plays the instance in real time on a thread of its own: a new slice every
    250 ms, held 200 ms, walking over the first 16 notes. */
class PacedPlayer
{
public:
    PacedPlayer (juce::AudioPluginInstance& p, double rate, int block, bool playNotes)
        : instance (p), sampleRate (rate), blockSize (block), notes (playNotes)
    {
        // The thread is started last and the thread member is declared last, so stop and threadId
        // are already initialised when run begins.
        thread = std::thread ([this] { run(); });
    }

    ~PacedPlayer()
    {
        stop = true;
        // stop is checked once per block, so joining waits at most for the block in progress and
        // its sleep.
        thread.join();
    }

    pid_t getThreadId() const   { return threadId.load(); }

private:
    void run()
    {
        // threadId stays 0 until this line runs; measure matches thread ids against it, and the
        // one-second run of messages before the first measurement gives the thread time to store
        // it.
        threadId = (pid_t) gettid();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // 512 frames at 48000 Hz gives about 10.67 ms per block.
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        // At 48000 Hz a slice is 12000 frames, of which the first 9600 are held.
        const auto stepFrames = (long long) (0.25 * sampleRate), heldFrames = (long long) (0.2 * sampleRate);
        long long position = 0;

        while (! stop)
        {
            midi.clear();

            for (int i = 0; notes && i < blockSize; ++i)
            {
                const auto frame = position + i;
                // Frames 0 to 11999 play note 36, frames 12000 to 23999 play 37, and after 16
                // slices the walk starts again at 36; the note-off falls in the same slice, so it
                // names the same note.
                const auto note = 36 + (int) ((frame / stepFrames) % 16);

                if (frame % stepFrames == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), i);
                else if (frame % stepFrames == heldFrames)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), i);
            }

            buffer.clear();
            instance.processBlock (buffer, midi);
            position += blockSize;

            // The deadline advances by whole periods from the start, so the pace does not drift;
            // if processBlock overruns, the next sleeps return at once until it catches up.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& instance;
    const double sampleRate;
    const int blockSize;
    const bool notes;
    std::atomic<bool> stop { false };
    std::atomic<pid_t> threadId { 0 };
    std::thread thread;
};

struct ThreadTimes
{
    juce::String name;
    long long cpuNanoseconds = 0, wakeUps = 0;
};

/** Time on the processor (to the scheduler's precision) and voluntary
    context switches of each thread of the process, by thread id. */
std::map<int, ThreadTimes> readThreads()
{
    std::map<int, ThreadTimes> threads;

    // Each subdirectory of /proc/self/task is one thread of this process, named by its thread id.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        ThreadTimes t;
        t.name = task.getChildFile ("comm").loadFileAsString().trim();
        // The first field of schedstat is the thread's time on the processor in nanoseconds.
        t.cpuNanoseconds = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                t.wakeUps = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        // A thread that has exited is missing from a later read and so drops out of the
        // comparison.
        threads[task.getFileName().getIntValue()] = t;
    }

    return threads;
}

void runMessagesFor (int milliseconds)
{
    bool done = false;
    // The callback runs on the message thread inside one of the dispatches below, so done is set
    // within this loop; dispatching with false sleeps between messages instead of polling.
    juce::Timer::callAfterDelay (milliseconds, [&done] { done = true; });

    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Points of one core (100 = a whole core) over one phase. */
struct Phase
{
    /** Every thread but the audio thread. */
    double rest = 0;
    /** The message thread (which runs the open editor) and the framework's
        timer threads alone: leaves out the thread that the VST3 wrapper
        spins for the plug-in while no editor attaches it to the host's loop. */
    double messageAndTimers = 0;
    double audio = 0, wakeUpsPerSecond = 0;
    juce::StringArray threadLines;
};

Phase measure (const PacedPlayer& player, int milliseconds)
{
    const auto before = readThreads();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    runMessagesFor (milliseconds);

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    // Nanoseconds over the phase's length, scaled so that 100 is one whole core: 5e8 ns over 10 s
    // gives 5 points.
    const auto points = [seconds] (long long nanoseconds) { return (double) nanoseconds * 1.0e-7 / seconds; };
    // On Linux the main thread's id equals the process id.
    const auto mainThread = (int) getpid();
    Phase phase;

    for (const auto& [id, t] : readThreads())
    {
        const auto earlier = before.find (id);
        // A thread started during the phase has no earlier entry and is counted from zero.
        const auto cpu = t.cpuNanoseconds - (earlier != before.end() ? earlier->second.cpuNanoseconds : 0);
        const auto wakeUps = t.wakeUps - (earlier != before.end() ? earlier->second.wakeUps : 0);

        if (id == (int) player.getThreadId())
            phase.audio += points (cpu);
        else
            phase.rest += points (cpu);

        // The main thread and timer threads are counted in messageAndTimers as well as in rest,
        // unless one of them is the audio thread.
        if (id == mainThread || t.name == "JUCE Timer")
            phase.messageAndTimers += points (cpu);

        // Wake-ups are summed over every thread, the audio thread included.
        phase.wakeUpsPerSecond += (double) wakeUps / seconds;
        phase.threadLines.add (juce::String (id) + " " + t.name + ": " + juce::String (points (cpu), 2) + " points, "
                               + juce::String ((double) wakeUps / seconds, 0) + " wake-ups/s");
    }

    return phase;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    // Sorts a copy: {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5, and an empty list gives 0.
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

juce::String signedPoints (double value)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, 2);
}
} // namespace

int runEditorCost (const juce::StringArray& words)
{
    Arguments arguments;
    // seconds, rounds and screenshot take values; idle and threads are flags.
    auto result = Arguments::parse (words, { "seconds", "rounds", "screenshot" }, { "idle", "threads" }, arguments);

    if (result.failed())
        return reportUsageError ("editor-cost: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("editor-cost needs the bundle: OndelHost editor-cost <bundle.vst3>");

    double seconds = 10.0;
    int rounds = 3;

    for (auto check : { arguments.getNumber ("seconds", 0.5, 600.0, seconds),
                        arguments.getInteger ("rounds", 1, 1000, rounds) })
        if (check.failed())
            return reportUsageError ("editor-cost: " + check.getErrorMessage());

    // No primary display means no window can be shown, so the command stops before opening the
    // plug-in.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return reportFailure ("editor-cost needs a display (run it under xvfb-run)");

    ignoreXErrors();

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.openAndCreateInstance (arguments.getPositional (0), sampleRate, blockSize, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    // A fresh folder for each run, removed again on this failure path and at the end.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("ondel-editor-cost", {}, false);
    folder.createDirectory();
    DrumLoopSettings loop;
    loop.bars = 2;
    const auto sample = folder.getChildFile (getDrumLoopFileName (loop.bpm, ".wav"));
    result = writeAudioFile (sample, synthesiseDrumLoop (loop), loop.sampleRate);

    // The sample is loaded only if the file was written; either failure removes the folder and is
    // reported.
    if (result.wasOk())
        result = loadSampleThroughState (*instance, sample);

    if (result.failed())
    {
        folder.deleteRecursively();
        return reportFailure (result.getErrorMessage());
    }

    // The host's window: it stays open throughout, as a DAW's does.
    juce::Component window;
    window.setOpaque (true);
    window.setSize (976, 776);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);

    const auto milliseconds = juce::roundToInt (seconds * 1000.0);
    std::vector<double> shownRest, unmappedRest, shownMessage, unmappedMessage;
    // The backdrop, the waveform and the labels give thousands.
    constexpr int fewestColours = 64;
    bool opened = true;
    // Starts at the largest int so the first count replaces it; from then on it keeps the fewest
    // colours seen over all rounds.
    int colours = std::numeric_limits<int>::max();

    {
        // The player lives only in this block, so its thread stops and joins before the window
        // leaves the desktop and the folder is deleted; with --idle it processes blocks without
        // MIDI.
        PacedPlayer player (*instance, sampleRate, blockSize, ! arguments.has ("idle"));
        // One second of messages before measuring, so the player is running and its thread id is
        // stored.
        runMessagesFor (1000);

        printLine ("points of a core (100 = one core) over " + juce::String (seconds, 1) + " s phases, "
                   + (arguments.has ("idle") ? "idle" : "playing a slice every 250 ms")
                   + "; rest = every thread but the audio thread, msg = the message and timer threads");

        // The rounds stop after the first one in which createEditor returns no editor.
        for (int round = 0; round < rounds && opened; ++round)
        {
            window.setVisible (true);
            const auto none = measure (player, milliseconds);
            Phase shown, unmapped;

            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
            opened = editor != nullptr;

            if (opened)
            {
                window.addAndMakeVisible (*editor);
                // The window takes the editor's size, as a host's window wraps the editor it
                // shows.
                window.setSize (editor->getWidth(), editor->getHeight());
                runMessagesFor (1000);
                shown = measure (player, milliseconds);
                // A slow machine may take a while to paint the first picture.
                auto screen = grabScreen (window);

                // Up to 300 waits of 100 ms, so at most 30 s for the first picture to reach the
                // fewest colours.
                for (int wait = 0; wait < 300 && countColours (screen) < fewestColours; ++wait)
                {
                    runMessagesFor (100);
                    screen = grabScreen (window);
                }

                colours = juce::jmin (colours, countColours (screen));

                // Only the first round writes a screenshot; the old file is deleted first because
                // FileOutputStream writes at the end of an existing file.
                if (round == 0 && arguments.has ("screenshot") && screen.isValid())
                {
                    const auto file = resolvePath (arguments.getValue ("screenshot"));
                    file.getParentDirectory().createDirectory();
                    file.deleteFile();
                    juce::FileOutputStream out (file);
                    juce::PNGImageFormat png;

                    if (! out.openedOk() || ! png.writeImageToStream (screen, out))
                        printLine ("could not write " + file.getFullPathName());
                }

                // A host hides an open editor by unmapping its own window.
                window.setVisible (false);
                runMessagesFor (300);
                unmapped = measure (player, milliseconds);

                // The window is shown again before the editor is removed and destroyed, and 300 ms
                // of messages let the teardown settle before the next round's no-editor phase.
                window.setVisible (true);
                window.removeChildComponent (editor.get());
                editor.reset();
                runMessagesFor (300);
            }

            // Each round's shown and unmapped phases are taken relative to that same round's phase
            // without an editor.
            shownRest.push_back (shown.rest - none.rest);
            unmappedRest.push_back (unmapped.rest - none.rest);
            shownMessage.push_back (shown.messageAndTimers - none.messageAndTimers);
            unmappedMessage.push_back (unmapped.messageAndTimers - none.messageAndTimers);

            printLine ("round " + juce::String (round + 1) + ": no editor rest " + juce::String (none.rest, 2) + " msg "
                       + juce::String (none.messageAndTimers, 2) + " | shown rest " + signedPoints (shownRest.back())
                       + " msg " + signedPoints (shownMessage.back()) + " | unmapped rest " + signedPoints (unmappedRest.back())
                       + " msg " + signedPoints (unmappedMessage.back()) + " | audio " + juce::String (shown.audio, 2)
                       + " | wake-ups/s " + juce::String (none.wakeUpsPerSecond, 0) + " / "
                       + juce::String (shown.wakeUpsPerSecond, 0) + " / " + juce::String (unmapped.wakeUpsPerSecond, 0));

            // With --threads, each phase's per-thread lines follow the round's summary.
            if (arguments.has ("threads"))
                for (const auto& [name, phase] : { std::pair<const char*, const Phase*> { "no editor", &none },
                                                   { "shown", &shown }, { "unmapped", &unmapped } })
                    printLines (phase->threadLines, juce::String ("    ") + name + " ");
        }
    }

    window.removeFromDesktop();
    folder.deleteRecursively();

    // The missing editor is reported before the colour count, since with no editor colours stays
    // at the largest int.
    if (! opened)
        return reportFailure ("the plug-in made no editor");

    if (colours < fewestColours)
        return reportFailure ("the editor's window shows " + juce::String (colours) + " colours: the plug-in painted nothing into it");

    printLine ("the shown editor: " + juce::String (colours) + " colours on screen at the fewest");
    printLine ("median over the editor: shown rest " + signedPoints (median (shownRest)) + " msg "
               + signedPoints (median (shownMessage)) + ", unmapped rest " + signedPoints (median (unmappedRest))
               + " msg " + signedPoints (median (unmappedMessage)));
    return exitSuccess;
}

} // namespace ondel::host

#else

namespace ondel::host
{
// Keeps the command known on every platform while reporting that it can only run on Linux.
int runEditorCost (const juce::StringArray&)
{
    return reportFailure ("editor-cost reads the Linux scheduler's figures and runs on Linux only");
}
} // namespace ondel::host

#endif
