/*
 * Runs the first two channels of a block through a state-variable filter with a sine LFO on its
 * cutoff, a sample-and-hold, bit quantisation, an interpolated delay with a low-passed feedback
 * path, and output gain. prepare() must come first: it sizes the delay line, sets the smoothers'
 * ramp times and calls reset(), which clears the running state and makes the next block start
 * without ramps. Each process() copies smoothers, filter and counters into locals, runs the sample
 * loop on them and stores them back, so the next block continues where this one stopped.
 */
#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>

namespace ondel
{

double delayTimeToBeats (float choiceValue)
{
    // The choice value is truncated, then clamped to the table: 2.7 gives index 2 (0.75 beats), -1
    // gives 0.25 beats and 9 gives 2.0.
    return delayTimeBeats[juce::jlimit (0, 5, static_cast<int> (choiceValue))];
}

//==============================================================================
void OutputChain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    filter.prepare (newSampleRate);

    // At 44100 Hz this is 198454 samples. process() clamps the delay to this length minus 4, so 2
    // beats at the 20 bpm floor (6 s) play as 4.5 s.
    delayLine.setSize (2, static_cast<int> (4.5 * newSampleRate) + 4);

    // reset() also snaps each smoother's current value to its target.
    cutoff.reset (newSampleRate, 0.03);
    delaySamples.reset (newSampleRate, 0.15);
    gain.reset (newSampleRate, 0.02);
    mix.reset (newSampleRate, 0.02);

    reset();
}

void OutputChain::reset() noexcept
{
    filter.reset();
    delayLine.clear();
    writeIndex = 0;
    lfoPhase = 0.0;
    holdCounter = 0.0f;
    held[0] = held[1] = 0.0f;
    damp[0] = damp[1] = 0.0f;
    firstBlock = true;
}

void OutputChain::process (juce::AudioBuffer<float>& buffer, const OutputChainParams& p)
{
    using FilterType = juce::dsp::StateVariableTPTFilterType;

    const int ch = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();

    if (ch <= 0 || n <= 0)
        return;

    const int dl = delayLine.getNumSamples();
    jassert (dl > 4); // prepare() has not run
    const double sr = sampleRate;

    filter.setType (p.filterType == 1 ? FilterType::highpass
                  : p.filterType == 2 ? FilterType::bandpass
                                      : FilterType::lowpass);
    filter.setResonance (p.resonance);

    // Keeps the filter under its Nyquist assertion: at 44100 Hz the ceiling is 19845 Hz, and above
    // about 44.4 kHz it is 20 kHz.
    const float maxCutoff = static_cast<float> (std::min (0.45 * sr, 20000.0));
    const float cutoffTarget = p.cutoffHz < 20.0f ? 20.0f : std::min (p.cutoffHz, maxCutoff);

    // Converts beats to samples: 1 beat at 120 bpm and 48000 Hz is 0.5 s, or 24000 samples. The
    // tempo is floored at 20 bpm, and the result is held between 1 sample and the line's length
    // less 4.
    double delayTarget = p.delayBeats * 60.0 / std::max (p.bpm, 20.0) * sr;
    delayTarget = delayTarget < 1.0 ? 1.0 : std::min (delayTarget, static_cast<double> (dl - 4));

    const float gainTarget = juce::Decibels::decibelsToGain (p.gainDb);

    if (firstBlock)
    {
        cutoff.setCurrentAndTargetValue (cutoffTarget);
        delaySamples.setCurrentAndTargetValue (static_cast<float> (delayTarget));
        gain.setCurrentAndTargetValue (gainTarget);
        mix.setCurrentAndTargetValue (p.wet);
        firstBlock = false;
    }
    else
    {
        cutoff.setTargetValue (cutoffTarget);
        delaySamples.setTargetValue (static_cast<float> (delayTarget));
        gain.setTargetValue (gainTarget);
        mix.setTargetValue (p.wet);
    }

    const double lfoInc = static_cast<double> (p.lfoRateHz) / sr;

    float bitStep = 0.0f;

    // Sixteen bits means no quantisation. Below that, the range -1..1 is cut into 2^bits - 1
    // steps, so 4 bits gives a step of 2/15.
    if (p.bits < 16)
        bitStep = 2.0f / static_cast<float> ((1 << juce::jlimit (1, 15, p.bits)) - 1);

    const float dampCoef = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 5000.0f / static_cast<float> (sr));
    const float holdLen = std::max (p.downsample, 1.0f);

    float* const channels[2] = { buffer.getWritePointer (0), ch > 1 ? buffer.getWritePointer (1) : nullptr };
    float* const lines[2] = { delayLine.getWritePointer (0), delayLine.getWritePointer (1) };

    // Settings and running state in locals: stores to the audio could alias them.
    const float lfoDepth = p.lfoDepth;
    const float feedback = p.feedback;
    auto cutoffNow = cutoff;
    auto delayNow = delaySamples;
    auto gainNow = gain;
    auto mixNow = mix;
    auto svf = filter;
    int at = writeIndex;
    double phase = lfoPhase;
    float hold = holdCounter;
    float heldNow[2] = { held[0], held[1] };
    float dampNow[2] = { damp[0], damp[1] };

    for (int i = 0; i < n; ++i)
    {
        const float c = cutoffNow.getNextValue();

        // Coefficients cost a tan(), so the LFO moves them every 16 samples
        // only, and only when the cutoff has moved. Without depth the sweep
        // is a factor of exactly 1.
        if (i % 16 == 0)
        {
            float fc = c;

            if (lfoDepth != 0.0f)
            {
                // Full depth swings ±3 octaves: at 1 kHz the sweep runs from 125 Hz to 8 kHz
                // before the clamp below.
                const auto octaves = std::sin (juce::MathConstants<double>::twoPi * phase)
                                       * static_cast<double> (lfoDepth) * 3.0;
                fc = c * static_cast<float> (std::pow (2.0, octaves));
            }

            fc = fc < 20.0f ? 20.0f : std::min (fc, maxCutoff);

            if (fc != svf.getCutoffFrequency())
                svf.setCutoffFrequency (fc);
        }

        phase += lfoInc;

        if (phase >= 1.0)
            phase -= 1.0;

        // The counter keeps its fraction: with holdLen 2.5 a new sample is taken after 3 samples,
        // then 2, then 3, averaging one per 2.5.
        hold += 1.0f;
        const bool holdNew = hold >= holdLen;

        if (holdNew)
            hold -= holdLen;

        const float dt = delayNow.getNextValue();
        const float wetLevel = mixNow.getNextValue();
        const float g = gainNow.getNextValue();

        // The read position trails the write head and wraps: at 10, dt 100.25 and dl 1000 give r
        // 909.75, so i0 is 909, i1 is 910 and frac is 0.75.
        double r = static_cast<double> (at) - static_cast<double> (dt);

        if (r < 0.0)
            r += static_cast<double> (dl);

        const int i0 = std::min (static_cast<int> (r), dl - 1);
        const int i1 = i0 + 1 < dl ? i0 + 1 : 0;
        const float frac = static_cast<float> (r - static_cast<double> (i0));

        // One channel's step; called with a constant channel, so its state stays in registers.
        const auto step = [&] (int k)
        {
            float* const data = channels[k];
            float* const line = lines[k];

            // The filter sees every input sample; the hold only picks which output goes on.
            const float v = svf.processSample (k, data[i]);

            if (holdNew)
                heldNow[k] = v;

            float y = heldNow[k];

            if (bitStep > 0.0f)
                y = roundHalfAway (y / bitStep) * bitStep;

            const float wetSample = line[i0] + (line[i1] - line[i0]) * frac;

            // Only the feedback is damped; the echo heard is the plain read.
            dampNow[k] += (wetSample - dampNow[k]) * dampCoef;
            // The line stores the processed dry signal plus the damped feedback, so every echo
            // carries the filter, hold and bit reduction.
            line[at] = feedback * dampNow[k] + y;

            // The dry signal goes out at full level; the mix scales only the echo, and the gain
            // applies to both.
            data[i] = (wetSample * wetLevel + y) * g;
        };

        step (0);

        if (ch > 1)
            step (1);

        at = at + 1 < dl ? at + 1 : 0;
    }

    cutoff = cutoffNow;
    delaySamples = delayNow;
    gain = gainNow;
    mix = mixNow;
    filter = svf;
    writeIndex = at;
    lfoPhase = phase;
    holdCounter = hold;
    held[0] = heldNow[0];
    held[1] = heldNow[1];
    damp[0] = dampNow[0];
    damp[1] = dampNow[1];
}

} // namespace ondel
