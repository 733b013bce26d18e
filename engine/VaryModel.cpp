/*
 * Maps the processor's parameters to slots, draws random offsets in [-1, 1) with a xorshift
 * generator, and moves a value by offset times the slot's amount in the parameter's normalised
 * range. rebuildParameterList has to run first: the slot count, usableSlots and applyOffset all
 * read the list it builds. beginBlock and drawNoteOffsets both draw through randomiseOffsets and
 * copy the draw into latestOffsets with storeCurrentValues. updateActiveCount has to follow
 * changes to amounts, since beginBlock skips all drawing while the count is zero.
 */
#include "engine/VaryModel.h"

#include <cmath>

namespace qx::vary
{
namespace
{
std::uint32_t initialSeed()
{
    const auto ticks = static_cast<std::uint32_t> (juce::Time::getHighResolutionTicks());
    const auto seed = ticks ^ 0x27d4eb2fu;
    // A xorshift state of zero stays zero for ever, so a zero seed is swapped for a fixed nonzero
    // one.
    return seed != 0 ? seed : 0x9e3779b9u;
}
} // namespace

Model::Model() : rngState (initialSeed()) {}

Model::~Model() = default;

void Model::rebuildParameterList (juce::AudioProcessor& processor)
{
    parameters.clear();
    integerParameters.clear();

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Every processor parameter takes a slot, unusable ones as null, so slot i stays parameter
        // i.
        const auto slot = (int) parameters.size();

        if (ranged != nullptr && slot < maxSlots)
        {
            // Switches and choices are stored as null: applyOffset returns their value unchanged
            // and indexOfParameter never finds them.
            const bool fixed = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr
                            || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
            parameters.push_back (fixed ? nullptr : ranged);
            integerParameters.setBit (slot, dynamic_cast<juce::AudioParameterInt*> (p) != nullptr);
        }
        else
        {
            parameters.push_back (nullptr);
        }
    }

    // All slots are reset, not just the used ones; with activeCount at zero the next beginBlock
    // also clears the audio-thread offsets.
    for (int i = 0; i < maxSlots; ++i)
    {
        amounts[i].store (0.0f);
        latestOffsets[i].store (0.0f);
    }

    activeCount.store (0);
}

int Model::indexOfParameter (const juce::String& id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr && parameters[i]->getParameterID() == id)
            return (int) i;

    return -1;
}

float Model::applyOffset (int slot, float value, float offset) const
{
    // The value comes back unchanged for a slot out of range, an amount of zero or less, a zero
    // offset, or a slot without a parameter.
    if (slot < 0 || slot >= maxSlots || amounts[slot].load (std::memory_order_relaxed) <= 0.0f
        || offset == 0.0f || slot >= (int) parameters.size() || parameters[(size_t) slot] == nullptr)
        return value;

    const auto& range = parameters[(size_t) slot]->getNormalisableRange();
    // Worked through for a linear range 0..100: value 50 maps to 0.5, offset 0.5 at amount 0.4
    // adds 0.2, and 0.7 maps back to 70. The clamp keeps the sum inside the range at either end.
    auto x = range.convertTo0to1 (range.snapToLegalValue (value));
    x = juce::jlimit (0.0f, 1.0f, x + offset * amounts[slot].load (std::memory_order_relaxed));
    auto v = range.snapToLegalValue (range.convertFrom0to1 (x));

    if (integerParameters[slot])
        v = std::round (v);

    return v;
}

float Model::applyVary (int slot, float value, const float* offsetsToUse) const
{
    if (slot < 0 || slot >= maxSlots)
        return value;

    return applyOffset (slot, value, offsetsToUse[slot]);
}

float Model::applyVary (int slot, float value, const std::atomic<float>* offsetsToUse) const
{
    if (slot < 0 || slot >= maxSlots)
        return value;

    return applyOffset (slot, value, offsetsToUse[slot].load (std::memory_order_relaxed));
}

float Model::nextOffset() noexcept
{
    auto x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    // The top 24 bits scaled by 1/8388608 span [0, 2), so the result lies in [-1, 1).
    return (float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

void Model::randomiseOffsets (float* out)
{
    for (int i = 0; i < usableSlots(); ++i)
        out[i] = amounts[i].load (std::memory_order_relaxed) > 0.0f ? nextOffset() : 0.0f;
}

void Model::storeCurrentValues (const float* from)
{
    for (int i = 0; i < usableSlots(); ++i)
        latestOffsets[i].store (from[i], std::memory_order_relaxed);
}

void Model::updateActiveCount()
{
    int count = 0;

    for (int i = 0; i < usableSlots(); ++i)
        if (amounts[i].load() > 0.0f)
            ++count;

    activeCount.store (count);
}

void Model::beginBlock (const juce::MidiBuffer& midi)
{
    if (activeCount.load (std::memory_order_relaxed) <= 0)
    {
        for (auto& o : offsets)
            o.store (0.0f, std::memory_order_relaxed);
        return;
    }

    // Only the first note-on of a block draws; the rest of the block keeps those offsets.
    for (const auto metadata : midi)
    {
        if (metadata.getMessage().isNoteOn())
        {
            float drawn[maxSlots] {};
            randomiseOffsets (drawn);

            for (int i = 0; i < maxSlots; ++i)
                offsets[i].store (drawn[i], std::memory_order_relaxed);

            storeCurrentValues (drawn);
            return;
        }
    }
}

void Model::drawNoteOffsets (float* out)
{
    // Entries past usableSlots stay zero, since randomiseOffsets writes only the usable ones.
    std::fill (out, out + maxSlots, 0.0f);
    randomiseOffsets (out);
    storeCurrentValues (out);
}
} // namespace qx::vary
