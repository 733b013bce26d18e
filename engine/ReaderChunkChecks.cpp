#include "engine/ReaderChunkChecks.h"

#include <initializer_list>

namespace ondel
{
namespace
{
/** A chunk name as the readers compare it: four bytes read as one int. */
int tag (const char* name) noexcept
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

bool isOneOf (int type, std::initializer_list<const char*> names) noexcept
{
    for (const auto* name : names)
        if (type == tag (name))
            return true;

    return false;
}

//==============================================================================
// WAV

/** Chunks that the WAV reader allocates at their claimed length, then walks
    up to that length. */
bool wavReaderAllocatesClaim (int type) noexcept
{
    return isOneOf (type, { "bext", "smpl", "inst", "INST", "cue " });
}

/** Chunks the WAV reader parses; it ends its walk at any other chunk of length 0. */
bool wavReaderParses (int type) noexcept
{
    return isOneOf (type, { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST",
                            "acid", "Trkn" });
}

/** The reader's walk over the entries of a LIST "adtl" chunk, from the
    stream's position up to chunkEnd. False when it would never end (past the
    file's end its reads give nothing and it stands still) or when a label,
    note or text entry is shorter than its fixed fields (the reader then reads
    the whole rest of the file as its text, entry after entry). */
bool adtlEntriesAreSafe (juce::InputStream& in, juce::int64 chunkEnd)
{
    while (in.getPosition() < chunkEnd)
    {
        if (in.isExhausted())
            return false;

        const auto type = in.readInt();
        const auto length = (juce::uint32) in.readInt();

        if ((isOneOf (type, { "labl", "note" }) && length < 4) || (type == tag ("ltxt") && length < 20))
            return false;

        in.setPosition (in.getPosition() + (juce::int64) length + (juce::int64) (length & 1));
    }

    return true;
}

//==============================================================================
// AIFF

/** What a marker (MARK) or a comment (COMT) takes at least, after the chunk's
    two-byte count: the reader reads this much for each, whatever the chunk holds. */
constexpr juce::int64 minAiffEntryBytes = 8;

/** The reader's reading of a COMM chunk: false where it ends its walk there
    (a rate it cannot read, a compression it does not know). */
bool commonChunkLetsTheWalkGoOn (juce::InputStream& in, juce::uint32 length)
{
    in.skipNextBytes (8); // channels, frames, bits per sample
    unsigned char rate[10] = {};
    in.read (rate, 10);
    const int exponent = rate[0];

    if ((exponent & 0x80) != 0 || exponent <= 0x3f || exponent > 0x40 || (exponent == 0x40 && rate[1] > 0x1c))
        return false;

    return length <= 18 || isOneOf (in.readInt(), { "NONE", "twos", "sowt", "fl32", "FL32" });
}
} // namespace

bool wavChunksAreSafeToRead (const juce::File& file, std::vector<juce::int64>& xmlChunkTypes)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return true;

    const auto total = in.getTotalLength();
    const auto first = in.readInt();
    const bool rf64 = first == tag ("RF64");
    juce::uint64 end = 0;
    juce::int64 dataLength = 0;

    if (rf64)
    {
        in.skipNextBytes (4);
    }
    else if (first == tag ("RIFF"))
    {
        end = (juce::uint32) in.readInt();
        end += (juce::uint64) in.getPosition();
    }
    else
    {
        return true;
    }

    const auto riffStart = in.getPosition();

    if (in.readInt() != tag ("WAVE"))
        return true;

    if (rf64)
    {
        // Without its "ds64" chunk an RF64 file has no length: the reader walks nothing.
        if (in.readInt() != tag ("ds64"))
            return true;

        const auto length = (juce::uint32) in.readInt();

        if (length < 28)
            return true;

        const auto chunkEnd = in.getPosition() + (juce::int64) length + (juce::int64) (length & 1);
        end = (juce::uint64) in.readInt64() + (juce::uint64) riffStart;
        dataLength = in.readInt64();
        in.setPosition (chunkEnd);
    }

    while ((juce::uint64) in.getPosition() < end && ! in.isExhausted())
    {
        const auto type = in.readInt();
        const auto length = (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        auto chunkEnd = start + (juce::int64) length + (juce::int64) (length & 1);

        if (type == tag ("data"))
        {
            // Audio past the file's end is bounded when read; there the walk ends.
            if (rf64 && dataLength > 0)
                chunkEnd = dataLength < total ? start + dataLength + (dataLength & 1) : total;
        }
        else if (wavReaderAllocatesClaim (type))
        {
            if (start + (juce::int64) length > total)
                return false;
        }
        else if (type == tag ("LIST"))
        {
            if (in.readInt() == tag ("adtl") && ! adtlEntriesAreSafe (in, chunkEnd))
                return false;
        }
        else if (isOneOf (type, { "axml", "iXML" }))
        {
            // Of length 0 it holds no text, and hidden it would end the walk.
            if (length > 0)
                xmlChunkTypes.push_back (start - 8);
        }
        else if (! wavReaderParses (type) && chunkEnd <= in.getPosition())
        {
            break;
        }

        in.setPosition (chunkEnd);
    }

    return true;
}

bool aiffChunksAreSafeToRead (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.readInt() != tag ("FORM"))
        return true;

    const auto total = in.getTotalLength();
    const auto formLength = in.readIntBigEndian();
    const auto end = in.getPosition() + formLength;

    if (! isOneOf (in.readInt(), { "AIFF", "AIFC" }))
        return true;

    bool hasGotVer = false, hasGotData = false, hasGotType = false;

    while (in.getPosition() < end)
    {
        const auto type = in.readInt();
        const auto length = (juce::uint32) in.readIntBigEndian();
        const auto start = in.getPosition();
        const auto chunkEnd = start + (juce::int64) length;
        const auto held = juce::jlimit ((juce::int64) 0, (juce::int64) length, total - start);

        if (type == tag ("FVER"))
        {
            hasGotVer = true;
            const auto version = in.readIntBigEndian();

            if (version != 0 && version != (int) 0xa2805140)
                break;
        }
        else if (type == tag ("COMM"))
        {
            hasGotType = true;

            if (! commonChunkLetsTheWalkGoOn (in, length))
                break;
        }
        else if (type == tag ("SSND"))
        {
            hasGotData = true;
        }
        else if (isOneOf (type, { "MARK", "COMT" }))
        {
            // The reader reads as many entries as the count says, on past the
            // chunk's end and the file's.
            const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();

            if (count > 0 && 2 + count * minAiffEntryBytes > held)
                return false;
        }
        else if (type == tag ("INST"))
        {
            // Allocated at its claimed length.
            if (start + (juce::int64) length > total)
                return false;
        }
        else if (! isOneOf (type, { "basc", "cate" }) && ((hasGotVer && hasGotData && hasGotType) || in.isExhausted()))
        {
            break;
        }

        in.setPosition (chunkEnd + (chunkEnd & 1));
    }

    return true;
}
} // namespace ondel
