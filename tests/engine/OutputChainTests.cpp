/*
 * Tests pin down OutputChain, a chain that applies a tempo-synced delay with damped feedback, a
 * rate-limited filter swept by an LFO, bit reduction, sample-and-hold downsampling and gain to
 * each block in place. Each test prepares a chain for a rate, calls process with an
 * OutputChainParams, and checks the output or the chain's exposed state: delayLine, delaySamples,
 * cutoff, filter, lfoPhase, gain, mix, firstBlock and writeIndex. Many expected values come from a
 * second run of the same settings with wet at zero, so subtracting that dry run from the wet run
 * leaves only the echo. prepare must come before process, and calling it again has to return a
 * used chain to a fresh start. The last two tests check ondel::roundHalfAway and the whole chain,
 * bit for bit, against the plain versions in tests/support.
 */
#include "engine/OutputChain.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FastPathCheck.h"
#include "tests/support/PlainOutputChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using fixtures::fillConstant;
using fixtures::fillNoise;
using ondel::OutputChain;
using ondel::OutputChainParams;

// Unity path: no delay heard, no reduction, 0 dB.
OutputChainParams cleanParams()
{
    OutputChainParams p;
    // With wet at zero nothing of the delay is heard. A run with these settings is the dry
    // reference that the echo tests subtract from their wet runs.
    p.wet = 0.0f;
    p.feedback = 0.0f;
    return p;
}

// A unit impulse at sample 0 on every channel. clear comes first because a juce::AudioBuffer built
// with a size starts with undefined contents.
juce::AudioBuffer<float> impulse (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();

    for (int c = 0; c < channels; ++c)
        b.setSample (c, 0, 1.0f);

    return b;
}

// Each call builds and prepares a new chain, so no state carries over between calls. The input is
// taken by value, processed in place and returned, so the caller's buffer stays unchanged.
juce::AudioBuffer<float> run (double rate, const OutputChainParams& p, juce::AudioBuffer<float> input)
{
    OutputChain chain;
    chain.prepare (rate);
    chain.process (input, p);
    return input;
}

} // namespace

//==============================================================================
TEST (OutputChainTest, DelayChoicesTruncateAndClamp)
{
    // The choice is cut to a whole number, clamped to 0..5 and used as an index into the beat
    // table. For example, 4.99 becomes 4, which is 1.5 beats. -2 clamps to 0, which is 0.25 beats,
    // and 17 clamps to 5, which is 2 beats.
    const struct { float choice; double beats; } cases[] = {
        { -2.0f, 0.25 }, { 0.0f, 0.25 }, { 1.5f, 0.5 }, { 2.0f, 0.75 }, { 3.0f, 1.0 },
        { 4.99f, 1.5 }, { 5.0f, 2.0 }, { 17.0f, 2.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ondel::delayTimeToBeats (c.choice), c.beats) << "choice " << c.choice;
}

// A block with no samples or no channels must not use up the ramp-free first block or move the
// write position. Otherwise the first real block after prepare would ramp.
TEST (OutputChainTest, EmptyBlocksChangeNothing)
{
    OutputChain chain;
    chain.prepare (48000.0);

    juce::AudioBuffer<float> noSamples (2, 0);
    chain.process (noSamples, cleanParams());
    juce::AudioBuffer<float> noChannels (0, 128);
    chain.process (noChannels, cleanParams());

    EXPECT_TRUE (chain.firstBlock);
    EXPECT_EQ (chain.writeIndex, 0);
}

TEST (OutputChainTest, DelayTimeFollowsTempoWithinTheLine)
{
    // This marker stands for an expectation that depends on rate. It is resolved below to the
    // prepared line's length minus 4.
    constexpr double lineEnd = -1.0; // delay line length - 4

    // The expected delay is 60 / bpm × beats × rate. For example, 120 BPM at 1 beat is 0.5 s,
    // which is 24000 samples at 48 kHz. At 10 BPM the tempo counts as 20, so 3 s × 0.25 = 0.75 s,
    // which is 36000 samples. 0 BPM likewise becomes 20, and 2 beats at 20 BPM is 6 s, which is
    // clamped to the line.
    const struct { double rate, bpm, beats, expected; } cases[] = {
        { 48000.0, 120.0, 1.0, 24000.0 },
        { 48000.0, 120.0, 0.25, 6000.0 },
        { 44100.0, 90.0, 0.75, 22050.0 },
        { 48000.0, 10.0, 0.25, 36000.0 },       // tempo counts as at least 20 BPM
        { 8000.0, 1000.0, 0.25, 120.0 },
        { 8000.0, 1.0e6, 0.25, 1.0 },           // never below one sample
        { 48000.0, 20.0, 2.0, lineEnd },        // 6 s does not fit the 4.5 s line
        { 384000.0, 0.0, 2.0, lineEnd },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.bpm << " BPM, " << c.beats << " beats");
        OutputChain chain;
        chain.prepare (c.rate);

        auto p = cleanParams();
        p.bpm = c.bpm;
        p.delayBeats = c.beats;
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        chain.process (buffer, p);

        const int dl = chain.delayLine.getNumSamples();
        // The line holds 4.5 s plus 4 samples, so at 48 kHz it has 216004 samples and allows a
        // longest delay of 216000.
        EXPECT_EQ (dl, static_cast<int> (4.5 * c.rate) + 4);
        // The target is already reached after one 32-sample block because the first block after
        // prepare takes its values without ramping.
        EXPECT_FLOAT_EQ (chain.delaySamples.getCurrentValue(),
                         static_cast<float> (c.expected == lineEnd ? dl - 4 : c.expected));
    }
}

TEST (OutputChainTest, EchoIsTheUndampedSignalOneDelayLater)
{
    // Each delay in samples follows from 60 / bpm × beats × rate. For example, 6400 BPM at a
    // quarter beat is 2.34375 ms, which is 112.5 samples at 48 kHz. 20 BPM at 2 beats would be
    // 288000 samples, so it is clamped to 216000.
    const struct { double rate, bpm, beats; double delay; } cases[] = {
        { 48000.0, 7200.0, 0.25, 100.0 },
        { 48000.0, 6400.0, 0.25, 112.5 },       // between two samples
        { 44100.0, 441.0, 0.5, 3000.0 },
        { 48000.0, 20.0, 2.0, 216000.0 },       // the longest the line allows
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "delay " << c.delay);
        // The 400 extra samples leave room for the whole echo of the impulse after the delay.
        const int n = static_cast<int> (c.delay) + 400;

        auto dryParams = cleanParams();
        dryParams.bpm = c.bpm;
        dryParams.delayBeats = c.beats;
        auto wetParams = dryParams;
        wetParams.wet = 1.0f;

        const auto dry = run (c.rate, dryParams, impulse (2, n));
        const auto wet = run (c.rate, wetParams, impulse (2, n));

        // With a fractional delay the echo is interpolated linearly between two dry samples. For
        // example, 112.5 gives whole = 112 and frac = 0.5, an even mix of dry at i - 112 and i -
        // 113.
        const int whole = static_cast<int> (c.delay);
        const float frac = static_cast<float> (c.delay - whole);

        auto dryAt = [&] (int ch, int i) { return i >= 0 ? dry.getSample (ch, i) : 0.0f; };

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float echo = (1.0f - frac) * dryAt (ch, i - whole) + frac * dryAt (ch, i - whole - 1);
                // wet minus dry equals the echo, so wet at 1 adds the echo on top of the dry
                // signal instead of replacing it. The first echo is not filtered.
                ASSERT_NEAR (wet.getSample (ch, i) - dry.getSample (ch, i), echo, 1.0e-5f) << ch << ":" << i;
            }
    }
}

TEST (OutputChainTest, FeedbackPassesA5kHzOnePoleOnly)
{
    constexpr double rate = 48000.0;
    // 7200 BPM at a quarter beat is exactly 100 samples at 48 kHz. Three delays' worth of samples
    // hold the impulse, the first echo at 100 and the second at 200.
    constexpr int delay = 100, n = 3 * delay;
    constexpr float feedback = 0.5f;

    auto dryParams = cleanParams();
    dryParams.bpm = 7200.0;
    dryParams.delayBeats = 0.25;
    auto wetParams = dryParams;
    wetParams.wet = 1.0f;
    wetParams.feedback = feedback;

    const auto dry = run (rate, dryParams, impulse (1, n));
    const auto wet = run (rate, wetParams, impulse (1, n));

    // The first echo, smoothed by a 5 kHz one-pole, is what comes back a second time.
    const float coef = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 5000.0f / static_cast<float> (rate));
    // This rebuilds the 5 kHz one-pole over the dry output. At 48 kHz, coef = 1 -
    // exp(-2π·5000/48000) ≈ 0.48, so state moves about 48% of the way toward each input sample.
    std::vector<float> smoothed (static_cast<size_t> (n), 0.0f);
    float state = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        state += (dry.getSample (0, i) - state) * coef;
        smoothed[static_cast<size_t> (i)] = state;
    }

    for (int i = 0; i < n; ++i)
    {
        // Only two echoes fit: a third would land at sample 300, which equals n. The first echo is
        // dry delayed unchanged; the second is feedback times the smoothed dry signal, delayed
        // twice.
        const float firstEcho = i >= delay ? dry.getSample (0, i - delay) : 0.0f;
        const float secondEcho = i >= 2 * delay ? feedback * smoothed[static_cast<size_t> (i - 2 * delay)] : 0.0f;
        ASSERT_NEAR (wet.getSample (0, i) - dry.getSample (0, i), firstEcho + secondEcho, 1.0e-5f) << i;
    }
}

//==============================================================================
TEST (OutputChainTest, CutoffIsLimitedByRate)
{
    // The cutoff is clamped between 20 Hz and the lower of 20 kHz and 0.45 × rate. For example, 32
    // kHz allows 14400 and 8 kHz allows 3600. At 48 kHz the rate bound would be 21600, so 20000
    // applies.
    const struct { double rate; float cutoff, expected; } cases[] = {
        { 32000.0, 20000.0f, 14400.0f },    // 0.45 x rate
        { 48000.0, 20000.0f, 20000.0f },
        { 48000.0, 25000.0f, 20000.0f },
        { 8000.0, 5000.0f, 3600.0f },
        { 44100.0, 1000.0f, 1000.0f },
        { 48000.0, 5.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, cutoff " << c.cutoff);
        OutputChain chain;
        chain.prepare (c.rate);

        auto p = cleanParams();
        p.cutoffHz = c.cutoff;
        juce::AudioBuffer<float> buffer (2, 40);
        buffer.clear();
        chain.process (buffer, p);

        EXPECT_FLOAT_EQ (chain.cutoff.getCurrentValue(), c.expected);
        // The filter's own cutoff must also reach the clamped value within this first block, not
        // just the smoothed value.
        EXPECT_NEAR (chain.filter.getCutoffFrequency(), c.expected, c.expected * 1.0e-5f);
    }
}

TEST (OutputChainTest, LfoSweepsUpToThreeOctavesEvery16Samples)
{
    constexpr double rate = 48000.0;
    constexpr float lfoRate = 20.0f;
    // The phase advances by lfoRate / rate per sample, which is 20 / 48000 here.
    const double inc = lfoRate / rate;

    // The expected cutoff is cutoff × 2^(sin(2π·phase) × 3 × depth), clamped as above. At phase
    // 0.25 the sine is 1, so 1000 becomes 8000. At depth 0.5 it becomes 1000 × 2^1.5 ≈ 2828.43. At
    // phase 0.75, 100 Hz would fall to 12.5 Hz, so it is held at 20.
    const struct { double phase; float depth, cutoff; int blockLength; double expected; } cases[] = {
        { 0.0, 1.0f, 1000.0f, 1, 1000.0 },
        { 0.25, 1.0f, 1000.0f, 1, 8000.0 },
        { 0.75, 1.0f, 1000.0f, 1, 125.0 },
        { 0.25, 0.5f, 1000.0f, 1, 2828.4271 },
        { 0.25, 1.0f, 5000.0f, 1, 20000.0 },    // limited at the top
        { 0.75, 1.0f, 100.0f, 1, 20.0 },        // and at the bottom
        { 0.25, 0.0f, 1000.0f, 1, 1000.0 },
        // within a block the coefficients move on samples 0, 16, 32, ...
        { 0.1, 1.0f, 1000.0f, 16, 1000.0 * std::pow (2.0, std::sin (juce::MathConstants<double>::twoPi * 0.1) * 3.0) },
        { 0.1, 1.0f, 1000.0f, 17, 1000.0 * std::pow (2.0, std::sin (juce::MathConstants<double>::twoPi * (0.1 + 16 * inc)) * 3.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "phase " << c.phase << ", depth " << c.depth << ", block " << c.blockLength);
        OutputChain chain;
        chain.prepare (rate);
        // Setting the phase directly lets each case start the LFO at a chosen point of its cycle.
        chain.lfoPhase = c.phase;

        auto p = cleanParams();
        p.cutoffHz = c.cutoff;
        p.lfoDepth = c.depth;
        p.lfoRateHz = lfoRate;
        juce::AudioBuffer<float> buffer (2, c.blockLength);
        buffer.clear();
        chain.process (buffer, p);

        EXPECT_NEAR (chain.filter.getCutoffFrequency(), c.expected, c.expected * 1.0e-4);
        // The phase advances with every sample of the block, even at depth zero. For example, 17
        // samples add 17 × 20 / 48000.
        EXPECT_NEAR (chain.lfoPhase, c.phase + c.blockLength * inc, 1.0e-12);
    }
}

TEST (OutputChainTest, CutoffGlidesByAConstantFactor)
{
    OutputChain chain;
    chain.prepare (48000.0);
    // The first one-sample block sets 1 kHz with no ramp, so the glide below starts from a settled
    // value.
    auto p = cleanParams();
    p.cutoffHz = 1000.0f;
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.clear();
    chain.process (buffer, p);

    // Half of the 30 ms ramp from 1 kHz to 4 kHz lands on the geometric middle.
    p.cutoffHz = 4000.0f;
    // 720 samples is half of the 30 ms ramp at 48 kHz, which is 1440 samples. A constant-factor
    // glide is at √(1000 × 4000) = 2000 there, not at the linear midpoint 2500.
    juce::AudioBuffer<float> half (2, 720);
    half.clear();
    chain.process (half, p);
    EXPECT_NEAR (chain.cutoff.getCurrentValue(), 2000.0f, 0.5f);

    chain.process (half, p);
    EXPECT_FLOAT_EQ (chain.cutoff.getCurrentValue(), 4000.0f);
    EXPECT_FALSE (chain.cutoff.isSmoothing());
}

TEST (OutputChainTest, FilterTypeSelectsResponse)
{
    // Types 0, 1 and 2 choose low-, high- and band-pass. Any other value falls back to low-pass.
    // The gains are read at DC and at the Nyquist frequency.
    const struct { int type; float dcGain, nyquistGain; } cases[] = {
        { 0, 1.0f, 0.0f },    // low-pass
        { 1, 0.0f, 1.0f },    // high-pass
        { 2, 0.0f, 0.0f },    // band-pass
        { 7, 1.0f, 0.0f },    // anything else: low-pass
        { -1, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type);
        auto p = cleanParams();
        p.filterType = c.type;
        p.cutoffHz = 1000.0f;

        // 4000 samples let the filter settle, so the last sample over the input level gives the DC
        // gain.
        juce::AudioBuffer<float> dc (2, 4000);
        fillConstant (dc, 0.5f);
        dc = run (48000.0, p, dc);
        EXPECT_NEAR (dc.getSample (0, 3999) / 0.5f, c.dcGain, 1.0e-3f);

        // Alternating ±0.5 on every sample is a tone at the Nyquist frequency.
        juce::AudioBuffer<float> alternating (2, 4000);

        for (int i = 0; i < 4000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                alternating.setSample (ch, i, (i % 2 == 0) ? 0.5f : -0.5f);

        alternating = run (48000.0, p, alternating);
        EXPECT_NEAR (std::abs (alternating.getSample (1, 3999)) / 0.5f, c.nyquistGain, 1.0e-3f);
    }
}

//==============================================================================
TEST (OutputChainTest, SixteenBitsLeaveTheSignalUntouched)
{
    // A settled DC level passes the low-pass exactly; 15 bits would move it by up to 3e-5.
    for (int bits : { 16, 24 })
    {
        auto p = cleanParams();
        p.bits = bits;
        juce::AudioBuffer<float> dc (2, 2000);
        fillConstant (dc, 0.1234567f);
        dc = run (48000.0, p, dc);
        EXPECT_NEAR (dc.getSample (0, 1999), 0.1234567f, 1.0e-6f) << bits;
    }

    auto p = cleanParams();
    p.bits = 15;
    juce::AudioBuffer<float> dc (2, 2000);
    fillConstant (dc, 0.1234567f);
    dc = run (48000.0, p, dc);
    // 15 bits gives a step of 2 / 32767 ≈ 6.1e-5. 0.1234567 lies between two steps, so the output
    // moves off it by more than 1e-6.
    EXPECT_GT (std::abs (dc.getSample (0, 1999) - 0.1234567f), 1.0e-6f);
}

TEST (OutputChainTest, BitReductionQuantisesToItsStep)
{
    // The step is 2 / (2^bits - 1). For example, 4 bits gives 2/15. Bit counts below 1 count as 1,
    // so -3 gives the same step of 2 as 1 bit.
    const struct { int bits; float step; } cases[] = {
        { 1, 2.0f }, { -3, 2.0f }, { 2, 2.0f / 3.0f }, { 4, 2.0f / 15.0f }, { 8, 2.0f / 255.0f }, { 15, 2.0f / 32767.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bits << " bits");
        auto p = cleanParams();
        p.bits = c.bits;

        juce::AudioBuffer<float> sine (2, 4800);

        for (int i = 0; i < 4800; ++i)
            for (int ch = 0; ch < 2; ++ch)
                sine.setSample (ch, i, static_cast<float> (1.5 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 48000.0)));

        sine = run (48000.0, p, sine);
        int nonZero = 0;

        for (int i = 0; i < 4800; ++i)
        {
            const float v = sine.getSample (0, i);
            const float steps = v / c.step;
            ASSERT_NEAR (steps, std::round (steps), std::max (1.0e-4f, std::abs (steps) * 1.0e-6f)) << i;

            // With one bit only -2, 0 and 2 are allowed, so levels past the input's full scale can
            // appear.
            if (c.step == 2.0f)
            {
                ASSERT_TRUE (v == -2.0f || v == 0.0f || v == 2.0f) << i << ": " << v;
            }

            nonZero += v != 0.0f ? 1 : 0;
        }

        // More than 1000 non-zero samples show that the sine was not quantised down to silence.
        EXPECT_GT (nonZero, 1000);
    }
}

TEST (OutputChainTest, DownsampleHoldsAtFractionalIntervals)
{
    // A new value is held every factor samples, with the fraction carried forward. 2.5 alternates
    // intervals of 2 and 3. 1.25 gives 1, 1, 1, 2, which is 5 samples for every 4 holds. Factors
    // below 1 count as 1.
    const struct { float factor; std::vector<int> intervals; } cases[] = {
        { 1.0f, { 1 } },
        { 0.3f, { 1 } },          // below 1 counts as 1
        { 2.0f, { 2 } },
        { 2.5f, { 2, 3 } },
        { 3.0f, { 3 } },
        { 1.25f, { 1, 1, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "factor " << c.factor);
        auto p = cleanParams();
        p.cutoffHz = 5000.0f;
        p.downsample = c.factor;

        // A rising ramp stays rising through the low-pass, so every new held value differs.
        juce::AudioBuffer<float> ramp (1, 2000);

        for (int i = 0; i < 2000; ++i)
            ramp.setSample (0, i, static_cast<float> (i) * 1.0e-4f);

        ramp = run (48000.0, p, ramp);

        std::vector<int> changes;

        for (int i = 1; i < 2000; ++i)
            if (ramp.getSample (0, i) != ramp.getSample (0, i - 1))
                changes.push_back (i);

        ASSERT_GT (changes.size(), 100u);
        // The first change comes no later than the longest interval, ceil(factor). For 2.5 that is
        // sample 3.
        EXPECT_LE (changes.front(), static_cast<int> (std::ceil (std::max (c.factor, 1.0f))));

        for (size_t k = 1; k < changes.size(); ++k)
            ASSERT_EQ (changes[k] - changes[k - 1], c.intervals[(k - 1) % c.intervals.size()]) << "change " << k;
    }
}

//==============================================================================
TEST (OutputChainTest, FirstBlockAfterPrepareTakesValuesWithoutRamps)
{
    constexpr double rate = 48000.0;
    juce::Random noise (21);
    juce::AudioBuffer<float> input (2, 2048);
    fillNoise (input, noise, 0.5f);

    auto reference = cleanParams();
    auto quieter = reference;
    quieter.gainDb = -6.0f;
    quieter.wet = 0.5f;
    quieter.bpm = 100.0;
    quieter.delayBeats = 1.5;

    OutputChain a, b;
    a.prepare (rate);
    b.prepare (rate);

    // Stale values from an earlier run must not leak into the next start.
    {
        auto stale = quieter;
        stale.gainDb = 12.0f;
        stale.wet = 1.0f;
        stale.delayBeats = 0.25;
        auto scratch = input;
        b.process (scratch, stale);
        // This second prepare must discard the 12 dB gain, full wet level and quarter-beat delay
        // just used, so b starts like the fresh chain a.
        b.prepare (rate);
    }

    auto outA = input, outB = input;
    a.process (outA, reference);
    b.process (outB, quieter);

    EXPECT_FLOAT_EQ (b.gain.getCurrentValue(), juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_FLOAT_EQ (b.mix.getCurrentValue(), 0.5f);
    // 43200 = 60 / 100 BPM × 1.5 beats × 48000.
    EXPECT_FLOAT_EQ (b.delaySamples.getCurrentValue(), 43200.0f);
    EXPECT_FALSE (b.gain.isSmoothing() || b.mix.isSmoothing() || b.delaySamples.isSmoothing());

    // The echo is 43200 samples away, so this block is the dry path at the new gain from sample 0.
    const float g = juce::Decibels::decibelsToGain (-6.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR (outB.getSample (ch, i), outA.getSample (ch, i) * g, 1.0e-6f) << i;

    // Later changes ramp over 20 ms.
    quieter.gainDb = -12.0f;
    auto nextA = input, nextB = input;
    a.process (nextA, reference);
    b.process (nextB, quieter);

    const float g2 = juce::Decibels::decibelsToGain (-12.0f);
    // A 20 ms ramp is 960 samples at 48 kHz. At sample 5 the ratio is still near -6 dB (about
    // 0.50), well above g2 ≈ 0.25. By sample 1500 the ramp has ended.
    EXPECT_GT (nextB.getSample (0, 5) / nextA.getSample (0, 5), g2 + 0.2f);
    EXPECT_NEAR (nextB.getSample (0, 1500) / nextA.getSample (0, 1500), g2, 1.0e-4f);
}

TEST (OutputChainTest, MonoMatchesTheLeftChannelOfStereo)
{
    // Every stage is active with unusual values, so any mixing between channels would change the
    // left output and break the match with mono.
    OutputChainParams p;
    p.filterType = 2;
    p.cutoffHz = 2500.0f;
    p.resonance = 3.0f;
    p.lfoDepth = 0.7f;
    p.lfoRateHz = 3.0f;
    p.bits = 6;
    p.downsample = 3.7f;
    p.delayBeats = 0.25;
    p.feedback = 0.8f;
    p.wet = 0.6f;
    p.gainDb = -3.0f;
    p.bpm = 140.0;

    OutputChain stereo, mono;
    stereo.prepare (44100.0);
    mono.prepare (44100.0);
    juce::Random noise (8);

    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<float> s (2, 1000);
        fillNoise (s, noise);
        juce::AudioBuffer<float> m (1, 1000);
        // The mono chain gets the same noise as the stereo chain's left channel, block after
        // block.
        m.copyFrom (0, 0, s, 0, 0, 1000);

        stereo.process (s, p);
        mono.process (m, p);

        for (int i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ (m.getSample (0, i), s.getSample (0, i)) << block << ":" << i;
    }
}

TEST (OutputChainTest, ResultDoesNotDependOnBlockSizes)
{
    OutputChainParams p;
    p.cutoffHz = 3000.0f;
    p.resonance = 2.0f;
    p.bits = 10;
    p.downsample = 2.3f;
    p.delayBeats = 0.5;
    p.feedback = 0.7f;
    p.wet = 0.5f;
    p.gainDb = 2.0f;

    constexpr int total = 40000;
    juce::Random noise (4);
    juce::AudioBuffer<float> input (2, total);
    fillNoise (input, noise);

    OutputChain whole, pieces;
    whole.prepare (48000.0);
    pieces.prepare (48000.0);

    auto reference = input;
    whole.process (reference, p);

    // LFO off, so the 16-sample coefficient grid cannot tell block borders apart.
    const int sizes[] = { 1, 13, 16, 480, 3, 4096, 777 };
    int offset = 0;

    for (int b = 0; offset < total; ++b)
    {
        // Piece sizes cycle through the list until 40000 samples are used. Each piece must match
        // the same stretch of the single-block run, so all state has to carry across block borders
        // unchanged.
        const int len = std::min (sizes[b % 7], total - offset);
        juce::AudioBuffer<float> piece (2, len);

        for (int c = 0; c < 2; ++c)
            piece.copyFrom (c, 0, input, c, offset, len);

        pieces.process (piece, p);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < len; ++i)
                ASSERT_FLOAT_EQ (piece.getSample (c, i), reference.getSample (c, offset + i)) << offset + i;

        offset += len;
    }
}

TEST (OutputChainTest, OutputStaysFiniteAcrossRatesAndExtremes)
{
    OutputChainParams bright;
    bright.filterType = 1;
    bright.cutoffHz = 20000.0f;
    bright.resonance = 8.0f;
    bright.lfoRateHz = 20.0f;
    bright.lfoDepth = 1.0f;
    bright.bits = 1;
    bright.downsample = 40.0f;
    bright.delayBeats = 0.25;
    bright.feedback = 0.95f;
    bright.wet = 1.0f;
    bright.gainDb = 12.0f;
    bright.bpm = 300.0;

    auto dark = bright;
    dark.filterType = 2;
    dark.cutoffHz = 20.0f;
    dark.lfoRateHz = 0.05f;
    dark.bits = 16;
    dark.downsample = 1.0f;
    dark.delayBeats = 2.0;
    dark.gainDb = -24.0f;
    // 0 BPM counts as 20 BPM, so the 2-beat delay becomes 6 s and is clamped to the line.
    dark.bpm = 0.0;

    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto* base : { &bright, &dark })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (base == &bright ? "bright" : "dark"));
            OutputChain chain;
            chain.prepare (rate);
            juce::Random noise (2);
            auto p = *base;

            for (int block = 0; block < 8; ++block)
            {
                // The filter type changes every block, and the delay drops to a quarter beat from
                // block 4. This switches settings while the feedback is already running.
                p.filterType = block % 3;
                p.delayBeats = block < 4 ? base->delayBeats : 0.25;

                juce::AudioBuffer<float> buffer (2, 4096);
                fillNoise (buffer, noise);
                chain.process (buffer, p);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << block << ":" << i;
            }
        }
    }
}

TEST (OutputChainTest, RoundingTakesHalvesAwayFromZero)
{
    // Against the plain form, not std::round itself: MinGW's rounds 0.49999997
    // up to 1, the very platform difference the chain must not have.
    const auto reference = [] (float v) { return plain::roundHalfAway (v); };
    // 0.49999997f is the largest float below 0.5, so rounding half away from zero must give 0.
    EXPECT_EQ (reference (0.49999997f), 0.0f);

    const float values[] = { 0.0f, -0.0f, 0.3f, -0.3f, 0.5f, -0.5f, 0.49999997f, -0.49999997f, 1.5f, -1.5f,
                             2.5f, -2.5f, 126.5f, -127.49f, 8388607.5f, -8388607.5f, 8388608.0f, 1.0e9f,
                             -3.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::denorm_min() };

    for (auto v : values)
        EXPECT_EQ (fastpath::bitsOf (ondel::roundHalfAway (v)), fastpath::bitsOf (reference (v))) << v;

    EXPECT_TRUE (std::isnan (ondel::roundHalfAway (std::numeric_limits<float>::quiet_NaN())));

    juce::Random random (9);

    for (int i = 0; i < 100000; ++i)
    {
        // The scale runs up to 2^29 × 0.5. This covers small fractions and also values past 2^23,
        // where floats have no fractional part.
        const auto v = (random.nextFloat() - 0.5f) * std::pow (2.0f, (float) random.nextInt (30));
        ASSERT_EQ (fastpath::bitsOf (ondel::roundHalfAway (v)), fastpath::bitsOf (reference (v))) << v;
    }
}

TEST (OutputChainTest, FastPathEqualsThePlainChain)
{
    juce::Random random (2027);

    // The parameters cover cutoffs above the 20 kHz limit, every bit count from 1 to 16,
    // downsample factors up to 40 and each of the six beat choices. About a third of draws take
    // the neutral value of a stage.
    const auto draw = [&]
    {
        OutputChainParams p;
        p.filterType = random.nextInt (3);
        p.cutoffHz = random.nextInt (5) == 0 ? 20000.0f : 10.0f + 25000.0f * random.nextFloat();
        p.resonance = 0.5f + 7.5f * random.nextFloat();
        p.lfoRateHz = 0.05f + 20.0f * random.nextFloat();
        p.lfoDepth = random.nextInt (3) == 0 ? 0.0f : random.nextFloat();
        p.bits = random.nextInt (3) == 0 ? 16 : 1 + random.nextInt (16);
        p.downsample = random.nextInt (3) == 0 ? 1.0f : 1.0f + 39.0f * random.nextFloat();
        p.delayBeats = ondel::delayTimeBeats[random.nextInt (6)];
        p.feedback = 0.95f * random.nextFloat();
        p.wet = random.nextInt (3) == 0 ? 0.0f : random.nextFloat();
        p.gainDb = -24.0f + 36.0f * random.nextFloat();
        p.bpm = 60.0 + 140.0 * random.nextDouble();
        return p;
    };

    for (int scene = 0; scene < 12; ++scene)
    {
        // scene % 3 picks the rate and scene % 2 the channel count, so all six combinations occur
        // twice across the 12 scenes.
        const double rate = scene % 3 == 0 ? 44100.0 : scene % 3 == 1 ? 48000.0 : 96000.0;
        const int channels = scene % 2 == 0 ? 2 : 1;
        SCOPED_TRACE (testing::Message() << "scene " << scene << ", " << rate << " Hz, " << channels << " channels");

        OutputChain fast;
        plain::OutputChain plain;
        fast.prepare (rate);
        plain.prepare (rate);

        // The fast and plain chains are prepared for the same rate and passed to the shared helper
        // together with the same random source and draw. Both must produce the same output.
        fastpath::expectSameAsPlain<OutputChainParams> (
            random, channels, 120, draw, [&] (auto& b, const auto& p) { fast.process (b, p); },
            [&] (auto& b, const auto& p) { plain.process (b, p); });
    }
}
