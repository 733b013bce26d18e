// libFuzzer target: sample files come from anywhere. The first byte of an input
// picks the file name's extension (and so which readers get the file), the rest
// is the file. A load must either publish a well-formed record of finite audio
// or change nothing, and the voices must play whatever it published to a
// finite output.

#include <juce_events/juce_events.h>

#include "engine/OndelProcessor.h"
#include "engine/SliceAnalysis.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" const char* __ubsan_default_options();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The first free folder of "loader-000" to "loader-999" in the work folder,
    made by this process. A name with the process id in it made the fuzzer's
    runs differ: its compares of the path steer the mutations. One process
    alone (as the test command runs it) always gets "loader-000"; libFuzzer's
    -jobs runs several side by side, each in a folder of its own. */
juce::File claimInputFolder()
{
    const auto work = fuzz::workFolder();

    if (! work.createDirectory().wasOk())
        fuzz::fail ("cannot create the work folder");

    for (int i = 0; i < 1000; ++i)
    {
        const auto folder = work.getChildFile ("loader-" + juce::String (i).paddedLeft ('0', 3));

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
    }

    fuzz::fail ("cannot create an input folder");
}

/** A small record published before each input: what a failed load must leave. */
ondel::SampleDataPtr makeStandIn()
{
    auto data = std::make_shared<ondel::SampleData>();
    data->buffer = std::make_shared<juce::AudioBuffer<float>> (1, 4096);
    data->buffer->clear();
    data->sliceStarts = ondel::makeGridSlices (4096, 4);
    data->order = ondel::makeIdentityOrder (4);
    return data;
}

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    OndelProcessor processor;
    const ondel::SampleDataPtr standIn = makeStandIn();
    const juce::File folder = claimInputFolder();
    juce::AudioBuffer<float> out { 2, blockSize };
    juce::MidiBuffer midi;

    Fixture()
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~Fixture()
    {
        folder.deleteRecursively();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void render (Fixture& f)
{
    f.midi.clear();
    f.midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    f.midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 100), blockSize / 2);
    f.processor.processBlock (f.out, f.midi);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    auto& f = fixture();
    auto& processor = f.processor;

    // Also drops the previous input's audio, which may be large.
    processor.publishSampleData (f.standIn, true);
    processor.selectedSlice = 2;
    fuzz::fixRandomDraws (processor);

    const auto file = f.folder.getChildFile (juce::String ("input") + fuzz::loaderExtensions[data[0] % fuzz::loaderExtensions.size()]);

    if (! fuzz::writeInput (file, data + 1, size - 1))
        fuzz::fail ("cannot write the input file");

    const bool loaded = processor.loadSampleFile (file);
    const auto record = fuzz::currentRecord (processor);

    if (! loaded)
    {
        if (record != f.standIn || processor.selectedSlice.load() != 2)
            fuzz::fail ("a failed load changed the sample or the selection");

        return 0;
    }

    if (record == f.standIn || record == nullptr)
        fuzz::fail ("a load that succeeded published nothing");

    if (! fuzz::isWellFormed (*record))
        fuzz::fail ("loaded record is malformed");

    if (! fuzz::isFinite (*record->buffer))
        fuzz::fail ("loaded audio holds NaN or infinity");

    if (record->buffer->getMagnitude (0, record->buffer->getNumSamples()) > ondel::maxSampleMagnitude)
        fuzz::fail ("loaded audio is louder than a sample may be");

    if (record->path != file.getFullPathName() || processor.selectedSlice.load() != 0)
        fuzz::fail ("loaded record has the wrong path or selection");

    render (f);

    if (! fuzz::isFinite (f.out))
        fuzz::fail ("the loaded audio made the output non-finite");

    return 0;
}

// Undefined behaviour counts as a crash, so that libFuzzer keeps the input;
// the suppressions name the framework's own harmless cases.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ONDEL_UBSAN_SUPPRESSIONS;
}
