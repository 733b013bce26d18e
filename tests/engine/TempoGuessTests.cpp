/*
 * Parameterised tests check that ondel::guessTempoFromFileName takes a tempo from a qualifying
 * number in a file name and otherwise derives one from the sample's length. Each TempoCase turns
 * its duration and rate into a sample count, and the result must equal the expected tempo exactly.
 * The Names suite covers the patterns the name parser accepts or rejects; the Lengths suite uses a
 * name without digits, so only the length decides.
 */
#include "engine/TempoGuess.h"

#include <gtest/gtest.h>

namespace
{
// One row of either suite; seconds and sampleRate together give the sample count passed in.
struct TempoCase
{
    const char* fileName;
    double seconds;
    double sampleRate;
    double expected;
};

// Lets gtest print a failing case as its name, length and rate instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const TempoCase& c)
{
    return os << '"' << c.fileName << "\", " << c.seconds << " s at " << c.sampleRate << " Hz";
}

// Empty fixture, needed only to bind TEST_P to the TempoCase parameter type.
class TempoGuess : public ::testing::TestWithParam<TempoCase> {};

TEST_P (TempoGuess, FromNameElseFromLength)
{
    const auto& c = GetParam();
    // The count truncates, so 3 s at 44100 Hz gives 132300 samples; jmax keeps a 0 Hz rate from
    // zeroing the count, so that case passes 3 samples with rate 0.
    const auto numSamples = (int) (c.seconds * juce::jmax (c.sampleRate, 1.0));
    EXPECT_DOUBLE_EQ (ondel::guessTempoFromFileName (juce::CharPointer_UTF8 (c.fileName), numSamples, c.sampleRate),
                      c.expected);
}

// The names run 3 s (80 from the length), 7.5 s (128) or 10 s (96), so a
// name that should not count shows as that length's tempo.
INSTANTIATE_TEST_SUITE_P (Names, TempoGuess, ::testing::Values (
    TempoCase { "Break_174bpm.wav", 3.0, 44100.0, 174.0 },
    TempoCase { "BPM 92 groove.aif", 3.0, 44100.0, 92.0 },
    TempoCase { "drums 128 loop.wav", 3.0, 44100.0, 128.0 },
    TempoCase { "loop-140.wav", 3.0, 44100.0, 140.0 },
    TempoCase { "kick_45bpm_loop.wav", 3.0, 44100.0, 80.0 },
    TempoCase { "take_10bpm_100.wav", 3.0, 44100.0, 100.0 },
    TempoCase { "track 2024.wav", 7.5, 44100.0, 128.0 },
    TempoCase { "kick_60bpm.wav", 3.0, 44100.0, 60.0 },
    TempoCase { "Kick_200BPM.wav", 3.0, 44100.0, 200.0 },
    TempoCase { "kick_59bpm.wav", 3.0, 44100.0, 80.0 },
    TempoCase { "kick_201bpm.wav", 3.0, 44100.0, 80.0 },
    TempoCase { "90 loop 120bpm.wav", 3.0, 44100.0, 120.0 },   // "bpm" patterns before free numbers
    TempoCase { "bpm90_140bpm.wav", 3.0, 44100.0, 140.0 },     // digits before "bpm" first
    TempoCase { "bpm _95.wav", 3.0, 44100.0, 95.0 },
    TempoCase { "95 bpm.wav", 3.0, 44100.0, 95.0 },
    TempoCase { "loop_45_120.wav", 3.0, 44100.0, 120.0 },      // searching on after a rejected number
    TempoCase { "95.wav", 3.0, 44100.0, 95.0 },
    TempoCase { "loop_95", 3.0, 44100.0, 95.0 },
    TempoCase { "loop120.wav", 10.0, 44100.0, 96.0 },          // not free-standing
    TempoCase { "1280bpm.wav", 10.0, 44100.0, 96.0 },
    TempoCase { "take 5.wav", 10.0, 44100.0, 96.0 },
    TempoCase { "Caf\xc3\xa9 140 bpm.wav", 3.0, 44100.0, 140.0 }));

// With no number in the name, 1, 2, 4, 0 and 600 s all expect 120, while 3, 7.5 and 10 s expect
// 80, 128 and 96, and 3 s gives 80 at 96 kHz as at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (Lengths, TempoGuess, ::testing::Values (
    TempoCase { "untitled.wav", 1.0, 44100.0, 120.0 },
    TempoCase { "untitled.wav", 2.0, 44100.0, 120.0 },
    TempoCase { "untitled.wav", 3.0, 44100.0, 80.0 },
    TempoCase { "untitled.wav", 4.0, 44100.0, 120.0 },
    TempoCase { "untitled.wav", 7.5, 44100.0, 128.0 },
    TempoCase { "untitled.wav", 10.0, 44100.0, 96.0 },
    TempoCase { "untitled.wav", 600.0, 44100.0, 120.0 },
    TempoCase { "untitled.wav", 3.0, 96000.0, 80.0 },
    TempoCase { "untitled.wav", 3.0, 0.0, 80.0 },    // a rate below 1 counts as 1 Hz: 3 samples, 3 s
    TempoCase { "untitled.wav", 0.0, 44100.0, 120.0 }));
} // namespace
