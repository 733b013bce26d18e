/*
 * Checks the processor's fixed surface and its parameter listener: which bus layouts it accepts,
 * its identity, its single program and its start values. It also checks that only the three
 * slice-analysis parameters reach parameterChanged, and that a pending async update dies with the
 * processor. CountingProcessor wraps both callbacks, recording what arrives before passing it on.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "tests/support/MessageLoop.h"

namespace
{
using Set = juce::AudioChannelSet;

// A disabled input adds no input bus at all, matching a processor with zero input buses; the
// output bus is always added.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    if (! in.isDisabled())
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** Counts what reaches the listener and async callbacks. */
struct CountingProcessor : OndelProcessor
{
    // Static so the count outlives the processor destroyed in the pending-update test, which
    // resets it first.
    static inline int asyncUpdates = 0;
    juce::StringArray changed;

    void parameterChanged (const juce::String& id, float value) override
    {
        changed.add (id);
        OndelProcessor::parameterChanged (id, value);
    }

    void handleAsyncUpdate() override
    {
        ++asyncUpdates;
        OndelProcessor::handleAsyncUpdate();
    }
};
} // namespace

TEST (Processor, AcceptsOnlyMonoOrStereoOutputWithoutInput)
{
    OndelProcessor processor;
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { Set::disabled(), Set::quadraphonic(), false },
        { Set::disabled(), Set::create5point1(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::stereo(), false },
    };

    // What a host can actually ask for goes through the framework's own checks too.
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutOf (Set::disabled(), Set::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::disabled(), Set::quadraphonic())));

    // This asks the processor's own override directly; the two calls above go through the
    // framework's wrapper.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (Processor, IdentityProgramsAndStartValues)
{
    OndelProcessor processor;
    EXPECT_EQ (processor.getName(), "Quellmark Gondrel");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 4.0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    processor.setCurrentProgram (0);
    // Renaming is ignored, so the one program keeps its name.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    EXPECT_EQ (processor.selectedSlice.load(), 0);
    EXPECT_FLOAT_EQ (processor.playhead.load(), -1.0f);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 120.0);
    EXPECT_DOUBLE_EQ (processor.getHostSampleRate(), 44100.0);
    EXPECT_EQ (processor.sampleData, nullptr);
}

TEST (Processor, OnlyTheSliceAnalysisParametersReachTheListener)
{
    CountingProcessor processor;

    for (auto* p : processor.getParameters())
    {
        const auto value = p->getValue();
        // Flips each parameter to the far end and back, so every parameter changes twice whatever
        // its start; one sitting at exactly 0.5 goes to 1 first.
        p->setValueNotifyingHost (value > 0.5f ? 0.0f : 1.0f);
        p->setValueNotifyingHost (value);
    }

    // The callback sees each id twice. Removing duplicates keeps first occurrences, so the result
    // is in layout order and must equal the group exactly.
    juce::StringArray unique (processor.changed);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique, ondel::ids::sliceAnalysis);
}

TEST (Processor, DestroyingWithAnUpdatePendingRunsNothing)
{
    CountingProcessor::asyncUpdates = 0;

    {
        CountingProcessor processor;
        // Changing sliceCount leaves an async update pending, and the processor is then destroyed
        // before any message is delivered.
        processor.parameters.getParameter (ondel::ids::sliceCount)->setValueNotifyingHost (1.0f);
        EXPECT_TRUE (processor.isUpdatePending());
    }

    // Delivers whatever was posted; a callback into the destroyed processor would raise the count
    // above 0.
    messageloop::deliverPosted();
    EXPECT_EQ (CountingProcessor::asyncUpdates, 0);
}

TEST (Processor, CreatesAWorkingEditor)
{
    OndelProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}
