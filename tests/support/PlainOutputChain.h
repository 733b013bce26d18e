#pragma once

#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>

// The output chain written out the plain way, one sample after the other,
// through the framework's own state-variable filter and a plain round, for the
// test that holds the engine's fast path to it.
namespace plain
{
/** Rounds halves away from zero, as std::round should: MinGW's std::round
    (float or double) rounds 0.49999997 up to 1, so the reference is written
    out here, the same on every platform. */
inline float roundHalfAway (float v) noexcept
{
    const auto whole = std::trunc (v);
    return std::abs (v - whole) >= 0.5f ? whole + std::copysign (1.0f, v) : whole;
}

/** The chain's state with the framework's filter in place of the engine's. */
struct OutputChain
{
    void prepare (double rate)
    {
        chain.prepare (rate);
        filter.prepare ({ rate, 1, 2 });
        filter.reset();
    }

    void process (juce::AudioBuffer<float>& buffer, const ondel::OutputChainParams& p)
        {
            using FilterType = juce::dsp::StateVariableTPTFilterType;

            const int ch = juce::jmin (buffer.getNumChannels(), 2);
            const int n = buffer.getNumSamples();

            if (ch <= 0 || n <= 0)
                return;

            const int dl = chain.delayLine.getNumSamples();
            jassert (dl > 4); // prepare() has not run
            const double sr = chain.sampleRate;

            filter.setType (p.filterType == 1 ? FilterType::highpass
                          : p.filterType == 2 ? FilterType::bandpass
                                              : FilterType::lowpass);
            filter.setResonance (p.resonance);

            const float maxCutoff = static_cast<float> (std::min (0.45 * sr, 20000.0));
            const float cutoffTarget = p.cutoffHz < 20.0f ? 20.0f : std::min (p.cutoffHz, maxCutoff);

            double delayTarget = p.delayBeats * 60.0 / std::max (p.bpm, 20.0) * sr;
            delayTarget = delayTarget < 1.0 ? 1.0 : std::min (delayTarget, static_cast<double> (dl - 4));

            const float gainTarget = juce::Decibels::decibelsToGain (p.gainDb);

            if (chain.firstBlock)
            {
                chain.cutoff.setCurrentAndTargetValue (cutoffTarget);
                chain.delaySamples.setCurrentAndTargetValue (static_cast<float> (delayTarget));
                chain.gain.setCurrentAndTargetValue (gainTarget);
                chain.mix.setCurrentAndTargetValue (p.wet);
                chain.firstBlock = false;
            }
            else
            {
                chain.cutoff.setTargetValue (cutoffTarget);
                chain.delaySamples.setTargetValue (static_cast<float> (delayTarget));
                chain.gain.setTargetValue (gainTarget);
                chain.mix.setTargetValue (p.wet);
            }

            const double lfoInc = static_cast<double> (p.lfoRateHz) / sr;

            float bitStep = 0.0f;

            if (p.bits < 16)
                bitStep = 2.0f / static_cast<float> ((1 << juce::jlimit (1, 15, p.bits)) - 1);

            const float dampCoef = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 5000.0f / static_cast<float> (sr));
            const float holdLen = std::max (p.downsample, 1.0f);

            float* const channels[2] = { buffer.getWritePointer (0), ch > 1 ? buffer.getWritePointer (1) : nullptr };
            float* const lines[2] = { chain.delayLine.getWritePointer (0), chain.delayLine.getWritePointer (1) };

            for (int i = 0; i < n; ++i)
            {
                const float c = chain.cutoff.getNextValue();

                // Coefficients cost a tan(), so the LFO moves them every 16 samples
                // only, and only when the cutoff has moved. Without depth the sweep
                // is a factor of exactly 1.
                if (i % 16 == 0)
                {
                    float fc = c;

                    if (p.lfoDepth != 0.0f)
                    {
                        const auto octaves = std::sin (juce::MathConstants<double>::twoPi * chain.lfoPhase)
                                               * static_cast<double> (p.lfoDepth) * 3.0;
                        fc = c * static_cast<float> (std::pow (2.0, octaves));
                    }

                    fc = fc < 20.0f ? 20.0f : std::min (fc, maxCutoff);

                    if (fc != filter.getCutoffFrequency())
                        filter.setCutoffFrequency (fc);
                }

                chain.lfoPhase += lfoInc;

                if (chain.lfoPhase >= 1.0)
                    chain.lfoPhase -= 1.0;

                chain.holdCounter += 1.0f;
                const bool holdNew = chain.holdCounter >= holdLen;

                if (holdNew)
                    chain.holdCounter -= holdLen;

                const float dt = chain.delaySamples.getNextValue();
                const float wetLevel = chain.mix.getNextValue();
                const float g = chain.gain.getNextValue();

                double r = static_cast<double> (chain.writeIndex) - static_cast<double> (dt);

                if (r < 0.0)
                    r += static_cast<double> (dl);

                const int i0 = std::min (static_cast<int> (r), dl - 1);
                const int i1 = i0 + 1 < dl ? i0 + 1 : 0;
                const float frac = static_cast<float> (r - static_cast<double> (i0));

                for (int k = 0; k < ch; ++k)
                {
                    float* const data = channels[k];
                    float* const line = lines[k];

                    // The filter sees every input sample; the hold only picks which output goes on.
                    const float v = filter.processSample (k, data[i]);

                    if (holdNew)
                        chain.held[k] = v;

                    float y = chain.held[k];

                    if (bitStep > 0.0f)
                        y = plain::roundHalfAway (y / bitStep) * bitStep;

                    const float wetSample = line[i0] + (line[i1] - line[i0]) * frac;

                    // Only the feedback is damped; the echo heard is the plain read.
                    chain.damp[k] += (wetSample - chain.damp[k]) * dampCoef;
                    line[chain.writeIndex] = p.feedback * chain.damp[k] + y;

                    data[i] = (wetSample * wetLevel + y) * g;
                }

                chain.writeIndex = chain.writeIndex + 1 < dl ? chain.writeIndex + 1 : 0;
            }
        }

    ondel::OutputChain chain;
    juce::dsp::StateVariableTPTFilter<float> filter;
};
} // namespace plain
