#include <gtest/gtest.h>

#include "engine/SliceAnalysis.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/PlainVoice.h"
#include "tests/support/ProcessorHarness.h"

#include <array>
#include <cmath>
#include <functional>

// The voices, heard through the whole processor. The sample is a slowly
// rising line, so every output sample tells where a voice was reading; with
// default parameters the effect stage is transparent and the output filter's
// 20 kHz low-pass changes such a line by far less than the tolerances here.
namespace
{
using harness::Event;
using harness::ProcessorHarness;
using harness::lineAt;
using harness::noteOff;
using harness::noteOn;
namespace ids = ondel::ids;

constexpr int sliceLength = ProcessorHarness::lineSliceLength;
constexpr int lineFrames = ProcessorHarness::lineFrames;
constexpr float tolerance = 2.0e-4f;

/** Output sample k of a voice started at output sample 0 has read its sample
    at positionAt (k). The first samples (attack of 0.5 ms = 24 samples at
    48 kHz) and those just after a jump of the position are skipped. */
::testing::AssertionResult followsLine (const juce::AudioBuffer<float>& out, int channel, int from, int to,
                                        const std::function<double (int)>& positionAt,
                                        const std::function<float (int)>& gainAt)
{
    constexpr int settle = 16;

    for (int k = from; k < to; ++k)
    {
        bool nearJump = false;

        for (int j = 1; j <= settle && k - j >= 0 && ! nearJump; ++j)
            nearJump = std::abs (positionAt (k - j + 1) - positionAt (k - j)) > 8.0;

        if (nearJump)
            continue;

        const auto expected = gainAt (k) * lineAt (positionAt (k), lineFrames);
        const auto actual = out.getSample (channel, k);

        // The output filter delays a steep slope by a fraction of a sample.
        const auto slope = std::abs (expected - gainAt (k - 1) * lineAt (positionAt (k - 1), lineFrames));

        if (std::abs (actual - expected) > tolerance + 0.5f * slope)
            return ::testing::AssertionFailure() << "channel " << channel << ", sample " << k << ": " << actual
                                                 << ", expected " << expected << " (read position "
                                                 << positionAt (k) << ")";
    }

    return ::testing::AssertionSuccess();
}

std::function<float (int)> constantGain (float g)
{
    return [g] (int) { return g; };
}

/** Where a voice reads after k output samples, wrapping like a looping voice. */
double expectedPosition (int start, int end, bool reverse, bool loop, double rate, int k)
{
    const auto length = (double) (end - start);
    auto p = reverse ? (double) (end - 1) - rate * k : (double) start + rate * k;

    if (loop)
    {
        while (! reverse && p > (double) (end - 1))
            p -= length;

        while (reverse && p < (double) start)
            p += length;
    }

    return p;
}

// Pads 0..7 play slices in this order.
const std::vector<int> shuffled { 2, 0, 3, 1, 7, 6, 5, 4 };
} // namespace

//==============================================================================
struct PlayCase
{
    const char* name;
    int note;
    int expectedSlice;
    double rate; // sample frames per output sample
    float pitch = 0.0f;
    bool reverse = false;
    bool loop = false;
    bool sync = false;
    double hostBpm = 120.0;
    double sampleRate = 48000.0;
    int velocity = 127;
};

class VoicePlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P (VoicePlay, ReadsItsSliceAtTheExpectedRateAndDirection)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.playHead.bpm = c.hostBpm;
    h.setParameter (ids::pitch, c.pitch);
    h.setParameter (ids::reverse, c.reverse ? 1.0f : 0.0f);
    h.setParameter (ids::loop, c.loop ? 1.0f : 0.0f);
    h.setParameter (ids::sync, c.sync ? 1.0f : 0.0f);
    h.publish (harness::makeSample (harness::makeLine (2, lineFrames), c.sampleRate, 8, shuffled, 120.0));

    const auto start = c.expectedSlice * sliceLength;
    const auto end = start + sliceLength;

    // Without loop, stop checking before the 48-frame fade at the border.
    const auto length = c.loop ? 12000 : juce::jmin (6000, (int) ((sliceLength - 60) / c.rate));
    const auto out = h.render (length, { { 0, noteOn (c.note, c.velocity) } });

    const auto& v = h.voice (0);
    EXPECT_TRUE (v.isSounding());
    EXPECT_EQ (v.note, c.note);
    EXPECT_EQ (v.slice, c.expectedSlice);
    EXPECT_EQ (v.start, start);
    EXPECT_EQ (v.end, end);

    const auto positionAt = [&] (int k) { return expectedPosition (start, end, c.reverse, c.loop, c.rate, k); };
    const auto velocity = (float) c.velocity / 127.0f;
    EXPECT_TRUE (followsLine (out, 0, 40, length, positionAt, constantGain (velocity)));
    EXPECT_TRUE (followsLine (out, 1, 40, length, positionAt, constantGain (0.5f * velocity)));
    // The wrap happens when the voice reads, so the last step is not wrapped yet.
    EXPECT_NEAR (v.position, positionAt (length - 1) + (c.reverse ? -c.rate : c.rate), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Voice, VoicePlay, ::testing::Values (
    PlayCase { "FirstPadPlaysTheSliceTheOrderGivesIt", 36, 2, 1.0 },
    PlayCase { "ThirdPad", 38, 3, 1.0 },
    PlayCase { "SixthPad", 41, 6, 1.0 },
    PlayCase { "PitchUpAnOctaveDoublesTheRate", 38, 3, 2.0, 12.0f },
    PlayCase { "PitchDownAnOctaveHalvesTheRate", 38, 3, 0.5, -12.0f },
    PlayCase { "PitchUpAFifth", 38, 3, 1.4983070768766815, 7.0f },
    PlayCase { "SampleAtHalfTheHostRate", 38, 3, 0.5, 0.0f, false, false, false, 120.0, 24000.0 },
    PlayCase { "SampleAtTwiceTheHostRate", 38, 3, 2.0, 0.0f, false, false, false, 120.0, 96000.0 },
    PlayCase { "ReversePlaysBackwardsFromTheEnd", 38, 3, 1.0, 0.0f, true },
    PlayCase { "LoopWrapsToTheSliceStart", 38, 3, 1.0, 0.0f, false, true },
    PlayCase { "ReverseLoopWrapsToTheSliceEnd", 38, 3, 1.0, 0.0f, true, true },
    PlayCase { "FastLoopWrapsEveryHalfSlice", 39, 1, 2.0, 12.0f, false, true },
    PlayCase { "SyncAtTwiceTheSampleTempo", 38, 3, 2.0, 0.0f, false, false, true, 240.0 },
    PlayCase { "SyncAtHalfTheSampleTempo", 38, 3, 0.5, 0.0f, false, false, true, 60.0 },
    PlayCase { "TempoIgnoredWithoutSync", 38, 3, 1.0, 0.0f, false, false, false, 240.0 },
    PlayCase { "PitchSyncReverseLoopTogether", 39, 1, 3.0, 12.0f, true, true, true, 180.0 },
    PlayCase { "VelocityScalesTheLevel", 38, 3, 1.0, 0.0f, false, false, false, 120.0, 48000.0, 64 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct ReleaseCase
{
    const char* name;
    bool oneShot;
    bool loop;
    bool noteOffReleases;
};

class VoiceNoteOff : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P (VoiceNoteOff, ReleasesOrPlaysToTheBorder)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::playMode, c.oneShot ? 1.0f : 0.0f);
    h.setParameter (ids::loop, c.loop ? 1.0f : 0.0f);
    h.setParameter (ids::release, 10.0f); // 480 samples
    h.publishLine (shuffled);

    const int start = 3 * sliceLength, end = start + sliceLength;
    constexpr int offAt = 1000, releaseSamples = 480;

    auto out = h.block (512, { { 0, noteOn (38) } });

    // The release time is the one the note started with.
    h.setParameter (ids::release, 1000.0f);
    out.setSize (2, 512 + 5488, true);
    const auto rest = h.render (5488, { { offAt - 512, noteOff (38) } });

    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, 512, rest, ch, 0, 5488);

    const auto positionAt = [&] (int k) { return expectedPosition (start, end, false, c.loop, 1.0, k); };
    EXPECT_TRUE (followsLine (out, 0, 40, offAt, positionAt, constantGain (1.0f)));

    if (c.noteOffReleases)
    {
        // A linear fall from full level to 0 over the release time, from the note-off on.
        const auto releaseGain = [&] (int k) { return 1.0f - (float) (k - offAt + 1) / (float) releaseSamples; };
        EXPECT_TRUE (followsLine (out, 0, offAt + 2, offAt + releaseSamples - 2, positionAt, releaseGain));
        EXPECT_LT (harness::peak (out, 0, offAt + releaseSamples + 16), 1.0e-4f);
        EXPECT_EQ (h.countActive(), 0);
    }
    else
    {
        EXPECT_TRUE (followsLine (out, 0, offAt, sliceLength - 48, positionAt, constantGain (1.0f)));

        // The last 48 frames before the border fade out linearly.
        const auto fade = [] (int k) { return juce::jmin ((float) (sliceLength - k) / 48.0f, 1.0f); };
        EXPECT_TRUE (followsLine (out, 0, sliceLength - 46, sliceLength - 2, positionAt, fade));
        EXPECT_LT (harness::peak (out, 0, sliceLength + 16), 1.0e-4f);
        EXPECT_EQ (h.countActive(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceNoteOff, ::testing::Values (
    ReleaseCase { "GateReleases", false, false, true },
    ReleaseCase { "GateLoopReleases", false, true, true },
    ReleaseCase { "OneShotIgnoresNoteOff", true, false, false },
    ReleaseCase { "OneShotLoopReleases", true, true, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Voice, OneFrameSlicePlaysOnceAtOneFortyEighthAndEnds)
{
    ProcessorHarness h;
    auto data = harness::makeSample (harness::makeLine (2, lineFrames), 48000.0, 1);
    data.sliceStarts = { 0, 20000, 20001 };
    data.order = { 0, 1, 2 };
    h.publish (data);

    const auto out = h.block (512, { { 0, noteOn (37) } });

    const auto& v = h.voice (0);
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.start, 20000);
    EXPECT_EQ (v.end, 20001);

    // One frame at envelope level attackRate (1 / 24) and fade 1 / 48, then
    // nothing: the filter spreads that single impulse, so compare energies.
    const auto impulse = lineAt (20000, lineFrames) / 24.0f / 48.0f;
    double sum = 0.0;

    for (int i = 0; i < 512; ++i)
        sum += out.getSample (0, i);

    EXPECT_NEAR (sum, impulse, impulse * 0.02);
}

struct ShortLoopCase
{
    const char* name;
    double hostRate;
    double sampleRate;
    int frames;
    std::vector<int> sliceStarts;
    int note;
    float pitch;
    bool reverse;
};

class VoiceShortLoop : public ::testing::TestWithParam<ShortLoopCase> {};

TEST_P (VoiceShortLoop, StaysInsideASliceShorterThanItsStep)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.hostRate, 512);
    h.setParameter (ids::loop, 1.0f);
    h.setParameter (ids::reverse, c.reverse ? 1.0f : 0.0f);
    h.setParameter (ids::pitch, c.pitch);
    auto data = harness::makeSample (harness::makeLine (2, c.frames), c.sampleRate, (int) c.sliceStarts.size());
    data.sliceStarts = c.sliceStarts;
    h.publish (data);

    h.block (512, { { 0, noteOn (c.note) } });
    const auto& v = h.voice (0);
    ASSERT_TRUE (v.isSounding());
    ASSERT_GT (v.increment, (double) (v.end - v.start));

    // A forward voice wraps once it is past its last frame, so it reads in
    // (start - 1, end - 1]; a reversed one reads in [start, end).
    const auto low = (double) (c.reverse ? v.start : v.start - 1);
    const auto high = (double) (c.reverse ? v.end : v.end - 1);

    for (int b = 0; b < 64; ++b)
    {
        // The last step of a block is taken before the next sample wraps it.
        const auto lastRead = v.position + (c.reverse ? v.increment : -v.increment);
        ASSERT_GE (lastRead, low - 1.0e-9) << "block " << b;
        ASSERT_LE (lastRead, high + 1.0e-9) << "block " << b;
        h.block (512);
    }

    EXPECT_TRUE (v.isSounding());
}

// 441 frames at 96 kHz in 64 grid slices, played at 44.1 kHz two octaves up:
// 8.7 frames a step through the 7-frame slice [27, 34). And a single frame
// a fifth up: 1.5 frames a step.
const std::vector<int> grid441 = ondel::makeGridSlices (441, 64);

INSTANTIATE_TEST_SUITE_P (Voice, VoiceShortLoop, ::testing::Values (
    ShortLoopCase { "SevenFramesAtEightPointSevenFramesAStep", 44100.0, 96000.0, 441, grid441, 40, 24.0f, false },
    ShortLoopCase { "SevenFramesAtEightPointSevenFramesAStepReversed", 44100.0, 96000.0, 441, grid441, 40, 24.0f, true },
    ShortLoopCase { "OneFrameAFifthUp", 48000.0, 48000.0, lineFrames, { 0, 20000, 20001 }, 37, 7.0f, false },
    ShortLoopCase { "OneFrameAFifthUpReversed", 48000.0, 48000.0, lineFrames, { 0, 20000, 20001 }, 37, 7.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (Voice, SeventeenthNoteStealsTheOldestVoiceWithoutRelease)
{
    ProcessorHarness h;
    h.setParameter (ids::loop, 1.0f);
    h.setParameter (ids::release, 10.0f);
    h.publish (harness::makeSample (harness::makeLine (2, lineFrames), 48000.0, 32));

    // Voice 0 gets a short release, the other fifteen a long one.
    h.block (64, { { 0, noteOn (36) } });
    h.setParameter (ids::release, 2000.0f);
    std::vector<Event> notes;

    for (int i = 1; i < 16; ++i)
        notes.push_back ({ i, noteOn (36 + i) });

    h.block (64, notes);
    ASSERT_EQ (h.countActive(), 16);

    // Free voice 0: the next note takes it (a free voice first), with the newest age.
    h.render (1024, { { 0, noteOff (36) } });
    ASSERT_FALSE (h.voice (0).active);
    h.block (64, { { 0, noteOn (52) } });
    EXPECT_EQ (h.voice (0).note, 52);
    ASSERT_EQ (h.countActive(), 16);

    // Now all 16 sound: the next note stops the oldest (note 37 in voice 1) at once.
    std::vector<int> notesBefore;

    for (int i = 0; i < 16; ++i)
        notesBefore.push_back (h.voice (i).note);

    h.block (64, { { 10, noteOn (53) } });

    EXPECT_EQ (h.voice (1).note, 53);
    EXPECT_TRUE (h.voice (1).isSounding());
    EXPECT_EQ (h.voice (1).start, 17 * 1200);
    EXPECT_NEAR (h.voice (1).position, 17 * 1200 + 54, 1.0e-6);
    EXPECT_EQ (h.countVoices ([] (const ondel::Voice& v) { return v.active && v.note == 37; }), 0);
    EXPECT_EQ (h.countVoices ([] (const ondel::Voice& v) { return v.releasing; }), 0);

    for (int i = 0; i < 16; ++i)
    {
        if (i != 1)
        {
            EXPECT_EQ (h.voice (i).note, notesBefore[(size_t) i]) << "voice " << i;
        }
    }

    // And the one after steals note 38, not the recently started voice 0.
    h.block (64, { { 0, noteOn (54) } });
    EXPECT_EQ (h.voice (2).note, 54);
    EXPECT_EQ (h.voice (0).note, 52);
}

TEST (Voice, SameNoteAgainReleasesTheFirstQuicklyAndStartsAnother)
{
    ProcessorHarness h;
    h.setParameter (ids::release, 2000.0f);
    h.publishLine();

    h.block (256, { { 0, noteOn (38) } });
    h.block (256, { { 100, noteOn (38) } });

    EXPECT_TRUE (h.voice (0).releasing);
    EXPECT_TRUE (h.voice (1).isSounding());
    EXPECT_EQ (h.voice (1).note, 38);

    // 6 ms at 48 kHz is 288 samples (156 of them in the block above), not
    // the 2 s of the release parameter.
    h.block (120);
    EXPECT_TRUE (h.voice (0).active);
    h.block (20);
    EXPECT_FALSE (h.voice (0).active);
    EXPECT_TRUE (h.voice (1).isSounding());
}

TEST (Voice, NoteOutsideThePadsChangesNothing)
{
    ProcessorHarness h;
    h.setParameter (ids::mono, 1.0f);
    h.publishLine();
    h.block (256, { { 0, noteOn (36) } });

    for (const auto note : { 35, 44, 100 })
    {
        h.block (256, { { 0, noteOn (note) } });
        EXPECT_EQ (h.countActive(), 1) << note;
        EXPECT_TRUE (h.voice (0).isSounding()) << note;
    }
}

//==============================================================================
struct KeysCase
{
    const char* name;
    int selected;
    int note;
    int expectedSlice;
    double rate;
};

class VoiceKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P (VoiceKeys, PlaysTheSelectedSliceTransposed)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::keys, 1.0f);
    h.publishLine (shuffled);
    h.processor.selectedSlice = c.selected;

    const auto out = h.render (2000, { { 0, noteOn (c.note) } });

    const auto& v = h.voice (0);
    ASSERT_TRUE (v.isSounding());
    EXPECT_EQ (v.slice, c.expectedSlice);
    EXPECT_FLOAT_EQ (v.keysOffset, (float) (c.note - 60));

    const auto start = c.expectedSlice * sliceLength;
    const auto positionAt = [&] (int k) { return start + c.rate * k; };
    const auto last = juce::jmin (2000, (int) ((sliceLength - 60) / c.rate));
    EXPECT_TRUE (followsLine (out, 0, 40, last, positionAt, constantGain (1.0f)));
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceKeys, ::testing::Values (
    KeysCase { "Note72AnOctaveUp", 3, 72, 3, 2.0 },
    KeysCase { "Note60AsItIs", 3, 60, 3, 1.0 },
    KeysCase { "Note48AnOctaveDown", 3, 48, 3, 0.5 },
    KeysCase { "Note36TwoOctavesDownNotThePad", 5, 36, 5, 0.25 },
    KeysCase { "NegativeSelectionPlaysSliceZero", -1, 72, 0, 2.0 },
    KeysCase { "SelectionBeyondTheSlicesPlaysTheLast", 20, 60, 7, 1.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct GlideCase
{
    const char* name;
    bool mono;
    float glideMs;
    bool glides;           // the second note starts at the first note's pitch
    bool firstReleased;
};

class VoiceMonoGlide : public ::testing::TestWithParam<GlideCase> {};

TEST_P (VoiceMonoGlide, SecondNoteStartsFromTheSoundingPitch)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::keys, 1.0f);
    h.setParameter (ids::mono, c.mono ? 1.0f : 0.0f);
    h.setParameter (ids::glide, c.glideMs);
    h.setParameter (ids::release, 2000.0f);
    h.publishLine();
    h.processor.selectedSlice = 2;

    h.block (512, { { 0, noteOn (60) } });
    h.block (512, { { 0, noteOn (72) } });

    const auto second = h.soundingVoiceOf (72);
    ASSERT_GE (second, 0);
    const auto& v = h.voice (second);
    EXPECT_FLOAT_EQ (v.targetSemitones, 12.0f);

    if (c.glides)
    {
        // current moves by the coefficient every sample: 12 (1 - (1 - c)^512).
        const auto coefficient = 1.0 - std::exp (-1.0 / (c.glideMs * 0.001 * 48000.0));
        const auto expected = 12.0 * (1.0 - std::pow (1.0 - coefficient, 512.0));
        EXPECT_NEAR (v.currentSemitones, expected, 2.0e-3);
        EXPECT_NEAR (v.increment, std::exp2 (v.currentSemitones / 12.0), 1.0e-9);
    }
    else
    {
        EXPECT_FLOAT_EQ (v.currentSemitones, 12.0f);
        EXPECT_NEAR (v.position, 2 * sliceLength + 1024.0, 1.0e-6);
    }

    // The first voice: a 6 ms release in mono (over within this 512-sample block).
    EXPECT_EQ (h.countActive(), c.firstReleased ? 1 : 2);
    EXPECT_EQ (h.soundingVoiceOf (60) >= 0, ! c.firstReleased);
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceMonoGlide, ::testing::Values (
    GlideCase { "MonoGlide100ms", true, 100.0f, true, true },
    GlideCase { "MonoGlide20ms", true, 20.0f, true, true },
    GlideCase { "MonoGlideBelowOneMsJumps", true, 0.5f, false, true },
    GlideCase { "PolyDoesNotGlideBetweenNotes", false, 100.0f, false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Voice, PitchTurnedWhileSoundingMovesTheTarget)
{
    for (const auto glideMs : { 0.0f, 50.0f })
    {
        ProcessorHarness h;
        h.setParameter (ids::glide, glideMs);
        h.publishLine();
        h.block (512, { { 0, noteOn (38) } });

        h.setParameter (ids::pitch, 12.0f);
        h.block (256);

        const auto& v = h.voice (0);
        EXPECT_FLOAT_EQ (v.targetSemitones, 12.0f) << glideMs;

        if (glideMs < 1.0f)
        {
            EXPECT_FLOAT_EQ (v.currentSemitones, 12.0f);
            EXPECT_NEAR (v.position, 2 * sliceLength + 512 + 2 * 256, 1.0e-6);
        }
        else
        {
            const auto coefficient = 1.0 - std::exp (-1.0 / (glideMs * 0.001 * 48000.0));
            EXPECT_NEAR (v.currentSemitones, 12.0 * (1.0 - std::pow (1.0 - coefficient, 256.0)), 2.0e-3);
        }
    }
}

struct GlideArrivalCase
{
    const char* name;
    double sampleRate;
    float glideMs;
    bool byPitch; // the Pitch knob moves the target instead of a second mono note
};

class VoiceGlideArrival : public ::testing::TestWithParam<GlideArrivalCase> {};

TEST_P (VoiceGlideArrival, ReachesItsTargetExactly)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.sampleRate, 16384);
    h.setParameter (ids::keys, 1.0f);
    h.setParameter (ids::mono, 1.0f);
    h.setParameter (ids::loop, 1.0f); // keeps the voice sounding as long as the glide takes
    h.setParameter (ids::glide, c.glideMs);
    h.publishLine();
    h.processor.selectedSlice = 2;

    h.block (512, { { 0, noteOn (60) } });

    if (c.byPitch)
        h.setParameter (ids::pitch, 24.0f);
    else
        h.block (512, { { 0, noteOn (84) } });

    const auto voiceIndex = h.soundingVoiceOf (c.byPitch ? 60 : 84);
    ASSERT_GE (voiceIndex, 0);
    const auto& v = h.voice (voiceIndex);

    // The 24 semitones still to go shrink by e each glide time: after 13 of
    // them they are below the 0.0001 at which the pitch settles.
    h.render ((int) (13.0 * c.glideMs * 0.001 * c.sampleRate));

    ASSERT_TRUE (v.isSounding());
    EXPECT_EQ (v.targetSemitones, 24.0f);
    EXPECT_EQ (v.currentSemitones, v.targetSemitones);
    EXPECT_EQ (v.increment, 4.0);
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceGlideArrival, ::testing::Values (
    GlideArrivalCase { "Glide500msAt44k1", 44100.0, 500.0f, false },
    GlideArrivalCase { "Glide2000msAt48k", 48000.0, 2000.0f, false },
    GlideArrivalCase { "Glide2000msAt96k", 96000.0, 2000.0f, false },
    GlideArrivalCase { "Glide500msAt192k", 192000.0, 500.0f, false },
    GlideArrivalCase { "Glide2000msAt192k", 192000.0, 2000.0f, false },
    GlideArrivalCase { "PitchTurnGlide2000msAt96k", 96000.0, 2000.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct AllOffCase
{
    int controller;
    int channel;
    bool releases;
};

class VoiceAllNotesOff : public ::testing::TestWithParam<AllOffCase> {};

TEST_P (VoiceAllNotesOff, ReleasesEveryVoiceIn6msAtTheEvent)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::release, 2000.0f);
    h.setParameter (ids::playMode, 1.0f); // one-shot: no note-off could do it
    h.publishLine();
    h.block (256, { { 0, noteOn (36) }, { 1, noteOn (38) }, { 2, noteOn (40) } });

    const auto out = h.block (512, { { 100, harness::controller (c.controller, c.channel) } });

    if (! c.releases)
    {
        EXPECT_EQ (h.countVoices ([] (const ondel::Voice& v) { return v.isSounding(); }), 3);
        return;
    }

    EXPECT_EQ (h.countActive(), 0);
    EXPECT_GT (harness::peak (out, 0, 90, 100), 0.3f);
    EXPECT_GT (harness::peak (out, 0, 240, 250), 0.1f);    // about halfway down at 100 + 144
    EXPECT_LT (harness::peak (out, 0, 100 + 288 + 16), 1.0e-4f);

    // Every voice was released, the free ones too: a later note starts normally.
    h.block (256, { { 0, noteOn (39) } });
    EXPECT_TRUE (h.voice (0).isSounding());
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceAllNotesOff, ::testing::Values (
    AllOffCase { 123, 1, true },
    AllOffCase { 123, 16, true },
    AllOffCase { 120, 1, true },
    AllOffCase { 120, 9, true },
    AllOffCase { 121, 1, false },
    AllOffCase { 64, 1, false }),
    [] (const auto& testInfo)
    {
        return "Controller" + std::to_string (testInfo.param.controller) + "Channel" + std::to_string (testInfo.param.channel);
    });

//==============================================================================
struct ChannelCase
{
    int outputs;
    int sampleChannels;
    float left;
    float right; // ignored for a mono output
};

class VoiceChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P (VoiceChannels, SidesMapAndMonoMixes)
{
    const auto& c = GetParam();
    ProcessorHarness h (48000.0, 512, c.outputs);
    h.publishLine (shuffled, c.sampleChannels);

    const auto out = h.render (2000, { { 0, noteOn (38) } });
    const auto positionAt = [] (int k) { return 3.0 * sliceLength + k; };

    ASSERT_EQ (out.getNumChannels(), c.outputs);
    EXPECT_TRUE (followsLine (out, 0, 40, 2000, positionAt, constantGain (c.left)));

    if (c.outputs > 1)
    {
        EXPECT_TRUE (followsLine (out, 1, 40, 2000, positionAt, constantGain (c.right)));
    }
}

INSTANTIATE_TEST_SUITE_P (Voice, VoiceChannels, ::testing::Values (
    ChannelCase { 2, 2, 1.0f, 0.5f },
    ChannelCase { 2, 1, 1.0f, 1.0f },
    ChannelCase { 1, 2, 0.75f, 0.0f },
    ChannelCase { 1, 1, 1.0f, 0.0f }),
    [] (const auto& testInfo)
    {
        return std::to_string (testInfo.param.outputs) + "Out" + std::to_string (testInfo.param.sampleChannels) + "In";
    });

//==============================================================================
TEST (Voice, PerNotePitchVariationStaysWithItsVoice)
{
    ProcessorHarness h;
    auto& vary = h.processor.vary;
    vary.amounts[vary.indexOfParameter (ids::pitch)] = 0.5f;
    vary.updateActiveCount();
    h.setParameter (ids::loop, 1.0f);
    h.publishLine();

    h.block (256, { { 0, noteOn (38) } });
    const auto& first = h.voice (0);
    ASSERT_TRUE (first.varyApplied);
    const auto ownOffset = first.varyPitchOffset;
    EXPECT_LE (std::abs (ownOffset), 24.0f);
    EXPECT_FLOAT_EQ (first.targetSemitones, ownOffset);
    EXPECT_NEAR (first.increment, std::exp2 (ownOffset / 12.0), 1.0e-6);

    // A later note draws new block offsets and its own: the first voice keeps
    // the raw pitch plus its own offset, whatever the raw pitch becomes.
    h.setParameter (ids::pitch, 5.0f);
    h.block (256, { { 0, noteOn (40) } });
    EXPECT_FLOAT_EQ (first.targetSemitones, 5.0f + ownOffset);
    EXPECT_FLOAT_EQ (h.voice (1).targetSemitones, 5.0f + h.voice (1).varyPitchOffset);

    // Without any vary amount a note takes the pitch as it is.
    vary.amounts[vary.indexOfParameter (ids::pitch)] = 0.0f;
    vary.updateActiveCount();
    h.block (256, { { 0, noteOn (42) } });
    EXPECT_FALSE (h.voice (2).varyApplied);
    EXPECT_FLOAT_EQ (h.voice (2).targetSemitones, 5.0f);
    EXPECT_FLOAT_EQ (first.targetSemitones, 5.0f + ownOffset);
}

TEST (VoiceInterpolation, ReadsBetweenFramesOnACatmullRomCurve)
{
    // A few frames with sharp bends, read a thousandth of a frame per output
    // sample (a 48 Hz sample at 48 kHz): so slow that the output filter
    // cannot change what the voice read.
    const std::vector<float> frames { 0.1f, 0.1f, 0.1f, 0.9f, -0.5f, 0.7f, 0.3f, 0.3f };
    juce::AudioBuffer<float> audio (1, 100);

    for (int k = 0; k < audio.getNumSamples(); ++k)
        audio.setSample (0, k, frames[(size_t) juce::jmin (k, (int) frames.size() - 1)]);

    ProcessorHarness h;
    h.publish (harness::makeSample (audio, 48.0, 1));
    const auto out = h.render (6000, { { 0, noteOn (36) } });

    // The cubic Hermite segment from frame i to i + 1 with the tangents
    // (p[i + 1] - p[i - 1]) / 2; a straight line between the two frames
    // misses each of these positions by 0.02 or more.
    const auto curveAt = [&] (double position)
    {
        const auto i = (int) std::floor (position);
        const auto t = position - i;
        const auto p = [&] (int k) { return (double) frames[(size_t) juce::jlimit (0, (int) frames.size() - 1, k)]; };
        const auto m1 = (p (i + 1) - p (i - 1)) / 2.0, m2 = (p (i + 2) - p (i)) / 2.0;
        return (2 * t * t * t - 3 * t * t + 1) * p (i) + (t * t * t - 2 * t * t + t) * m1
             + (-2 * t * t * t + 3 * t * t) * p (i + 1) + (t * t * t - t * t) * m2;
    };

    for (const auto position : { 1.5, 2.5, 2.75, 3.25, 3.75, 4.25, 5.5 })
    {
        const auto k = (int) std::lround (position * 1000.0);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (out.getSample (ch, k), curveAt (position), 1.0e-3) << "position " << position;
    }
}

TEST (VoiceInterpolation, PairedReadEqualsTwoSingleReads)
{
    juce::Random random (7);
    std::vector<float> left (64), right (64);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    for (const auto position : { -5.0, -1.0, 0.0, 0.25, 1.0, 1.5, 31.7, 61.2, 62.0, 62.9, 63.0, 63.5, 70.0 })
    {
        float l = 0.0f, r = 0.0f;
        ondel::cubicInterpolatePair (left.data(), right.data(), 64, position, l, r);
        EXPECT_EQ (l, ondel::cubicInterpolate (left.data(), 64, position)) << position;
        EXPECT_EQ (r, ondel::cubicInterpolate (right.data(), 64, position)) << position;
    }
}

//==============================================================================
// The engine renders a voice in chunks, planning the reads before it
// interpolates them; the plain renderer does every sample in one go. Both
// must give the same samples and leave the voice in the same state, over
// scenes drawn from a fixed seed: sample rates and lengths, mono and stereo
// sources and outputs, block sizes around the chunk length, pitch and glide,
// loops shorter than a step, reverse, half and double speed, tape stop,
// wobble, attack and release, end fades and slices at the sample's edges.
namespace
{
struct Scene
{
    juce::AudioBuffer<float> audio;
    std::vector<int> sliceStarts;
    bool stereoOut = true;
    std::array<ondel::Voice, OndelProcessor::numVoices> voices;
};

template <typename T>
T pick (juce::Random& random, std::initializer_list<T> choices)
{
    return *(choices.begin() + random.nextInt ((int) choices.size()));
}

ondel::Voice drawVoice (juce::Random& random, const Scene& scene, double hostRate)
{
    const auto numSlices = (int) scene.sliceStarts.size();
    const auto slice = random.nextInt (numSlices);
    const auto frames = scene.audio.getNumSamples();

    ondel::Voice v;
    v.start = scene.sliceStarts[(size_t) slice];
    v.end = juce::jmax (v.start + 1, slice + 1 < numSlices ? scene.sliceStarts[(size_t) slice + 1] : frames);
    v.reverse = random.nextBool();
    v.loop = random.nextBool();
    v.velocity = random.nextFloat();
    v.baseRatio = pick (random, { 1.0, 44100.0 / 48000.0, 96000.0 / 44100.0, 0.5 });
    v.syncRatio = pick (random, { 1.0, 1.0, 1.3 });
    v.targetSemitones = (float) random.nextInt ({ -24, 25 });
    v.currentSemitones = random.nextBool() ? v.targetSemitones : v.targetSemitones + (float) random.nextInt ({ -12, 13 });
    v.glideCoefficient = pick (random, { 1.0, 1.0 - std::exp (-1.0 / (0.005 * hostRate)),
                                         1.0 - std::exp (-1.0 / (0.4 * hostRate)) });
    v.updatePitchRatio();
    v.position = v.reverse ? (double) (v.end - 1) : (double) v.start;

    v.envelope.setSampleRate (hostRate);
    v.envelopeParameters = { pick (random, { 0.0005f, 0.003f, 0.05f }), 0.0f, 1.0f, pick (random, { 0.001f, 0.02f, 0.3f }) };
    v.envelope.setParameters (v.envelopeParameters);
    v.envelope.noteOn();
    v.active = true;
    return v;
}

Scene drawScene (juce::Random& random, double hostRate)
{
    Scene scene;
    const auto frames = pick (random, { 3, 700, 6000 });
    scene.audio = fixtures::makeNoise (pick (random, { 1, 2 }), frames, 0.5f, random.nextInt (1000));
    scene.sliceStarts = ondel::makeGridSlices (frames, pick (random, { 1, 5, 64 }));
    scene.stereoOut = random.nextInt (4) != 0;

    for (auto& v : scene.voices)
        v = drawVoice (random, scene, hostRate);

    return scene;
}

/** One block's speed and gain entries, as the switches shape them. */
void drawSpeeds (juce::Random& random, std::vector<float>& speeds, std::vector<float>& gains)
{
    const auto n = (int) speeds.size();
    const auto kind = random.nextInt (6);

    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) i / (float) n;
        const auto tape = kind == 3 ? 1.0f - x : (kind == 4 ? x : 1.0f);
        const auto factor = kind == 1 ? 0.5f : (kind == 2 ? 2.0f : 1.0f);
        const auto wobble = kind == 5 ? 1.0f + 0.01f * std::sin (0.05f * (float) i) : 1.0f;
        speeds[(size_t) i] = factor * tape * wobble;
        gains[(size_t) i] = juce::jmin (4.0f * tape, 1.0f);
    }
}
} // namespace

TEST (VoiceRender, ChunkedPathEqualsThePlainRenderer)
{
    juce::Random random (2026);
    double worst = 0.0;

    for (int sceneIndex = 0; sceneIndex < 48; ++sceneIndex)
    {
        const auto hostRate = pick (random, { 22050.0, 44100.0, 48000.0, 96000.0 });
        auto scene = drawScene (random, hostRate);
        auto plainVoices = scene.voices;
        const auto& audio = scene.audio;
        const auto* left = audio.getReadPointer (0);
        const auto* right = audio.getReadPointer (audio.getNumChannels() - 1);
        const auto outChannels = scene.stereoOut ? 2 : 1;

        for (int b = 0; b < 12; ++b)
        {
            const auto n = pick (random, { 1, 3, 64, 127, 128, 129, 300, 512, 1500 });
            std::vector<float> speeds ((size_t) n), gains ((size_t) n);
            drawSpeeds (random, speeds, gains);
            juce::AudioBuffer<float> fast (outChannels, n), plainOut (outChannels, n);
            fixtures::fillConstant (fast, 0.25f);
            fixtures::fillConstant (plainOut, 0.25f);

            for (size_t k = 0; k < scene.voices.size(); ++k)
            {
                auto& v = scene.voices[k];
                auto& p = plainVoices[k];

                // Now and then a note-off, or a pitch turned, between blocks.
                const auto change = random.nextInt (8);

                if (change == 0 && v.active)
                {
                    v.envelope.noteOff();
                    p.envelope.noteOff();
                }
                else if (change == 1)
                {
                    v.targetSemitones = p.targetSemitones = v.targetSemitones + (float) random.nextInt ({ -7, 8 });
                }

                const auto blockFor = [&] (juce::AudioBuffer<float>& out)
                {
                    return ondel::VoiceBlock { left, right, audio.getNumSamples(), speeds.data(), gains.data(),
                                               out.getWritePointer (0), scene.stereoOut ? out.getWritePointer (1) : nullptr, n };
                };

                if (v.active)
                    ondel::renderVoice (v, blockFor (fast));

                if (p.active)
                    plain::renderVoice (p, blockFor (plainOut));

                ASSERT_EQ (v.active, p.active) << "scene " << sceneIndex << ", block " << b << ", voice " << k;
                ASSERT_NEAR (v.position, p.position, 1.0e-9) << "scene " << sceneIndex << ", block " << b << ", voice " << k;
                ASSERT_EQ (v.currentSemitones, p.currentSemitones);
            }

            for (int c = 0; c < outChannels; ++c)
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, (double) std::abs (fast.getSample (c, i) - plainOut.getSample (c, i)));

            ASSERT_LE (worst, 1.0e-6) << "scene " << sceneIndex << ", block " << b;
        }
    }
}
