/*
 * A sample-by-sample reference for the master effect stage that works directly on the state fields
 * of an ondel::MasterEffects, so each call carries its state forward exactly as the engine would.
 * Every sample passes through shutter repeat, grain cloud, rhythmic gate, drive, stereo width and
 * vinyl noise, in that order. The draws from fx.random happen in a fixed order and only on the
 * branches that take them, so an implementation compared against this one has to draw the same
 * count in the same places. fx must have been prepared first so that its ring and grain buffers
 * hold more than one frame.
 */
#pragma once

#include "engine/MasterEffects.h"

#include <algorithm>
#include <cmath>

// The effect stage written out the plain way, one sample after the other with
// every rule in its place and the framework's generator drawn as it goes, for
// the test that holds the engine's fast path to it.
namespace plain
{
/** The stage's indices are never negative. */
inline int wrapIndex (int index, int length) noexcept
{
    // Callers pass index + 1 or start + offset, both below twice the length.
    return index % length;
}

/** Runs the effect stage on fx's state as MasterEffects::process does. */
inline void processMasterEffects (ondel::MasterEffects& fx, juce::AudioBuffer<float>& buffer,
                                  const ondel::MasterEffectsParams& p)
{
    // Only the first two channels are processed; a mono buffer is fed to both sides and averaged
    // back at the end.
    const int ch = juce::jmin (buffer.getNumChannels(), 2);
    const int len = buffer.getNumSamples();

    if (ch <= 0 || len <= 0)
        return;

    const int ringLen = fx.ring.getNumSamples();
    const int srcLen = fx.grainSource.getNumSamples();
    jassert (ringLen > 1 && srcLen > 1); // prepare() has not run

    float* const left = buffer.getWritePointer (0);
    float* const right = ch > 1 ? buffer.getWritePointer (1) : nullptr;
    float* const ring0 = fx.ring.getWritePointer (0);
    float* const ring1 = fx.ring.getWritePointer (1);
    float* const source0 = fx.grainSource.getWritePointer (0);
    float* const source1 = fx.grainSource.getWritePointer (1);
    const double rate = fx.sampleRate;

    // Samples per beat; for example 120 bpm at 48000 Hz gives 0.5 * 48000 = 24000, and tempos
    // below 20 bpm are treated as 20.
    const double spb = 60.0 / std::max (p.bpm, 20.0) * rate;

    if (p.shutterOn && ! fx.repeating)
    {
        // Freeze the last beat division heard before the switch came on,
        // once a whole one has been heard since a reset.
        const int division = static_cast<int> (spb * p.shutterBeats);
        // For example, a quarter beat at 120 bpm and 48000 Hz gives 6000 samples; anything under
        // 64 becomes 64, and the length never exceeds ringLen - 1.
        const int length = division < 64 ? 64 : std::min (division, ringLen - 1);

        if (fx.heardSinceReset >= length)
        {
            fx.repeating = true;
            fx.loopLength = length;
            fx.repeatPosition = 0;
            // Starts the loop `length` frames behind the write head; with ringWrite 100, length
            // 6000 and ringLen 10000 it starts at 4100.
            fx.repeatStart = (fx.ringWrite - fx.loopLength + ringLen) % ringLen;
        }
    }

    // The loop mix ramps in only once a loop has been captured; once the switch is off the loop
    // keeps playing until this ramp reaches zero.
    fx.shutterMix.setTargetValue (p.shutterOn && fx.repeating ? 1.0f : 0.0f);
    fx.gateDepth.setTargetValue (p.gateOn ? 1.0f : 0.0f);
    fx.grainWet.setTargetValue (p.grainOn ? p.grainMix : 0.0f);
    fx.vinylLevel.setTargetValue (p.vinylOn ? p.vinylAmount : 0.0f);

    // Locked to the host while the transport plays, free-running otherwise.
    if (p.ppq >= 0.0)
        fx.gatePhase = std::fmod (p.ppq / p.gateBeats, 1.0);

    // After a reset the gate starts at full depth, on its phase.
    if (fx.settleGate)
    {
        fx.settleGate = false;
        fx.gateDepth.setCurrentAndTargetValue (p.gateOn ? 1.0f : 0.0f);
        // The envelope starts at 1 when the phase falls inside the duty part of the cycle, and at
        // 0 otherwise.
        fx.gateEnvelope = static_cast<double> (p.gateDuty) > fx.gatePhase ? 1.0f : 0.0f;
    }

    // One gate cycle lasts gateBeats beats; the floor of one sample keeps the step at 1 or less.
    const double gateInc = 1.0 / std::max (spb * p.gateBeats, 1.0);
    // A one-pole coefficient with a 2 ms time constant; at 48000 Hz that is exp(-1 / 96), about
    // 0.9897.
    const float gateCoef = std::exp (static_cast<float> (-1.0 / (rate * 0.002)));

    const float driveGain = 1.0f + 9.0f * p.drive;
    // Gain runs from 1 to 10 as drive goes from 0 to 1; the normaliser divides by gain^0.6, about
    // 0.251 at full drive.
    const float driveNorm = 1.0f / std::pow (driveGain, 0.6f);

    // Grain length in samples, never below 64; for example 50 ms at 48000 Hz is 2400.
    const int grainLen = std::max (static_cast<int> (static_cast<double> (p.grainSizeMs) * 0.001 * rate), 64);
    const double crackleRate = 12.0 / rate;

    for (int i = 0; i < len; ++i)
    {
        float x = left[i];
        float y = right != nullptr ? right[i] : x;

        // Shutter repeat
        const float sm = fx.shutterMix.getNextValue();

        if (! fx.repeating)
        {
            ring0[fx.ringWrite] = x;
            ring1[fx.ringWrite] = y;
            fx.ringWrite = plain::wrapIndex (fx.ringWrite + 1, ringLen);
            // heardSinceReset counts up to ringLen and stops there, and a loop is only captured
            // once it reaches the loop length.
            fx.heardSinceReset += fx.heardSinceReset < ringLen ? 1 : 0;
        }
        else
        {
            const int k = fx.repeatPosition;
            // 64-sample ramps at both ends of the loop; at k = 10 the fade is 10/64, and it is 1
            // through the middle.
            const float fade = std::min ({ static_cast<float> (k) / 64.0f,
                                           static_cast<float> (fx.loopLength - k) / 64.0f,
                                           1.0f });
            const int j = plain::wrapIndex (fx.repeatStart + k, ringLen);
            x = fade * ring0[j] * sm + x * (1.0f - sm);
            y = fade * ring1[j] * sm + y * (1.0f - sm);
            // The loop wraps within loopLength, so the read point cycles over the same frozen
            // span.
            fx.repeatPosition = plain::wrapIndex (k + 1, fx.loopLength);

            if (! p.shutterOn && sm <= 0.0f)
                fx.repeating = false;
        }

        // Grain cloud
        source0[fx.grainWrite] = x;
        // The grain source records the post-shutter signal on every sample, even while grains are
        // off, so grains that start later have history to read.
        source1[fx.grainWrite] = y;
        fx.grainHeard += fx.grainHeard < srcLen ? 1 : 0;

        const float gw = fx.grainWet.getNextValue();

        if (gw > 0.0f)
        {
            // The spawn countdown advances only while the grain mix is above zero.
            fx.grainCountdown -= 1.0;

            if (fx.grainCountdown <= 0.0)
            {
                // Takes the first inactive slot; when every slot is busy no grain starts, and the
                // r1 to r3 draws are skipped as well.
                ondel::Grain* slot = nullptr;

                for (auto& grain : fx.grains)
                {
                    if (! grain.active)
                    {
                        slot = &grain;
                        break;
                    }
                }

                if (slot != nullptr)
                {
                    const float r1 = fx.random.nextFloat();
                    // Reaches back one grain length plus up to grainSpray seconds, then is clamped
                    // so that a whole grain still fits inside the source buffer.
                    int back = grainLen + static_cast<int> (static_cast<double> (r1 * p.grainSpray) * rate);
                    back = std::min (back, srcLen - grainLen - 2);
                    // No further back than what was heard since a reset, and
                    // backwards only from a whole grain back.
                    back = std::min (back, fx.grainHeard - 1);

                    const float r2 = fx.random.nextFloat();
                    // Reverse play reads up to start + length - 1, which stays at or behind the
                    // write head only when back is at least grainLen - 1.
                    slot->reverse = p.grainSpray * 0.4f > r2 && back >= grainLen - 1;
                    slot->start = (fx.grainWrite - back + srcLen) % srcLen;

                    const float r3 = fx.random.nextFloat();
                    slot->pan = (r3 - 0.5f) * p.grainSpray;
                    slot->length = grainLen;
                    slot->position = 0;
                    slot->active = true;
                }

                const double d = fx.random.nextDouble();
                // The next spawn comes after half a grain, scaled by 1 ± spray/2; with spray 0 and
                // grainLen 2400 the gap is exactly 1200 samples.
                fx.grainCountdown = ((d - 0.5) * static_cast<double> (p.grainSpray) + 1.0)
                                   * (static_cast<double> (grainLen) * 0.5);
            }

            float sumL = 0.0f, sumR = 0.0f;

            for (auto& grain : fx.grains)
            {
                if (! grain.active)
                    continue;

                const int k = grain.position;
                const int idx = grain.reverse ? grain.length - 1 - k : k;
                // A Hann window over the grain's length, zero at its first sample.
                const float w = 0.5f - 0.5f * std::cos (static_cast<float> (k) * juce::MathConstants<float>::twoPi
                                                          / static_cast<float> (grain.length));
                const int s = plain::wrapIndex (grain.start + idx, srcLen);
                // Positive pan turns down the left side and negative pan the right; pan spans
                // ±spray/2.
                sumL += (1.0f - std::max (grain.pan, 0.0f)) * w * source0[s];
                sumR += (1.0f + std::min (grain.pan, 0.0f)) * w * source1[s];

                if (++grain.position >= grain.length)
                    grain.active = false;
            }

            x = sumL * gw + x * (1.0f - gw);
            y = sumR * gw + y * (1.0f - gw);
        }

        // Advanced only after the grains have read, so back is measured from the frame just
        // written.
        fx.grainWrite = plain::wrapIndex (fx.grainWrite + 1, srcLen);

        // Rhythmic gate: envelope and phase keep moving while the gate is off.
        const float gd = fx.gateDepth.getNextValue();
        const float gateTarget = static_cast<double> (p.gateDuty) > fx.gatePhase ? 1.0f : 0.0f;
        // The envelope eases toward 1 during the duty part and toward 0 after it, at the 2 ms
        // rate.
        fx.gateEnvelope += (gateTarget - fx.gateEnvelope) * (1.0f - gateCoef);
        fx.gatePhase += gateInc;

        if (fx.gatePhase >= 1.0)
            fx.gatePhase -= 1.0;

        if (gd > 0.0f)
        {
            // With full depth and a closed envelope g is 0; at depth 0.5 it is 0.5.
            const float g = 1.0f - (1.0f - fx.gateEnvelope) * gd;
            x *= g;
            y *= g;
        }

        // Drive
        if (p.drive > 0.001f)
        {
            x = static_cast<float> (std::tanh (static_cast<double> (driveGain * x))) * driveNorm;
            y = static_cast<float> (std::tanh (static_cast<double> (driveGain * y))) * driveNorm;
        }

        // Stereo width
        if (std::abs (p.width - 1.0f) > 0.001f)
        {
            const float mid = (x + y) * 0.5f;
            // A width of 0 collapses to mono; the branch is skipped when width is within 0.001 of
            // 1.
            const float side = (x - y) * 0.5f * p.width;
            x = mid + side;
            y = mid - side;
        }

        // Vinyl noise and crackle
        const float v = fx.vinylLevel.getNextValue();

        if (v > 0.0f)
        {
            const float r1 = fx.random.nextFloat();

            // A new crackle is struck with probability v * 12 / rate per sample, about 12 a second
            // at v = 1.
            if (static_cast<double> (v) * crackleRate > static_cast<double> (r1))
            {
                const float r2 = fx.random.nextFloat();
                fx.crackle = (r2 * 0.25f + 0.05f) * v;
            }

            const float r3 = fx.random.nextFloat();
            const float pop = (r3 * 2.0f - 1.0f) * fx.crackle;
            // Each crackle decays by 0.9 per sample.
            fx.crackle *= 0.9f;

            const float r4 = fx.random.nextFloat();
            // Each side's noise is white noise smoothed by a one-pole filter with weight 0.2.
            fx.noiseLeft += ((r4 * 2.0f - 1.0f) - fx.noiseLeft) * 0.2f;
            const float r5 = fx.random.nextFloat();
            fx.noiseRight += ((r5 * 2.0f - 1.0f) - fx.noiseRight) * 0.2f;

            x += fx.noiseLeft * 0.04f * v + pop;
            y += fx.noiseRight * 0.04f * v + pop;
        }

        if (right != nullptr)
        {
            left[i] = x;
            right[i] = y;
        }
        else
        {
            // A mono output gets the average of both processed sides.
            left[i] = (x + y) * 0.5f;
        }
    }
}
} // namespace plain
