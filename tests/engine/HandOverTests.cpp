/*
 * Tests how OndelProcessor hands sample records between threads. publishSampleData fills or clears
 * both record slots and notifies sampleBroadcaster. Replaced records must be freed on the
 * publishing thread even while processBlock runs. Changes to sliceCount or sliceMode lead to a
 * re-slice on the message thread, either through handleUpdateNowIfNeeded or through posted
 * messages. isWellFormed encodes the invariants of a published record, and the last test checks
 * them while restores, automation, audio and re-slicing run at the same time.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessorHarness.h"

#include <thread>

namespace
{
using harness::makeSilentRecord;

void setChoice (OndelProcessor& processor, const juce::String& id, int index)
{
    // The choice index goes straight through as the float value given to harness::setParameter.
    harness::setParameter (processor, id, (float) index);
}

/** The invariants every published record keeps. */
::testing::AssertionResult isWellFormed (const ondel::SampleData& data)
{
    // A record needs a non-empty mono or stereo buffer.
    if (data.buffer == nullptr || data.buffer->getNumSamples() < 1 || data.buffer->getNumChannels() < 1
        || data.buffer->getNumChannels() > 2)
        return ::testing::AssertionFailure() << "bad buffer";

    const auto n = data.getNumSlices();
    // Between 1 and 64 slices are allowed, and the first slice must begin at sample zero.
    if (n < 1 || n > 64 || data.sliceStarts.front() != 0)
        return ::testing::AssertionFailure() << "bad slice count " << n;

    // Every start must lie inside the buffer and starts must never decrease, so equal neighbours
    // still pass.
    for (size_t i = 0; i < data.sliceStarts.size(); ++i)
        if (data.sliceStarts[i] >= data.buffer->getNumSamples() || (i > 0 && data.sliceStarts[i] < data.sliceStarts[i - 1]))
            return ::testing::AssertionFailure() << "bad slice start " << i;

    // Sorting a copy and comparing it with the identity order proves that order holds each index
    // 0..n-1 exactly once and has length n; for example {2,0,1} sorts to {0,1,2}.
    auto sorted = data.order;
    std::sort (sorted.begin(), sorted.end());
    if (sorted != ondel::makeIdentityOrder (n))
        return ::testing::AssertionFailure() << "order is no permutation";

    return ::testing::AssertionSuccess();
}

// Counts change callbacks, so tests can tell one coalesced notification from several or from none.
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST (SampleRecord, IdentityOrderCountsUpAndIsEmptyWithoutSlices)
{
    // Zero and negative counts both give an empty order rather than failing.
    EXPECT_TRUE (ondel::makeIdentityOrder (0).empty());
    EXPECT_TRUE (ondel::makeIdentityOrder (-3).empty());
    EXPECT_EQ (ondel::makeIdentityOrder (3), (std::vector<int> { 0, 1, 2 }));
}

TEST (HandOver, PublishingEmptiesOrFillsBothSlotsAndTellsListeners)
{
    OndelProcessor processor;
    ChangeCounter counter;
    processor.sampleBroadcaster.addChangeListener (&counter);

    auto record = makeSilentRecord (1000, 4);
    processor.publishSampleData (record, true);
    EXPECT_EQ (processor.sampleData, record);
    // A count of three shows that publishing shares the pointer into both slots instead of copying
    // the record.
    EXPECT_EQ (record.use_count(), 3) << "the test, the message slot and the audio slot";

    // Publishing a null pointer clears both slots and drops their references.
    processor.publishSampleData ({}, true);
    EXPECT_EQ (processor.sampleData, nullptr);
    EXPECT_EQ (record.use_count(), 1) << "both slots let go";

    // Notifications are asynchronous, so the listener sees nothing until posted messages are
    // delivered; then both publishes arrive as one callback.
    messageloop::deliverPosted();
    EXPECT_EQ (counter.count, 1) << "change messages coalesce";
    processor.sampleBroadcaster.removeChangeListener (&counter);
}

TEST (HandOver, ReplacedRecordsDieOnThePublishingThreadWhileBlocksRun)
{
    OndelProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> done { false };
    std::atomic<int> deletedElsewhere { 0 }, deleted { 0 };
    std::thread::id publisher;

    // Sends a note-on on every third block, cycling notes 36 to 39, so processBlock keeps working
    // with the current record while it is being replaced.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        int block = 0;
        while (! done.load())
        {
            midi.clear();
            if (block++ % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 4, (juce::uint8) 100), 5);
            processor.processBlock (buffer, midi);
        }
    });

    std::thread message ([&] {
        // Stored before the first publish, so the deleter below can compare against it.
        publisher = std::this_thread::get_id();
        for (int i = 0; i < 3000; ++i)
        {
            auto record = makeSilentRecord (256 + i % 100, 1 + i % 4);
            // Copies the record into a pointer with a counting deleter that also notes any
            // deletion on a thread other than the publisher.
            ondel::SampleDataPtr tracked (new ondel::SampleData (*record), [&] (ondel::SampleData* d) {
                ++deleted;
                if (std::this_thread::get_id() != publisher)
                    ++deletedElsewhere;
                delete d;
            });
            // Alternates the second flag, true on every seventh publish, so both variants run
            // against live audio blocks.
            processor.publishSampleData (std::move (tracked), i % 7 == 0);
        }
        // The final null publish releases the last tracked record, so all 3000 can be counted
        // before the threads are joined.
        processor.publishSampleData ({}, false);
    });

    message.join();
    done = true;
    audio.join();

    // Every record was freed, and none was freed off the publishing thread.
    EXPECT_EQ (deleted.load(), 3000);
    EXPECT_EQ (deletedElsewhere.load(), 0);
}

TEST (Reslicing, SliceCountChangesResetTheOrderOtherChangesKeepIt)
{
    OndelProcessor processor;
    processor.publishSampleData (makeSilentRecord (48000, 16), true);
    processor.swapSlices (0, 1);

    // The expected counts imply that sliceCount index i gives 4 × 2^i slices: 0 → 4, 1 → 8, 3 →
    // 32, 4 → 64.
    setChoice (processor, "sliceCount", 3);
    // Runs the pending update at once instead of waiting for the message loop.
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.sampleData->getNumSlices(), 32);
    // A change in slice count resets the order to identity, which discards the earlier swap of 0
    // and 1.
    EXPECT_EQ (processor.sampleData->order, ondel::makeIdentityOrder (32));

    processor.swapSlices (4, 5);
    const auto order = processor.sampleData->order;
    const auto audio = processor.sampleData->buffer;
    // The new sensitivity value takes effect through the host-notifying path; in grid mode it must
    // leave both the slices and the swapped order alone.
    processor.parameters.getParameter ("sensitivity")->setValueNotifyingHost (0.9f);
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.sampleData->order, order) << "grid mode ignores sensitivity";
    EXPECT_EQ (processor.sampleData->getNumSlices(), 32);
    EXPECT_EQ (processor.sampleData->buffer, audio) << "re-slicing never copies the audio";
}

TEST (Reslicing, ShrinkingClampsTheSelectedSliceGrowingLeavesIt)
{
    OndelProcessor processor;
    processor.publishSampleData (makeSilentRecord (48000, 16), true);

    // Index 12 lies beyond the 8 slices of index 1, so it is clamped to the last index, 7.
    processor.selectedSlice = 12;
    setChoice (processor, "sliceCount", 1);
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.selectedSlice.load(), 7);

    setChoice (processor, "sliceCount", 4);
    processor.handleUpdateNowIfNeeded();
    // Growing to 64 slices keeps 7 because it is still in range.
    EXPECT_EQ (processor.selectedSlice.load(), 7);
    EXPECT_EQ (processor.sampleData->getNumSlices(), 64);
}

TEST (Reslicing, WithoutASampleNothingIsPublished)
{
    OndelProcessor processor;
    ChangeCounter counter;
    processor.sampleBroadcaster.addChangeListener (&counter);

    // Without a loaded sample, this change finds nothing to re-slice, so no record appears and no
    // notification arrives even after delivery.
    setChoice (processor, "sliceMode", 1);
    setChoice (processor, "sliceCount", 0);
    processor.handleUpdateNowIfNeeded();
    messageloop::deliverPosted();

    EXPECT_EQ (processor.sampleData, nullptr);
    EXPECT_EQ (counter.count, 0);
    processor.sampleBroadcaster.removeChangeListener (&counter);
}

TEST (Reslicing, RunsOnTheMessageThreadAfterAChangeFromAnyThread)
{
    OndelProcessor processor;
    processor.publishSampleData (makeSilentRecord (48000, 16), true);

    // The change comes from a non-message thread; the re-slice only happens once deliverPosted
    // runs it here, giving index 0 → 4 slices.
    std::thread automation ([&] { setChoice (processor, "sliceCount", 0); });
    automation.join();

    messageloop::deliverPosted();
    EXPECT_EQ (processor.sampleData->getNumSlices(), 4);
}

// States restored on one thread while another automates the slice analysis and
// the message thread re-slices: every record anyone sees stays well formed.
TEST (HandOver, ConcurrentRestoresAndReslicesKeepEveryRecordWellFormed)
{
    const auto file = fixtures::makeTempFile ("loop_100bpm.wav");
    // This writes 2 s of stereo noise at 48 kHz, so slicing has real audio to analyse.
    ASSERT_TRUE (fixtures::writeAudioFile (file, fixtures::makeNoise (2, 96000, 0.5f), 48000.0));

    OndelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processor.loadSampleFile (file));

    juce::MemoryBlock state;
    // The state is captured once and then restored 40 times by the restorer thread.
    processor.getStateInformation (state);

    std::atomic<bool> done { false };
    std::atomic<bool> restoring { true };
    std::atomic<int> badRecords { 0 };

    std::thread restorer ([&] {
        for (int i = 0; i < 40; ++i)
            processor.setStateInformation (state.getData(), (int) state.getSize());
        restoring = false;
    });

    std::thread automation ([&] {
        // Cycles the count index through 0..4 and flips the mode every five steps, so both are
        // under constant automation.
        for (int i = 0; ! done.load(); ++i)
        {
            setChoice (processor, "sliceCount", i % 5);
            setChoice (processor, "sliceMode", (i / 5) % 2);
            std::this_thread::yield();
        }
    });

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; ! done.load(); ++block)
        {
            midi.clear();
            // A note-on in every block at offset 0 sweeps notes 36 to 99.
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 64, (juce::uint8) 90), 0);
            processor.processBlock (buffer, midi);
        }
    });

    std::thread checker ([&] {
        while (! done.load())
        {
            ondel::SampleDataPtr current;
            {
                // The pointer is copied under sampleLock; the copy keeps the record alive while it
                // is checked outside the lock.
                const juce::ScopedLock lock (processor.sampleLock);
                current = processor.sampleData;
            }
            if (current != nullptr && ! isWellFormed (*current))
                ++badRecords;
        }
    });

    // This thread is the message thread: the re-slices run here.
    while (restoring.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    restorer.join();
    // done is set only after the restorer finishes, so automation, audio and checking overlap
    // every restore.
    done = true;
    automation.join();
    audio.join();
    checker.join();

    EXPECT_EQ (badRecords.load(), 0);
    // The surviving record is read under the same lock the other threads use.
    const juce::ScopedLock lock (processor.sampleLock);
    ASSERT_NE (processor.sampleData, nullptr);
    EXPECT_TRUE (isWellFormed (*processor.sampleData));
}
