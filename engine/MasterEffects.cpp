/*
 * Applies the master effect stage to a block in place, per sample in this order: a beat-synced
 * shutter that freezes and loops recent audio, a cloud of Hann-windowed grains read from a history
 * buffer, a rhythmic gate, tanh drive, mid/side width, and vinyl noise with crackle. prepare sizes
 * the history buffers and ramps for a sample rate and must run before process. reset clears
 * history and running state without reallocating. process copies the running state and ramps into
 * locals, runs the sample loop and writes them back at the end, so each block continues where the
 * last one stopped; random numbers come from an inline generator seeded from the member random and
 * stored back into it.
 */
#include "engine/MasterEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondel
{
namespace
{
    /** index % length for an index that is mostly inside or just past the
        end: the same value without a division in the common cases. */
    inline int wrapIndex (int index, int length) noexcept
    {
        // Common case: already in range, returned unchanged.
        if (index >= 0 && index < length)
            return index;

        // One step past the end subtracts once, for example 9 with length 8 gives 1; anything
        // further falls back to the modulo, for example 20 with length 8 gives 4.
        return index >= length && index - length < length ? index - length : index % length;
    }

    inline int countTrailingZeros (juce::uint32 bits) noexcept
    {
        // The builtin is given a nonzero mask at each call below.
        return __builtin_ctz (bits);
    }

    /** The Hann window of a grain at sample k of its length. */
    inline float grainWindowAt (int k, int length) noexcept
    {
        // Zero at k = 0, rising to 1 at k = length/2; for length 64 and k = 16 this gives 0.5 -
        // 0.5·cos(π/2) = 0.5.
        return 0.5f - 0.5f * std::cos (static_cast<float> (k) * juce::MathConstants<float>::twoPi
                                         / static_cast<float> (length));
    }

    constexpr juce::uint64 lcgMultiplier = 0x5deece66dULL;
    constexpr juce::uint64 lcgIncrement = 11;
    constexpr juce::uint64 lcgMask = 0xffffffffffffULL;

    /** juce::Random's generator, inline: the same numbers from the same seed,
        without a call for each. */
    struct Lcg
    {
        juce::uint64 seed;

        static float toFloat (juce::uint64 s) noexcept
        {
            // Takes the 32 bits above the lowest 16 of the 48-bit state and scales them by 2^32
            // into [0, 1).
            const auto result = static_cast<float> (static_cast<juce::uint32> (static_cast<int> (s >> 16)))
                                / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
            // Float rounding can turn the largest values into exactly 1.0; this keeps the result
            // below 1.
            return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
        }

        int nextInt() noexcept
        {
            seed = (seed * lcgMultiplier + lcgIncrement) & lcgMask;
            return static_cast<int> (seed >> 16);
        }

        float nextFloat() noexcept
        {
            seed = (seed * lcgMultiplier + lcgIncrement) & lcgMask;
            return toFloat (seed);
        }

        double nextDouble() noexcept
        {
            // Reinterprets the signed value as unsigned so the result lies in [0, 1).
            return static_cast<juce::uint32> (nextInt()) / (std::numeric_limits<juce::uint32>::max() + 1.0);
        }
    };
} // namespace

double syncDivisionToBeats (float choiceValue)
{
    // The choice value is truncated and clamped to the four table entries, so 2.7 selects entry 2
    // and anything above 3 selects entry 3.
    return syncDivisionBeats[juce::jlimit (0, 3, static_cast<int> (choiceValue))];
}

//==============================================================================
void MasterEffects::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Four seconds of shutter history plus one sample; at 48000 Hz that is 192001 samples, which
    // bounds the longest loop.
    ring.setSize (2, static_cast<int> (4.0 * newSampleRate) + 1);
    grainSource.setSize (2, static_cast<int> (3.0 * newSampleRate) + 1);

    shutterMix.reset (newSampleRate, 0.005);
    gateDepth.reset (newSampleRate, 0.01);
    grainWet.reset (newSampleRate, 0.05);
    vinylLevel.reset (newSampleRate, 0.05);

    // Cache room for the window of a grain up to 0.3 seconds long; longer grains compute their
    // window sample by sample.
    grainWindow.assign (static_cast<size_t> (0.3 * newSampleRate) + 1, 0.0f);
    // reset zeroes the heard counters and sets settleGate; the lines after it override those three
    // for a fresh prepare.
    reset();
    // Effects switched on right after preparing start as they always have:
    // the shutter freezes at once, grains reach back over the cleared
    // history, the gate fades in.
    heardSinceReset = ring.getNumSamples();
    grainHeard = grainSource.getNumSamples();
    settleGate = false;
}

void MasterEffects::reset() noexcept
{
    ring.clear();
    grainSource.clear();

    repeatPosition = 0;
    grainWrite = 0;
    ringWrite = 0;
    repeating = false;
    // The shutter cannot freeze until a whole division has been heard again, so it never loops
    // cleared silence.
    heardSinceReset = 0;
    grainHeard = 0;
    // The next process snaps the gate to its switch state instead of ramping.
    settleGate = true;
    grainCountdown = 0.0;
    gatePhase = 0.0;
    gateEnvelope = 1.0f;
    noiseLeft = 0.0f;
    noiseRight = 0.0f;
    crackle = 0.0f;

    for (auto& grain : grains)
        grain.active = false;

    // The cached window values stay; they are only read once refilled.
    windowLength = 0;
    windowFilled = 0;

    shutterMix.setCurrentAndTargetValue (0.0f);
    gateDepth.setCurrentAndTargetValue (0.0f);
    grainWet.setCurrentAndTargetValue (0.0f);
    vinylLevel.setCurrentAndTargetValue (0.0f);
}

void MasterEffects::process (juce::AudioBuffer<float>& buffer, const MasterEffectsParams& p)
{
    // At most two channels are processed; a mono buffer gets no right pointer, its left sample
    // stands in for both sides and the output is their average.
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

    // The block's settings and the running state live in locals: stores to the
    // audio buffers could otherwise alias them and force a reload every sample.
    const bool shutterOn = p.shutterOn;
    const float gateDuty = p.gateDuty;
    const float grainSpray = p.grainSpray;
    const float drive = p.drive;
    const float width = p.width;

    // Samples per beat, with tempo held to at least 20 BPM; 120 BPM at 48000 Hz gives 24000.
    const double spb = 60.0 / std::max (p.bpm, 20.0) * rate;

    if (shutterOn && ! repeating)
    {
        // Freeze the last beat division heard before the switch came on; after
        // a reset, not before a whole one has been heard again (it plays dry).
        const int division = static_cast<int> (spb * p.shutterBeats);
        // The loop is at least 64 samples, the length of each edge fade, and fits in the ring; a
        // quarter beat at 24000 samples per beat gives 6000.
        const int length = division < 64 ? 64 : std::min (division, ringLen - 1);

        if (heardSinceReset >= length)
        {
            repeating = true;
            loopLength = length;
            repeatPosition = 0;
            // Start of the last loopLength samples written, wrapped back into the ring.
            repeatStart = (ringWrite - loopLength + ringLen) % ringLen;
        }
    }

    shutterMix.setTargetValue (shutterOn && repeating ? 1.0f : 0.0f);
    gateDepth.setTargetValue (p.gateOn ? 1.0f : 0.0f);
    grainWet.setTargetValue (p.grainOn ? p.grainMix : 0.0f);
    vinylLevel.setTargetValue (p.vinylOn ? p.vinylAmount : 0.0f);

    // Locked to the host while the transport plays, free-running otherwise.
    if (p.ppq >= 0.0)
        gatePhase = std::fmod (p.ppq / p.gateBeats, 1.0);

    if (settleGate)
    {
        settleGate = false;
        gateDepth.setCurrentAndTargetValue (p.gateOn ? 1.0f : 0.0f);
        // Starts the envelope at the level the gate phase calls for, so the gate does not fade in
        // after a reset.
        gateEnvelope = static_cast<double> (gateDuty) > gatePhase ? 1.0f : 0.0f;
    }

    // Fraction of a gate cycle per sample, with the cycle at least one sample long.
    const double gateInc = 1.0 / std::max (spb * p.gateBeats, 1.0);
    // One-pole coefficient for a time constant of about 2 ms, smoothing gate edges.
    const float gateCoef = std::exp (static_cast<float> (-1.0 / (rate * 0.002)));

    const float driveGain = 1.0f + 9.0f * drive;
    // Lowers the level as the gain rises; drive 1 gives gain 10 and a normaliser of 10^-0.6, about
    // 0.251.
    const float driveNorm = 1.0f / std::pow (driveGain, 0.6f);
    const bool driveOn = drive > 0.001f;
    const bool widthOn = std::abs (width - 1.0f) > 0.001f;

    // Grains are at least 64 samples long; 50 ms at 48000 Hz gives 2400.
    const int grainLen = std::max (static_cast<int> (static_cast<double> (p.grainSizeMs) * 0.001 * rate), 64);
    // Multiplied by the vinyl level, this is the chance per sample of a new crackle, about 12 a
    // second at full level.
    const double crackleRate = 12.0 / rate;

    auto sMix = shutterMix;
    auto gWet = grainWet;
    auto gDepth = gateDepth;
    auto vLevel = vinylLevel;
    bool isRepeating = repeating;
    int ringAt = ringWrite;
    int heard = heardSinceReset;
    int repeatAt = repeatPosition;
    // Loop length and start stay fixed for the block: a new freeze is only set up before the loop.
    const int loopLen = loopLength;
    const int repeatFrom = repeatStart;
    int sourceAt = grainWrite;
    int grainsHeard = grainHeard;
    double countdown = grainCountdown;
    double phase = gatePhase;
    float envelope = gateEnvelope;
    float noiseL = noiseLeft;
    float noiseR = noiseRight;
    float crack = crackle;
    Lcg rng { static_cast<juce::uint64> (random.getSeed()) };

    float* const window = grainWindow.data();
    const int windowCapacity = static_cast<int> (grainWindow.size());
    int winLength = windowLength;
    int winFilled = windowFilled;

    // Bit s stands for grains[s].active; slots are visited in index order, as the sums need.
    juce::uint32 activeMask = 0;

    for (int s = 0; s < maxGrains; ++s)
        if (grains[s].active)
            activeMask |= 1u << s;

    constexpr juce::uint32 allSlots = (1u << maxGrains) - 1u;

    for (int i = 0; i < len; ++i)
    {
        float x = left[i];
        float y = right != nullptr ? right[i] : x;

        // Shutter repeat
        const float sm = sMix.getNextValue();

        if (! isRepeating)
        {
            ring0[ringAt] = x;
            ring1[ringAt] = y;
            ringAt = wrapIndex (ringAt + 1, ringLen);
            // Counts heard samples up to the ring size, where it stays.
            heard += heard < ringLen ? 1 : 0;
        }
        else
        {
            const int k = repeatAt;
            // Ramps over the first and last 64 samples of the loop, so the seam does not click.
            const float fade = std::min ({ static_cast<float> (k) / 64.0f,
                                           static_cast<float> (loopLen - k) / 64.0f,
                                           1.0f });
            const int j = wrapIndex (repeatFrom + k, ringLen);
            x = fade * ring0[j] * sm + x * (1.0f - sm);
            y = fade * ring1[j] * sm + y * (1.0f - sm);
            repeatAt = wrapIndex (k + 1, loopLen);

            // Recording into the ring resumes only once the shutter is off and its mix has faded
            // fully out.
            if (! shutterOn && sm <= 0.0f)
                isRepeating = false;
        }

        // Grain cloud
        source0[sourceAt] = x;
        source1[sourceAt] = y;
        // Grains record what comes out of the shutter, so they can scatter a frozen loop.
        grainsHeard += grainsHeard < srcLen ? 1 : 0;

        const float gw = gWet.getNextValue();

        if (gw > 0.0f)
        {
            // The spawn countdown only runs while the grain cloud is audible.
            countdown -= 1.0;

            if (countdown <= 0.0)
            {
                if (activeMask != allSlots)
                {
                    // The lowest clear bit is the first free slot; it lies below maxGrains because
                    // the mask is not full.
                    const int s = countTrailingZeros (~activeMask);
                    Grain* const slot = grains + s;

                    const float r1 = rng.nextFloat();
                    int back = grainLen + static_cast<int> (static_cast<double> (r1 * grainSpray) * rate);
                    // Reaches back at least one grain length plus a random share of spray seconds;
                    // spray 0.5, r1 0.2 and grain 2400 at 48000 Hz give 2400 + 4800 = 7200. The
                    // clamps keep the grain within the buffer and on samples that have been heard.
                    back = std::min ({ back, srcLen - grainLen - 2, grainsHeard - 1 });

                    // Played backwards, a grain starts at its newest sample:
                    // it must lie a whole grain back.
                    const float r2 = rng.nextFloat();
                    // Up to 40 percent of grains play backwards at full spray.
                    slot->reverse = grainSpray * 0.4f > r2 && back >= grainLen - 1;
                    slot->start = (sourceAt - back + srcLen) % srcLen;

                    const float r3 = rng.nextFloat();
                    // Pan spans ±spray/2; a positive pan lowers the left gain and a negative one
                    // the right.
                    slot->pan = (r3 - 0.5f) * grainSpray;
                    slot->length = grainLen;
                    slot->position = 0;
                    slot->active = true;
                    activeMask |= 1u << s;

                    if (grainLen != winLength)
                    {
                        winLength = grainLen;
                        // The cached window belongs to one length; a new length refills it from
                        // the start.
                        winFilled = 0;
                    }
                }

                const double d = rng.nextDouble();
                // The next grain is due after half a grain length, varied by up to ±spray/2 of
                // that; at spray 0 each grain overlaps the next by half.
                countdown = ((d - 0.5) * static_cast<double> (grainSpray) + 1.0)
                              * (static_cast<double> (grainLen) * 0.5);
            }

            float sumL = 0.0f, sumR = 0.0f;

            for (juce::uint32 m = activeMask; m != 0; m &= m - 1u)
            {
                const int s = countTrailingZeros (m);
                Grain& grain = grains[s];

                const int k = grain.position;
                const int idx = grain.reverse ? grain.length - 1 - k : k;
                float w;

                // A cache hit needs the cached length and an index already filled.
                if (grain.length == winLength && k < winFilled)
                {
                    w = window[k];
                }
                else
                {
                    w = grainWindowAt (k, grain.length);

                    // Entries are appended strictly in order, so the cache is filled from 0
                    // without gaps.
                    if (grain.length == winLength && k == winFilled && k < windowCapacity)
                        window[winFilled++] = w;
                }

                const int at = wrapIndex (grain.start + idx, srcLen);
                sumL += (1.0f - std::max (grain.pan, 0.0f)) * w * source0[at];
                sumR += (1.0f + std::min (grain.pan, 0.0f)) * w * source1[at];

                if (++grain.position >= grain.length)
                {
                    grain.active = false;
                    activeMask &= ~(1u << s);
                }
            }

            x = sumL * gw + x * (1.0f - gw);
            y = sumR * gw + y * (1.0f - gw);
        }

        sourceAt = wrapIndex (sourceAt + 1, srcLen);

        // Rhythmic gate: envelope and phase keep moving while the gate is off.
        const float gd = gDepth.getNextValue();
        const float gateTarget = static_cast<double> (gateDuty) > phase ? 1.0f : 0.0f;
        envelope += (gateTarget - envelope) * (1.0f - gateCoef);
        phase += gateInc;

        if (phase >= 1.0)
            phase -= 1.0;

        if (gd > 0.0f)
        {
            // Depth blends between open and the envelope: envelope 0 at depth 0.5 leaves half the
            // level.
            const float g = 1.0f - (1.0f - envelope) * gd;
            x *= g;
            y *= g;
        }

        // Drive, through the double tanh: the single-precision ones of the
        // C libraries round differently in the last bit, and a bit reduction
        // after the drive would turn that into a whole step of its own.
        if (driveOn)
        {
            x = static_cast<float> (std::tanh (static_cast<double> (driveGain * x))) * driveNorm;
            y = static_cast<float> (std::tanh (static_cast<double> (driveGain * y))) * driveNorm;
        }

        // Stereo width
        if (widthOn)
        {
            const float mid = (x + y) * 0.5f;
            // Width 0 collapses to mono, and 2 doubles the side signal.
            const float side = (x - y) * 0.5f * width;
            x = mid + side;
            y = mid - side;
        }

        // Vinyl noise and crackle
        const float v = vLevel.getNextValue();

        if (v > 0.0f)
        {
            const float r1 = rng.nextFloat();

            if (static_cast<double> (v) * crackleRate > static_cast<double> (r1))
            {
                const float r2 = rng.nextFloat();
                // A new crackle between 0.05 and 0.3 times the level replaces the one decaying.
                crack = (r2 * 0.25f + 0.05f) * v;
            }

            const float r3 = rng.nextFloat();
            const float pop = (r3 * 2.0f - 1.0f) * crack;
            // Each pop decays by a tenth per sample.
            crack *= 0.9f;

            const float r4 = rng.nextFloat();
            // One-pole lowpass of white noise, so the hiss is softer than raw noise.
            noiseL += ((r4 * 2.0f - 1.0f) - noiseL) * 0.2f;
            const float r5 = rng.nextFloat();
            noiseR += ((r5 * 2.0f - 1.0f) - noiseR) * 0.2f;

            x += noiseL * 0.04f * v + pop;
            y += noiseR * 0.04f * v + pop;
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

    // Everything held in locals is stored back so the next block continues where this one stopped.
    shutterMix = sMix;
    grainWet = gWet;
    gateDepth = gDepth;
    vinylLevel = vLevel;
    repeating = isRepeating;
    ringWrite = ringAt;
    heardSinceReset = heard;
    repeatPosition = repeatAt;
    grainWrite = sourceAt;
    grainHeard = grainsHeard;
    grainCountdown = countdown;
    gatePhase = phase;
    gateEnvelope = envelope;
    noiseLeft = noiseL;
    noiseRight = noiseR;
    crackle = crack;
    windowLength = winLength;
    windowFilled = winFilled;
    // Stores the generator state so the next block continues the same random sequence.
    random.setSeed (static_cast<juce::int64> (rng.seed));
}

} // namespace ondel
