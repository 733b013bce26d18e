/*
 * Tests MasterEffects, a master stage that processes each block from a MasterEffectsParams value
 * and combines shutter repeat, grain cloud, tempo gate, vinyl noise, drive and stereo width. The
 * tests check output samples and also inspect internal state after process, such as the history
 * ring, the grain list, the gate phase and the random generator. Test signals depend only on the
 * absolute sample index, so runs split into different block sizes can be compared with a single
 * run. The last test draws random scenes and compares process with a plain reference through
 * fastpath::expectSameAsPlain.
 */
#include "engine/MasterEffects.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FastPathCheck.h"
#include "tests/support/PlainMasterEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using fixtures::fillConstant;
using fixtures::fillNoise;
using ondel::MasterEffects;
using ondel::MasterEffectsParams;

// Two slow sine mixes, one per channel, depend only on the sample index; left peaks at 0.8 and
// right at 0.6, well inside full scale.
float testLeft (int i)  { return static_cast<float> (0.6 * std::sin (0.013 * i) + 0.2 * std::sin (0.0031 * i)); }
float testRight (int i) { return static_cast<float> (0.5 * std::cos (0.021 * i) - 0.1 * std::sin (0.0007 * i)); }

// Fills a buffer with the test signals, sample index counted from `offset`.
void fillTest (juce::AudioBuffer<float>& b, int offset = 0)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, testLeft (offset + i));

        // A mono buffer only receives the left signal.
        if (b.getNumChannels() > 1)
            b.setSample (1, i, testRight (offset + i));
    }
}

// Turns on gate, grains, vinyl, drive and width together; shutter and ppq keep their defaults so
// tests can set them per block.
MasterEffectsParams everythingOn()
{
    MasterEffectsParams p;
    p.gateOn = true;
    p.gateBeats = 0.125;
    p.gateDuty = 0.3f;
    p.grainOn = true;
    p.grainSizeMs = 45.0f;
    p.grainSpray = 0.6f;
    p.grainMix = 0.8f;
    p.vinylOn = true;
    p.vinylAmount = 0.9f;
    p.drive = 0.4f;
    p.width = 1.6f;
    p.bpm = 133.0;
    return p;
}

} // namespace

//==============================================================================
TEST (MasterEffectsTest, SyncDivisionChoicesTruncateAndClamp)
{
    // The choice is truncated to an index clamped to 0..3, and index i gives 1/2^i beats; for
    // example 2.7 → 2 → 0.25, -1 → 0 → 1, and 11 → 3 → 0.125.
    const struct { float choice; double beats; } cases[] = {
        { -1.0f, 1.0 }, { 0.0f, 1.0 }, { 0.99f, 1.0 }, { 1.0f, 0.5 }, { 2.7f, 0.25 },
        { 3.0f, 0.125 }, { 3.9f, 0.125 }, { 11.0f, 0.125 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ondel::syncDivisionToBeats (c.choice), c.beats) << "choice " << c.choice;
}

TEST (MasterEffectsTest, EverythingOffLeavesSignalAndGeneratorUntouched)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        MasterEffects fx;
        fx.prepare (48000.0);
        fx.setRandomSeed (42);

        juce::AudioBuffer<float> buffer (channels, 3000);
        fillTest (buffer);
        // Keeps a copy of the input for a bit-exact comparison.
        const juce::AudioBuffer<float> input (buffer);

        MasterEffectsParams p;
        // With every effect off, a host position alone must change nothing.
        p.ppq = 1.75;
        fx.process (buffer, p);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;

        // Grain and vinyl draws happen only while they are audible.
        juce::Random reference (42);
        // An untouched generator yields the same next value as a fresh one with the same seed.
        EXPECT_EQ (fx.random.nextInt(), reference.nextInt());
    }
}

TEST (MasterEffectsTest, EmptyBlocksChangeNothing)
{
    MasterEffects fx;
    fx.prepare (48000.0);

    MasterEffectsParams p;
    p.shutterOn = true;
    p.ppq = 3.3;

    // Zero-sample and zero-channel blocks must leave all state alone, even with shutterOn
    // requested.
    juce::AudioBuffer<float> noSamples (2, 0);
    fx.process (noSamples, p);
    juce::AudioBuffer<float> noChannels (0, 256);
    fx.process (noChannels, p);

    EXPECT_FALSE (fx.repeating);
    EXPECT_EQ (fx.gatePhase, 0.0);
    EXPECT_EQ (fx.shutterMix.getTargetValue(), 0.0f);
}

//==============================================================================
TEST (MasterEffectsTest, ShutterLoopLengthFollowsTempoAndLimits)
{
    // Marks cases whose loop is clamped to the whole history, ringLen - 1.
    constexpr int historyEnd = -1; // ringLen - 1

    // Expected length is 60/bpm × rate × beats, for example 48000 × 0.5 × 0.25 = 6000 and 44100 ×
    // (60/90) × 0.5 = 14700. Tempos below 20 count as 20: 48000 × 3 × 0.25 = 36000. At 8000 Hz and
    // 4000 BPM the result is 15 samples, which is raised to 64.
    const struct { double rate, bpm, beats; int expected; } cases[] = {
        { 48000.0, 120.0, 0.25, 6000 },       // 1/16 at 120 BPM
        { 48000.0, 120.0, 1.0, 24000 },
        { 44100.0, 90.0, 0.5, 14700 },
        { 48000.0, 20.0, 1.0, 144000 },
        { 48000.0, 10.0, 1.0, 144000 },       // tempo counts as at least 20 BPM
        { 48000.0, 0.0, 0.25, 36000 },
        { 8000.0, 300.0, 0.125, 200 },
        { 8000.0, 4000.0, 0.125, 64 },        // shorter than the minimum
        { 48000.0, 20.0, 2.0, historyEnd },   // 6 s does not fit the 4 s history
        { 8000.0, 20.0, 8.0, historyEnd },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.bpm << " BPM, " << c.beats << " beats");
        MasterEffects fx;
        fx.prepare (c.rate);

        juce::AudioBuffer<float> buffer (2, 777);
        fillTest (buffer);
        MasterEffectsParams p;
        // A first block with the shutter off records 777 samples of history, so the loop is
        // expected to begin loopLength before that point.
        fx.process (buffer, p);

        p.shutterOn = true;
        p.bpm = c.bpm;
        p.shutterBeats = c.beats;
        fx.process (buffer, p);

        const int ringLen = fx.ring.getNumSamples();
        // The ring holds 4 s of history plus one sample.
        EXPECT_EQ (ringLen, static_cast<int> (4.0 * c.rate) + 1);
        EXPECT_TRUE (fx.repeating);
        EXPECT_EQ (fx.loopLength, c.expected == historyEnd ? ringLen - 1 : c.expected);
        // The start wraps around the ring; for 6000 at 48 kHz it is (777 - 6000 + 192001) % 192001
        // = 186778.
        EXPECT_EQ (fx.repeatStart, (777 - fx.loopLength + ringLen) % ringLen);
    }
}

TEST (MasterEffectsTest, ShutterRepeatsLastDivisionWithFadesThenLetsGo)
{
    // Loop is 6000 samples, 1/16 at 120 BPM, and the shutter mix ramp is 240 samples.
    constexpr int prefix = 10000, loop = 6000, ramp = 240; // 1/16 at 120 BPM, 5 ms at 48 kHz

    MasterEffects fx;
    fx.prepare (48000.0);

    juce::AudioBuffer<float> history (2, prefix);
    fillTest (history);
    MasterEffectsParams p;
    fx.process (history, p);

    p.shutterOn = true;
    juce::AudioBuffer<float> held (2, 13000);
    // The held input is a constant -0.5, so the dry part of the crossfade is easy to separate from
    // the loop.
    fillConstant (held, -0.5f);
    fx.process (held, p);

    for (int t = 0; t < held.getNumSamples(); ++t)
    {
        const int k = t % loop;
        // Each loop pass fades 64 samples in and out; for example k = 32 gives 0.5, and k = 5990
        // gives 10/64.
        const float fade = std::min ({ static_cast<float> (k) / 64.0f, static_cast<float> (loop - k) / 64.0f, 1.0f });
        // The shutter mix rises linearly as (t + 1)/240, crossfading from the dry -0.5 to the
        // loop.
        const float sm = std::min (static_cast<float> (t + 1) / static_cast<float> (ramp), 1.0f);
        // The tolerance is looser while the ramp runs, where smoothing rounding shows up.
        const float tolerance = t < ramp ? 1.0e-4f : 1.0e-6f;
        // The loop replays the last 6000 of the 10000 history samples.
        const int source = prefix - loop + k;

        ASSERT_NEAR (held.getSample (0, t), fade * testLeft (source) * sm - 0.5f * (1.0f - sm), tolerance) << t;
        ASSERT_NEAR (held.getSample (1, t), fade * testRight (source) * sm - 0.5f * (1.0f - sm), tolerance) << t;
    }

    // Off again: the loop fades out over the ramp, then the input passes and the history records again.
    p.shutterOn = false;
    juce::AudioBuffer<float> after (2, 1000);
    fillConstant (after, 0.25f);
    fx.process (after, p);

    EXPECT_FALSE (fx.repeating);
    // Recording resumes only after the 240-sample fade-out, so 760 new samples follow the 10000.
    EXPECT_EQ (fx.ringWrite, prefix + 1000 - ramp);

    for (int t = ramp; t < after.getNumSamples(); ++t)
    {
        ASSERT_EQ (after.getSample (0, t), 0.25f) << t;
        ASSERT_EQ (after.getSample (1, t), 0.25f) << t;
    }
}

//==============================================================================
TEST (MasterEffectsTest, GrainsWithoutSprayReplayTheInputOneGrainLengthBack)
{
    // At 48 kHz, 80 ms is 3840 samples and the wet mix ramps over 50 ms, which is 2400 samples.
    constexpr int grainLen = 3840, n = 20000, wetRamp = 2400; // 80 ms and 50 ms at 48 kHz

    MasterEffects fx;
    fx.prepare (48000.0);

    MasterEffectsParams p;
    p.grainOn = true;
    p.grainSizeMs = 80.0f;
    p.grainSpray = 0.0f;
    p.grainMix = 1.0f;

    juce::AudioBuffer<float> buffer (2, n);
    fillTest (buffer);
    fx.process (buffer, p);

    // Hann windows every half window sum to one, so the cloud is the input, delayed.
    for (int t = wetRamp; t < n; ++t)
    {
        // Before one grain length has passed, grains read history that was never written, so the
        // output is expected to be silent.
        const float expectedL = t >= grainLen ? testLeft (t - grainLen) : 0.0f;
        const float expectedR = t >= grainLen ? testRight (t - grainLen) : 0.0f;
        ASSERT_NEAR (buffer.getSample (0, t), expectedL, 2.0e-5f) << t;
        ASSERT_NEAR (buffer.getSample (1, t), expectedR, 2.0e-5f) << t;
    }

    const int srcLen = fx.grainSource.getNumSamples();
    int active = 0;

    for (const auto& g : fx.grains)
    {
        if (! g.active)
            continue;

        ++active;
        // position counts samples played, so subtracting it from n gives the block time at which
        // the grain began.
        const int startedAt = n - g.position;
        // Grains start every half grain, at 1920-sample steps, and each reads exactly one grain
        // length back in the wrapped source.
        EXPECT_EQ (startedAt % (grainLen / 2), 0);
        EXPECT_EQ (g.start, (startedAt - grainLen + srcLen) % srcLen);
        EXPECT_EQ (g.length, grainLen);
        EXPECT_FALSE (g.reverse);
        EXPECT_EQ (g.pan, 0.0f);
    }

    // Overlap by half a grain means two grains are playing at the end.
    EXPECT_EQ (active, 2);
}

TEST (MasterEffectsTest, SprayedGrainsStartWithinTheHistory)
{
    // At 8000 Hz, 2 ms is 16 samples, which is raised to 64.
    const struct { double rate; float sizeMs; } cases[] = {
        { 8000.0, 300.0f },
        { 8000.0, 10.0f },
        { 8000.0, 2.0f },      // below the 64-sample minimum
        { 8000.0, 1400.0f },   // long enough to reach the far end of the history
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.sizeMs << " ms");
        MasterEffects fx;
        fx.prepare (c.rate);
        fx.setRandomSeed (7);

        MasterEffectsParams p;
        p.grainOn = true;
        p.grainSizeMs = c.sizeMs;
        p.grainSpray = 1.0f;
        p.grainMix = 1.0f;

        // Mirrors the expected grain length: milliseconds to samples with a floor of 64.
        const int grainLen = std::max (static_cast<int> (c.sizeMs * 0.001 * c.rate), 64);
        const int srcLen = fx.grainSource.getNumSamples();
        int starts = 0, reversed = 0, lastStart = -1;
        juce::AudioBuffer<float> one (2, 1);

        for (int s = 0; s < 120000; ++s)
        {
            fillTest (one, s);
            fx.process (one, p);

            for (const auto& g : fx.grains)
            {
                // position 1 picks out the grain that started in this one-sample block.
                if (! g.active || g.position != 1)
                    continue;

                // This is the distance from the current write point, wrapped, back to the grain
                // start; the grain must read only history already written and stay clear of the
                // write point.
                const int back = (s % srcLen - g.start + srcLen) % srcLen;
                ASSERT_GE (back, grainLen) << s;
                ASSERT_LE (back, srcLen - grainLen - 2) << s;
                ASSERT_GE (g.pan, -0.5f);
                ASSERT_LT (g.pan, 0.5f);

                if (lastStart >= 0)
                {
                    // Consecutive starts are between a quarter and three quarters of a grain
                    // length apart, with the upper bound rounded up.
                    ASSERT_GE (s - lastStart, grainLen / 4) << s;
                    ASSERT_LE (s - lastStart, (3 * grainLen + 3) / 4) << s;
                }

                lastStart = s;
                ++starts;
                reversed += g.reverse ? 1 : 0;
            }
        }

        ASSERT_GT (starts, 10);

        // The reverse share is checked only with enough starts to be meaningful; it must lie
        // between 30% and 50%.
        if (starts > 200)
        {
            const double share = static_cast<double> (reversed) / starts;
            EXPECT_GT (share, 0.3);
            EXPECT_LT (share, 0.5);
        }
    }
}

//==============================================================================
TEST (MasterEffectsTest, GateLocksToHostPosition)
{
    // With ppq 10.125 and 0.25 beats, the block starts at 40.5 cycles, halfway through; a duty of
    // 0.5 means the gate starts closed.
    const struct { double ppq, beats; float duty; } cases[] = {
        { 0.0, 0.25, 0.5f },
        { 10.125, 0.25, 0.5f },    // starts mid-sixteenth, closed
        { 3.0625, 0.25, 0.5f },
        { 7.2, 0.25, 0.5f },
        { 1.0, 0.5, 0.9f },
        { 2.3, 1.0, 0.1f },
    };

    constexpr double rate = 48000.0, bpm = 120.0;
    // 2 ms at 48 kHz is 96 samples, and five of those is about 480.
    constexpr int margin = 500; // ~5 time constants of the 2 ms envelope

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ppq " << c.ppq << ", " << c.beats << " beats, duty " << c.duty);
        MasterEffects fx;
        fx.prepare (rate);

        MasterEffectsParams p;
        p.gateOn = true;
        p.gateBeats = c.beats;
        p.gateDuty = c.duty;
        p.bpm = bpm;

        // Free-running pre-roll: brings the depth up and leaves the phase anywhere.
        juce::AudioBuffer<float> preRoll (2, 2345);
        fillConstant (preRoll, 1.0f);
        fx.process (preRoll, p);

        p.ppq = c.ppq;
        juce::AudioBuffer<float> buffer (2, 48000);
        fillConstant (buffer, 1.0f);
        fx.process (buffer, p);

        // A cycle here is 60/120 × 48000 × 0.25 = 6000 samples, and the gate is open for the first
        // duty × cycle of each one.
        const double cycle = 60.0 / bpm * rate * c.beats;
        const double openLength = c.duty * cycle;
        int checkedOpen = 0, checkedClosed = 0;

        // From `margin` on, the envelope has left whatever the free-running pre-roll left it at.
        for (int i = margin; i < buffer.getNumSamples(); ++i)
        {
            // ppq/beats counts cycles at the block start; adding i/cycle and keeping the fraction
            // gives the sample's place inside its cycle.
            const double pos = std::fmod (c.ppq / c.beats + i / cycle, 1.0) * cycle;

            // Only samples at least margin into an open or closed stretch are checked, which skips
            // the envelope transitions.
            if (pos >= margin && pos < openLength)
            {
                ASSERT_GT (buffer.getSample (0, i), 0.99f) << i;
                ++checkedOpen;
            }
            else if (pos >= openLength + margin)
            {
                ASSERT_LT (buffer.getSample (1, i), 0.01f) << i;
                ++checkedClosed;
            }
        }

        EXPECT_GT (checkedOpen, 0);
        EXPECT_GT (checkedClosed, 0);
    }
}

TEST (MasterEffectsTest, DriveSaturatesWithNormalisedGain)
{
    // Drive at 0.001 counts as off and leaves the input exact; the other values check the curve,
    // including a 2.0 input being pulled well below full scale.
    const struct { float drive, x, expected; } cases[] = {
        { 0.0f, 0.7f, 0.7f },
        { 0.001f, 0.7f, 0.7f },     // at the threshold: untouched
        { 1.0f, 0.1f, 0.1913038f },
        { 0.5f, 0.5f, 0.3566421f },
        { 0.25f, -0.3f, -0.3702100f },
        { 1.0f, 2.0f, 0.2511886f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "drive " << c.drive << ", x " << c.x);
        MasterEffects fx;
        fx.prepare (44100.0);

        MasterEffectsParams p;
        p.drive = c.drive;
        juce::AudioBuffer<float> buffer (2, 16);
        fillConstant (buffer, c.x);
        fx.process (buffer, p);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), c.expected, 1.0e-6f);
    }
}

TEST (MasterEffectsTest, WidthScalesTheSideSignal)
{
    // With mid (L+R)/2 = 0.2 and side (L-R)/2 = 0.4, the output is mid ± width × side; width 0.5
    // gives 0.4 and 0.0, width 2 gives 1.0 and -0.6, and widths near 1 leave the signal alone.
    const struct { float width, left, right, expectedLeft, expectedRight; } cases[] = {
        { 1.0f, 0.6f, -0.2f, 0.6f, -0.2f },
        { 1.0005f, 0.6f, -0.2f, 0.6f, -0.2f },   // within the dead zone
        { 0.0f, 0.6f, -0.2f, 0.2f, 0.2f },       // mono
        { 0.5f, 0.6f, -0.2f, 0.4f, 0.0f },
        { 2.0f, 0.6f, -0.2f, 1.0f, -0.6f },      // side doubled
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "width " << c.width);
        MasterEffects fx;
        fx.prepare (44100.0);

        MasterEffectsParams p;
        p.width = c.width;
        juce::AudioBuffer<float> buffer (2, 8);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.left, 8);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.right, 8);
        fx.process (buffer, p);

        for (int i = 0; i < 8; ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), c.expectedLeft, 1.0e-6f);
            ASSERT_NEAR (buffer.getSample (1, i), c.expectedRight, 1.0e-6f);
        }
    }
}

TEST (MasterEffectsTest, VinylAddsBoundedNoiseAndCommonCrackles)
{
    const struct { double rate; float amount; } cases[] = {
        { 8000.0, 1.0f }, { 8000.0, 0.5f }, { 44100.0, 1.0f },
    };

    constexpr int seconds = 10;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, amount " << c.amount);
        MasterEffects fx;
        fx.prepare (c.rate);
        fx.setRandomSeed (1234);

        MasterEffectsParams p;
        p.vinylOn = true;
        p.vinylAmount = c.amount;

        // Silent one-sample blocks make the output purely the vinyl layer and let each crackle be
        // observed.
        juce::AudioBuffer<float> one (2, 1);
        int crackles = 0;
        float previous = 0.0f;
        double sideEnergy = 0.0;
        const int total = static_cast<int> (c.rate) * seconds;

        for (int s = 0; s < total; ++s)
        {
            one.clear();
            fx.process (one, p);

            const float left = one.getSample (0, 0), right = one.getSample (1, 0);

            // The crackle is common to both sides; only the noise differs, by at most 2 x 0.04.
            ASSERT_LE (std::abs (left - right), 0.08f * c.amount + 1.0e-6f) << s;
            // Per side, noise is at most 0.04 × amount and the crackle at most 0.3 × amount.
            ASSERT_LE (std::abs (left), 0.04f * c.amount + 0.3f * c.amount + 1.0e-6f) << s;
            sideEnergy += static_cast<double> ((left - right) * (left - right));

            // A rise in fx.crackle is counted as a new crackle.
            if (fx.crackle > previous)
                ++crackles;

            previous = fx.crackle;
        }

        // About 12 crackles per second at full amount; at amount 0.5 over 10 s that is 60,
        // accepted between 39 and 81.
        const double expected = 12.0 * c.amount * seconds;
        EXPECT_GT (crackles, 0.65 * expected);
        EXPECT_LT (crackles, 1.35 * expected);
        // The side RMS must stay above zero, showing the noise differs between channels.
        EXPECT_GT (std::sqrt (sideEnergy / total), 0.001 * c.amount);
    }
}

//==============================================================================
TEST (MasterEffectsTest, MonoOutputIsTheMeanOfTheStereoResult)
{
    MasterEffects stereo, mono;
    stereo.prepare (44100.0);
    mono.prepare (44100.0);
    stereo.setRandomSeed (99);
    mono.setRandomSeed (99);

    // Both processors share a seed; the mono one gets the signal alone and the stereo one gets it
    // on both channels.
    auto p = everythingOn();
    juce::Random noise (5);

    for (int block = 0; block < 6; ++block)
    {
        // The shutter is on in blocks 2 and 3; ppq is -1 until block 5, which gets a host position
        // of 8.4.
        p.shutterOn = block >= 2 && block < 4;
        p.ppq = block == 5 ? 8.4 : -1.0;

        juce::AudioBuffer<float> m (1, 1500);
        fillNoise (m, noise);
        juce::AudioBuffer<float> s (2, 1500);
        s.copyFrom (0, 0, m, 0, 0, 1500);
        s.copyFrom (1, 0, m, 0, 0, 1500);

        stereo.process (s, p);
        mono.process (m, p);

        for (int i = 0; i < 1500; ++i)
            ASSERT_FLOAT_EQ (m.getSample (0, i), (s.getSample (0, i) + s.getSample (1, i)) * 0.5f) << block << ":" << i;
    }
}

TEST (MasterEffectsTest, ResultDoesNotDependOnBlockSizes)
{
    constexpr int total = 30000;
    const auto p = everythingOn();

    MasterEffects whole, pieces;
    whole.prepare (48000.0);
    pieces.prepare (48000.0);
    whole.setRandomSeed (3);
    pieces.setRandomSeed (3);

    juce::AudioBuffer<float> reference (2, total);
    fillTest (reference);
    whole.process (reference, p);

    // The sizes repeat in a cycle that includes 1 and 4096, so block edges fall at many phases of
    // grains, gate and shutter.
    const int sizes[] = { 1, 7, 64, 1000, 517, 4096, 2 };
    int offset = 0;

    for (int b = 0; offset < total; ++b)
    {
        // The last piece is trimmed to whatever remains of the total.
        const int len = std::min (sizes[b % 7], total - offset);
        juce::AudioBuffer<float> piece (2, len);
        fillTest (piece, offset);
        pieces.process (piece, p);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < len; ++i)
                ASSERT_FLOAT_EQ (piece.getSample (c, i), reference.getSample (c, offset + i)) << offset + i;

        offset += len;
    }
}

TEST (MasterEffectsTest, OutputStaysFiniteAcrossRatesAndExtremes)
{
    // loud pushes short grains, full drive and width, and 999 BPM; slow uses long grains, mono
    // width, and 1 BPM, below the 20 BPM floor.
    auto loud = everythingOn();
    loud.gateBeats = 0.125;
    loud.gateDuty = 0.9f;
    loud.grainSizeMs = 10.0f;
    loud.grainSpray = 1.0f;
    loud.grainMix = 1.0f;
    loud.vinylAmount = 1.0f;
    loud.drive = 1.0f;
    loud.width = 2.0f;
    loud.bpm = 999.0;

    auto slow = loud;
    slow.shutterBeats = 1.0;
    slow.gateBeats = 1.0;
    slow.gateDuty = 0.1f;
    slow.grainSizeMs = 300.0f;
    slow.width = 0.0f;
    slow.bpm = 1.0;

    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto* base : { &loud, &slow })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (base == &loud ? "fast" : "slow"));
            MasterEffects fx;
            fx.prepare (rate);
            juce::Random noise (11);
            auto p = *base;

            for (int block = 0; block < 8; ++block)
            {
                // The shutter turns on every third block, and ppq alternates between free running
                // and far host positions.
                p.shutterOn = (block % 3) == 1;
                p.ppq = block % 2 == 0 ? -1.0 : 1000.0 + block * 0.37;

                juce::AudioBuffer<float> buffer (2, 4096);
                fillNoise (buffer, noise);
                // Noise is raised fourfold to stress drive and width.
                buffer.applyGain (4.0f);
                fx.process (buffer, p);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i)
                    {
                        const float v = buffer.getSample (c, i);
                        ASSERT_TRUE (std::isfinite (v)) << block << ":" << i;
                        ASSERT_LT (std::abs (v), 10.0f) << block << ":" << i;
                    }
            }
        }
    }
}

TEST (MasterEffectsTest, FastPathEqualsThePlainStage)
{
    // A fixed seed makes every scene and draw repeatable.
    juce::Random random (2026);
    // Few grain sizes, so that grains of an earlier length are still playing
    // when that length comes back.
    const float grainSizes[] = { 10.0f, 45.0f, 80.0f, 300.0f };

    // Each draw sometimes lands exactly on neutral values, such as spray 0, drive 0 or width 1, so
    // the paths that skip a stage are also compared.
    const auto draw = [&]
    {
        MasterEffectsParams p;
        p.shutterOn = random.nextInt (3) == 0;
        p.shutterBeats = ondel::syncDivisionBeats[random.nextInt (4)];
        p.gateOn = random.nextBool();
        p.gateBeats = ondel::syncDivisionBeats[random.nextInt (4)];
        p.gateDuty = 0.1f + 0.8f * random.nextFloat();
        p.grainOn = random.nextInt (4) != 0;
        p.grainSizeMs = grainSizes[random.nextInt (4)];
        p.grainSpray = random.nextInt (4) == 0 ? 0.0f : random.nextFloat();
        p.grainMix = random.nextFloat();
        p.vinylOn = random.nextBool();
        p.vinylAmount = random.nextFloat();
        p.drive = random.nextInt (3) == 0 ? 0.0f : random.nextFloat();
        p.width = random.nextInt (3) == 0 ? 1.0f : 2.0f * random.nextFloat();
        p.bpm = 60.0 + 140.0 * random.nextDouble();
        p.ppq = random.nextBool() ? -1.0 : 64.0 * random.nextDouble();
        return p;
    };

    for (int scene = 0; scene < 12; ++scene)
    {
        // Sample rates cycle through three values, and channel count alternates between stereo and
        // mono.
        const double rate = scene % 3 == 0 ? 44100.0 : scene % 3 == 1 ? 48000.0 : 96000.0;
        const int channels = scene % 2 == 0 ? 2 : 1;
        SCOPED_TRACE (testing::Message() << "scene " << scene << ", " << rate << " Hz, " << channels << " channels");

        MasterEffects fast, plain;

        for (auto* fx : { &fast, &plain })
        {
            fx->prepare (rate);
            fx->setRandomSeed (scene);
        }

        // Both processors go to the helper with the same generator and parameter draw, one through
        // process and one through the plain reference stage.
        fastpath::expectSameAsPlain<MasterEffectsParams> (
            random, channels, 80, draw, [&] (auto& b, const auto& p) { fast.process (b, p); },
            [&] (auto& b, const auto& p) { plain::processMasterEffects (plain, b, p); });

        // Equal seeds afterwards show that both paths consumed the same number of random draws.
        EXPECT_EQ (fast.random.getSeed(), plain.random.getSeed());
    }
}
