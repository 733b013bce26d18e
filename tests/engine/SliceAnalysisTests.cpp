/*
 * Tests how a sample is cut into slices. makeGridSlices cuts a length into equal truncated parts,
 * and sliceCountForChoice turns a choice value into a power-of-two slice count.
 * detectTransientSlices sums squared samples over 512-sample frames from every channel and picks
 * onset frames against a sensitivity threshold. It keeps onsets a minimum number of frames apart,
 * fills the count limit with the strongest onsets in time order, and may move each start back to a
 * zero crossing on channel zero. The processor's analyseSlices is checked to read the varied
 * sensitivity, and frameSums is checked bit for bit against a plain summation.
 */
#include "engine/SliceAnalysis.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>

namespace
{
// Analysis frame size in samples, so a start given in frames times 512 is a sample offset: frame
// 40 is sample 20480.
constexpr int frame = 512;

// Turns frame indices into sample offsets, e.g. { 0, 40 } gives { 0, 20480 }.
std::vector<int> starts (std::initializer_list<int> frames)
{
    std::vector<int> result;

    for (auto f : frames)
        result.push_back (f * frame);

    return result;
}

/** One burst of one frame at each (frame, amplitude). */
juce::AudioBuffer<float> onsetsAt (int numFrames, std::initializer_list<std::pair<int, float>> onsets,
                                   int numChannels = 2)
{
    std::vector<fixtures::Burst> bursts;

    // Each burst starts on a frame boundary and lasts one whole frame, e.g. (20, 0.8) starts at
    // sample 10240.
    for (const auto& [f, amplitude] : onsets)
        bursts.push_back ({ f * frame, amplitude, frame });

    return fixtures::makeBurstTrain (numChannels, numFrames * frame, bursts);
}

//==============================================================================
struct GridCase
{
    // length is in samples, count is the requested number of slices.
    int length, count;
    std::vector<int> expected;
};

class GridSlices : public ::testing::TestWithParam<GridCase> {};

// Start i is i * length / count truncated: for 1000 and 16, i = 1 gives 62.5, so 62. Duplicate
// starts are kept when length is below count, and a count of zero or below still yields the single
// start 0.
TEST_P (GridSlices, CutsEqualPartsTruncated)
{
    const auto& c = GetParam();
    EXPECT_EQ (ondel::makeGridSlices (c.length, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Examples, GridSlices, ::testing::Values (
    GridCase { 1000, 16, { 0, 62, 125, 187, 250, 312, 375, 437, 500, 562, 625, 687, 750, 812, 875, 937 } },
    GridCase { 10, 16, { 0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 6, 7, 8, 8, 9 } },
    GridCase { 10, 4, { 0, 2, 5, 7 } },
    GridCase { 1000, 1, { 0 } },
    GridCase { 1000, 0, { 0 } },
    GridCase { 1000, -3, { 0 } }));

// INT_MAX * 63 is far beyond int range, so 2113929215 (2147483647 * 63 / 64, truncated) only comes
// out when the product is formed wider than int.
TEST (GridSlicesLong, DoesNotOverflowOnTheLongestBuffers)
{
    const auto slices = ondel::makeGridSlices (INT_MAX, 64);
    ASSERT_EQ (slices.size(), 64u);
    EXPECT_EQ (slices[32], 1073741823);
    EXPECT_EQ (slices[63], 2113929215);
}

//==============================================================================
struct CountCase
{
    float choice;
    int expected;
};

class SliceCountChoice : public ::testing::TestWithParam<CountCase> {};

// The choice is truncated, clamped to 0..4 and used as a shift of 4: 2.7 gives 2, so 16; -7 gives
// 4; 12 gives 64.
TEST_P (SliceCountChoice, TruncatesThenClamps)
{
    EXPECT_EQ (ondel::sliceCountForChoice (GetParam().choice), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Table, SliceCountChoice, ::testing::Values (
    CountCase { -7.0f, 4 }, CountCase { -0.9f, 4 }, CountCase { 0.0f, 4 }, CountCase { 0.99f, 4 },
    CountCase { 1.0f, 8 }, CountCase { 2.7f, 16 }, CountCase { 3.0f, 32 }, CountCase { 3.999f, 32 },
    CountCase { 4.0f, 64 }, CountCase { 4.9f, 64 }, CountCase { 12.0f, 64 }));

//==============================================================================
TEST (TransientSlices, DigitalSilenceIsOneSlice)
{
    // Silence never crosses the threshold at any sensitivity or length, so only the mandatory
    // start at 0 remains.
    for (int channels : { 1, 2 })
        for (int length : { 2048, 44100, 441000 })
            for (float sensitivity : { 0.0f, 1.0f })
                EXPECT_EQ (ondel::detectTransientSlices (fixtures::makeSilence (channels, length), 44100.0,
                                                         sensitivity, 64),
                           std::vector<int> { 0 })
                    << channels << " channels, " << length << " samples, sensitivity " << sensitivity;
}

TEST (TransientSlices, BufferWithoutChannelsIsOneSlice)
{
    // A buffer with samples but no channels has no energy and gives the single start 0.
    EXPECT_EQ (ondel::detectTransientSlices (juce::AudioBuffer<float> (0, 8192), 44100.0, 1.0f, 16),
               std::vector<int> { 0 });
}

// At 8 kHz the spacing is a single frame, so the length alone decides.
struct ShortCase
{
    // length is in samples, onsetFrame is the frame where the one-frame burst begins.
    int length, onsetFrame;
    std::vector<int> expected;
};

class TransientShortSamples : public ::testing::TestWithParam<ShortCase> {};

TEST_P (TransientShortSamples, NeedAtLeast2048SamplesAndAFrameOnEachSide)
{
    const auto& c = GetParam();
    // The burst fills exactly frame onsetFrame, starting at onsetFrame * 512.
    const auto audio = fixtures::makeBurstTrain (1, c.length, { { c.onsetFrame * frame, 0.8f, frame } });
    EXPECT_EQ (ondel::detectTransientSlices (audio, 8000.0, 1.0f, 16), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Lengths, TransientShortSamples, ::testing::Values (
    ShortCase { 2047, 2, { 0 } },
    ShortCase { 2048, 2, { 0, 1024 } },
    ShortCase { 2048, 1, { 0, 512 } },
    ShortCase { 2048, 3, { 0 } },      // the last frame has no successor to compare with
    ShortCase { 2559, 3, { 0 } },      // a partial fifth frame is not analysed
    ShortCase { 2560, 3, { 0, 1536 } }));

// A 440 Hz tone whose level steps up at frame 40.
struct StepCase
{
    float stepDb;
    int expectedSlices;
};

class TransientLevelStep : public ::testing::TestWithParam<StepCase> {};

TEST_P (TransientLevelStep, RisesBelowTheFloorDoNotCount)
{
    const auto stepFrame = 40;
    // Eighty frames of a steady tone at 0.25, so before the step the frame energies stay level.
    auto audio = fixtures::makeSine (2, 80 * frame, 44100.0, 440.0, 0.25f);
    // Decibels to linear gain: 6 dB gives about 1.995 and 1.2 dB about 1.148.
    const auto gain = std::pow (10.0f, GetParam().stepDb / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
        audio.applyGain (ch, stepFrame * frame, audio.getNumSamples() - stepFrame * frame, gain);

    const auto slices = ondel::detectTransientSlices (audio, 44100.0, 1.0f, 16);
    ASSERT_EQ ((int) slices.size(), GetParam().expectedSlices);
    EXPECT_EQ (slices[0], 0);

    if (slices.size() == 2)
    {
        // The start may sit on the step or be moved back by up to 255 samples towards a zero
        // crossing, never after it.
        EXPECT_LE (slices[1], stepFrame * frame);
        EXPECT_GT (slices[1], stepFrame * frame - 256);
    }
}

INSTANTIATE_TEST_SUITE_P (Steps, TransientLevelStep, ::testing::Values (
    StepCase { 0.0f, 1 }, StepCase { 1.2f, 1 }, StepCase { 2.0f, 2 }, StepCase { 6.0f, 2 }));

// Ten onsets whose strength does not follow their order in time.
class TransientCount : public ::testing::TestWithParam<std::pair<int, std::vector<int>>> {};

TEST_P (TransientCount, IsALimitFilledByTheStrongestInTimeOrder)
{
    const auto audio = onsetsAt (230, { { 20, 0.2f }, { 40, 0.9f }, { 60, 0.3f }, { 80, 0.25f }, { 100, 0.8f },
                                        { 120, 0.35f }, { 140, 0.4f }, { 160, 0.7f }, { 180, 0.45f }, { 200, 0.5f } });
    // The count includes the start at 0: with 4, three onsets remain, taken by amplitude (0.9 at
    // 40, 0.8 at 100, 0.7 at 160) and returned sorted by time.
    EXPECT_EQ (ondel::detectTransientSlices (audio, 44100.0, 0.5f, GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P (Counts, TransientCount, ::testing::Values (
    std::make_pair (1, starts ({ 0 })),
    std::make_pair (4, starts ({ 0, 40, 100, 160 })),
    std::make_pair (8, starts ({ 0, 40, 100, 120, 140, 160, 180, 200 })),
    std::make_pair (64, starts ({ 0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200 }))));

TEST (TransientSlices, OfTwoCloseOnsetsOnlyTheStrongerIsPickedAndTheOtherTakesNoSlot)
{
    // 3 frames apart at 44.1 kHz (spacing 5 frames); a weak third onset far away.
    const auto laterStronger = onsetsAt (120, { { 40, 0.3f }, { 43, 0.8f }, { 80, 0.1f } });
    // The weaker onset inside the spacing is dropped without using a slot, so the weakest far
    // onset at frame 80 still fits a count of 3.
    EXPECT_EQ (ondel::detectTransientSlices (laterStronger, 44100.0, 0.5f, 3), starts ({ 0, 43, 80 }));

    const auto earlierStronger = onsetsAt (120, { { 40, 0.8f }, { 43, 0.3f }, { 80, 0.1f } });
    EXPECT_EQ (ondel::detectTransientSlices (earlierStronger, 44100.0, 0.5f, 3), starts ({ 0, 40, 80 }));
}

struct SpacingCase
{
    double sampleRate;
    int distanceFrames;
    bool bothPicked;
};

class TransientSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P (TransientSpacing, IsSixtyMillisecondsInWholeFrames)
{
    const auto& c = GetParam();
    // The second onset follows the first by distanceFrames whole frames.
    const auto second = 30 + c.distanceFrames;
    const auto audio = onsetsAt (64, { { 30, 0.8f }, { second, 0.5f } });
    const auto expected = c.bothPicked ? starts ({ 0, 30, second }) : starts ({ 0, 30 });
    // The spacing is 60 ms rounded down to whole frames: 2646 samples at 44.1 kHz give 5 frames,
    // and 5760 at 96 kHz give 11.
    EXPECT_EQ (ondel::detectTransientSlices (audio, c.sampleRate, 0.5f, 16), expected);
}

INSTANTIATE_TEST_SUITE_P (Rates, TransientSpacing, ::testing::Values (
    SpacingCase { 44100.0, 4, false }, SpacingCase { 44100.0, 5, true },
    SpacingCase { 48000.0, 4, false }, SpacingCase { 48000.0, 5, true },
    SpacingCase { 96000.0, 10, false }, SpacingCase { 96000.0, 11, true }));

class TransientNearStart : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P (TransientNearStart, FrameZeroIsAlwaysASliceSoCloserOnsetsNeverAre)
{
    const auto [onsetFrame, picked] = GetParam();
    const auto audio = onsetsAt (64, { { onsetFrame, 0.9f } });
    // At 44.1 kHz the spacing is 5 frames, so onsets at frames 1 to 4 fall too close to frame 0
    // and are dropped.
    EXPECT_EQ (ondel::detectTransientSlices (audio, 44100.0, 1.0f, 16),
               picked ? starts ({ 0, onsetFrame }) : starts ({ 0 }));
}

INSTANTIATE_TEST_SUITE_P (Frames, TransientNearStart, ::testing::Values (
    std::make_pair (1, false), std::make_pair (2, false), std::make_pair (4, false),
    std::make_pair (5, true), std::make_pair (6, true)));

// One onset among eight frames: flux 0 except frame 6, so the threshold is
// mean + k * deviation = (0.125 + 0.331 k) of the peak, and the peak passes
// for k below 2.65, i.e. sensitivity above 0.126.
class TransientSensitivity : public ::testing::TestWithParam<std::pair<float, bool>> {};

TEST_P (TransientSensitivity, LowersTheThresholdFromThreeToAFifthOfADeviation)
{
    const auto [sensitivity, picked] = GetParam();
    // Eight frames, with the burst at frame 6 so that frame 7 follows it.
    const auto audio = onsetsAt (8, { { 6, 0.8f } });
    EXPECT_EQ (ondel::detectTransientSlices (audio, 44100.0, sensitivity, 16),
               picked ? starts ({ 0, 6 }) : starts ({ 0 }));
}

// Sensitivities outside 0..1 (-1 and 3) give the same result as the end of the range they lie
// past.
INSTANTIATE_TEST_SUITE_P (Values, TransientSensitivity, ::testing::Values (
    std::make_pair (-1.0f, false), std::make_pair (0.0f, false), std::make_pair (0.1f, false),
    std::make_pair (0.15f, true), std::make_pair (1.0f, true), std::make_pair (3.0f, true)));

// The analysis reads "sensitivity" moved by the offsets of the latest draw.
TEST (SliceAnalysis, ReadsTheVariedSensitivity)
{
    // With an amount of 0.5, an offset of +1 lifts raw 0 far enough to pick the onset, and -1
    // drops raw 0.5 low enough to lose it.
    const struct { float raw, offset; bool picked; } cases[] = {
        { 0.0f, 0.0f, false }, { 0.0f, 1.0f, true }, { 0.5f, 0.0f, true }, { 0.5f, -1.0f, false },
    };

    OndelProcessor processor;
    // In this mode analyseSlices produces a start at frame 6, which only transient detection can
    // give here.
    harness::setParameter (processor, ondel::ids::sliceMode, 1.0f);
    auto& vary = processor.vary;
    const auto slot = vary.indexOfParameter (ondel::ids::sensitivity);
    vary.amounts[slot] = 0.5f; // half the range either way
    // Called after the amount is changed so that the vary state reflects it before any analysis.
    vary.updateActiveCount();

    for (const auto& c : cases)
    {
        harness::setParameter (processor, ondel::ids::sensitivity, c.raw);
        vary.offsets[slot] = c.offset;

        ondel::SampleData data;
        data.buffer = std::make_shared<juce::AudioBuffer<float>> (onsetsAt (8, { { 6, 0.8f } }));
        data.sampleRate = 44100.0;
        processor.analyseSlices (data);
        EXPECT_EQ (data.sliceStarts, c.picked ? starts ({ 0, 6 }) : starts ({ 0 })) << c.raw << " moved by " << c.offset;
    }
}

TEST (TransientSlices, EnergyComesFromEveryChannel)
{
    auto audio = onsetsAt (64, { { 20, 0.8f } });
    // Channel 0 is silenced completely, so the onset can only be found through channel 1.
    audio.clear (0, 0, audio.getNumSamples());
    EXPECT_EQ (ondel::detectTransientSlices (audio, 44100.0, 0.5f, 16), starts ({ 0, 20 }));
}

// The onset is picked at frame 2 (1024) at 8 kHz; the samples before it are
// set to lowValue up to `crossing` and to a small positive value from there.
struct CrossingCase
{
    const char* name;
    float lowValue;
    int crossing;
    // Start of the positive run on channel 1; -1 leaves the buffer mono.
    int channel1Crossing; // -1: mono
    int expected;
};

class TransientZeroCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P (TransientZeroCrossing, MovesTheStartBackOnChannelZero)
{
    const auto& c = GetParam();
    const auto numChannels = c.channel1Crossing < 0 ? 1 : 2;
    auto audio = fixtures::makeBurstTrain (numChannels, 8 * frame, { { 2 * frame, 0.8f, frame } });

    const auto shape = [&] (int ch, int crossing, float low)
    {
        // The first two frames are overwritten: low before crossing and 0.001 from there, so the
        // last low-to-positive step is exactly at crossing.
        for (int i = 0; i < 2 * frame; ++i)
            audio.setSample (ch, i, i < crossing ? low : 0.001f);
    };

    shape (0, c.crossing, c.lowValue);

    if (numChannels == 2)
        shape (1, c.channel1Crossing, -0.001f);

    // Only channel 0 moves the start, to the first positive sample after a low one, and only
    // within 255 samples: 769 is reached (1024 - 255) but 768 is not.
    EXPECT_EQ (ondel::detectTransientSlices (audio, 8000.0, 1.0f, 16), (std::vector<int> { 0, c.expected }));
}

INSTANTIATE_TEST_SUITE_P (Cases, TransientZeroCrossing, ::testing::Values (
    CrossingCase { "crossingAt1001", -0.001f, 1001, -1, 1001 },
    CrossingCase { "zeroIsTheLowSide", 0.0f, 1001, -1, 1001 },
    CrossingCase { "crossingRightAtTheStart", -0.001f, 1024, -1, 1024 },
    CrossingCase { "farthestReach", -0.001f, 769, -1, 769 },
    CrossingCase { "beyondReach", -0.001f, 768, -1, 1024 },
    CrossingCase { "channel1Ignored", -0.001f, 0, 1001, 1024 },
    CrossingCase { "channel0Wins", -0.001f, 1001, 1010, 1001 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Whatever the material: 0 first, ascending, at most count, each start at or
// up to 255 samples before a frame boundary, frames at least the spacing apart.
TEST (TransientSlices, ResultKeepsItsShapeOnBusyMaterial)
{
    // Four seeds of 60 random bursts over ten seconds on a low 97 Hz bed, so onsets crowd and
    // overlap.
    for (juce::int64 seed = 1; seed <= 4; ++seed)
    {
        juce::Random random (seed);
        const auto numSamples = 441000;
        std::vector<fixtures::Burst> bursts;

        for (int i = 0; i < 60; ++i)
            bursts.push_back ({ random.nextInt (numSamples), 0.1f + 0.8f * random.nextFloat(), 200 + random.nextInt (3000) });

        auto audio = fixtures::makeBurstTrain (2, numSamples, bursts, seed);
        const auto bed = fixtures::makeSine (2, numSamples, 44100.0, 97.0, 0.05f);

        for (int ch = 0; ch < 2; ++ch)
            audio.addFrom (ch, 0, bed, ch, 0, numSamples);

        for (const auto& [rate, gap] : { std::make_pair (44100.0, 5), std::make_pair (96000.0, 11) })
        {
            for (int count : { 4, 16, 64 })
            {
                const auto slices = ondel::detectTransientSlices (audio, rate, 0.7f, count);
                SCOPED_TRACE (testing::Message() << "seed " << seed << ", rate " << rate << ", count " << count);

                ASSERT_FALSE (slices.empty());
                EXPECT_LE ((int) slices.size(), count);
                EXPECT_EQ (slices[0], 0);

                for (size_t i = 1; i < slices.size(); ++i)
                {
                    const auto s = slices[i];
                    // A start is either on a frame boundary or pulled back less than 256 samples
                    // below the next one.
                    EXPECT_TRUE (s % frame == 0 || s % frame > frame - 256) << s;
                    EXPECT_GE (slices[i] - slices[i - 1], 257);
                    // Adding 255 and dividing by the frame size recovers the onset frame: 1001
                    // gives 1256 / 512 = 2, the same as 1024.
                    EXPECT_GE ((s + 255) / frame - (slices[i - 1] + 255) / frame, gap);
                    EXPECT_LT (s, numSamples);
                }

                if (count == 16)
                {
                    EXPECT_GT (slices.size(), 8u); // the material has plenty of onsets
                }
            }
        }
    }
}
} // namespace

namespace
{
// The frame sums as they were first written: eight accumulators, lane j
// taking every eighth sample from j, folded 4 + 2 + 1, channel 0 first.
std::vector<double> plainFrameSums (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    // One double per frame, starting at zero, into which each channel's frame total is added in
    // channel order.
    std::vector<double> sums ((size_t) numFrames, 0.0);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int f = 0; f < numFrames; ++f)
        {
            double a[8] = {};

            // Lane i % 8 gathers every eighth sample, squared in double.
            for (int i = 0; i < frame; ++i)
            {
                const auto x = (double) buffer.getSample (ch, f * frame + i);
                a[i % 8] = a[i % 8] + x * x;
            }

            // The fold order is fixed, since adding in another grouping can change the last bits.
            const auto sum = ((a[0] + a[4]) + (a[2] + a[6])) + ((a[1] + a[5]) + (a[3] + a[7]));
            sums[(size_t) f] = sums[(size_t) f] + sum;
        }
    }

    return sums;
}
} // namespace

// The sums decide which frames are onsets, so however they are computed on
// this processor they must come out as the plain sums do, bit for bit.
TEST (TransientSlices, FrameSumsEqualThePlainSumsBitForBit)
{
    juce::Random random (11);

    // The cases cover 0 channels, fewer than 512 samples and a partial final frame, none of which
    // may add a frame.
    for (const auto& [numChannels, numSamples] : { std::pair { 1, 512 }, { 2, 512 * 37 + 300 }, { 3, 512 * 64 },
                                                    { 2, 511 }, { 0, 4096 } })
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);

        // Magnitudes over 160 octaves, down into the subnormals, so that any
        // other order or width of the additions shows in the last bits.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f)
                                            * std::ldexp (1.0f, random.nextInt ({ -140, 20 })));

        const auto whole = numSamples / frame;
        // Three frames more are requested than the buffer holds whole, and only the whole frames
        // may come back.
        const auto sums = ondel::transient::frameSums (audio, whole + 3);
        const auto plain = plainFrameSums (audio, whole);
        ASSERT_EQ (sums.size(), plain.size()) << "only whole frames";

        for (size_t f = 0; f < sums.size(); ++f)
        {
            std::uint64_t bits, plainBits;
            // The doubles are compared as raw bit patterns, so any difference in rounding fails,
            // not only a visible one.
            std::memcpy (&bits, &sums[f], sizeof bits);
            std::memcpy (&plainBits, &plain[f], sizeof plainBits);
            ASSERT_EQ (bits, plainBits) << numChannels << " channels, frame " << f << ": " << sums[f] << " against " << plain[f];
        }
    }
}
