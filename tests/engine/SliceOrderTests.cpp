/*
 * Tests how the processor edits the playing order of the slices of its published sample. After
 * publishSampleData installs a record, setSliceOrderFromText, swapSlices, shuffleSlices and
 * resetSlices each publish a new SampleData that shares the buffer and slice starts. Text is
 * applied only when it is a full permutation, and invalid swaps leave the published pointer
 * unchanged. Without a sample, none of these calls publishes anything.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "tests/support/ProcessorHarness.h"

#include <set>

namespace
{
using harness::parameterValue;
using harness::setParameter;

ondel::SampleDataPtr makeRecord (int numSlices)
{
    // Only the slice count varies between records; the sample length stays fixed.
    return harness::makeSilentRecord (1000, numSlices);
}
} // namespace

TEST (SliceOrder, TextIsAppliedOnlyWhenItIsAPermutationOfTheSlices)
{
    // Numbers parse like integer reads that skip spaces, accept a sign and stop at the first other
    // character, so "0x" is 0 and a trailing comma is ignored. An out-of-range number, a duplicate
    // or a missing index leaves the identity order.
    const struct { int slices; const char* text; std::vector<int> expected; } cases[] = {
        { 4, "3,2,1,0", { 3, 2, 1, 0 } },
        { 4, "0,1,2", { 0, 1, 2, 3 } },
        { 4, "0,0,1,2", { 0, 1, 2, 3 } },
        { 4, "", { 0, 1, 2, 3 } },
        { 4, "x,2,1,0", { 0, 1, 2, 3 } },   // x reads as 0: two zeros
        { 4, "3,2,1,0x", { 3, 2, 1, 0 } },  // digits up to the first other character
        { 2, " 1, 0", { 1, 0 } },
        { 2, "0,1,", { 0, 1 } },
        { 2, "+1,-0", { 1, 0 } },
        { 2, "1,99999999999999999999", { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        OndelProcessor processor;
        processor.publishSampleData (makeRecord (c.slices), false);
        processor.setSliceOrderFromText (c.text);
        EXPECT_EQ (processor.sampleData->order, c.expected) << '"' << c.text << '"';
    }
}

TEST (SliceOrder, EditsPublishCopiesThatShareTheAudio)
{
    OndelProcessor processor;
    processor.publishSampleData (makeRecord (16), false);
    processor.selectedSlice = 3;
    const auto first = processor.sampleData;

    // Each accepted edit, even one that changes nothing, replaces the pointer while the buffer is
    // shared.
    processor.swapSlices (5, 5);
    EXPECT_NE (processor.sampleData, first) << "a swap with itself still publishes";
    EXPECT_EQ (processor.sampleData->order, first->order);
    EXPECT_EQ (processor.sampleData->buffer, first->buffer);

    processor.swapSlices (0, 15);
    EXPECT_EQ (processor.sampleData->order.front(), 15);
    EXPECT_EQ (processor.sampleData->order.back(), 0);

    // Indices outside 0..15 are rejected without publishing.
    for (const auto& [a, b] : { std::pair { 16, 0 }, std::pair { 0, -1 }, std::pair { -5, 3 } })
    {
        const auto before = processor.sampleData;
        processor.swapSlices (a, b);
        EXPECT_EQ (processor.sampleData, before) << a << ", " << b;
    }

    // Shuffling keeps the slice starts and the selected slice; only the order changes.
    processor.shuffleSlices();
    auto sorted = processor.sampleData->order;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, ondel::makeIdentityOrder (16));
    EXPECT_EQ (processor.sampleData->sliceStarts, first->sliceStarts);
    EXPECT_EQ (processor.selectedSlice.load(), 3);
}

TEST (SliceOrder, EveryShuffleDrawsItsOwnOrder)
{
    // Three shuffles of the same 64 slices agree by chance once in (64!)^2.
    OndelProcessor processor;
    const auto record = makeRecord (64);
    std::set<std::vector<int>> orders;

    for (int i = 0; i < 3; ++i)
    {
        // Republishing the same record before each shuffle makes every draw start from the same
        // order.
        processor.publishSampleData (record, false);
        processor.shuffleSlices();
        orders.insert (processor.sampleData->order);
    }

    EXPECT_GT (orders.size(), 1u);
}

TEST (SliceOrder, ShufflingOneSliceStillPublishes)
{
    OndelProcessor processor;
    processor.publishSampleData (makeRecord (1), false);
    const auto before = processor.sampleData;
    processor.shuffleSlices();
    EXPECT_NE (processor.sampleData, before);
    EXPECT_EQ (processor.sampleData->order, std::vector<int> { 0 });
}

TEST (SliceOrder, CleanResetsTheSoundParametersAndTheOrderOnly)
{
    OndelProcessor processor;
    setParameter (processor, "pitch", 7.0f);
    setParameter (processor, "cutoff", 500.0f);
    setParameter (processor, "tapeStop", 1.0f);
    setParameter (processor, "keys", 1.0f);
    setParameter (processor, "sliceCount", 0.0f);
    // Delivers any pending asynchronous update before the reset, so the reset sees the set values.
    processor.handleUpdateNowIfNeeded();

    // Without a sample the parameters still reset and nothing is published.
    processor.resetSlices();
    EXPECT_EQ (processor.sampleData, nullptr);
    EXPECT_EQ (parameterValue (processor, "pitch"), 0.0f);

    setParameter (processor, "pitch", 7.0f);
    processor.publishSampleData (makeRecord (4), false);
    processor.setSliceOrderFromText ("3,2,1,0");
    processor.vary.amounts[processor.vary.indexOfParameter ("pitch")] = 0.3f;

    // The sound parameters return to their defaults, while keys, sliceCount and the vary amounts
    // are kept and the order goes back to identity.
    processor.resetSlices();
    EXPECT_EQ (parameterValue (processor, "pitch"), 0.0f);
    EXPECT_EQ (parameterValue (processor, "cutoff"), 20000.0f);
    EXPECT_EQ (parameterValue (processor, "tapeStop"), 0.0f);
    EXPECT_EQ (parameterValue (processor, "keys"), 1.0f);
    EXPECT_EQ (parameterValue (processor, "sliceCount"), 0.0f);
    EXPECT_FLOAT_EQ (processor.vary.amounts[processor.vary.indexOfParameter ("pitch")].load(), 0.3f);
    EXPECT_EQ (processor.sampleData->order, ondel::makeIdentityOrder (4));
}

TEST (SliceOrder, WithoutASampleNothingHappens)
{
    OndelProcessor processor;
    // Each edit needs a published sample and none of them creates one.
    processor.setSliceOrderFromText ("0");
    processor.swapSlices (0, 0);
    processor.shuffleSlices();
    EXPECT_EQ (processor.sampleData, nullptr);
}
