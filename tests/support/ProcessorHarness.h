#pragma once

#include "engine/OndelProcessor.h"

#include <functional>
#include <vector>

// Drives a real OndelProcessor the way a host does: prepareToPlay, a play
// head, and processBlock with MIDI, block after block, collecting the output.
namespace harness
{
/** A play head whose answers the test sets. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    bool hasPosition = true;
    juce::Optional<double> bpm { 120.0 };
    double ppq = 0.0;
    bool playing = false;
};

/** A MIDI message at a sample time: inside one block for block(), counted
    from the start of the call for render(). */
struct Event
{
    int time = 0;
    juce::MidiMessage message;
};

juce::MidiMessage noteOn (int note, int velocity = 127, int channel = 1);
juce::MidiMessage noteOff (int note, int channel = 1);
juce::MidiMessage controller (int number, int channel = 1, int value = 0);

//==============================================================================
// A bare processor, for tests and benchmarks that drive one themselves

/** Sets a parameter in its own units (a choice by its index), notifying the host. */
void setParameter (OndelProcessor& processor, const juce::String& id, float value);

/** A parameter's value in its own units. */
float parameterValue (OndelProcessor& processor, const juce::String& id);

int countVoices (const OndelProcessor& processor, const std::function<bool (const ondel::Voice&)>& predicate);

/** Voices that add to the output: sounding or in their release. */
int countActive (const OndelProcessor& processor);

//==============================================================================
// Samples whose output can be worked out by hand

/** A slowly rising line, lineAt (k) in channel 0 and half of it in channel 1,
    so the output tells the read position and the side it came from. Linear
    data is read back exactly by the voices' cubic interpolation. */
juce::AudioBuffer<float> makeLine (int numChannels, int numFrames);

/** Channel 0 of makeLine at a (fractional) frame. */
float lineAt (double frame, int numFrames);

/** A record of the audio cut into numSlices even slices, with this order
    (identity when empty). */
ondel::SampleData makeSample (const juce::AudioBuffer<float>& audio, double sampleRate, int numSlices,
                              std::vector<int> order = {}, double bpm = 120.0);

/** A record of numSamples frames of mono silence at the default rate, cut
    into numSlices grid slices (at least one) in their own order. */
ondel::SampleDataPtr makeSilentRecord (int numSamples, int numSlices);

//==============================================================================
class ProcessorHarness
{
public:
    /** A prepared processor (rate, block size) with a mono or stereo output,
        attack at its minimum, the play head attached and no sample. */
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int numOutputChannels = 2);

    void setParameter (const juce::String& id, float value);

    void publish (const ondel::SampleData& data, bool resetVoices = true);

    /** The standard sample: makeLine of 8 slices of 4800 frames at the host rate. */
    void publishLine (std::vector<int> order = {}, int numChannels = 2);

    void prepare();
    void prepare (double newSampleRate, int newBlockSize);

    /** One block of exactly numSamples frames, with the events at their
        positions (inside or outside the block). */
    juce::AudioBuffer<float> block (int numSamples, const std::vector<Event>& events = {});

    /** numSamples frames in blocks of at most the prepared size; each event
        goes into the block that holds its time. */
    juce::AudioBuffer<float> render (int numSamples, const std::vector<Event>& events = {});

    const ondel::Voice& voice (int index) const { return processor.getVoice (index); }
    int countVoices (const std::function<bool (const ondel::Voice&)>& predicate) const;
    int countActive() const;

    /** The sounding (active, not releasing) voice of a note, or -1. */
    int soundingVoiceOf (int note) const;

    double sampleRate;
    int blockSize;
    int numChannels;
    OndelProcessor processor;
    TestPlayHead playHead;
    juce::MidiBuffer lastMidi; // the MIDI buffer as the last block left it

    static constexpr int lineSlices = 8;
    static constexpr int lineSliceLength = 4800;
    static constexpr int lineFrames = lineSlices * lineSliceLength;

    JUCE_DECLARE_NON_COPYABLE (ProcessorHarness)
};

/** Largest |x| of a channel over [start, end); infinity when any sample is not finite. */
float peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int end = -1);

bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace harness
