/*
 * Holds the command-line entry point. With no arguments or a help word it prints the usage.
 * Otherwise it takes the first word as a command name, removes it and hands the remaining words to
 * that command's runner from a fixed table. Each runner's return value becomes the process exit
 * code, and an unknown name prints an error followed by the usage. The usage text describes each
 * command in the table with its options.
 */
#include "Commands.h"
#include "Console.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondel::host
{

// The lines are joined with newlines into one block, which both help and the unknown-command error
// print.
juce::String getUsage()
{
    return juce::StringArray {
        "OndelHost: loads a VST3 bundle through the framework's VST3 hosting and plays it.",
        "",
        "  OndelHost info <bundle.vst3>",
        "      identity, buses and layouts, tail, programs and the plug-in's own parameters",
        "  OndelHost check <bundle.vst3> <expected.txt> [--sample <file>]",
        "      compares info with expected.txt, checks layouts and programs, and plays MIDI",
        "      at 44.1, 48 and 96 kHz in blocks of 1, 64, 512 and 4096, all output finite",
        "  OndelHost render <bundle.vst3> --sample <file> --out <file.wav>",
        "                   [--set \"<Parameter Name>=<text>\"]... [--midi <file.mid>]",
        "                   [--rate 48000] [--block 512] [--bpm 120] [--seconds N] [--require-audio]",
        "                   [--state <file>] [--save-state <file>] [--float]",
        "      the plug-in reads each --set text itself: floats in their own units",
        "      (\"Cutoff=2000\", \"Release=150\", \"Drive=0.5\" for 50 %), choices by item",
        "      (\"Slices=32\"), switches as On/Off; without --midi a built-in sequence plays;",
        "      --state restores a saved state before the --set assignments and the sample,",
        "      --save-state saves the state the render starts from; --float writes 32-bit float WAV",
        "  OndelHost demo <bundle.vst3> [--out demo.wav] [--bpm 120] [--rate 48000] [--block 512]",
        "      makes a drum loop of its own and renders the built-in sequence with it",
        "  OndelHost roundtrip <bundle.vst3> --sample <file> [--rate 48000] [--block 512] [--bpm 120]",
        "      saves one instance's state into another, compares states and renders",
        "  OndelHost formats <bundle.vst3> [--dir <folder>]",
        "      the loop as WAV, AIFF, FLAC, Ogg and (with lame) MP3: each must play audibly",
        "  OndelHost blocks <bundle.vst3> --sample <file>",
        "      prepares for small blocks and sends longer ones, as hosts should not: each",
        "      render must be the same samples as its blocks sent in pieces of the prepared size",
        "  OndelHost bypass <bundle.vst3>",
        "      bypasses the plug-in through the host's bypass parameter for a second while notes,",
        "      all-notes-off and a tape stop are let go or pressed: silent while bypassed, nothing let go",
        "      and no echo from before sounds after, a tape stop pressed in it is dropped, and a note held",
        "      through it comes back without a click",
        "  OndelHost away <bundle.vst3> --sample <file>",
        "      saves a project whose sample is away and reopens that save with the file back:",
        "      the sample, its slice order and its selected slice must come back",
        "  OndelHost loop --out <file> [--bpm 120] [--bars 1] [--rate 44100]",
        "      writes the drum loop alone (.wav, .aif, .flac, .ogg or .mp3)",
        "  OndelHost compare <a.wav> <b.wav> [--tolerance 1e-4]",
        "      the largest difference between two renders (.wav, .aif, .flac); fails on other",
        "      lengths, channels or rates, or a difference above the tolerance",
        "  OndelHost compare <a.state> <b.state>",
        "      two states saved by render --save-state: the plug-in's XML apart from the",
        "      sample path, and the VST3 wrapper's data, must be the same",
        "  OndelHost editor-cost <bundle.vst3> [--seconds 10] [--rounds 3] [--idle] [--threads]",
        "                        [--screenshot <file.png>]",
        "      (Linux, needs a display) plays in real time and measures the CPU of the process",
        "      with no editor, with the editor shown and with the host window unmapped, in turns;",
        "      fails unless the shown editor painted its window; --screenshot saves what it showed",
        "  OndelHost two-editors <bundle.vst3> [--close first|second]",
        "      (Linux, needs a display two editors wide) opens two instances' editors side by side,",
        "      clicks a toggle in each through the X server, closes one and clicks in the other:",
        "      fails unless every click switches its instance's parameter",
    }.joinIntoString ("\n");
}

} // namespace ondel::host

// Every path returns an exit code, and each command runs to completion within the lifetime of the
// GUI initialiser.
int main (int argc, char* argv[])
{
    using namespace ondel::host;

    // The VST3 hosting needs the message manager; no display is needed.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Arguments are converted from UTF-8 and argv[0], the program path, is skipped, so words holds
    // only what the user typed.
    juce::StringArray words;

    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    // No arguments at all is a usage error, while an explicit help word succeeds; both print the
    // same usage.
    if (words.isEmpty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h")
    {
        printLine (getUsage());
        return words.isEmpty() ? exitUsage : exitSuccess;
    }

    const auto command = words[0];
    // The command name is removed so each runner sees only its own arguments, e.g. "info x.vst3"
    // passes just "x.vst3" to runInfo.
    words.remove (0);

    using Runner = int (*) (const juce::StringArray&);
    // Names are matched exactly and case-sensitively, and each name appears once in the table.
    const std::pair<const char*, Runner> commands[] = {
        { "info", runInfo },         { "check", runCheck },   { "render", runRender },
        { "demo", runDemo },         { "roundtrip", runRoundtrip },
        { "formats", runFormats },   { "loop", runLoop },     { "compare", runCompare },
        { "editor-cost", runEditorCost }, { "blocks", runBlocks },
        { "bypass", runBypass },        { "away", runAway },     { "two-editors", runTwoEditors },
    };

    // The first matching entry runs, and its result is returned directly as the exit code.
    for (const auto& entry : commands)
        if (command == entry.first)
            return entry.second (words);

    // The message includes the usage, and the exit code is the usage one rather than whatever
    // reportFailure returns.
    reportFailure ("unknown command \"" + command + "\"\n\n" + getUsage());
    return exitUsage;
}
