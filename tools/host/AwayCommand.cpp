/*
 * Checks that the plug-in keeps a project's sample path, slice order and selected slice while the
 * sample file is missing. It loads a copied sample with four slices, stores a reversed order and a
 * selected slice, and saves. It then moves the file away, restores that save into a fresh instance
 * and saves again, then moves the file back and restores from the second save. Each stage hands
 * the previous stage's host block on, and both later states must match the first save attribute by
 * attribute. Every step stops at the first failed Result.
 */
#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "PluginHost.h"
#include "PluginState.h"
#include "RenderSession.h"
#include "ScratchFolder.h"

namespace ondel::host
{

namespace
{
    // Every instance, the first and each restored one, is created at this rate and block size.
    constexpr double awayRate = 44100.0;
    constexpr int awayBlock = 512;
    // A permutation of the four slices set by "Slices=4" below, so the plug-in can be seen to have
    // kept an order other than its own.
    const char* const reversedOrder = "3,2,1,0";
    const char* const selected = "3";

    juce::String describe (const juce::XmlElement& root)
    {
        const auto attribute = [&root] (const char* name)
        {
            // Missing attributes show as "(absent)", so a dropped attribute can be told apart from
            // an empty one.
            return root.hasAttribute (name) ? "\"" + root.getStringAttribute (name) + "\"" : juce::String ("(absent)");
        };

        return "samplePath " + attribute ("samplePath") + ", order " + attribute ("order") + ", selectedSlice "
             + attribute ("selectedSlice");
    }

    juce::Result restoreAndRead (PluginHost& host, const juce::MemoryBlock& block, PluginState& state)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        auto result = host.createInstance (awayRate, awayBlock, instance);

        if (result.failed())
            return result;

        instance->setStateInformation (block.getData(), (int) block.getSize());
        // The message pump between restore and read gives work posted to the message thread a
        // chance to run before the state is read back.
        pumpMessages (50);
        return PluginState::read (*instance, state);
    }
}

int runAway (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "sample" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("away: " + result.getErrorMessage());

    if (arguments.getNumPositional() != 1 || ! arguments.has ("sample"))
        return reportUsageError ("away needs a bundle and a sample: OndelHost away <bundle.vst3> --sample <file>");

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.openAndCreateInstance (arguments.getPositional (0), awayRate, awayBlock, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("plug-in: " + host.getDescription().name + " from " + host.getBundle().getFullPathName());

    // The project's sample, on a drive that will be unmounted.
    ScratchFolder scratch ("ondelhost-away");
    // The user's file is copied, and only the scratch copy is moved away later.
    const auto sample = scratch.get().getChildFile ("loop.wav");
    const auto away = scratch.get().getChildFile ("elsewhere.wav");

    if (! resolvePath (arguments.getValue ("sample")).copyFileTo (sample))
        return reportFailure ("cannot copy the sample to " + sample.getFullPathName());

    juce::StringArray reports;
    result = applyAssignments (*instance, { "Slices=4" }, reports);

    // Each step runs only while every step before it succeeded, so the first failure is the one
    // reported.
    if (result.wasOk())
        result = loadSampleThroughState (*instance, sample);

    PluginState saved;

    if (result.wasOk())
        result = PluginState::read (*instance, saved);

    if (result.wasOk())
    {
        // The order and selection are changed in the saved XML and written back, then read again
        // below.
        saved.getRoot().setAttribute ("order", reversedOrder);
        saved.getRoot().setAttribute ("selectedSlice", selected);
        result = saved.write (*instance);
    }

    // Read again so saved holds what the plug-in actually kept, which the check below compares
    // with the values written.
    if (result.wasOk())
        result = PluginState::read (*instance, saved);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("saved with the file there: " + describe (saved.getRoot()));

    if (saved.getRoot().getStringAttribute ("order") != reversedOrder
        || saved.getRoot().getStringAttribute ("selectedSlice") != selected)
        return reportFailure ("the plug-in did not take the order " + juce::String (reversedOrder) + " and slice "
                              + selected);

    // Renaming within the scratch folder leaves the saved sample path pointing at nothing.
    if (! sample.moveFileTo (away))
        return reportFailure ("cannot move the sample away");

    PluginState savedWhileAway;
    result = restoreAndRead (host, saved.getHostBlock(), savedWhileAway);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("reopened and saved again while the file was away: " + describe (savedWhileAway.getRoot()));

    // The file returns before the last restore, so reopened shows whether a save made while the
    // file was away still leads back to the original path.
    if (! away.moveFileTo (sample))
        return reportFailure ("cannot move the sample back");

    PluginState reopened;
    result = restoreAndRead (host, savedWhileAway.getHostBlock(), reopened);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("reopened from that save with the file back: " + describe (reopened.getRoot()));

    int problems = 0;

    // Both later states are compared with the first save, so two states of three attributes give
    // up to six problems.
    for (auto* state : { &savedWhileAway, &reopened })
    {
        for (const auto* name : { "samplePath", "order", "selectedSlice" })
        {
            if (state->getRoot().getStringAttribute (name) != saved.getRoot().getStringAttribute (name))
            {
                ++problems;
                printLine (juce::String ("FAIL ") + (state == &reopened ? "reopened: " : "saved while away: ") + name
                           + " lost");
            }
        }
    }

    if (problems > 0)
        return reportFailure ("away failed: " + juce::String (problems) + " problem(s)");

    printLine ("away passed");
    return exitSuccess;
}

} // namespace ondel::host
