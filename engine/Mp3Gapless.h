#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ondel
{
/** The samples the framework's MP3 decoder puts before the encoder's first
    input sample, on top of the encoder's own delay: its filter bank's. */
constexpr int mp3DecoderDelay = 529;

/** What an encoder's LAME extension of the Xing or Info frame says of the
    audio it encoded: how many samples it added before and after, and how
    many frames follow the tag. */
struct Mp3EncoderGap
{
    int delay = 0;
    int padding = 0;
    juce::int64 frames = 0;
    int samplesPerFrame = 1152;

    /** Where the encoder's input starts and ends among the samples the
        framework's decoder makes of the frames after the tag. */
    juce::int64 audioStart() const noexcept { return delay + mp3DecoderDelay; }
    juce::int64 audioEnd() const noexcept { return frames * samplesPerFrame - padding + mp3DecoderDelay; }
};

/** The gap of a stream whose first frame, where the framework's reader
    looks for it, is a Layer III Xing or Info frame with a LAME extension
    (lame, ffmpeg and most encoders write one) that gives the frame count.
    Nothing for any other stream, and for a tag that leaves no audio. */
std::optional<Mp3EncoderGap> readMp3EncoderGap (juce::InputStream& input);
} // namespace ondel
