#include "engine/MasterEffects.h"

#include <algorithm>
#include <cmath>

namespace ondel
{
namespace
{
    /** index % length for an index that is mostly inside or just past the
        end: the same value without a division in the common cases. */
    inline int wrapIndex (int index, int length) noexcept
    {
        if (index >= 0 && index < length)
            return index;

        return index >= length && index - length < length ? index - length : index % length;
    }
} // namespace

double syncDivisionToBeats (float choiceValue)
{
    return syncDivisionBeats[juce::jlimit (0, 3, static_cast<int> (choiceValue))];
}

//==============================================================================
void MasterEffects::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    ring.setSize (2, static_cast<int> (4.0 * newSampleRate) + 1);
    grainSource.setSize (2, static_cast<int> (3.0 * newSampleRate) + 1);

    shutterMix.reset (newSampleRate, 0.005);
    gateDepth.reset (newSampleRate, 0.01);
    grainWet.reset (newSampleRate, 0.05);
    vinylLevel.reset (newSampleRate, 0.05);

    ring.clear();
    grainSource.clear();

    repeatPosition = 0;
    grainWrite = 0;
    ringWrite = 0;
    repeating = false;
    grainCountdown = 0.0;
    gatePhase = 0.0;
    gateEnvelope = 1.0f;
    noiseLeft = 0.0f;
    noiseRight = 0.0f;
    crackle = 0.0f;

    for (auto& grain : grains)
        grain.active = false;

    shutterMix.setCurrentAndTargetValue (0.0f);
    gateDepth.setCurrentAndTargetValue (0.0f);
    grainWet.setCurrentAndTargetValue (0.0f);
    vinylLevel.setCurrentAndTargetValue (0.0f);
}

void MasterEffects::process (juce::AudioBuffer<float>& buffer, const MasterEffectsParams& p)
{
    const int ch = juce::jmin (buffer.getNumChannels(), 2);
    const int len = buffer.getNumSamples();

    if (ch <= 0 || len <= 0)
        return;

    const int ringLen = ring.getNumSamples();
    const int srcLen = grainSource.getNumSamples();
    jassert (ringLen > 1 && srcLen > 1); // prepare() has not run

    float* const left = buffer.getWritePointer (0);
    float* const right = ch > 1 ? buffer.getWritePointer (1) : nullptr;
    float* const ring0 = ring.getWritePointer (0);
    float* const ring1 = ring.getWritePointer (1);
    float* const source0 = grainSource.getWritePointer (0);
    float* const source1 = grainSource.getWritePointer (1);
    const double rate = sampleRate;

    const double spb = 60.0 / std::max (p.bpm, 20.0) * rate;

    if (p.shutterOn && ! repeating)
    {
        // Freeze the last beat division heard before the switch came on.
        repeating = true;
        loopLength = static_cast<int> (spb * p.shutterBeats);
        loopLength = loopLength < 64 ? 64 : std::min (loopLength, ringLen - 1);
        repeatPosition = 0;
        repeatStart = (ringWrite - loopLength + ringLen) % ringLen;
    }

    shutterMix.setTargetValue (p.shutterOn ? 1.0f : 0.0f);
    gateDepth.setTargetValue (p.gateOn ? 1.0f : 0.0f);
    grainWet.setTargetValue (p.grainOn ? p.grainMix : 0.0f);
    vinylLevel.setTargetValue (p.vinylOn ? p.vinylAmount : 0.0f);

    // Locked to the host while the transport plays, free-running otherwise.
    if (p.ppq >= 0.0)
        gatePhase = std::fmod (p.ppq / p.gateBeats, 1.0);

    const double gateInc = 1.0 / std::max (spb * p.gateBeats, 1.0);
    const float gateCoef = std::exp (static_cast<float> (-1.0 / (rate * 0.002)));

    const float driveGain = 1.0f + 9.0f * p.drive;
    const float driveNorm = 1.0f / std::pow (driveGain, 0.6f);

    const int grainLen = std::max (static_cast<int> (static_cast<double> (p.grainSizeMs) * 0.001 * rate), 64);
    const double crackleRate = 12.0 / rate;

    for (int i = 0; i < len; ++i)
    {
        float x = left[i];
        float y = right != nullptr ? right[i] : x;

        // Shutter repeat
        const float sm = shutterMix.getNextValue();

        if (! repeating)
        {
            ring0[ringWrite] = x;
            ring1[ringWrite] = y;
            ringWrite = wrapIndex (ringWrite + 1, ringLen);
        }
        else
        {
            const int k = repeatPosition;
            const float fade = std::min ({ static_cast<float> (k) / 64.0f,
                                           static_cast<float> (loopLength - k) / 64.0f,
                                           1.0f });
            const int j = wrapIndex (repeatStart + k, ringLen);
            x = fade * ring0[j] * sm + x * (1.0f - sm);
            y = fade * ring1[j] * sm + y * (1.0f - sm);
            repeatPosition = wrapIndex (k + 1, loopLength);

            if (! p.shutterOn && sm <= 0.0f)
                repeating = false;
        }

        // Grain cloud
        source0[grainWrite] = x;
        source1[grainWrite] = y;

        const float gw = grainWet.getNextValue();

        if (gw > 0.0f)
        {
            grainCountdown -= 1.0;

            if (grainCountdown <= 0.0)
            {
                Grain* slot = nullptr;

                for (auto& grain : grains)
                {
                    if (! grain.active)
                    {
                        slot = &grain;
                        break;
                    }
                }

                if (slot != nullptr)
                {
                    const float r1 = random.nextFloat();
                    int back = grainLen + static_cast<int> (static_cast<double> (r1 * p.grainSpray) * rate);
                    back = std::min (back, srcLen - grainLen - 2);

                    const float r2 = random.nextFloat();
                    slot->reverse = p.grainSpray * 0.4f > r2;
                    slot->start = (grainWrite - back + srcLen) % srcLen;

                    const float r3 = random.nextFloat();
                    slot->pan = (r3 - 0.5f) * p.grainSpray;
                    slot->length = grainLen;
                    slot->position = 0;
                    slot->active = true;
                }

                const double d = random.nextDouble();
                grainCountdown = ((d - 0.5) * static_cast<double> (p.grainSpray) + 1.0)
                                   * (static_cast<double> (grainLen) * 0.5);
            }

            float sumL = 0.0f, sumR = 0.0f;

            for (auto& grain : grains)
            {
                if (! grain.active)
                    continue;

                const int k = grain.position;
                const int idx = grain.reverse ? grain.length - 1 - k : k;
                const float w = 0.5f - 0.5f * std::cos (static_cast<float> (k) * juce::MathConstants<float>::twoPi
                                                          / static_cast<float> (grain.length));
                const int s = wrapIndex (grain.start + idx, srcLen);
                sumL += (1.0f - std::max (grain.pan, 0.0f)) * w * source0[s];
                sumR += (1.0f + std::min (grain.pan, 0.0f)) * w * source1[s];

                if (++grain.position >= grain.length)
                    grain.active = false;
            }

            x = sumL * gw + x * (1.0f - gw);
            y = sumR * gw + y * (1.0f - gw);
        }

        grainWrite = wrapIndex (grainWrite + 1, srcLen);

        // Rhythmic gate: envelope and phase keep moving while the gate is off.
        const float gd = gateDepth.getNextValue();
        const float gateTarget = static_cast<double> (p.gateDuty) > gatePhase ? 1.0f : 0.0f;
        gateEnvelope += (gateTarget - gateEnvelope) * (1.0f - gateCoef);
        gatePhase += gateInc;

        if (gatePhase >= 1.0)
            gatePhase -= 1.0;

        if (gd > 0.0f)
        {
            const float g = 1.0f - (1.0f - gateEnvelope) * gd;
            x *= g;
            y *= g;
        }

        // Drive, through the double tanh: the single-precision ones of the
        // C libraries round differently in the last bit, and a bit reduction
        // after the drive would turn that into a whole step of its own.
        if (p.drive > 0.001f)
        {
            x = static_cast<float> (std::tanh (static_cast<double> (driveGain * x))) * driveNorm;
            y = static_cast<float> (std::tanh (static_cast<double> (driveGain * y))) * driveNorm;
        }

        // Stereo width
        if (std::abs (p.width - 1.0f) > 0.001f)
        {
            const float mid = (x + y) * 0.5f;
            const float side = (x - y) * 0.5f * p.width;
            x = mid + side;
            y = mid - side;
        }

        // Vinyl noise and crackle
        const float v = vinylLevel.getNextValue();

        if (v > 0.0f)
        {
            const float r1 = random.nextFloat();

            if (static_cast<double> (v) * crackleRate > static_cast<double> (r1))
            {
                const float r2 = random.nextFloat();
                crackle = (r2 * 0.25f + 0.05f) * v;
            }

            const float r3 = random.nextFloat();
            const float pop = (r3 * 2.0f - 1.0f) * crackle;
            crackle *= 0.9f;

            const float r4 = random.nextFloat();
            noiseLeft += ((r4 * 2.0f - 1.0f) - noiseLeft) * 0.2f;
            const float r5 = random.nextFloat();
            noiseRight += ((r5 * 2.0f - 1.0f) - noiseRight) * 0.2f;

            x += noiseLeft * 0.04f * v + pop;
            y += noiseRight * 0.04f * v + pop;
        }

        if (right != nullptr)
        {
            left[i] = x;
            right[i] = y;
        }
        else
        {
            left[i] = (x + y) * 0.5f;
        }
    }
}

} // namespace ondel
