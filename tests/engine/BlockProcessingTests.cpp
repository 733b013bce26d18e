#include <gtest/gtest.h>

#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// processBlock as a host drives it: MIDI handling, the MIDI-held switches, the
// speed buffer, the hand-over lock, voice resets, activity and robustness.
namespace
{
using harness::Event;
using harness::ProcessorHarness;
using harness::controller;
using harness::lineAt;
using harness::noteOff;
using harness::noteOn;
namespace ids = ondel::ids;

constexpr int sliceLength = ProcessorHarness::lineSliceLength;
constexpr int lineFrames = ProcessorHarness::lineFrames;

/** out[k] == gain * lineAt (start + k - onset) for k in [onset + 40, to): a
    voice started at output sample onset and read at unity speed. */
::testing::AssertionResult playsFrom (const juce::AudioBuffer<float>& out, int onset, int to, int start,
                                      float gain = 1.0f)
{
    for (int k = onset + 40; k < to; ++k)
    {
        const auto expected = gain * lineAt (start + k - onset, lineFrames);

        if (std::abs (out.getSample (0, k) - expected) > 2.0e-4f)
            return ::testing::AssertionFailure() << "sample " << k << ": " << out.getSample (0, k)
                                                 << ", expected " << expected;
    }

    return ::testing::AssertionSuccess();
}

/** Voice 0's distance travelled over a render, for a voice looping in a slice. */
double travelled (ProcessorHarness& h, int numSamples, const std::vector<Event>& events = {})
{
    const auto before = h.voice (0).position;
    h.render (numSamples, events);
    return std::fmod (h.voice (0).position - before + 10.0 * sliceLength, (double) sliceLength);
}

juce::MidiMessage velocityZeroNoteOn (int note, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0);
}
} // namespace

//==============================================================================
struct FxNoteCase
{
    int index;
    int channel;
    bool offAsVelocityZero;
};

class BlockFxNotes : public ::testing::TestWithParam<FxNoteCase> {};

TEST_P (BlockFxNotes, HoldTheirSwitchAndNeverReachTheVoices)
{
    const auto& c = GetParam();
    const auto note = 24 + c.index;
    ProcessorHarness h;
    h.setParameter (ids::mono, 1.0f); // a note reaching the voices would release voice 0
    h.setParameter (ids::keys, 1.0f); // ...and in keys mode any note would start one
    h.publishLine();
    h.block (256, { { 0, noteOn (40) } });

    auto& vary = h.processor.vary;
    const auto slot = vary.indexOfParameter (ids::cutoff);
    vary.amounts[slot] = 0.5f;
    vary.updateActiveCount();

    h.block (256, { { 10, noteOn (note, 100, c.channel) } });

    for (int i = 0; i < ids::numFxSwitches; ++i)
    {
        EXPECT_EQ (h.processor.forcedFxShown[(size_t) i].load(), i == c.index) << i;
        EXPECT_EQ (h.processor.isFxSwitchOn (i), i == c.index) << i;
    }

    EXPECT_EQ (h.countActive(), 1);
    EXPECT_TRUE (h.voice (0).isSounding());
    EXPECT_EQ (h.voice (0).note, 40);

    // A note-on among them still draws new block offsets.
    EXPECT_NE (vary.offsets[slot].load(), 0.0f);

    h.block (256, { { 10, c.offAsVelocityZero ? velocityZeroNoteOn (note, c.channel) : noteOff (note, c.channel) } });

    EXPECT_FALSE (h.processor.forcedFxShown[(size_t) c.index].load());
    EXPECT_FALSE (h.processor.isFxSwitchOn (c.index));
    EXPECT_TRUE (h.voice (0).isSounding());
}

INSTANTIATE_TEST_SUITE_P (Block, BlockFxNotes, ::testing::Values (
    FxNoteCase { 0, 1, false }, FxNoteCase { 1, 1, false }, FxNoteCase { 2, 1, false },
    FxNoteCase { 3, 1, false }, FxNoteCase { 4, 1, false }, FxNoteCase { 5, 1, false },
    FxNoteCase { 6, 1, false }, FxNoteCase { 0, 16, true }, FxNoteCase { 3, 10, true },
    FxNoteCase { 6, 16, false }),
    [] (const auto& testInfo)
    {
        return "Note" + std::to_string (24 + testInfo.param.index) + "Channel" + std::to_string (testInfo.param.channel)
             + (testInfo.param.offAsVelocityZero ? "OffByVelocityZero" : "");
    });

//==============================================================================
struct SpeedCase
{
    const char* name;
    bool halfParameter;
    bool doubleParameter;
    std::vector<int> heldNotes;
    double factor;
};

class BlockSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P (BlockSpeed, HalfAndDoubleTimeScaleTheReadAndCancel)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::loop, 1.0f);
    h.setParameter (ids::halfTime, c.halfParameter ? 1.0f : 0.0f);
    h.setParameter (ids::doubleTime, c.doubleParameter ? 1.0f : 0.0f);
    h.publishLine();

    std::vector<Event> events { { 0, noteOn (38) } };

    for (const auto note : c.heldNotes)
        events.push_back ({ 0, noteOn (note) });

    h.render (2048, events); // the 40 ms ramp (1920 samples) is over
    EXPECT_NEAR (travelled (h, 1024), c.factor * 1024.0, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Block, BlockSpeed, ::testing::Values (
    SpeedCase { "Neither", false, false, {}, 1.0 },
    SpeedCase { "HalfParameter", true, false, {}, 0.5 },
    SpeedCase { "DoubleParameter", false, true, {}, 2.0 },
    SpeedCase { "BothParametersCancel", true, true, {}, 1.0 },
    SpeedCase { "HalfHeldByNote25", false, false, { 25 }, 0.5 },
    SpeedCase { "DoubleHeldByNote26", false, false, { 26 }, 2.0 },
    SpeedCase { "BothNotesCancel", false, false, { 25, 26 }, 1.0 },
    SpeedCase { "HalfParameterAndDoubleNoteCancel", true, false, { 26 }, 1.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, HalfTimeRampsLinearlyOver40msAndNoteReleaseReturnsToTheParameter)
{
    ProcessorHarness h;
    h.setParameter (ids::loop, 1.0f);
    h.publishLine();
    h.render (1024, { { 0, noteOn (38) } });

    // Factor 1 - 0.5 j / 1920 for j = 1..1920: 1920 - 0.5 * 1921 / 2 frames.
    EXPECT_NEAR (travelled (h, 1920, { { 0, noteOn (25) } }), 1439.75, 0.05);
    EXPECT_NEAR (travelled (h, 512), 256.0, 1.0e-6);

    EXPECT_NEAR (travelled (h, 1920, { { 0, noteOff (25) } }), 960 + 480.25, 0.05);
    EXPECT_NEAR (travelled (h, 512), 512.0, 1.0e-6);
}

//==============================================================================
class BlockTapeStop : public ::testing::TestWithParam<float> {};

TEST_P (BlockTapeStop, StopsInTheTapeTimeHoldsAndRecoversInHalf)
{
    const auto tapeMs = GetParam();
    const auto stopSamples = (double) tapeMs * 48.0;
    constexpr int frames = 192000;

    ProcessorHarness h;
    h.setParameter (ids::tapeTime, tapeMs);
    h.publish (harness::makeSample (harness::makeLine (2, frames), 48000.0, 1));
    h.render (1024, { { 0, noteOn (36) } });
    ASSERT_NEAR (h.voice (0).position, 1024.0, 1.0e-9);

    // Speed 1 - j / T at the j-th sample of the stop, then 0: (T - 1) / 2
    // frames in all. Full level down to a quarter of the speed, then the
    // level falls with the speed.
    h.setParameter (ids::tapeStop, 1.0f);
    int done = 0;

    for (const auto speed : { 0.5, 0.25, 0.2, 0.1, 0.05 })
    {
        const auto j = (int) std::lround ((1.0 - speed) * stopSamples);
        h.render (j - 1 - done);
        const auto before = h.voice (0).position;
        const auto out = h.block (1);
        EXPECT_NEAR (h.voice (0).position - before, speed, 1.0e-5) << speed;
        EXPECT_NEAR (out.getSample (0, 0), juce::jmin (4.0 * speed, 1.0) * lineAt (before, frames), 1.0e-4) << speed;
        done = j;
    }

    h.render ((int) stopSamples + 512 - done);
    const auto stoppedAt = h.voice (0).position;
    EXPECT_NEAR (stoppedAt - 1024.0, (stopSamples - 1.0) / 2.0, 1.0);

    // Standing still and silent, but neither released nor freed.
    const auto still = h.render (2048);
    EXPECT_EQ (h.voice (0).position, stoppedAt);
    EXPECT_TRUE (h.voice (0).isSounding());
    EXPECT_LT (harness::peak (still, 0), 1.0e-6f);

    // Back up twice as fast: speed 2 j / T for j = 1..T / 2, about T / 4 frames.
    h.setParameter (ids::tapeStop, 0.0f);
    h.render ((int) (stopSamples / 2.0));
    EXPECT_NEAR (h.voice (0).position - stoppedAt, stopSamples / 4.0, 1.0);

    const auto before = h.voice (0).position;
    const auto running = h.render (512);
    EXPECT_NEAR (h.voice (0).position - before, 512.0, 1.0e-3);
    EXPECT_NEAR (running.getSample (0, 511), lineAt (h.voice (0).position - 1.0, frames), 2.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Block, BlockTapeStop, ::testing::Values (50.0f, 100.0f, 600.0f),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param) + "ms"; });

//==============================================================================
struct FirstBlockCase
{
    const char* name;
    float gainDb;
    bool afterEarlierBlocks;
};

class BlockFirstAfterPrepare : public ::testing::TestWithParam<FirstBlockCase> {};

TEST_P (BlockFirstAfterPrepare, PlaysAtTheCurrentGainWithoutARamp)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.publishLine();

    if (c.afterEarlierBlocks)
        h.render (4096, { { 0, noteOn (40) } });

    h.setParameter (ids::gain, c.gainDb);
    h.prepare();

    const auto out = h.block (512, { { 0, noteOn (38) } });
    EXPECT_TRUE (playsFrom (out, 0, 512, 2 * sliceLength, juce::Decibels::decibelsToGain (c.gainDb)));
}

INSTANTIATE_TEST_SUITE_P (Block, BlockFirstAfterPrepare, ::testing::Values (
    FirstBlockCase { "Plus6dB", 6.0f, false },
    FirstBlockCase { "Minus12dB", -12.0f, false },
    FirstBlockCase { "Plus6dBAfterPlayingAt0dB", 6.0f, true },
    FirstBlockCase { "Minus24dBAfterPlayingAt0dB", -24.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, FirstBlockAfterPrepareEchoesAtTheFullDelayTimeAndMix)
{
    ProcessorHarness h (48000.0, 8192);
    h.setParameter (ids::delayTime, 0.0f); // 1/16 at 120 BPM: 6000 samples
    h.setParameter (ids::delayMix, 1.0f);
    h.setParameter (ids::delayFeedback, 0.0f);
    h.publishLine();
    h.prepare();

    const auto out = h.block (8192, { { 0, noteOn (38) } });

    // The dry slice, silence, then the echo of the slice's start.
    EXPECT_TRUE (playsFrom (out, 0, sliceLength - 48, 2 * sliceLength));
    EXPECT_LT (harness::peak (out, 0, sliceLength + 16, 6000), 1.0e-4f);
    EXPECT_TRUE (playsFrom (out, 6000, 8192, 2 * sliceLength));
}

//==============================================================================
// When the message thread holds the hand-over lock, the block stays silent and
// its MIDI is dropped, except what only releases voices.

TEST (Block, LockedBlockIsSilentDropsNoteOnsAndPadsButKeepsItsMidi)
{
    ProcessorHarness h;
    h.publishLine();
    h.block (256, { { 0, noteOn (38) } });
    const auto position = h.voice (0).position;

    h.processor.keyboardState.noteOn (1, 41, 0.85f);
    ASSERT_TRUE (h.processor.tryHoldHandOverLockForTesting());
    const auto locked = h.block (256, { { 50, noteOn (36) }, { 60, noteOn (25) } });
    h.processor.releaseHandOverLockForTesting();

    EXPECT_EQ (harness::peak (locked, 0), 0.0f);
    EXPECT_EQ (harness::peak (locked, 1), 0.0f);
    EXPECT_EQ (h.lastMidi.getNumEvents(), 3); // the pad note was merged in, then dropped too
    EXPECT_EQ (h.voice (0).position, position);
    EXPECT_TRUE (h.processor.isFxSwitchOn (1)); // the held switches still follow the MIDI

    h.block (256);
    EXPECT_EQ (h.countActive(), 1);
    EXPECT_EQ (h.soundingVoiceOf (38), 0);
    // Half time began ramping in the silent block: factor 1 - j / 3840 for j = 257..512.
    EXPECT_NEAR (h.voice (0).position - position, 256.0 - (257 + 512) * 128 / 3840.0, 0.05);
}

struct LockedReleaseCase
{
    const char* name;
    juce::MidiMessage message;
    int released; // of the voices of notes 36, 38 and 40
};

class BlockLockedRelease : public ::testing::TestWithParam<LockedReleaseCase> {};

TEST_P (BlockLockedRelease, StillReachesTheVoices)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::release, 2000.0f);
    h.publishLine();
    h.block (256, { { 0, noteOn (36) }, { 0, noteOn (38) }, { 0, noteOn (40) } });

    ASSERT_TRUE (h.processor.tryHoldHandOverLockForTesting());
    const auto locked = h.block (256, { { 30, noteOn (37) }, { 100, c.message } });
    h.processor.releaseHandOverLockForTesting();

    EXPECT_EQ (harness::peak (locked, 0), 0.0f);
    EXPECT_EQ (h.countVoices ([] (const ondel::Voice& v) { return v.active && v.releasing; }), c.released);
    EXPECT_EQ (h.countActive(), 3); // nothing started, nothing freed yet

    // Released by a controller: 6 ms; by a note-off: the voice's own 2 s.
    h.block (512);
    EXPECT_EQ (h.countActive(), c.released == 3 ? 0 : 3);
    EXPECT_EQ (h.soundingVoiceOf (37), -1);
}

INSTANTIATE_TEST_SUITE_P (Block, BlockLockedRelease, ::testing::Values (
    LockedReleaseCase { "NoteOff", noteOff (38), 1 },
    LockedReleaseCase { "NoteOnVelocityZero", juce::MidiMessage::noteOn (1, 38, (juce::uint8) 0), 1 },
    LockedReleaseCase { "Controller123", controller (123, 4), 3 },
    LockedReleaseCase { "Controller120", controller (120, 16), 3 },
    LockedReleaseCase { "OtherController", controller (7, 1, 100), 0 },
    LockedReleaseCase { "EffectNoteOff", noteOff (28), 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, NoteOffInALockedBlockStartsTheVoicesOwnRelease)
{
    ProcessorHarness h;
    h.setParameter (ids::release, 10.0f); // 480 samples
    h.publishLine();
    h.block (256, { { 0, noteOn (38) } });

    ASSERT_TRUE (h.processor.tryHoldHandOverLockForTesting());
    h.block (256, { { 100, noteOff (38) } });
    h.processor.releaseHandOverLockForTesting();

    // The release runs from the next block that plays, where the voice left off.
    const auto out = h.block (512);
    const auto start = 2 * sliceLength + 256;

    for (int k = 8; k < 470; k += 11)
    {
        EXPECT_NEAR (out.getSample (0, k), (1.0f - (float) (k + 1) / 480.0f) * lineAt (start + k, lineFrames), 3.0e-4)
            << k;
    }

    EXPECT_EQ (h.countActive(), 0);
}

//==============================================================================
struct HandOverCase
{
    const char* name;
    std::function<void (OndelProcessor&)> change;
    bool voicesStop;
};

class BlockHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P (BlockHandOver, ALoadStopsSoundingVoicesReslicesAndOrderEditsLetThemPlayOn)
{
    const auto& c = GetParam();
    ProcessorHarness h;
    h.setParameter (ids::release, 2000.0f);
    h.publishLine();
    h.block (512, { { 0, noteOn (38) } });

    c.change (h.processor);
    auto out = h.block (512);

    if (c.voicesStop)
    {
        // Stopped at the start of the block, without a release.
        EXPECT_EQ (h.countActive(), 0);
        EXPECT_LT (harness::peak (out, 0, 64), 1.0e-5f); // only the output filter's ringing before
    }
    else
    {
        EXPECT_TRUE (h.voice (0).isSounding());
        EXPECT_TRUE (playsFrom (out, 0, 512, 2 * sliceLength + 512));
    }

    // New notes play what was published.
    h.block (512, { { 0, noteOn (36) } });
    const auto v = h.soundingVoiceOf (36);
    ASSERT_GE (v, 0);
    EXPECT_EQ (h.voice (v).slice, h.processor.sampleData->order.front());
}

INSTANTIATE_TEST_SUITE_P (Block, BlockHandOver, ::testing::Values (
    HandOverCase { "Load", [] (OndelProcessor& p)
    {
        const auto file = fixtures::makeTempFile ("line.wav");
        ASSERT_TRUE (fixtures::writeAudioFile (file, harness::makeLine (2, lineFrames), 48000.0));
        ASSERT_TRUE (p.loadSampleFile (file));
    }, true },
    HandOverCase { "Reslice", [] (OndelProcessor& p)
    {
        harness::setParameter (p, ids::sliceCount, 3.0f);
        p.handleUpdateNowIfNeeded();
        ASSERT_EQ (p.sampleData->getNumSlices(), 32);
    }, false },
    HandOverCase { "Swap", [] (OndelProcessor& p) { p.swapSlices (0, 7); }, false },
    HandOverCase { "Shuffle", [] (OndelProcessor& p) { p.shuffleSlices(); }, false },
    HandOverCase { "OrderFromText", [] (OndelProcessor& p) { p.setSliceOrderFromText ("7,6,5,4,3,2,1,0"); }, false },
    HandOverCase { "Clean", [] (OndelProcessor& p) { p.resetSlices(); }, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, WithoutASampleNotesStartNothingButTailsPlayOn)
{
    ProcessorHarness h;
    h.setParameter (ids::delayTime, 0.0f); // 6000 samples
    h.setParameter (ids::delayMix, 1.0f);
    h.publishLine();
    h.render (1024, { { 0, noteOn (38) } });
    EXPECT_TRUE (h.processor.isSliceActive (2));

    h.processor.publishSampleData ({}, true);
    const auto out = h.render (8192, { { 100, noteOn (36) }, { 4000, noteOn (39) } });

    EXPECT_EQ (h.countActive(), 0);
    EXPECT_LT (harness::peak (out, 0, 64, 6000 - 1024), 1.0e-5f);
    EXPECT_GT (harness::peak (out, 0, 6000 - 1024 + 50, 6000), 0.2f); // the echo of what played
    EXPECT_TRUE (h.processor.isSliceActive (2)); // what the last block with a sample showed
}

TEST (Block, BeforePrepareToPlayABlockIsSilentAndNothingCrashes)
{
    OndelProcessor processor;
    processor.publishSampleData (std::make_shared<ondel::SampleData> (
        harness::makeSample (harness::makeLine (2, lineFrames), 48000.0, 8)), true);
    harness::setParameter (processor, ids::delayMix, 1.0f);

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    out.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (36), 0);
    processor.processBlock (out, midi);

    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (harness::countActive (processor), 0);

    // Once prepared it plays.
    processor.prepareToPlay (48000.0, 512);
    midi.clear();
    midi.addEvent (noteOn (36), 0);
    processor.processBlock (out, midi);
    EXPECT_GT (out.getMagnitude (0, 512), 0.0f);
}

TEST (Block, EffectStageRunsBeforeTheOutputChain)
{
    // Full drive saturates what the voices play, then the output gain turns
    // it down; the other way round the drive would see a quiet signal.
    ProcessorHarness h;
    h.setParameter (ids::drive, 1.0f);
    h.setParameter (ids::gain, -24.0f);
    h.publishLine();

    const auto out = h.block (512, { { 0, noteOn (38) } });
    const auto driveGain = 10.0; // 1 + 9 x drive

    for (int k = 40; k < 512; k += 47)
    {
        const auto dry = (double) lineAt (2 * sliceLength + k, lineFrames);
        const auto expected = std::pow (10.0, -24.0 / 20.0) * std::tanh (driveGain * dry) / std::pow (driveGain, 0.6);
        EXPECT_NEAR (out.getSample (0, k), expected, 1.0e-4) << k;
    }
}

//==============================================================================
struct PositionCase
{
    int position;
    int onset; // where the note takes effect; the block length means the next block
};

class BlockEventPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P (BlockEventPosition, NoteTakesEffectAtItsClampedPosition)
{
    const auto& c = GetParam();
    constexpr int n = 256;
    ProcessorHarness h;
    h.publishLine();

    const auto out = h.block (n, { { c.position, noteOn (38) } });
    ASSERT_EQ (h.soundingVoiceOf (38), 0);

    EXPECT_EQ (harness::peak (out, 0, 0, c.onset), 0.0f);
    if (c.onset < n)
    {
        EXPECT_GT (harness::peak (out, 0, c.onset, n), 0.0f);
    }

    EXPECT_TRUE (playsFrom (out, c.onset, n, 2 * sliceLength));

    if (c.onset == n)
    {
        EXPECT_EQ (h.voice (0).position, 2.0 * sliceLength);
        EXPECT_TRUE (playsFrom (h.block (n), 0, n, 2 * sliceLength));
    }
}

INSTANTIATE_TEST_SUITE_P (Block, BlockEventPosition, ::testing::Values (
    PositionCase { -100, 0 }, PositionCase { 0, 0 }, PositionCase { 100, 100 },
    PositionCase { 255, 255 }, PositionCase { 256, 256 }, PositionCase { 5000, 256 }),
    [] (const auto& testInfo)
    {
        const auto p = testInfo.param.position;
        return (p < 0 ? "Minus" + std::to_string (-p) : "At" + std::to_string (p));
    });

TEST (Block, PadPressArrivesInTheNextBlockOnChannelOne)
{
    ProcessorHarness h;
    h.publishLine();
    h.processor.keyboardState.noteOn (1, 38, 0.85f);

    const auto out = h.block (256);
    const auto v = h.soundingVoiceOf (38);
    ASSERT_EQ (v, 0);
    EXPECT_FLOAT_EQ (h.voice (v).velocity, 108.0f / 127.0f);
    EXPECT_TRUE (playsFrom (out, 0, 256, 2 * sliceLength, 108.0f / 127.0f));

    h.processor.keyboardState.noteOff (1, 38, 0.0f);
    h.block (256);
    EXPECT_TRUE (h.voice (v).releasing);
}

TEST (Block, ActivityAndPlayheadFollowTheNewestSoundingVoice)
{
    ProcessorHarness h;
    h.setParameter (ids::release, 2000.0f);
    h.publishLine ({ 5, 1, 2, 3, 4, 0, 6, 7 });

    EXPECT_EQ (h.processor.playhead.load(), -1.0f);
    h.block (256, { { 0, noteOn (36) } });
    h.block (256, { { 0, noteOn (37) } });

    for (int s = -1; s <= 64; ++s)
        EXPECT_EQ (h.processor.isSliceActive (s), s == 5 || s == 1) << s;

    const auto newest = h.soundingVoiceOf (37);
    EXPECT_FLOAT_EQ (h.processor.playhead.load(), (float) (h.voice (newest).position / lineFrames));

    // Releasing voices no longer count.
    h.block (256, { { 0, noteOff (37) } });
    EXPECT_FALSE (h.processor.isSliceActive (1));
    EXPECT_TRUE (h.processor.isSliceActive (5));
    EXPECT_FLOAT_EQ (h.processor.playhead.load(), (float) (h.voice (0).position / lineFrames));

    h.block (256, { { 0, controller (123) } });
    EXPECT_FALSE (h.processor.isSliceActive (5));
    EXPECT_EQ (h.processor.playhead.load(), -1.0f);
}

//==============================================================================
struct RobustCase
{
    double sampleRate;
    double bpm;
    bool effects;
    int channels;
};

class BlockRobust : public ::testing::TestWithParam<RobustCase> {};

TEST_P (BlockRobust, OddBlocksTemposAndEventTimesGiveFiniteOutput)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.sampleRate, 256, c.channels);
    h.playHead.bpm = c.bpm;
    h.playHead.playing = true;
    h.playHead.ppq = 3.7;
    h.setParameter (ids::sync, 1.0f);
    h.setParameter (ids::glide, 30.0f);

    if (c.effects)
    {
        for (const auto& id : ids::fxSwitches)
            h.setParameter (id, 1.0f);

        h.setParameter (ids::drive, 0.8f);
        h.setParameter (ids::width, 2.0f);
        h.setParameter (ids::lfoDepth, 1.0f);
        h.setParameter (ids::lfoRate, 20.0f);
        h.setParameter (ids::resonance, 8.0f);
        h.setParameter (ids::bits, 4.0f);
        h.setParameter (ids::downsample, 7.5f);
        h.setParameter (ids::delayMix, 1.0f);
        h.setParameter (ids::delayFeedback, 0.95f);
        h.setParameter (ids::delayTime, 5.0f);
        h.setParameter (ids::gain, 12.0f);
        h.setParameter (ids::tapeTime, 50.0f);
    }

    h.publish (harness::makeSample (harness::makeLine (2, 44100), 44100.0, 16, {}, 97.0));

    float loudest = 0.0f;
    const auto check = [&] (const juce::AudioBuffer<float>& out, const char* step)
    {
        EXPECT_TRUE (harness::allFinite (out)) << step;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            loudest = juce::jmax (loudest, harness::peak (out, ch));
    };

    check (h.block (0, { { 0, noteOn (36) }, { 5, noteOn (24) } }), "empty block with notes");
    check (h.block (256, { { -10, noteOn (37) }, { 500, noteOn (38) }, { 3, noteOff (24) } }), "events outside");
    check (h.block (1000, { { 100, noteOn (39) }, { 999, noteOn (40) }, { 0, noteOn (25) } }), "longer than prepared");
    check (h.block (1, { { 0, noteOn (41) } }), "one sample");
    check (h.block (0, { { 0, noteOff (36) }, { 0, controller (123) } }), "empty block, release all");
    check (h.render ((int) (c.sampleRate * 0.05), { { 10, noteOn (42) }, { 20, noteOn (26) } }), "50 ms");
    check (h.block (300, { { 400, controller (120) } }), "release at the end");
    check (h.render (512), "tail");

    EXPECT_GT (loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Block, BlockRobust, ::testing::ValuesIn ([]
{
    std::vector<RobustCase> cases;

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto bpm : { 0.0, -120.0, 1.0, 999.0 })
            for (const auto effects : { false, true })
                cases.push_back ({ rate, bpm, effects, 2 });

        cases.push_back ({ rate, 120.0, true, 1 });
    }

    return cases;
}()),
    [] (const auto& testInfo)
    {
        const auto& p = testInfo.param;
        return std::to_string ((int) p.sampleRate) + "Hz" + (p.bpm < 0 ? "Minus" : "") + std::to_string ((int) std::abs (p.bpm))
             + "Bpm" + (p.effects ? "Effects" : "Plain") + (p.channels == 1 ? "Mono" : "Stereo");
    });

//==============================================================================
TEST (Block, VinylWobbleFollowsWowAndFlutterAndFadesOutOverATenthOfASecond)
{
    ProcessorHarness h; // a new processor: wow and flutter start at phase 0
    h.setParameter (ids::loop, 1.0f);
    h.setParameter (ids::vinyl, 1.0f);
    h.setParameter (ids::vinylAmount, 1.0f);
    h.publishLine();

    // The read speed at output sample j: wow of 0.6 % at 0.55 Hz and flutter
    // of 0.15 % at 6.3 Hz, their depth rising over the first 4800 samples.
    const auto speedAt = [] (int j)
    {
        const auto t = (j + 1) / 48000.0;
        const auto depth = juce::jmin ((j + 1) / 4800.0, 1.0);
        return 1.0 + (std::sin (juce::MathConstants<double>::twoPi * 6.3 * t) * 0.0015
                      + std::sin (juce::MathConstants<double>::twoPi * 0.55 * t) * 0.006) * depth;
    };

    h.render (1, { { 0, noteOn (38) } });
    int done = 1;

    for (const auto j : { 1199, 4799, 9999, 21817 }) // the last near the top of the wow
    {
        h.render (j - done);
        EXPECT_NEAR (travelled (h, 1), speedAt (j), 2.0e-6) << j;
        done = j + 1;
    }

    // Switched off, the depth glides to 0 over 4800 samples instead of stopping.
    h.setParameter (ids::vinyl, 0.0f);
    EXPECT_GT (std::abs (travelled (h, 512) - 512.0), 0.02);
    h.render (4800 - 512);
    EXPECT_NEAR (travelled (h, 512), 512.0, 1.0e-6);
}

TEST (Block, PrepareToPlayLetsGoOfHeldSwitchesAndTheTape)
{
    ProcessorHarness h;
    h.setParameter (ids::loop, 1.0f);
    h.publishLine();
    h.render (4096, { { 0, noteOn (38) }, { 0, noteOn (24) }, { 0, noteOn (25) } });
    ASSERT_TRUE (h.processor.isFxSwitchOn (0));
    ASSERT_TRUE (h.processor.isFxSwitchOn (1));
    ASSERT_LT (travelled (h, 512), 256.0);

    h.prepare();
    EXPECT_FALSE (h.processor.isFxSwitchOn (0));
    EXPECT_FALSE (h.processor.isFxSwitchOn (1));
    EXPECT_EQ (h.countActive(), 0);

    // Full speed at once: no ramp back from the stopped tape or from half time.
    h.block (256, { { 0, noteOn (38) } });
    EXPECT_NEAR (travelled (h, 512), 512.0, 1.0e-6);
}

//==============================================================================
// Blocks longer than prepareToPlay announced
namespace
{
constexpr int announcedBlock = 64;

/** A prepared processor playing the line sample with the effect stage and the
    output chain at work, the random draws seeded: two of these agree sample
    for sample when they are sent the same blocks. */
void setUpForLongBlocks (ProcessorHarness& h)
{
    h.processor.seedRandomDrawsForTesting (99);
    h.setParameter (ids::loop, 1.0f);
    h.setParameter (ids::shutter, 1.0f);
    h.setParameter (ids::grain, 1.0f);
    h.setParameter (ids::vinyl, 1.0f);
    h.setParameter (ids::drive, 0.4f);
    h.setParameter (ids::width, 1.5f);
    h.setParameter (ids::cutoff, 3000.0f);
    h.setParameter (ids::lfoDepth, 0.6f);
    h.setParameter (ids::lfoRate, 9.0f);
    h.setParameter (ids::delayMix, 0.4f);
    h.processor.vary.amounts[h.processor.vary.indexOfParameter (ids::cutoff)] = 0.3f;
    h.processor.vary.updateActiveCount();
    h.publishLine();
}

/** Notes inside a block of n samples, in its later pieces too, one past its end. */
std::vector<Event> longBlockEvents (int n)
{
    return { { 0, noteOn (36) }, { n / 3, noteOn (25) }, { n / 2, noteOn (40, 90) },
             { n - 1, noteOff (36) }, { n + 10, noteOn (38) } };
}

/** The samples of a channel that differ between two buffers of the same shape. */
int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    int count = 0;

    for (int i = 0; i < a.getNumSamples(); ++i)
        count += a.getSample (channel, i) == b.getSample (channel, i) ? 0 : 1;

    return count;
}

/** A processor created as the VST3 wrapper creates one. */
struct WrappedHarness
{
    WrappedHarness()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        h = std::make_unique<ProcessorHarness> (48000.0, announcedBlock);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    std::unique_ptr<ProcessorHarness> h;
};

/** Memory laid out as the VST3 wrapper hands it over: the channels end to end
    in a buffer of the announced length each, here followed by marked memory
    that is not the processor's. */
struct WrapperScratch
{
    static constexpr float mark = 12345.0f;

    explicit WrapperScratch (int numSamples) : memory ((size_t) (2 * announcedBlock + 2 * numSamples), mark)
    {
        channels[0] = memory.data();
        channels[1] = memory.data() + announcedBlock;
    }

    /** Samples past the two channels that are no longer marked. */
    int countTouchedBeyond() const
    {
        return (int) std::count_if (memory.begin() + 2 * announcedBlock, memory.end(), [] (float x) { return x != mark; });
    }

    std::vector<float> memory;
    float* channels[2] {};
};

juce::MidiBuffer toMidi (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;

    for (const auto& e : events)
        midi.addEvent (e.message, e.time);

    return midi;
}
} // namespace

TEST (Block, LongerBlocksThanPreparedSoundAsThePreparedSizeWouldInTheCallersBuffer)
{
    // The reference gets each block as pieces of at most the prepared size.
    ProcessorHarness pieces (48000.0, announcedBlock), whole (48000.0, announcedBlock);
    setUpForLongBlocks (pieces);
    setUpForLongBlocks (whole);

    for (const int n : { 65, 128, 1000, 4096, 100, 64, 7 })
    {
        const auto events = longBlockEvents (n);
        const auto expected = pieces.render (n, events);
        const auto out = whole.block (n, events);

        ASSERT_TRUE (harness::allFinite (out)) << n;
        EXPECT_GT (out.getMagnitude (0, n), 0.0f) << n;

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (countDifferences (expected, out, channel), 0) << "block of " << n << ", channel " << channel;

        EXPECT_TRUE (whole.lastMidi.isEmpty()) << n;
    }
}

TEST (Block, ABlockLongerThanTheVst3WrappersMemoryIsWorkedInTheProcessorsOwn)
{
    constexpr int n = 4096;
    const auto events = longBlockEvents (n);

    ProcessorHarness reference (48000.0, announcedBlock);
    setUpForLongBlocks (reference);
    const auto expected = reference.render (n, events);

    WrappedHarness wrapped;
    setUpForLongBlocks (*wrapped.h);
    WrapperScratch scratch (n);
    juce::AudioBuffer<float> buffer (scratch.channels, 2, n);
    auto midi = toMidi (events);
    wrapped.h->processor.processBlock (buffer, midi);

    EXPECT_EQ (scratch.countTouchedBeyond(), 0);
    ASSERT_EQ (buffer.getNumSamples(), n);

    // The buffer now shows the whole block; what fits is in the wrapper's memory too.
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NE (buffer.getReadPointer (channel), scratch.channels[channel]);
        EXPECT_EQ (countDifferences (expected, buffer, channel), 0) << channel;

        for (int i = 0; i < announcedBlock; ++i)
            EXPECT_EQ (scratch.channels[channel][i], expected.getSample (channel, i)) << channel << ", " << i;
    }

    // Bypassed, the same holds for the silence the framework leaves.
    WrapperScratch bypassScratch (n);
    juce::AudioBuffer<float> bypassed (bypassScratch.channels, 2, n);
    midi = toMidi (events);
    wrapped.h->processor.processBlockBypassed (bypassed, midi);

    EXPECT_EQ (bypassScratch.countTouchedBeyond(), 0);
    EXPECT_EQ (bypassed.getMagnitude (0, n), 0.0f);

    // Blocks within the wrapper's memory are worked where they are, as before.
    WrapperScratch fitting (announcedBlock);
    juce::AudioBuffer<float> fitted (fitting.channels, 2, announcedBlock);
    midi.clear();
    wrapped.h->processor.processBlock (fitted, midi);
    EXPECT_EQ (fitted.getReadPointer (0), fitting.channels[0]);
    EXPECT_EQ (fitting.countTouchedBeyond(), 0);
}

//==============================================================================
// Bypass: silent, but what the MIDI lets go of stays let go
namespace
{
constexpr double bypassRate = 48000.0;
constexpr int bypassBlockSize = 512;

/** Bypassed blocks as the VST3 wrapper sends them, the events in the first. */
juce::AudioBuffer<float> renderBypassed (ProcessorHarness& h, int numBlocks, const std::vector<Event>& events,
                                         int numChannels = 2)
{
    juce::AudioBuffer<float> out (2, numBlocks * bypassBlockSize);
    out.clear();

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (numChannels, bypassBlockSize);
        fixtures::fillConstant (block, 0.25f);
        auto midi = b == 0 ? toMidi (events) : juce::MidiBuffer();
        h.processor.processBlockBypassed (block, midi);
        EXPECT_TRUE (midi.isEmpty());

        for (int ch = 0; ch < numChannels; ++ch)
            out.copyFrom (ch, b * bypassBlockSize, block, ch, 0, bypassBlockSize);
    }

    return out;
}

/** A 441 Hz sine of 4 s in 4 slices of a second each, note 36 sounding. */
void playSlowSine (ProcessorHarness& h, bool loop)
{
    h.setParameter (ids::loop, loop ? 1.0f : 0.0f);
    h.publish (harness::makeSample (fixtures::makeSine (2, (int) bypassRate * 4, bypassRate, 441.0, 0.5f), bypassRate, 4));
    h.render (4800, { { 0, noteOn (36) } });
}

/** A note after the slow sine's, as it plays. */
juce::AudioBuffer<float> playFresh (ProcessorHarness& h)
{
    return h.render (9600, { { 0, noteOn (37) } });
}

/** The level of that note where no tape stop was ever pressed. */
float freshNoteLevelWithoutATapeStop()
{
    ProcessorHarness reference (bypassRate, bypassBlockSize);
    playSlowSine (reference, false);
    reference.render (4800, { { 0, noteOff (36) } });
    return fixtures::rms (playFresh (reference), 0);
}

struct BypassCase
{
    const char* name;
    bool loop;
    std::vector<Event> whileBypassed;
    bool soundsAfter;
};

class BlockBypass : public ::testing::TestWithParam<BypassCase> {};
} // namespace

TEST_P (BlockBypass, IsSilentAndWhatItsMidiReleasesDoesNotSoundAfter)
{
    const auto& c = GetParam();
    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, c.loop);
    ASSERT_GT (harness::peak (h.render (4800), 0), 0.3f);

    const auto during = renderBypassed (h, 8, c.whileBypassed);
    EXPECT_EQ (during.getMagnitude (0, during.getNumSamples()), 0.0f);

    const auto after = h.render (24000);

    if (c.soundsAfter)
    {
        EXPECT_GT (harness::peak (after, 0), 0.3f);
    }
    else
    {
        // Nothing of the last sound is left, not even the filter's last swing.
        EXPECT_EQ (harness::peak (after, 0), 0.0f);
        EXPECT_EQ (h.countActive(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Block, BlockBypass, ::testing::Values (
    BypassCase { "LoopingNoteOff", true, { { 10, noteOff (36) } }, false },
    BypassCase { "GateNoteOff", false, { { 10, noteOff (36) } }, false },
    BypassCase { "NoteOffAsVelocityZero", true, { { 10, velocityZeroNoteOn (36) } }, false },
    BypassCase { "AllNotesOff", true, { { 10, controller (123) } }, false },
    BypassCase { "AllSoundOff", false, { { 10, controller (120) } }, false },
    BypassCase { "AnotherNotesOff", true, { { 10, noteOff (37) } }, true },
    BypassCase { "NothingReleased", false, {}, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, BypassStartsNothingAndPadsReleaseThroughIt)
{
    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, true);

    // A note-on while bypassed is dropped; a pad let go reaches the voices.
    h.processor.keyboardState.noteOn (1, 37, 1.0f);
    h.render (512);
    ASSERT_GE (h.soundingVoiceOf (37), 0);
    h.processor.keyboardState.noteOff (1, 37, 0.0f);
    renderBypassed (h, 2, { { 0, noteOn (38) } });

    EXPECT_LT (h.soundingVoiceOf (38), 0);
    EXPECT_LT (h.soundingVoiceOf (37), 0);
    EXPECT_GE (h.soundingVoiceOf (36), 0);
    EXPECT_GT (harness::peak (h.render (4800), 0), 0.3f);
}

TEST (Block, ATapeStopLetGoWhileBypassedNoLongerHoldsTheInstrument)
{
    const auto expected = freshNoteLevelWithoutATapeStop();
    ASSERT_GT (expected, 0.3f);

    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, false);
    h.render (48000, { { 0, noteOn (24) }, { 0, noteOff (36) } });
    ASSERT_TRUE (h.processor.isFxSwitchOn (0));

    // Half a second bypassed, far longer than the tape takes to spin up.
    renderBypassed (h, 47, { { 100, noteOff (24) } });
    EXPECT_FALSE (h.processor.isFxSwitchOn (0));
    EXPECT_FALSE (h.processor.forcedFxShown[0].load());
    EXPECT_NEAR (fixtures::rms (playFresh (h), 0), expected, 1.0e-3f);
}

TEST (Block, BypassCopesWithFewerChannelsThanTheLayout)
{
    for (const int channels : { 1, 0 })
    {
        SCOPED_TRACE (channels);
        ProcessorHarness h (bypassRate, bypassBlockSize);
        playSlowSine (h, true);
        const auto out = renderBypassed (h, 2, { { 0, noteOff (36) } }, channels);
        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
        EXPECT_EQ (h.countActive(), 0);
    }
}

//==============================================================================
// After a bypass: nothing from before it, and no click
namespace
{
/** The largest difference between neighbouring samples of channel 0 over
    [0, end), counted from a silent sample before the buffer. */
float largestStep (const juce::AudioBuffer<float>& out, int end)
{
    float step = std::abs (out.getSample (0, 0));

    for (int k = 1; k < end; ++k)
        step = std::max (step, std::abs (out.getSample (0, k) - out.getSample (0, k - 1)));

    return step;
}

/** The steepest step between samples of a sine of this amplitude. */
float sineStep (double hz, double rate, float amplitude = 0.5f)
{
    return amplitude * (float) (juce::MathConstants<double>::twoPi * hz / rate);
}

float peakOfBoth (const juce::AudioBuffer<float>& out, int end = -1)
{
    return std::max (harness::peak (out, 0, 0, end), harness::peak (out, 1, 0, end));
}

/** Memory a stage keeps of the note before the bypass, each set up to ring
    on well past the note's release. */
struct ResumeCase
{
    const char* name;
    std::vector<std::pair<juce::String, float>> settings;
};

void PrintTo (const ResumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlockBypassResume : public ::testing::TestWithParam<ResumeCase> {};
} // namespace

TEST_P (BlockBypassResume, NothingFromBeforeTheBypassSoundsAfterIt)
{
    ProcessorHarness h (bypassRate, bypassBlockSize);
    h.processor.seedRandomDrawsForTesting (7);

    playSlowSine (h, true);

    // Set while the note sounds, so that the shutter freezes it.
    for (const auto& [id, value] : GetParam().settings)
        h.setParameter (id, value);

    ASSERT_GT (peakOfBoth (h.render (9600)), 0.05f);
    renderBypassed (h, 4, { { 10, noteOff (36) } });
    ASSERT_EQ (h.countActive(), 0);

    // Exactly nothing: not the filter's last swing, a held step, an echo, a frozen
    // repeat or a grain of the note.
    const auto after = h.render (24000);
    EXPECT_EQ (peakOfBoth (after, 16), 0.0f);
    EXPECT_EQ (peakOfBoth (after), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Block, BlockBypassResume, ::testing::Values (
    ResumeCase { "PlainChain", {} },
    ResumeCase { "ResonantFilter", { { ids::cutoff, 600.0f }, { ids::resonance, 8.0f } } },
    ResumeCase { "ResonantHighPassWithLfo", { { ids::filterType, 1.0f }, { ids::cutoff, 2000.0f }, { ids::resonance, 8.0f },
                                              { ids::lfoDepth, 0.7f }, { ids::lfoRate, 5.0f } } },
    ResumeCase { "BitAndRateReduction", { { ids::bits, 3.0f }, { ids::downsample, 40.0f } } },
    ResumeCase { "RingingDelay", { { ids::delayMix, 0.5f }, { ids::delayFeedback, 0.9f } } },
    ResumeCase { "ShutterRepeating", { { ids::shutter, 1.0f } } },
    ResumeCase { "GrainCloud", { { ids::grain, 1.0f }, { ids::grainMix, 1.0f }, { ids::grainSpray, 1.0f } } },
    ResumeCase { "GateAndDriveAndWidth", { { ids::gateFx, 1.0f }, { ids::drive, 1.0f }, { ids::width, 2.0f } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Block, ADelayRingingIntoABypassIsGoneAfterIt)
{
    // The control: the same echoes without the bypass ring on.
    const auto ringOn = [] (ProcessorHarness& h)
    {
        h.setParameter (ids::delayMix, 0.5f);
        h.setParameter (ids::delayFeedback, 0.9f);
        playSlowSine (h, false);
        h.render (4800, { { 0, noteOff (36) } });
    };

    ProcessorHarness control (bypassRate, bypassBlockSize);
    ringOn (control);
    ASSERT_GT (harness::peak (control.render (48000), 0, 24000), 0.1f);

    ProcessorHarness h (bypassRate, bypassBlockSize);
    ringOn (h);
    renderBypassed (h, 47, {});
    EXPECT_EQ (peakOfBoth (h.render (48000)), 0.0f);
}

TEST (Block, AShutterOnThroughABypassRepeatsWhatPlaysAfterIt)
{
    // A looping note and the shutter held through the bypass: what the shutter
    // froze before it is gone, and it freezes anew what it hears after.
    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, true);
    h.setParameter (ids::shutter, 1.0f);
    h.render (9600);
    renderBypassed (h, 8, {});

    const auto after = h.render (48000);
    const auto division = (int) (60.0 / 120.0 * bypassRate * ondel::syncDivisionToBeats (h.processor.getRawValue (ids::shutterDiv)));
    ASSERT_LT (2 * division, after.getNumSamples());
    EXPECT_LE (largestStep (after, 480), 0.05f);

    // Dry for one division, then that division over and over.
    EXPECT_GT (after.getRMSLevel (0, 0, division), 0.1f);
    EXPECT_GT (after.getRMSLevel (0, division, after.getNumSamples() - division), 0.1f);
    EXPECT_TRUE (h.processor.isFxSwitchOn (3));
}

/** Rates at which a note held through a bypass comes back. */
class BlockBypassHeldNote : public ::testing::TestWithParam<double> {};

TEST_P (BlockBypassHeldNote, ComesBackWithoutAStepAndPlaysOnAsWithoutTheBypass)
{
    const auto rate = GetParam();
    constexpr double sineHz = 220.0;
    const auto hold = [rate] (ProcessorHarness& h)
    {
        h.setParameter (ids::loop, 1.0f);
        // Low enough that a fade too short for the ear is a step larger than the sine's own.
        h.publish (harness::makeSample (fixtures::makeSine (2, (int) rate * 4, rate, sineHz, 0.5f), rate, 4));
        h.render (4800, { { 0, noteOn (36) } });
    };

    ProcessorHarness control (rate, bypassBlockSize);
    hold (control);
    const auto expected = control.render (9600);

    ProcessorHarness h (rate, bypassBlockSize);
    hold (h);
    renderBypassed (h, 8, {});
    const auto after = h.render (9600);

    // No step from the bypass's silence larger than the sine's own steepest.
    const auto tenMs = (int) (0.01 * rate);
    EXPECT_LE (largestStep (after, tenMs), 1.05f * sineStep (sineHz, rate));
    EXPECT_LT (harness::peak (after, 0, 0, 4), 0.1f * 0.5f);

    // Past the fade-in, the note plays on where it stopped, at its full level.
    for (int k = tenMs; k < after.getNumSamples(); ++k)
        ASSERT_NEAR (after.getSample (0, k), expected.getSample (0, k), 1.0e-4f) << "sample " << k;
}

INSTANTIATE_TEST_SUITE_P (Block, BlockBypassHeldNote, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (Block, ANoteStartedAsABypassEndsKeepsItsAttackWhileAHeldOneFadesBackIn)
{
    // Note 36 held through the bypass, note 37 struck on the first sample after it.
    const auto play = [] (bool strike)
    {
        ProcessorHarness h (bypassRate, bypassBlockSize);
        playSlowSine (h, true);
        renderBypassed (h, 8, {});
        return h.render (960, strike ? std::vector<Event> { { 0, noteOn (37) } } : std::vector<Event> {});
    };

    const auto both = play (true);
    const auto heldAlone = play (false);

    ProcessorHarness fresh (bypassRate, bypassBlockSize);
    playSlowSine (fresh, true);
    fresh.render (4800, { { 0, noteOff (36) } });
    fresh.render (48000);
    ASSERT_EQ (fresh.countActive(), 0);
    const auto struckAlone = fresh.render (960, { { 0, noteOn (37) } });
    ASSERT_GT (harness::peak (struckAlone, 0, 0, 48), 0.05f);

    // What the struck note adds is its own attack, unfaded, from the first sample.
    for (int k = 0; k < both.getNumSamples(); ++k)
        ASSERT_NEAR (both.getSample (0, k) - heldAlone.getSample (0, k), struckAlone.getSample (0, k), 1.0e-3f)
            << "sample " << k;

    EXPECT_LT (harness::peak (heldAlone, 0, 0, 4), 0.1f * 0.5f);
}

namespace
{
/** What follows a second of note 36 looping with an effect set up, with or
    without eight bypassed blocks between. */
juce::AudioBuffer<float> playAfter (bool bypass, int numSamples, const std::function<void (ProcessorHarness&)>& setUp)
{
    ProcessorHarness h (bypassRate, bypassBlockSize);
    setUp (h);
    playSlowSine (h, true);
    h.render (48000);

    if (bypass)
        renderBypassed (h, 8, {});

    return h.render (numSamples);
}
} // namespace

TEST (Block, AGateOnThroughABypassIsShutInItsShutPartFromTheFirstSample)
{
    // The transport holds the gate in the shut half of its cycle at every block start.
    const auto gateShut = [] (ProcessorHarness& h)
    {
        h.playHead.playing = true;
        const auto beats = ondel::syncDivisionToBeats (h.processor.getRawValue (ids::gateDiv));
        h.playHead.ppq = beats * (0.5 + 0.5 * h.processor.getRawValue (ids::gateDuty)) + 4.0;
        h.setParameter (ids::gateFx, 1.0f);
    };

    const auto shut = playAfter (false, 1200, gateShut);
    const auto after = playAfter (true, 1200, gateShut);
    ASSERT_LT (shut.getRMSLevel (0, 0, 1200), 1.0e-3f);
    EXPECT_LT (after.getRMSLevel (0, 0, 1200), 1.0e-3f);
    EXPECT_LT (peakOfBoth (after), 1.0e-2f);
}

TEST (Block, AGrainCloudOnThroughABypassPlaysAtOnceFromWhatItHearsAfter)
{
    // Fully wet: a grain that reads the history the bypass emptied is a dropout.
    const auto wetGrains = [] (ProcessorHarness& h)
    {
        h.processor.seedRandomDrawsForTesting (11);
        h.setParameter (ids::grainMix, 1.0f);
        h.setParameter (ids::grainSpray, 1.0f);
        h.setParameter (ids::grain, 1.0f);
    };

    const auto through = playAfter (false, 14400, wetGrains);
    const auto after = playAfter (true, 14400, wetGrains);

    // Every 25 ms past the wet mix's own fade-in holds about as much sound as without the bypass.
    constexpr int window = 1200;
    const auto reference = through.getRMSLevel (0, 2 * window, through.getNumSamples() - 2 * window);
    ASSERT_GT (reference, 0.1f);

    for (int start = 2 * window; start + window <= after.getNumSamples(); start += window)
        EXPECT_GT (after.getRMSLevel (0, start, window), 0.5f * reference) << "from sample " << start;
}

TEST (Block, AfterAHostsResetNothingReleasedOrEchoedSoundsAndAHeldNoteFadesBackIn)
{
    // The host stops processing (its reset) on a played block or while bypassed,
    // with echoes ringing, and note 36 released or held.
    for (const bool bypassed : { false, true })
    {
        for (const bool held : { false, true })
        {
            SCOPED_TRACE (juce::String (bypassed ? "bypassed" : "played") + (held ? ", held" : ", released"));
            ProcessorHarness h (bypassRate, bypassBlockSize);
            h.setParameter (ids::delayMix, 0.5f);
            h.setParameter (ids::delayFeedback, 0.9f);
            playSlowSine (h, true);
            h.render (9600, held ? std::vector<Event> {} : std::vector<Event> { { 0, noteOff (36) } });

            if (bypassed)
                renderBypassed (h, 2, {});

            h.processor.reset();

            if (bypassed)
                renderBypassed (h, 2, {});

            // Long enough for the first echo (a beat late) of what came before.
            const auto after = h.render (48000);

            if (held)
            {
                // Not the step from where it stopped: it fades in, no echo with it.
                EXPECT_LE (largestStep (after, 480), 1.05f * sineStep (441.0, bypassRate));
                EXPECT_GT (harness::peak (after, 0, 480), 0.3f);
            }
            else
            {
                EXPECT_EQ (peakOfBoth (after), 0.0f);
                EXPECT_EQ (h.countActive(), 0);
            }
        }
    }
}

TEST (Block, SwitchNotesPressedWhileBypassedAreDroppedAndHeldOnesStayHeld)
{
    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, false);
    h.render (512, { { 0, noteOn (24) } });

    std::vector<Event> presses;

    for (int i = 0; i < ids::numFxSwitches; ++i)
        presses.push_back ({ 20 + i, noteOn (ids::firstFxNote + i) });

    renderBypassed (h, 4, presses);

    for (int i = 0; i < ids::numFxSwitches; ++i)
    {
        EXPECT_EQ (h.processor.isFxSwitchOn (i), i == 0) << "switch " << i;
        EXPECT_EQ (h.processor.forcedFxShown[(size_t) i].load(), i == 0) << "switch " << i;
    }
}

TEST (Block, ATapeStopPressedWhileBypassedLeavesTheNextNoteAtFullLevel)
{
    const auto expected = freshNoteLevelWithoutATapeStop();
    ASSERT_GT (expected, 0.3f);

    ProcessorHarness h (bypassRate, bypassBlockSize);
    playSlowSine (h, false);
    h.render (4800, { { 0, noteOff (36) } });
    renderBypassed (h, 47, { { 100, noteOn (24) } });
    EXPECT_NEAR (fixtures::rms (playFresh (h), 0), expected, 1.0e-3f);
}

TEST (Block, ANoteAfterABypassAndAPrepareOrAfterOnlyBypassesStartsUnfaded)
{
    // Nothing held on to fade back in: the first note plays at its level at once.
    for (const bool prepareBetween : { false, true })
    {
        SCOPED_TRACE (prepareBetween);
        ProcessorHarness h (bypassRate, bypassBlockSize);
        h.publishLine();

        if (prepareBetween)
            h.render (4800, { { 0, noteOn (36) } });

        renderBypassed (h, 3, {});

        if (prepareBetween)
            h.prepare();

        const auto out = h.render (2400, { { 0, noteOn (37) } });
        EXPECT_TRUE (playsFrom (out, 0, 2400, sliceLength));
    }
}

//==============================================================================
TEST (Block, AnAbsurdHostTempoIsHeldToARangeAHostCanMean)
{
    const struct { double bpm; double used; } cases[] = {
        { 1.0e307, 1000.0 }, { std::numeric_limits<double>::max(), 1000.0 }, { 1.0e-300, 1.0 }, { 999.0, 999.0 }, { 20.0, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        ProcessorHarness h (bypassRate, bypassBlockSize);
        h.playHead.bpm = c.bpm;
        h.playHead.playing = true;
        h.setParameter (ids::sync, 1.0f);
        h.setParameter (ids::loop, 1.0f);
        h.setParameter (ids::gateFx, 1.0f);
        h.setParameter (ids::shutter, 1.0f);
        h.setParameter (ids::delayMix, 0.5f);
        h.publishLine();
        const auto out = h.render (9600, { { 0, noteOn (36) }, { 100, noteOn (41) } });
        EXPECT_TRUE (harness::allFinite (out));
        EXPECT_EQ (h.processor.hostBpm.load(), c.used);
    }
}

TEST (Block, AParameterAHostSetsToNotANumberPlaysAsItsDefault)
{
    // Choices and integers round any value to one of theirs; floats and switches keep it.
    for (const auto* id : { "pitch", "gain", "release", "sensitivity", "loop", "cutoff" })
    {
        SCOPED_TRACE (id);
        ProcessorHarness h (bypassRate, bypassBlockSize);
        h.publishLine();
        h.processor.parameters.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        const auto out = h.render (9600, { { 0, noteOn (36) }, { 2000, noteOff (36) }, { 4000, noteOn (37) } });
        EXPECT_TRUE (harness::allFinite (out));
        EXPECT_GT (harness::peak (out, 0), 0.01f);
        EXPECT_EQ (h.processor.getRawValue (id),
                   h.processor.parameters.getParameterRange (id).convertFrom0to1 (
                       h.processor.parameters.getParameter (id)->getDefaultValue()));
    }
}
