#include "engine/Mp3Length.h"

#include <cstring>

namespace ondel
{
namespace
{
/** How far past where it stands the reader searches for the next frame header. */
constexpr juce::int64 searchBytes = 32768;

/** What the reader reads where it looks for a Xing or Info tag. */
constexpr int tagSearchBytes = 194;

/** The reader's tries to decode its first block: it opens no file that takes
    more, so a file that leads with more tag frames is not the reader's. */
constexpr int readerAttempts = 10;

constexpr int layer3 = 3;
constexpr int bufferBytes = 1 << 15;

/** Kilobits per second by bitrate index: MPEG-1, then MPEG-2 and 2.5 (Layer
    III). The reader's Xing reading takes the last index as -1. */
constexpr int kilobitsPerSecond[2][16] = {
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1 },
};

int layerOf (juce::uint32 header) noexcept
{
    return 4 - (int) ((header >> 17) & 3);
}

/** A frame header as the reader accepts one: of any layer before its first
    frame (layer 0), then only of that frame's layer. */
bool isFrameHeader (juce::uint32 header, int layer) noexcept
{
    return (header & 0xffe00000) == 0xffe00000
        && layerOf (header) != 4
        && (layer == 0 || layerOf (header) == layer)
        && ((header >> 12) & 15) != 15
        && ((header >> 10) & 3) != 3
        && (header & 3) != 2;
}

bool isMpeg25 (juce::uint32 header) noexcept
{
    return (header & (1u << 20)) == 0;
}

/** MPEG-2 or 2.5, whose Layer III frames hold one granule (the reader takes
    the reserved version for 2.5). */
bool isLowSampleRate (juce::uint32 header) noexcept
{
    return isMpeg25 (header) || (header & (1u << 19)) == 0;
}

int samplesIn (juce::uint32 header) noexcept
{
    return isLowSampleRate (header) ? 576 : 1152;
}

/** A Layer III frame's bytes, its header included, as the reader steps over
    them; 0 for a free-format frame, where the reader stops decoding. */
int frameBytes (juce::uint32 header) noexcept
{
    static constexpr int rates[] = { 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000 };

    const int lsf = isLowSampleRate (header) ? 1 : 0;
    const int rate = rates[(int) ((header >> 10) & 3) + (isMpeg25 (header) ? 6 : lsf * 3)];
    const int kbps = kilobitsPerSecond[lsf][(header >> 12) & 15];
    const int padding = (int) ((header >> 9) & 1);

    return kbps == 0 ? 0 : kbps * 144000 / (rate << lsf) + padding;
}

/** Where the reader starts, past an ID3v2 tag it recognises. */
juce::int64 skipId3Tag (juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto firstWord = (juce::uint32) in.readInt();
    juce::uint8 b[6] = {};

    if ((firstWord & 0xffffff) == 0x334449 && in.read (b, 6) == 6 && b[0] != 0xff
        && ((b[2] | b[3] | b[4] | b[5]) & 0x80) == 0)
        return in.getPosition() + (((juce::int64) b[2] << 21) | ((juce::int64) b[3] << 14) | ((juce::int64) b[4] << 7) | b[5]);

    return start;
}

/** The bytes the reader skips where it finds a Xing or Info tag, read as it
    reads them (from the bits of a header, without its sync); 0 where it finds
    none. */
juce::int64 tagFrameBytesAt (juce::InputStream& in, juce::int64 position)
{
    static constexpr int rates[3][4] = { { 22050, 24000, 16000, -1 }, { 44100, 48000, 32000, -1 }, { 11025, 12000, 8000, -1 } };

    juce::uint8 d[tagSearchBytes] = {};
    in.setPosition (position);
    in.read (d, tagSearchBytes);

    if (((d[1] >> 1) & 3) != 1)
        return 0;

    const int type = (d[1] >> 3) & 1;
    const int mode = (d[3] >> 6) & 3;
    const auto* tag = d + (type != 0 ? (mode != 3 ? 36 : 21) : (mode != 3 ? 21 : 13));

    if (std::memcmp (tag, "Xing", 4) != 0 && std::memcmp (tag, "Info", 4) != 0)
        return 0;

    const int rate = rates[(d[1] >> 4) == 0xe ? 2 : type][(d[2] >> 2) & 3];
    const int kbps = kilobitsPerSecond[1 - type][(d[2] >> 4) & 15];
    return juce::jmax (1, (type + 1) * 72000 * kbps / rate);
}

/** The offset from position of the first header the reader would take,
    searching as far as it does; -1 when there is none. */
juce::int64 findFrameHeader (juce::InputStream& in, juce::int64 position, int layer, juce::uint32& header)
{
    in.setPosition (position);
    juce::uint32 word = 0;

    for (juce::int64 offset = -3; offset <= searchBytes - 3; ++offset)
    {
        if (in.isExhausted() || in.getPosition() >= in.getTotalLength())
            return -1;

        word = (word << 8) | (juce::uint8) in.readByte();

        if (offset >= 0 && isFrameHeader (word, layer))
        {
            header = word;
            return offset;
        }
    }

    return -1;
}
} // namespace

std::optional<juce::int64> countMpeg2Mp3Samples (juce::InputStream& input, juce::int64 limit)
{
    juce::BufferedInputStream in (input, bufferBytes);
    auto position = skipId3Tag (in);
    juce::int64 samples = 0;
    int layer = 0; // the first frame's, once found
    int leadingTags = 0;
    bool lookForTag = true;

    while (samples < limit)
    {
        // Before its first frame, and after a frame it found past other
        // bytes, the reader looks for a tag where it stands; that frame it
        // skips, and decodes nothing of it.
        if (lookForTag)
        {
            lookForTag = false;

            if (const auto tagBytes = tagFrameBytesAt (in, position); tagBytes > 0)
            {
                if (layer == 0 && ++leadingTags >= readerAttempts)
                    return std::nullopt;

                position += tagBytes;
                lookForTag = layer == 0;
                continue;
            }
        }

        juce::uint32 header = 0;
        const auto offset = findFrameHeader (in, position, layer, header);

        if (offset < 0)
            break;

        if (layer == 0)
        {
            if (layerOf (header) != layer3 || ! isLowSampleRate (header))
                return std::nullopt;

            layer = layer3;
        }

        const auto bytes = frameBytes (header);

        if (bytes == 0)
            break;

        samples += samplesIn (header);
        position += offset + bytes;
        lookForTag = offset > 0;
    }

    if (layer == 0)
        return std::nullopt;

    return juce::jmin (samples, limit);
}
} // namespace ondel
