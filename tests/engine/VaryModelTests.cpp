/*
 * Tests qx::vary::Model as owned by OndelProcessor. Its slots mirror the processor's parameter
 * order, applyVary shifts a value by amount times offset inside the parameter's range, beginBlock
 * draws new offsets only when a sounding note-on arrives and only for slots with a nonzero amount,
 * and getVariedValue reads parameters through those offsets. The helpers below build MIDI, set an
 * amount, and step a copy of the generator so each draw can be predicted exactly.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"

namespace
{
// Velocity 100 keeps every note-on sounding; only the positions vary.
juce::MidiBuffer noteOnAt (std::initializer_list<int> positions)
{
    juce::MidiBuffer midi;
    for (auto p : positions)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), p);
    return midi;
}

// The id must name a varying parameter; updateActiveCount must follow every change of an amount so
// that beginBlock sees which slots use numbers.
void setAmount (qx::vary::Model& model, const juce::String& id, float amount)
{
    model.amounts[model.indexOfParameter (id)].store (amount);
    model.updateActiveCount();
}

/** The model's generator, stepped outside it. */
float referenceOffset (std::uint32_t& x)
{
    // Steps the caller's state in place, so successive calls on a copy of rngState track the
    // model's successive draws.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top 24 bits times 2^-23 span [0, 2), so the result lies in [-1, 1): 0 maps to -1 and
    // 16777215 to just under 1.
    return (float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f;
}
} // namespace

TEST (VaryModel, SlotsFollowTheParameterOrderAndSkipSwitchesAndChoices)
{
    OndelProcessor processor;
    const auto& model = processor.vary;
    // Asserted so the loop below never indexes past the slots.
    ASSERT_EQ (model.getNumSlots(), 41);

    int varying = 0;
    for (int i = 0; i < 41; ++i)
    {
        auto* p = processor.getParameters()[i];
        const bool fixed = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr
                        || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        // A slot is null exactly when its parameter is a switch or a choice.
        EXPECT_EQ (model.parameters[(size_t) i] == nullptr, fixed) << i;
        varying += fixed ? 0 : 1;
    }

    EXPECT_EQ (varying, 22);
    EXPECT_EQ (model.indexOfParameter ("pitch"), 8);
    EXPECT_EQ (model.indexOfParameter ("sliceMode"), -1);
    EXPECT_EQ (model.indexOfParameter ("nonsense"), -1);
    EXPECT_TRUE (model.integerParameters[model.indexOfParameter ("bits")]);
    EXPECT_FALSE (model.integerParameters[model.indexOfParameter ("cutoff")]);
    EXPECT_EQ (model.rateIndex.load(), 13);
    EXPECT_EQ (qx::vary::Model::stateId().toString(), "VARY");
    EXPECT_EQ (qx::vary::rateTable.size(), 17u);
}

TEST (VaryModel, ApplyVaryMovesWithinTheNormalisedRange)
{
    OndelProcessor processor;
    auto& model = processor.vary;
    const auto pitch = model.indexOfParameter ("pitch");
    const auto bits = model.indexOfParameter ("bits");

    float offsets[qx::vary::Model::maxSlots] {};
    offsets[pitch] = 1.0f;
    offsets[bits] = -0.37f;

    // No amount: unchanged, whatever the offset.
    EXPECT_FLOAT_EQ (model.applyVary (pitch, 3.0f, offsets), 3.0f);

    setAmount (model, "pitch", 0.5f);
    // Offset 1 at amount 0.5 adds half the range: 0 becomes 24, so the pitch range spans 48
    // semitones.
    EXPECT_NEAR (model.applyVary (pitch, 0.0f, offsets), 24.0f, 1.0e-4);   // half the range up
    EXPECT_NEAR (model.applyVary (pitch, 12.0f, offsets), 24.0f, 1.0e-4);  // clamped at the end
    offsets[pitch] = -0.5f;
    // 0.5 × -0.5 × 48 = -12.
    EXPECT_NEAR (model.applyVary (pitch, 0.0f, offsets), -12.0f, 1.0e-4);

    setAmount (model, "bits", 0.5f);
    // Offset -0.37 at amount 0.5 lowers 16, and the result is rounded to a whole step.
    const auto v = model.applyVary (bits, 16.0f, offsets);
    EXPECT_EQ (v, std::round (v)) << "bits vary in whole steps";
    EXPECT_LT (v, 16.0f);

    // An index outside the slots returns the value unchanged.
    EXPECT_FLOAT_EQ (model.applyVary (-1, 5.0f, offsets), 5.0f);
    EXPECT_FLOAT_EQ (model.applyVary (300, 5.0f, offsets), 5.0f);
}

TEST (VaryModel, BlockDrawsOncePerBlockAndOnlySlotsWithAmountsUseNumbers)
{
    OndelProcessor processor;
    auto& model = processor.vary;

    // Without any amount every offset is zero and nothing is drawn.
    model.offsets[5].store (0.25f);
    const auto before = model.rngState;
    // With no active amount the block zeroes every offset, even the one stored above, and leaves
    // rngState untouched.
    model.beginBlock (noteOnAt ({ 0 }));
    EXPECT_EQ (model.offsets[5].load(), 0.0f);
    EXPECT_EQ (model.rngState, before);

    setAmount (model, "cutoff", 0.2f);
    setAmount (model, "width", 0.1f);
    // The first number goes to cutoff and the second to width, as the assertions below expect.
    auto expectedState = model.rngState;
    const auto expectedCutoff = referenceOffset (expectedState);
    const auto expectedWidth = referenceOffset (expectedState);

    model.beginBlock (noteOnAt ({ 0, 10, 20 }));
    EXPECT_EQ (model.rngState, expectedState) << "three note-ons, one draw of two numbers";
    EXPECT_EQ (model.offsets[model.indexOfParameter ("cutoff")].load(), expectedCutoff);
    EXPECT_EQ (model.offsets[model.indexOfParameter ("width")].load(), expectedWidth);
    EXPECT_EQ (model.offsets[model.indexOfParameter ("pitch")].load(), 0.0f);
    EXPECT_EQ (model.latestOffsets[model.indexOfParameter ("cutoff")].load(), expectedCutoff);

    // No note-on that sounds (a note-off, a note-on of velocity 0): the last
    // draw stays in force.
    juce::MidiBuffer silentNotes;
    silentNotes.addEvent (juce::MidiMessage::noteOff (1, 40), 0);
    silentNotes.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0), 10);
    // Neither a note-off nor a velocity-0 note-on starts a draw.
    model.beginBlock (silentNotes);
    EXPECT_EQ (model.rngState, expectedState);
    EXPECT_EQ (model.offsets[model.indexOfParameter ("cutoff")].load(), expectedCutoff);

    // A note draw shows in latestOffsets but leaves the block's offsets.
    float noteOffsets[qx::vary::Model::maxSlots];
    // Per-note numbers update latestOffsets only, so block-wide offsets stay as beginBlock set
    // them.
    model.drawNoteOffsets (noteOffsets);
    EXPECT_EQ (model.latestOffsets[model.indexOfParameter ("cutoff")].load(), noteOffsets[model.indexOfParameter ("cutoff")]);
    EXPECT_EQ (model.offsets[model.indexOfParameter ("cutoff")].load(), expectedCutoff);

    for (auto o : noteOffsets)
    {
        EXPECT_GE (o, -1.0f);
        EXPECT_LT (o, 1.0f);
    }
}

TEST (VaryModel, ProcessorReadsParametersThroughTheOffsets)
{
    OndelProcessor processor;
    auto& model = processor.vary;
    processor.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.5f);
    // Normalised 0.5 on cutoff reads as about 1000; offset 1 at amount 0.5 then lifts it to 20000.
    EXPECT_NEAR (processor.getVariedValue ("cutoff"), 1000.0f, 0.5f);

    setAmount (model, "cutoff", 0.5f);
    model.offsets[model.indexOfParameter ("cutoff")].store (1.0f);
    EXPECT_NEAR (processor.getVariedValue ("cutoff"), 20000.0f, 1.0f);

    // Choices never vary.
    EXPECT_EQ (processor.getVariedValue ("sliceCount"), 2.0f);
}
