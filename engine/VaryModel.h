#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qx::vary
{
/** One note value a vary rate can take. Only the number of rows is used today:
    it bounds the rate index restored from a saved state. */
struct RateRow
{
    const char* name;
    double beats;
};

inline constexpr std::array<RateRow, 17> rateTable { {
    { "1/64", 0.0625 }, { "1/32", 0.125 }, { "1/16T", 1.0 / 6.0 }, { "1/16", 0.25 },
    { "1/8T", 1.0 / 3.0 }, { "1/16D", 0.375 }, { "1/8", 0.5 }, { "1/4T", 2.0 / 3.0 },
    { "1/8D", 0.75 }, { "1/4", 1.0 }, { "1/2T", 4.0 / 3.0 }, { "1/4D", 1.5 }, { "1/2", 2.0 },
    { "1 bar", 4.0 }, { "2 bar", 8.0 }, { "4 bar", 16.0 }, { "8 bar", 32.0 } } };

inline constexpr int defaultRateIndex = 13;

/** Per-parameter vary amounts, and the random offsets the audio thread applies.

    Slot i is the processor's parameter i; switches and choices have no slot
    parameter and never vary. The amounts are written on the message thread;
    the offsets and the generator belong to the audio thread, and are atomics
    only so that the editor and the slice analysis may read them meanwhile.
*/
class Model
{
public:
    static constexpr int maxSlots = 256;
    using Offsets = std::array<float, maxSlots>;

    Model();
    ~Model();

    /** Collects the processor's parameters; call once its parameters exist. */
    void rebuildParameterList (juce::AudioProcessor& processor);

    int indexOfParameter (const juce::String& id) const;
    int getNumSlots() const noexcept { return (int) parameters.size(); }

    /** The value moved by the slot's amount times the slot's offset, in the
        parameter's normalised range. */
    float applyVary (int slot, float value, const float* offsetsToUse) const;
    float applyVary (int slot, float value, const std::atomic<float>* offsetsToUse) const;

    void randomiseOffsets (float* out);
    void storeCurrentValues (const float* from);
    void updateActiveCount();

    /** The per-block update: new offsets when the block holds a note-on. */
    void beginBlock (const juce::MidiBuffer& midi);

    /** The per-note draw; also what the editor shows as the latest offsets. */
    void drawNoteOffsets (float* out);

    static juce::Identifier stateId() { return "VARY"; }

    std::atomic<int> rateIndex { defaultRateIndex };
    std::vector<juce::RangedAudioParameter*> parameters;
    juce::BigInteger integerParameters;
    std::atomic<float> amounts[maxSlots] {};
    std::atomic<float> latestOffsets[maxSlots] {};
    std::atomic<int> activeCount { 0 };
    std::atomic<float> offsets[maxSlots] {};
    std::uint32_t rngState = 0;

private:
    float applyOffset (int slot, float value, float offset) const;
    float nextOffset() noexcept;
    int usableSlots() const noexcept { return juce::jmin ((int) parameters.size(), maxSlots); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Model)
};
} // namespace qx::vary
