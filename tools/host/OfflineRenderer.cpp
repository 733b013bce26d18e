/*
 * Plays a MIDI sequence through a hosted instance offline. It prepares the instance and advances a
 * local play head block by block, sending each block through normal or bypassed processing. The
 * output goes into one buffer, and it counts blocks, events and non-finite samples. Blocks can
 * also be cut into pieces of the announced size, with their MIDI re-timed.
 */
#include "OfflineRenderer.h"

#include "HostPlayHead.h"

namespace ondel::host
{

float RenderResult::getPeak() const
{
    float peak = 0.0f;

    // Largest absolute sample over all channels; an empty buffer gives 0.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));

    return peak;
}

float gainToDecibels (float gain)
{
    // Silence maps to -200 dB instead of minus infinity, so printed peaks stay finite.
    return juce::Decibels::gainToDecibels (gain, -200.0f);
}

juce::Result renderSequence (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& beats,
                             const RenderOptions& options, RenderResult& result)
{
    if (options.sampleRate <= 0.0 || options.blockSize <= 0 || options.bpm <= 0.0 || options.seconds < 0.0)
        return juce::Result::fail ("bad render settings");

    // Rounded up, so 1.0 s at 44100 Hz is 44100 samples; samplesPerBeat at 120 BPM and 48 kHz is
    // 24000.
    const auto totalSamples = (int) std::ceil (options.seconds * options.sampleRate);
    const auto samplesPerBeat = 60.0 / options.bpm * options.sampleRate;
    const auto numOutputs = instance.getTotalNumOutputChannels();
    // One buffer carries both input and output, so it needs the channel count of the larger side,
    // at least one; each block is cleared, so the input is silent.
    const auto numBufferChannels = juce::jmax (instance.getTotalNumInputChannels(), numOutputs, 1);

    result = {};
    result.audio.setSize (numOutputs, totalSamples);
    result.audio.clear();

    const auto announcedBlockSize = options.announcedBlockSize > 0 ? options.announcedBlockSize : options.blockSize;
    HostPlayHead playHead (options.bpm, options.sampleRate);
    // The play head lives on this stack frame, which is why it is detached again before returning.
    instance.setPlayHead (&playHead);
    instance.setNonRealtime (options.nonRealtime);
    instance.prepareToPlay (options.sampleRate, announcedBlockSize);

    juce::AudioBuffer<float> block (numBufferChannels, options.blockSize);
    juce::MidiBuffer midi, pieceMidi;
    int nextEvent = 0;

    auto eventSample = [&] (int index)
    {
        return (juce::int64) std::llround (beats.getEventTime (index) * samplesPerBeat);
    };

    auto play = [&] (int start, int length, juce::MidiBuffer& blockMidi)
    {
        // The last flag avoids reallocation: the buffer was allocated at blockSize, and no block
        // or piece is longer than that.
        block.setSize (numBufferChannels, length, false, false, true);
        block.clear();
        playHead.setSamplePosition (start);

        const auto seconds = start / options.sampleRate;

        // Chosen by block start time; with the default range of -1 to -1, no start falls inside
        // it, so only the bypassed flag affects every block.
        if (options.bypassed || (seconds >= options.bypassFrom && seconds < options.bypassTo))
            instance.processBlockBypassed (block, blockMidi);
        else
            instance.processBlock (block, blockMidi);

        ++result.numBlocks;

        for (int channel = 0; channel < numOutputs; ++channel)
        {
            const auto* samples = block.getReadPointer (channel);

            for (int i = 0; i < length; ++i)
                if (! std::isfinite (samples[i]))
                    ++result.numNonFinite;

            result.audio.copyFrom (channel, start, block, channel, 0, length);
        }
    };

    for (int start = 0; start < totalSamples; start += options.blockSize)
    {
        const auto length = juce::jmin (options.blockSize, totalSamples - start);
        midi.clear();

        // Takes every event whose rounded sample lies before this block's end; one timed before
        // start is placed at offset 0.
        while (nextEvent < beats.getNumEvents() && eventSample (nextEvent) < start + length)
        {
            const auto offset = juce::jmax ((juce::int64) 0, eventSample (nextEvent) - start);
            midi.addEvent (beats.getEventPointer (nextEvent)->message, (int) offset);
            ++nextEvent;
            ++result.numEvents;
        }

        if (! options.splitBlocks)
        {
            play (start, length, midi);
            continue;
        }

        for (int offset = 0; offset < length; offset += announcedBlockSize)
        {
            const auto pieceLength = juce::jmin (announcedBlockSize, length - offset);
            pieceMidi.clear();
            // Keeps the events in this piece's span and shifts them to piece time: with 512-sample
            // pieces, an event at 1000 plays at 488 in the second piece.
            pieceMidi.addEvents (midi, offset, pieceLength, -offset);
            play (start + offset, pieceLength, pieceMidi);
        }
    }

    instance.releaseResources();
    instance.setPlayHead (nullptr);

    if (result.numNonFinite > 0)
        return juce::Result::fail (juce::String (result.numNonFinite) + " output samples are not finite ("
                                   + juce::String (options.sampleRate) + " Hz, block "
                                   + juce::String (options.blockSize) + ")");

    return juce::Result::ok();
}

} // namespace ondel::host
