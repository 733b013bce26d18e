#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the MP3 length walk and the encoder-gap reader share: the file's
// bytes read through a window, and frame headers and tag frames taken as
// the framework's MP3 reader takes them.
namespace ondel::mp3
{
/** How far past where it stands the reader searches for the next frame header. */
constexpr juce::int64 searchBytes = 32768;

/** What the reader reads where it looks for a Xing or Info tag. */
constexpr int tagSearchBytes = 194;

constexpr int layer3 = 3;

/** A stream's bytes through a window of fixed size, the stream's length
    asked once: a file stream answers each length question with a system
    call, and a walk that asked per byte took minutes on a damaged file. */
class ByteWindow
{
public:
    explicit ByteWindow (juce::InputStream& input);

    juce::int64 size() const noexcept { return total; }

    /** The byte at position, or -1 at or past the end. */
    int at (juce::int64 position)
    {
        if (position < start || position >= start + filled)
            fill (position);

        return position < start + filled ? (int) window[(size_t) (position - start)] : -1;
    }

    /** The first position in [from, to) that holds value, or -1. */
    juce::int64 find (juce::uint8 value, juce::int64 from, juce::int64 to);

    /** numBytes from position into destination, zeros past the end. */
    void copy (juce::int64 position, juce::uint8* destination, int numBytes);

private:
    void fill (juce::int64 position);

    juce::InputStream& in;
    juce::int64 total = 0, start = 0;
    int filled = 0;
    std::vector<juce::uint8> window;
};

inline int layerOf (juce::uint32 header) noexcept
{
    return 4 - (int) ((header >> 17) & 3);
}

/** A frame header as the reader accepts one: of any layer before its first
    frame (layer 0), then only of that frame's layer. */
inline bool isFrameHeader (juce::uint32 header, int layer) noexcept
{
    return (header & 0xffe00000) == 0xffe00000
        && layerOf (header) != 4
        && (layer == 0 || layerOf (header) == layer)
        && ((header >> 12) & 15) != 15
        && ((header >> 10) & 3) != 3
        && (header & 3) != 2;
}

inline bool isMpeg25 (juce::uint32 header) noexcept
{
    return (header & (1u << 20)) == 0;
}

/** MPEG-2 or 2.5, whose Layer III frames hold one granule (the reader takes
    the reserved version for 2.5). */
inline bool isLowSampleRate (juce::uint32 header) noexcept
{
    return isMpeg25 (header) || (header & (1u << 19)) == 0;
}

inline int samplesIn (juce::uint32 header) noexcept
{
    return isLowSampleRate (header) ? 576 : 1152;
}

/** Where the reader starts, past an ID3v2 tag it recognises. */
juce::int64 skipId3Tag (ByteWindow& bytes);

/** The offset from position of the first header the reader would take,
    searching as far as it does; -1 when there is none. */
juce::int64 findFrameHeader (ByteWindow& bytes, juce::int64 position, int layer, juce::uint32& header);

/** Where a Xing or Info tag's name stands in the bytes the reader reads for
    it, from the header's version and mode bits as the reader takes them;
    -1 where there is no such tag. */
int tagNameOffset (const juce::uint8 (&frame)[tagSearchBytes]) noexcept;
} // namespace ondel::mp3
