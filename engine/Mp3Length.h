#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ondel
{
/** The framework's MP3 reader counts 1,152 samples for every frame, but an
    MPEG-2 or MPEG-2.5 Layer III frame (a rate of 24 kHz or below) holds 576:
    it claims twice the audio such a file holds and reads silence for the
    rest. This walks the frames as that reader does (past an ID3v2 tag, over
    the Xing or Info frames it skips, from each header to the next, searching
    as far as it does past bytes that are no frame) and counts the samples
    each frame decodes to, stopping once it has counted limit.

    Nothing when the stream's first frame is not MPEG-2 or 2.5 Layer III:
    the reader's own count holds for the rest. The walk reads the stream
    through a window of fixed size, each byte at most twice, and asks its
    length once.

    It can count frames the decoder then drops (a header over damaged data,
    one in junk after the last frame): the loader keeps no more than the
    decoder makes. */
std::optional<juce::int64> countMpeg2Mp3Samples (juce::InputStream& input, juce::int64 limit);

/** The same walk for an MPEG-1 Layer III stream with no Xing or Info frame
    before its first frame. The reader then guesses its length from the first
    frame's size, which for a VBR or ABR file can be a third short or far too
    long; the walk counts what its frames hold. Nothing for any other stream. */
std::optional<juce::int64> countUntaggedMpeg1Mp3Samples (juce::InputStream& input, juce::int64 limit);
} // namespace ondel
