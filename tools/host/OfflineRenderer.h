#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondel::host
{

struct RenderOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double bpm = 120.0;
    double seconds = 1.0;
    /** Offline, as a DAW bounces; the stress runs of "check" play in real-time mode. */
    bool nonRealtime = true;
    /** The block size announced to prepareToPlay, when it is not blockSize:
        a host that then sends longer blocks breaks its word. */
    int announcedBlockSize = 0;
    /** Each block goes out as pieces of at most the announced size instead,
        its MIDI split by time, as a host that keeps its word sends it. */
    bool splitBlocks = false;
    /** Through the instance's bypassed processing. */
    bool bypassed = false;
    /** Blocks that start from bypassFrom up to before bypassTo (in seconds) go
        through the bypassed processing too, as when a user bypasses the
        plug-in for a while. */
    double bypassFrom = -1.0, bypassTo = -1.0;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    int numBlocks = 0;
    int numEvents = 0;
    juce::int64 numNonFinite = 0;

    float getPeak() const;
};

/** Prepares the instance, plays the sequence (time stamps in quarter notes)
    through it block by block with a playing transport at the given tempo,
    with silent input, and releases it again. The result holds the instance's
    output channels. Fails when any output sample is not finite.
*/
juce::Result renderSequence (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& beats,
                             const RenderOptions& options, RenderResult& result);

float gainToDecibels (float gain);

} // namespace ondel::host
