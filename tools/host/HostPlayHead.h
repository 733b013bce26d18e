#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondel::host
{

/** A transport that plays from bar 1 in 4/4 at a fixed tempo; the renderer
    moves it to the start of each block.
*/
class HostPlayHead : public juce::AudioPlayHead
{
public:
    HostPlayHead (double tempoBpm, double sampleRateHz);

    void setSamplePosition (juce::int64 samples) noexcept   { position = samples; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm, sampleRate;
    juce::int64 position = 0;
};

} // namespace ondel::host
