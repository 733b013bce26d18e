#include "engine/Mp3Length.h"

#include "engine/Mp3Frames.h"

namespace ondel
{
namespace
{
using namespace mp3;

/** The reader's tries to decode its first block: it opens no file that takes
    more, so a file that leads with more tag frames is not the reader's. */
constexpr int readerAttempts = 10;

/** Kilobits per second by bitrate index: MPEG-1, then MPEG-2 and 2.5 (Layer
    III). The reader's Xing reading takes the last index as -1. */
constexpr int kilobitsPerSecond[2][16] = {
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1 },
};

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

/** The bytes the reader skips where it finds a Xing or Info tag, read as it
    reads them (from the bits of a header, without its sync); 0 where it finds
    none. */
juce::int64 tagFrameBytesAt (ByteWindow& bytes, juce::int64 position)
{
    static constexpr int rates[3][4] = { { 22050, 24000, 16000, -1 }, { 44100, 48000, 32000, -1 }, { 11025, 12000, 8000, -1 } };

    juce::uint8 d[tagSearchBytes] = {};
    bytes.copy (position, d, tagSearchBytes);

    if (tagNameOffset (d) < 0)
        return 0;

    const int type = (d[1] >> 3) & 1;
    const int rate = rates[(d[1] >> 4) == 0xe ? 2 : type][(d[2] >> 2) & 3];
    const int kbps = kilobitsPerSecond[1 - type][(d[2] >> 4) & 15];
    return juce::jmax (1, (type + 1) * 72000 * kbps / rate);
}

/** Which streams a walk counts, by their first frame. */
enum class Streams
{
    lowRates,       // MPEG-2 and 2.5 Layer III
    untaggedMpeg1   // MPEG-1 Layer III with no Xing or Info frame before it
};

std::optional<juce::int64> walkFrames (juce::InputStream& input, juce::int64 limit, Streams streams)
{
    ByteWindow in (input);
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
            const bool counted = streams == Streams::lowRates ? isLowSampleRate (header)
                                                              : ! isLowSampleRate (header) && leadingTags == 0;

            if (layerOf (header) != layer3 || ! counted)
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
} // namespace

std::optional<juce::int64> countMpeg2Mp3Samples (juce::InputStream& input, juce::int64 limit)
{
    return walkFrames (input, limit, Streams::lowRates);
}

std::optional<juce::int64> countUntaggedMpeg1Mp3Samples (juce::InputStream& input, juce::int64 limit)
{
    return walkFrames (input, limit, Streams::untaggedMpeg1);
}
} // namespace ondel
