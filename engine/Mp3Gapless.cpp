#include "engine/Mp3Gapless.h"

#include "engine/Mp3Frames.h"

#include <cstring>

namespace ondel
{
namespace
{
using namespace mp3;

constexpr juce::uint32 hasFrames = 1, hasBytes = 2, hasToc = 4, hasQuality = 8;

juce::uint32 bigEndian32 (const juce::uint8* d) noexcept
{
    return ((juce::uint32) d[0] << 24) | ((juce::uint32) d[1] << 16) | ((juce::uint32) d[2] << 8) | d[3];
}

/** The names lame writes (a short version as "L3.99"), and ffmpeg's. */
bool isLameExtension (const juce::uint8* d) noexcept
{
    return std::memcmp (d, "LAME", 4) == 0 || std::memcmp (d, "L3.9", 4) == 0
        || std::memcmp (d, "Lavf", 4) == 0 || std::memcmp (d, "Lavc", 4) == 0;
}
} // namespace

std::optional<Mp3EncoderGap> readMp3EncoderGap (juce::InputStream& input)
{
    ByteWindow bytes (input);
    const auto start = skipId3Tag (bytes);
    juce::uint32 header = 0;
    const auto offset = findFrameHeader (bytes, start, 0, header);

    // The reader takes a tag only where it stands when it starts.
    if (offset < 0 || layerOf (header) != layer3)
        return std::nullopt;

    juce::uint8 frame[tagSearchBytes] = {};
    bytes.copy (start, frame, tagSearchBytes);
    auto at = tagNameOffset (frame);

    if (offset != 0 || at < 0)
        return std::nullopt;

    const auto flags = bigEndian32 (frame + at + 4);
    at += 8;

    if ((flags & hasFrames) == 0)
        return std::nullopt;

    Mp3EncoderGap gap;
    gap.frames = bigEndian32 (frame + at);
    gap.samplesPerFrame = samplesIn (header);
    at += 4 + ((flags & hasBytes) != 0 ? 4 : 0) + ((flags & hasToc) != 0 ? 100 : 0) + ((flags & hasQuality) != 0 ? 4 : 0);

    // The extension: a 9-byte encoder name, then revision, low-pass, peak,
    // two gains, flags and bit rate (12 bytes), then delay and padding in
    // 12 bits each.
    if (at + 24 > tagSearchBytes || ! isLameExtension (frame + at))
        return std::nullopt;

    const auto* d = frame + at + 21;
    gap.delay = (d[0] << 4) | (d[1] >> 4);
    gap.padding = ((d[1] & 15) << 8) | d[2];

    // A tag that would leave nothing, or end before it starts, is no guide.
    if (gap.audioEnd() <= gap.audioStart())
        return std::nullopt;

    return gap;
}
} // namespace ondel
