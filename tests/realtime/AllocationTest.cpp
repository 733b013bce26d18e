// The real-time proof: once a block of the largest size has run, processBlock
// neither allocates nor frees, with 16 voices sounding and every effect on;
// nor does a block longer than the host announced, which plays in pieces.
//
// Its own executable, because it replaces the global operator new and delete
// with counting versions. Only the thread that runs the blocks is counted
// while measuring; the framework's own threads may do as they please.

#include "engine/OndelProcessor.h"
#include "tests/support/ProcessorHarness.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

#ifdef _WIN32
 #include <malloc.h>
#endif

namespace
{
thread_local bool countingThisThread = false;
std::atomic<long> allocations { 0 };
std::atomic<long> deallocations { 0 };

void* allocate (std::size_t size)
{
    if (countingThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    std::abort(); // no exceptions here: running out of memory ends the test
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;

   #ifdef _WIN32
    // The Windows C runtime has no aligned_alloc, and its aligned blocks need their own free.
    auto* p = _aligned_malloc (rounded == 0 ? align : rounded, align);
   #else
    auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded);
   #endif

    if (p != nullptr)
        return p;

    std::abort();
}

bool countRelease (void* p) noexcept
{
    if (p == nullptr)
        return false;

    if (countingThisThread)
        deallocations.fetch_add (1, std::memory_order_relaxed);

    return true;
}

void release (void* p) noexcept
{
    if (countRelease (p))
        std::free (p);
}

void releaseAligned (void* p) noexcept
{
    if (! countRelease (p))
        return;

   #ifdef _WIN32
    _aligned_free (p);
   #else
    std::free (p);
   #endif
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }

namespace
{
namespace ids = ondel::ids;
using harness::setParameter;

constexpr double sampleRate = 48000.0;
constexpr int largestBlock = 512;
constexpr int longBlock = 4 * largestBlock + 11;
int failures = 0;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::printf ("FAILED: %s\n", what);
        ++failures;
    }
}

ondel::SampleDataPtr makeSample()
{
    constexpr int frames = 96000;
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.6f * std::sin ((float) i * 0.03f * (float) (c + 1)) + 0.1f * (random.nextFloat() - 0.5f));

    return std::make_shared<ondel::SampleData> (harness::makeSample (audio, 44100.0, 32, {}, 100.0));
}

/** The MIDI of one measured block, built (and its storage reserved) beforehand. */
juce::MidiBuffer makeMidi (int block, int numSamples, bool last)
{
    juce::MidiBuffer midi;
    midi.ensureSize (4096); // room for the pad notes the keyboard merge adds

    const auto at = [numSamples] (int position) { return juce::jmin (position, juce::jmax (numSamples - 1, 0)); };

    // New notes steal voices, note-offs release some, switches come and go.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (block * 5) % 32, (juce::uint8) 100), at (3));
    midi.addEvent (juce::MidiMessage::noteOn (2, 36 + (block * 11 + 3) % 32, (juce::uint8) 90), at (numSamples / 2));
    midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block * 7) % 32), at (numSamples / 3));
    midi.addEvent (juce::MidiMessage::noteOn (1, 24 + block % 7, (juce::uint8) 100), at (1));
    midi.addEvent (juce::MidiMessage::noteOff (1, 24 + (block + 3) % 7), at (2));
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), at (5));

    if (last)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), at (numSamples - 1));

    if (block % 9 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0), at (numSamples + 40)); // outside the block

    return midi;
}

void run()
{
    // The counter itself must work, or the proof proves nothing.
    {
        static int* volatile sink = nullptr;
        countingThisThread = true;
        sink = new int (1);
        delete sink;
        countingThisThread = false;
        check (allocations.load() == 1 && deallocations.load() == 1, "the counting allocator counts");
        allocations = 0;
        deallocations = 0;
    }

    OndelProcessor processor;
    harness::TestPlayHead head;
    head.bpm = 128.0;
    head.playing = true;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (sampleRate, largestBlock);

    setParameter (processor, ids::loop, 1.0f);      // voices sound until released
    setParameter (processor, ids::release, 300.0f);
    setParameter (processor, ids::glide, 40.0f);
    setParameter (processor, ids::sync, 1.0f);

    for (const auto& id : ids::fxSwitches)
        setParameter (processor, id, 1.0f);

    setParameter (processor, ids::tapeTime, 3000.0f); // the voices keep moving for a while
    setParameter (processor, ids::drive, 0.7f);
    setParameter (processor, ids::width, 1.6f);
    setParameter (processor, ids::lfoDepth, 0.8f);
    setParameter (processor, ids::lfoRate, 7.0f);
    setParameter (processor, ids::bits, 8.0f);
    setParameter (processor, ids::downsample, 3.5f);
    setParameter (processor, ids::delayMix, 0.6f);
    setParameter (processor, ids::delayFeedback, 0.7f);

    // Per-note and per-block variation on.
    for (const auto& id : { ids::pitch, ids::cutoff, ids::attack, ids::drive, ids::bits })
        processor.vary.amounts[processor.vary.indexOfParameter (id)] = 0.3f;

    processor.vary.updateActiveCount();

    processor.prepareToPlay (sampleRate, largestBlock);
    processor.publishSampleData (makeSample(), true);

    juce::AudioBuffer<float> buffer (2, longBlock);

    // The first block, of the largest size: 16 voices start.
    {
        juce::MidiBuffer midi;

        for (int i = 0; i < OndelProcessor::numVoices; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 110), i);

        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, largestBlock);
        processor.processBlock (first, midi);
        check (harness::countActive (processor) == OndelProcessor::numVoices, "16 voices sound after the first block");
    }

    // The measured blocks: every size up to the largest, including empty ones, and longer.
    const int sizes[] = { 512, 256, 1, 0, 333, 64, 512, 17, 128, 500, longBlock };
    constexpr int numSizes = (int) std::size (sizes);
    constexpr int numBlocks = 90;
    std::vector<juce::MidiBuffer> midiPerBlock;
    midiPerBlock.reserve (numBlocks);

    for (int b = 0; b < numBlocks; ++b)
        midiPerBlock.push_back (makeMidi (b, sizes[b % numSizes], b == numBlocks - 1));

    // A pad press, queued on the message side before the blocks run.
    processor.keyboardState.noteOn (1, 50, 0.85f);

    int fewestPlaying = OndelProcessor::numVoices;
    bool allFinite = true;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto n = sizes[b % numSizes];
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        head.ppq += 0.1;

        countingThisThread = true;
        processor.processBlock (view, midiPerBlock[(size_t) b]);
        countingThisThread = false;

        allFinite = allFinite && harness::allFinite (view);

        if (b != numBlocks - 1)
            fewestPlaying = juce::jmin (fewestPlaying, harness::countActive (processor));
    }

    // Voices to hold through the bypass, so that they fade back in after it.
    {
        juce::MidiBuffer midi;

        for (int i = 0; i < OndelProcessor::numVoices; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 110), i);

        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, largestBlock);
        processor.processBlock (first, midi);
    }

    // Bypassed blocks too, with their MIDI: a host may bypass at any time.
    for (int b = 0; b < numSizes; ++b)
    {
        const auto n = sizes[b];
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        auto midi = makeMidi (b, n, false);
        processor.keyboardState.noteOff (1, 50, 0.0f);

        countingThisThread = true;
        processor.processBlockBypassed (view, midi);
        countingThisThread = false;

        allFinite = allFinite && harness::allFinite (view);
    }

    // Played again after the bypass: the effect memory is emptied in place and
    // the voices held through it fade back in.
    int heldThrough = harness::countActive (processor), resumedPlaying = 0;

    for (int b = 0; b < numSizes; ++b)
    {
        const auto n = sizes[b];
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        auto midi = makeMidi (b, n, false);

        countingThisThread = true;
        processor.processBlock (view, midi);
        countingThisThread = false;

        allFinite = allFinite && harness::allFinite (view);
        resumedPlaying = juce::jmax (resumedPlaying, harness::countActive (processor));
    }

    std::printf ("measured %d blocks (at least %d voices playing): %ld allocations, %ld deallocations\n", numBlocks,
                 fewestPlaying, allocations.load(), deallocations.load());

    check (allocations.load() == 0, "no allocation in the measured blocks");
    check (deallocations.load() == 0, "no deallocation in the measured blocks");
    check (allFinite, "finite output");
    // Retriggers free a voice now and then (6 ms release); new notes refill it.
    check (fewestPlaying >= 12, "voices kept playing through the measured blocks");
    check (heldThrough > 0 && resumedPlaying > 0, "voices held through the bypass played after it");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    run();

    if (failures == 0)
        std::printf ("realtime: passed\n");

    return failures == 0 ? 0 : 1;
}
