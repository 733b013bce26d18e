/*
 * Drives an OndelProcessor from tests. A fixed play head, MIDI message builders, parameter access
 * in plain units, and a linear test signal packed into SampleData set up the input.
 * ProcessorHarness owns the processor and the play head: its constructor sets the bus layout and
 * the play head before the first prepare, render cuts a run into host-sized blocks and hands each
 * block the events that fall inside it, and the voice counters and output checks read the results.
 */
#include "tests/support/ProcessorHarness.h"

#include "engine/SliceAnalysis.h"

#include <cmath>
#include <limits>

namespace harness
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    // With hasPosition false the processor receives no position at all, the case where a host
    // provides none.
    if (! hasPosition)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

juce::MidiMessage noteOn (int note, int velocity, int channel)
{
    // JUCE takes the channel first, so this puts the arguments in the order JUCE expects.
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int note, int channel)
{
    return juce::MidiMessage::noteOff (channel, note);
}

juce::MidiMessage controller (int number, int channel, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

//==============================================================================
void setParameter (OndelProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    jassert (p != nullptr);
    // Takes the value in the parameter's own units and converts it to the normalised range before
    // setting it.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float parameterValue (OndelProcessor& processor, const juce::String& id)
{
    // Reads back in plain units, the inverse of setParameter above.
    return processor.parameters.getRawParameterValue (id)->load();
}

int countVoices (const OndelProcessor& processor, const std::function<bool (const ondel::Voice&)>& predicate)
{
    int count = 0;

    for (int i = 0; i < OndelProcessor::numVoices; ++i)
        if (predicate (processor.getVoice (i)))
            ++count;

    return count;
}

int countActive (const OndelProcessor& processor)
{
    return countVoices (processor, [] (const ondel::Voice& v) { return v.active; });
}

//==============================================================================
float lineAt (double frame, int numFrames)
{
    // Runs from 0.05 at frame 0 toward 0.95 at the end, for example 0.5 halfway, so no frame is
    // silent and values never repeat.
    return (float) (0.05 + 0.9 * frame / numFrames);
}

juce::AudioBuffer<float> makeLine (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int k = 0; k < numFrames; ++k)
    {
        audio.setSample (0, k, lineAt (k, numFrames));

        if (numChannels > 1)
            audio.setSample (1, k, 0.5f * lineAt (k, numFrames));
    }

    return audio;
}

ondel::SampleData makeSample (const juce::AudioBuffer<float>& audio, double sampleRate, int numSlices,
                              std::vector<int> order, double bpm)
{
    ondel::SampleData data;
    data.buffer = std::make_shared<juce::AudioBuffer<float>> (audio);
    data.sampleRate = sampleRate;
    data.bpm = bpm;
    data.name = "line";

    for (int i = 0; i < numSlices; ++i)
        data.sliceStarts.push_back ((int) ((juce::int64) audio.getNumSamples() * i / numSlices));

    // An empty order means slices play in their natural order.
    data.order = order.empty() ? ondel::makeIdentityOrder (numSlices) : std::move (order);
    return data;
}

ondel::SampleDataPtr makeSilentRecord (int numSamples, int numSlices)
{
    auto data = std::make_shared<ondel::SampleData>();
    data->buffer = std::make_shared<juce::AudioBuffer<float>> (1, numSamples);
    data->buffer->clear();
    data->sliceStarts = ondel::makeGridSlices (numSamples, numSlices);
    data->order = ondel::makeIdentityOrder (numSlices);
    return data;
}

//==============================================================================
ProcessorHarness::ProcessorHarness (double rate, int size, int channels)
    : sampleRate (rate), blockSize (size), numChannels (channels)
{
    // A mono bus layout has to be in place before the first prepare.
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (layout);
    }

    processor.setPlayHead (&playHead);
    setParameter (ondel::ids::attack, 0.0f);
    prepare();
}

void ProcessorHarness::setParameter (const juce::String& id, float value)
{
    harness::setParameter (processor, id, value);
}

void ProcessorHarness::publish (const ondel::SampleData& data, bool resetVoices)
{
    processor.publishSampleData (std::make_shared<ondel::SampleData> (data), resetVoices);
}

void ProcessorHarness::publishLine (std::vector<int> order, int channels)
{
    publish (makeSample (makeLine (channels, lineFrames), sampleRate, lineSlices, std::move (order)));
}

void ProcessorHarness::prepare()
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    prepare();
}

juce::AudioBuffer<float> ProcessorHarness::block (int numSamples, const std::vector<Event>& events)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    // A host hands the block over with whatever was in it before.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, numSamples);

    juce::MidiBuffer midi;

    for (const auto& e : events)
        midi.addEvent (e.message, e.time);

    processor.processBlock (buffer, midi);
    // Keeps the MIDI buffer as processBlock left it, so tests can inspect any output it produced.
    lastMidi = midi;
    return buffer;
}

juce::AudioBuffer<float> ProcessorHarness::render (int numSamples, const std::vector<Event>& events)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    out.clear();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        std::vector<Event> inBlock;

        for (const auto& e : events)
            if (e.time >= start && (e.time < start + n || (start + n == numSamples && e.time >= numSamples)))
                inBlock.push_back ({ e.time - start, e.message });

        const auto audio = block (n, inBlock);

        for (int c = 0; c < numChannels; ++c)
            out.copyFrom (c, start, audio, c, 0, n);
    }

    return out;
}

int ProcessorHarness::countVoices (const std::function<bool (const ondel::Voice&)>& predicate) const
{
    return harness::countVoices (processor, predicate);
}

int ProcessorHarness::countActive() const
{
    return harness::countActive (processor);
}

int ProcessorHarness::soundingVoiceOf (int note) const
{
    for (int i = 0; i < OndelProcessor::numVoices; ++i)
        if (voice (i).active && ! voice (i).releasing && voice (i).note == note)
            return i;

    // Returns -1 when no voice is playing the note, or when its voice is already releasing.
    return -1;
}

//==============================================================================
float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    // A negative end means the end of the buffer.
    if (end < 0)
        end = buffer.getNumSamples();

    float result = 0.0f;

    for (int i = start; i < end; ++i)
    {
        const auto x = buffer.getSample (channel, i);

        // Any NaN or infinity makes the peak infinite, so a finite bound always fails on it.
        if (! std::isfinite (x))
            return std::numeric_limits<float>::infinity();

        result = juce::jmax (result, std::abs (x));
    }

    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace harness
