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

/** std::round for floats (halves away from zero, the sign of zero kept)
    without the library call. */
inline float roundHalfAway (float v) noexcept
{
    // From 2^23 on every float is whole; infinities and NaN pass too.
    if (! (std::abs (v) < 8388608.0f))
        return v;

    const auto t = static_cast<float> (static_cast<int> (v));
    const auto fraction = v - t;    // exact below 2^23

    // Selects rather than branches: the fractions of a signal are not predictable.
    const auto up = fraction >= 0.5f ? 1.0f : 0.0f;
    const auto down = fraction <= -0.5f ? 1.0f : 0.0f;
    return std::copysign (t + up - down, v);
}

//==============================================================================
/**
    The framework's TPT state-variable filter (juce::dsp::StateVariableTPTFilter)
    for two channels, with the same coefficients and the same arithmetic, but
    defined here so that the per-sample call inlines into the chain's loop.
*/
class TptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    void prepare (double newSampleRate)        { sampleRate = newSampleRate; reset(); update(); }
    void reset() noexcept                      { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }
    void setType (Type newType) noexcept       { type = newType; }

    void setCutoffFrequency (float newCutoffHz)
    {
        jassert (juce::isPositiveAndBelow (newCutoffHz, static_cast<float> (sampleRate * 0.5)));
        cutoffFrequency = newCutoffHz;
        update();
    }

    void setResonance (float newResonance)
    {
        jassert (newResonance > 0.0f);
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept  { return cutoffFrequency; }
    float getResonance() const noexcept        { return resonance; }
    Type getType() const noexcept              { return type; }

    float processSample (int channel, float inputValue) noexcept
    {
        auto& ls1 = s1[channel];
        auto& ls2 = s2[channel];

        const auto yHP = h * (inputValue - ls1 * (g + R2) - ls2);

        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;

        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        return type == Type::bandpass ? yBP : type == Type::highpass ? yHP : yLP;
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1[2] {}, s2[2] {};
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
    /** Forgets all sound (filter, held sample, delay line, LFO) without
        allocating; the next block takes its settings without a ramp. */
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, const OutputChainParams& p);

    //==============================================================================
    double sampleRate = 44100.0;
    TptFilter filter;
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
