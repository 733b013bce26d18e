#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "engine/SampleData.h"

#include <array>

class OndelProcessor;

// What the fuzz targets and their seed writer share: the fixed files that the
// committed seeds name, and the checks every input must pass.
namespace fuzz
{
/** Fixed, not the system's temporary folder: the saved-state seeds name a
    file in it, and must stay valid on any machine. */
juce::File workFolder();

/** The loop the saved-state seeds load: written by the state fuzzer at
    start-up, always with the same content. */
juce::File stateLoopFile();

/** Writes stateLoopFile() (through a temporary file, so a fuzzer running
    beside this one never reads half a file). */
bool writeStateLoop();

/** The file names the loader fuzzer gives its inputs; the first byte of an
    input picks one. */
inline const std::array<const char*, 5> loaderExtensions { ".wav", ".aif", ".flac", ".ogg", ".mp3" };

/** What every published record must keep; on a fault, prints why. */
bool isWellFormed (const ondel::SampleData& data);

bool isFinite (const juce::AudioBuffer<float>& buffer);

/** The processor's current record, taken as the message side does. */
ondel::SampleDataPtr currentRecord (OndelProcessor& processor);

/** Starts the processor's random draws (vary offsets, vinyl noise) from the
    same numbers for every input, so that an input plays the same in every run
    and after any other input: the processor seeds them from the clock, and
    what the fuzzer keeps follows what each input covers. */
void fixRandomDraws (OndelProcessor& processor);

/** Writes an input to a file in place. File::replaceWithData goes through a
    temporary file with a random name, which the fuzzer would see as coverage
    that changes from run to run. */
bool writeInput (const juce::File& file, const void* data, size_t size);

/** Ends the run as a crash, so that libFuzzer keeps the input. */
[[noreturn]] void fail (const char* what);
} // namespace fuzz
