/*
 * Reads an MP3 stream's bytes through one fixed-size buffer that is refilled at whatever position
 * is asked for. On top of it, it finds where audio starts past an ID3v2 tag, the next frame header
 * the reader would accept, and where a Xing or Info tag's name stands. find, copy and at refill
 * the window only when the asked range falls outside it, and past the end they answer -1 or zeros.
 */
#include "engine/Mp3Frames.h"

#include <algorithm>
#include <cstring>

namespace ondel::mp3
{
namespace
{
constexpr int windowBytes = 1 << 16;
}

// The length is clamped at zero so that an unknown length, given as a negative, reads as an empty
// stream.
ByteWindow::ByteWindow (juce::InputStream& input) : in (input), total (juce::jmax ((juce::int64) 0, input.getTotalLength()))
{
    window.resize (windowBytes);
}

void ByteWindow::fill (juce::int64 position)
{
    start = position;
    filled = 0;

    // On any failure filled stays 0, which callers take as the end of the stream.
    if (position < 0 || position >= total || ! in.setPosition (position))
        return;

    // Near the end the read shrinks: with a total of 100000 and position 90000, only 10000 bytes
    // are asked for.
    const auto wanted = (int) juce::jmin ((juce::int64) windowBytes, total - position);
    filled = juce::jmax (0, in.read (window.data(), wanted));
}

juce::int64 ByteWindow::find (juce::uint8 value, juce::int64 from, juce::int64 to)
{
    to = juce::jmin (to, total);

    while (from < to)
    {
        // A refill starts at from, so each pass searches up to 65536 bytes before moving on.
        if (from < start || from >= start + filled)
            fill (from);

        if (filled == 0)
            return -1;

        const auto end = juce::jmin (to, start + filled);
        const auto* first = window.data() + (from - start);

        // memchr searches only [from, end); a hit's window offset is turned back into a stream
        // position.
        if (const auto* found = static_cast<const juce::uint8*> (std::memchr (first, value, (size_t) (end - from))))
            return start + (found - window.data());

        from = end;
    }

    return -1;
}

void ByteWindow::copy (juce::int64 position, juce::uint8* destination, int numBytes)
{
    if (position < start || position + numBytes > start + filled)
        fill (position);

    // Zeroing first makes bytes past the end read as zero even when the window holds fewer than
    // numBytes.
    std::fill (destination, destination + numBytes, (juce::uint8) 0);
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numBytes, start + filled - position);

    if (available > 0)
        std::memcpy (destination, window.data() + (position - start), (size_t) available);
}

juce::int64 skipId3Tag (ByteWindow& bytes)
{
    juce::uint8 b[10] = {};
    // A short stream reads zeros here and fails the check. The size is 7 bits per byte: bytes 0,
    // 0, 2, 1 give 2 << 7 | 1 = 257, so audio starts at 267.
    bytes.copy (0, b, 10);

    // The reader reads the size only when it can read all six bytes after the name.
    if (bytes.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[4] != 0xff
        && ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0)
        return 10 + (((juce::int64) b[6] << 21) | ((juce::int64) b[7] << 14) | ((juce::int64) b[8] << 7) | b[9]);

    return 0;
}

juce::int64 findFrameHeader (ByteWindow& bytes, juce::int64 position, int layer, juce::uint32& header)
{
    // The reader reads byte by byte up to searchBytes past where it stands,
    // and stops at the end; a header starts with a byte of 0xff, so the
    // search may jump from one such byte to the next.
    const auto lastStart = position + searchBytes - 3;

    for (auto from = position; from <= lastStart;)
    {
        // The end bound lastStart + 1 keeps any header start within searchBytes - 3 past position.
        const auto at = bytes.find (0xff, from, lastStart + 1);

        if (at < 0)
            return -1;

        juce::uint32 word = 0;

        for (int i = 0; i < 4; ++i)
        {
            // A header that would run past the end stops the search rather than being taken
            // part-read.
            const auto byte = bytes.at (at + i);

            if (byte < 0)
                return -1;

            word = (word << 8) | (juce::uint32) byte;
        }

        if (isFrameHeader (word, layer))
        {
            header = word;
            // The result is an offset from position, not a stream position.
            return at - position;
        }

        from = at + 1;
    }

    return -1;
}

int tagNameOffset (const juce::uint8 (&d)[tagSearchBytes]) noexcept
{
    // Layer bits of 01 mean Layer III; anything else has no tag here.
    if (((d[1] >> 1) & 3) != 1)
        return -1;

    const int type = (d[1] >> 3) & 1;
    const int mode = (d[3] >> 6) & 3;
    // type is the MPEG-1 version bit and mode 3 is mono: MPEG-1 stereo gives 36, MPEG-1 mono 21,
    // MPEG-2 stereo 21, MPEG-2 mono 13.
    const int offset = type != 0 ? (mode != 3 ? 36 : 21) : (mode != 3 ? 21 : 13);

    return std::memcmp (d + offset, "Xing", 4) == 0 || std::memcmp (d + offset, "Info", 4) == 0 ? offset : -1;
}
} // namespace ondel::mp3
