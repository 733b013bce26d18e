#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace ondel
{

/** Beat lengths of the delay choices "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2". */
inline constexpr double delayTimeBeats[6] = { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0 };

/** A delay-time choice value (truncated, clamped to the list) as beats. */
double delayTimeToBeats (float choiceValue);

/** What the processor hands the output chain once per block. */
struct OutputChainParams
{
    int filterType = 0;          // 0 low-pass, 1 high-pass, 2 band-pass
    float cutoffHz = 20000.0f;
    float resonance = 0.707f;
    float lfoRateHz = 1.0f;
    float lfoDepth = 0.0f;
    int bits = 16;               // 16 = no reduction
    float downsample = 1.0f;     // hold factor, 1 = no reduction
    double delayBeats = 1.0;
    float feedback = 0.35f;
    float wet = 0.0f;
    float gainDb = 0.0f;
    double bpm = 120.0;
};

//==============================================================================
/**
    The last stage of a block: state-variable filter with a cutoff LFO,
    sample-rate reduction, bit reduction, tempo-synced delay with a damped
    feedback path, and output gain, in that order, on the first two channels.

    prepare() must run before process(); process() never allocates.
*/
class OutputChain
{
public:
    void prepare (double newSampleRate);
    void process (juce::AudioBuffer<float>& buffer, const OutputChainParams& p);

    //==============================================================================
    double sampleRate = 44100.0;
    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoff { 1.0f };
    juce::SmoothedValue<float> delaySamples { 0.0f };
    juce::SmoothedValue<float> gain { 0.0f };
    juce::SmoothedValue<float> mix { 0.0f };
    juce::AudioBuffer<float> delayLine;     // 2 channels, 4.5 s + 4 samples
    int writeIndex = 0;
    double lfoPhase = 0.0;
    float holdCounter = 0.0f;               // fractional, so non-integer factors work
    float held[2] {};
    float damp[2] {};
    bool firstBlock = true;                 // the next block takes its values without a ramp
};

} // namespace ondel
