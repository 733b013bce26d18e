// libFuzzer target: saved states come from project files and hosts, so any
// bytes handed to setStateInformation must leave a processor with a well-formed
// sample (or none), a selected slice in range, finite audio and a state that
// saves the same twice.

#include <juce_events/juce_events.h>

#include "engine/OndelProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" std::size_t LLVMFuzzerMutate (std::uint8_t* data, std::size_t size, std::size_t maxSize);
extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed);
extern "C" const char* __ubsan_default_options();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr std::size_t headerSize = 8;

struct Fixture
{
    // Parameters and async updates need the message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    OndelProcessor processor;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> out { 2, blockSize };
    juce::MidiBuffer midi;

    Fixture()
    {
        if (! fuzz::writeStateLoop())
            fuzz::fail ("cannot write the seeds' loop file");

        processor.prepareToPlay (sampleRate, blockSize);

        if (! processor.loadSampleFile (fuzz::stateLoopFile()))
            fuzz::fail ("cannot load the seeds' loop file");

        // Every input is restored on top of the same state, so that a saved
        // crash reproduces on its own.
        processor.getStateInformation (baseline);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void checkRestored (OndelProcessor& processor)
{
    if (const auto record = fuzz::currentRecord (processor))
    {
        if (! fuzz::isWellFormed (*record))
            fuzz::fail ("restored record is malformed");

        const auto selected = processor.selectedSlice.load();

        if (selected < 0 || selected >= record->getNumSlices())
            fuzz::fail ("selected slice out of range");
    }
}

void render (Fixture& f)
{
    f.midi.clear();
    f.midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    f.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), blockSize / 2);
    f.processor.processBlock (f.out, f.midi);

    if (! fuzz::isFinite (f.out))
        fuzz::fail ("restored state renders non-finite audio");
}

void checkSavesTheSame (OndelProcessor& processor)
{
    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.getStateInformation (second);

    if (first.getSize() <= headerSize + 1 || first != second)
        fuzz::fail ("saving twice gives different blocks");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& f = fixture();
    auto& processor = f.processor;

    processor.setStateInformation (f.baseline.getData(), (int) f.baseline.getSize());
    processor.prepareToPlay (sampleRate, blockSize);
    fuzz::fixRandomDraws (processor);

    processor.setStateInformation (data, (int) size);

    checkRestored (processor);
    render (f);
    checkSavesTheSame (processor);
    return 0;
}

// Most byte mutations of a block break its stored length and so only reach the
// first check of the restore; mend the length of most mutants so that the XML
// inside gets fuzzed, and leave some broken for the length check itself.
extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate (data, size, maxSize);

    if (size > headerSize + 1 && seed % 4 != 0 && std::memcmp (data, "VC2!", 4) == 0)
    {
        const auto length = (juce::uint32) (size - headerSize - 1);
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (data + 4, &littleEndian, sizeof (littleEndian));
    }

    return size;
}

// Undefined behaviour counts as a crash, so that libFuzzer keeps the input;
// the suppressions name the framework's own harmless cases.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ONDEL_UBSAN_SUPPRESSIONS;
}
