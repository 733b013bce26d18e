/*
 * Reports a transport that is always playing in 4/4 at a fixed tempo, deriving every time field
 * from the sample position last set by the renderer.
 */
#include "HostPlayHead.h"

namespace ondel::host
{

HostPlayHead::HostPlayHead (double tempoBpm, double sampleRateHz)
    : bpm (tempoBpm), sampleRate (sampleRateHz)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    const auto seconds = (double) position / sampleRate;
    const auto ppq = seconds * bpm / 60.0;
    // Zero-based bar index: at 120 BPM and 48 kHz, sample 96000 is 2 s, which is 4 quarters, so
    // bar 1, starting at quarter 4.
    const auto bar = std::floor (ppq / 4.0);

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * 4.0);
    info.setBarCount ((juce::int64) bar);
    info.setIsPlaying (true);
    return info;
}

} // namespace ondel::host
