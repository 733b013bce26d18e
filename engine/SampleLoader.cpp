#include "engine/Mp3Gapless.h"
#include "engine/Mp3Length.h"
#include "engine/OndelProcessor.h"
#include "engine/ReaderChunkChecks.h"
#include "engine/SliceAnalysis.h"
#include "engine/TempoGuess.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double maxSampleSeconds = 600.0;

// A damaged header can claim any sample rate; the buffer we allocate must not
// follow it. No sample holds more than 600 seconds at 384 kHz.
constexpr juce::int64 maxSampleFrames = 600 * 384000;

// The framework's WAV and AIFF readers copy through a stack buffer of this
// many bytes, a whole number of frames at a time: a larger frame gives them
// zero frames per pass and they never finish.
constexpr juce::int64 maxPcmFrameBytes = 480 * 3 * 4;

// The smallest header each PCM format can have (RIFF + fmt + data headers;
// FORM + COMM + SSND headers): the rest of the file is all the audio it holds.
constexpr juce::int64 minWavHeaderBytes = 44;
constexpr juce::int64 minAiffHeaderBytes = 54;

// Real compressed audio, even at the lowest bit rates, stays well below this
// many frames per byte of file. A header that claims more is read in pieces,
// and only as far as the file really decodes.
constexpr juce::int64 plausibleFramesPerByte = 64;
constexpr int pieceFrames = 1 << 16;

// Every block the framework's MP3 decoder makes is a whole number of these
// (a Layer I frame is 384 samples, a Layer III granule 576, a Layer II frame
// or a block of silence 1,152), so reads of this many from a multiple of it
// show to the sample where its audio ends: the first read it cannot fill.
constexpr int mp3DecodeStep = 192;

// Pieces of whole MP3 steps, about as long as pieceFrames.
constexpr int mp3PieceFrames = mp3DecodeStep * 342;

/** The file as a reader sees it, noting when the reader has taken its last
    byte, and with the types of the chunks it should not parse hidden. */
class WatchedFileStream final : public juce::InputStream
{
public:
    explicit WatchedFileStream (const juce::File& file) : input (file) {}

    bool openedOk() const { return input.openedOk(); }

    /** True once a read has come to the file's end, or the reader stands at it:
        a decoder that took the whole file in while opening may read no more. */
    bool reachedEnd() { return endReached || input.getPosition() >= input.getTotalLength(); }
    void forgetEnd() { endReached = false; }

    /** The four bytes at each offset read as "JUNK", a chunk every reader skips. */
    void hideChunkTypes (std::vector<juce::int64> offsets) { hidden = std::move (offsets); }

    juce::int64 getTotalLength() override { return input.getTotalLength(); }
    juce::int64 getPosition() override { return input.getPosition(); }
    bool setPosition (juce::int64 position) override { return input.setPosition (position); }

    bool isExhausted() override
    {
        const auto exhausted = input.isExhausted();
        endReached = endReached || exhausted;
        return exhausted;
    }

    int read (void* destination, int numBytes) override
    {
        const auto from = input.getPosition();
        const auto numRead = input.read (destination, numBytes);
        endReached = endReached || numRead < numBytes || input.isExhausted();
        hide (static_cast<char*> (destination), from, numRead);
        return numRead;
    }

private:
    void hide (char* bytes, juce::int64 from, int numRead) const
    {
        static constexpr char junk[] = "JUNK";

        for (const auto offset : hidden)
            for (juce::int64 i = juce::jmax (offset, from); i < juce::jmin (offset + 4, from + numRead); ++i)
                bytes[i - from] = junk[i - offset];
    }

    juce::FileInputStream input;
    std::vector<juce::int64> hidden;
    bool endReached = false;
};

bool isPcmFormat (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

juce::int64 frameBytes (const juce::AudioFormatReader& reader)
{
    return juce::jmax ((juce::int64) 1, (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8);
}

bool isSilent (const juce::AudioBuffer<float>& piece)
{
    for (int c = 0; c < piece.getNumChannels(); ++c)
        if (piece.findMinMax (c, 0, piece.getNumSamples()) != juce::Range<float>())
            return false;

    return true;
}

bool isMp3 (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "MP3 file";
}

/** Reads numFrames from fileStart on into the buffer at destStart, and says
    how many of them the reader decoded: for an MP3, those before the first
    step it could not fill (its decoder pads the rest with silence); for any
    other format all of them, its result ignored as it always has been. */
int readDecoded (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int destStart, int numFrames,
                 juce::int64 fileStart)
{
    if (! isMp3 (reader))
    {
        reader.read (&buffer, destStart, numFrames, fileStart, true, true);
        return numFrames;
    }

    for (int done = 0; done < numFrames; done += mp3DecodeStep)
        if (! reader.read (&buffer, destStart + done, juce::jmin (mp3DecodeStep, numFrames - done), fileStart + done, true, true))
            return done;

    return numFrames;
}

/** Reads frames [0, limit) in pieces, and stops one piece after the file has
    been read to its end (sooner if that piece decodes to nothing), or where
    the decoder runs out: past that the reader only makes up frames the
    header claims but the file lacks. */
std::shared_ptr<juce::AudioBuffer<float>> readInPieces (juce::AudioFormatReader& reader, WatchedFileStream& stream,
                                                        int channels, juce::int64 limit)
{
    std::vector<juce::AudioBuffer<float>> pieces;
    juce::int64 total = 0;
    const auto piecesOf = isMp3 (reader) ? mp3PieceFrames : pieceFrames;

    while (total < limit)
    {
        const auto numFrames = (int) juce::jmin ((juce::int64) piecesOf, limit - total);
        const auto fileWasRead = stream.reachedEnd();

        juce::AudioBuffer<float> piece (channels, numFrames);
        piece.clear();
        const auto decoded = readDecoded (reader, piece, 0, numFrames, total);

        if (fileWasRead && isSilent (piece))
            break;

        piece.setSize (channels, decoded, true, false, true);
        pieces.push_back (std::move (piece));
        total += decoded;

        // What a decoder still holds once it has taken the file's last byte
        // fits one piece (a FLAC block is at most 65,535 frames); the MP3
        // reader, given a damaged file, goes on repeating a frame for ever.
        if (fileWasRead || decoded < numFrames)
            break;
    }

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) total);
    int position = 0;

    for (const auto& piece : pieces)
    {
        for (int c = 0; c < channels; ++c)
            buffer->copyFrom (c, position, piece, c, 0, piece.getNumSamples());

        position += piece.getNumSamples();
    }

    return buffer;
}

/** False when the framework's reader for this format would be stalled by
    the file's chunk headers (they claim more than the file holds). Where the
    types of chunks that reader should not parse lie goes into hiddenTypes. */
bool chunksAreSafeToRead (const juce::AudioFormat& format, const juce::File& file, std::vector<juce::int64>& hiddenTypes)
{
    if (format.getFormatName() == "WAV file")
        return ondel::wavChunksAreSafeToRead (file, hiddenTypes);

    if (format.getFormatName() == "AIFF file")
        return ondel::aiffChunksAreSafeToRead (file);

    return true;
}

/** As the format manager opens a file, but through a stream we can watch. */
std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                       WatchedFileStream*& stream)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        std::vector<juce::int64> hiddenTypes;

        if (! chunksAreSafeToRead (*format, file, hiddenTypes))
            continue;

        auto input = std::make_unique<WatchedFileStream> (file);

        if (! input->openedOk())
            continue;

        input->hideChunkTypes (std::move (hiddenTypes));

        auto* watched = input.get();

        if (auto* reader = format->createReaderFor (input.release(), true))
        {
            // Opening may have looked at the file's end (the Ogg reader does).
            watched->forgetEnd();
            stream = watched;
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }

    return nullptr;
}

/** The most frames a sample keeps at the reader's rate. */
juce::int64 capFrames (const juce::AudioFormatReader& reader)
{
    return (juce::int64) juce::jmin (reader.sampleRate * maxSampleSeconds, (double) maxSampleFrames);
}

/** The frames worth allocating for a reader: its claimed length, within the
    600-second cap and within what a file of this size can hold. 0 when the
    file cannot be read safely. */
juce::int64 framesToRead (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    auto frames = juce::jmin (reader.lengthInSamples, capFrames (reader));

    if (isPcmFormat (reader))
    {
        // A WAV reader may round its bits per sample down from the real frame size.
        const auto widestFrame = ((juce::int64) reader.numChannels * (reader.bitsPerSample + 1) + 7) / 8;

        // Too wide, or under one byte: the AIFF reader divides by its whole
        // bytes per frame, and a header of no bits makes that 0.
        if (widestFrame > maxPcmFrameBytes || (juce::int64) reader.numChannels * reader.bitsPerSample < 8)
            return 0;

        const auto header = reader.getFormatName() == "WAV file" ? minWavHeaderBytes : minAiffHeaderBytes;
        frames = juce::jmin (frames, juce::jmax ((juce::int64) 0, fileBytes - header) / frameBytes (reader));
    }

    return juce::jmax ((juce::int64) 0, frames);
}

/** The frames a reader makes that the loader keeps: [first, end). */
struct KeptFrames
{
    juce::int64 first = 0;
    juce::int64 end = 0;
};

/** For an MP3 whose encoder noted its delay and padding, the frames that
    are its input (within the cap); for any other, the frames from 0 on to
    read. Neither goes past what the file's frames hold: the framework's
    reader takes every frame for 1,152 samples, twice what an MPEG-2 or 2.5
    frame holds, and reads the rest as silence. */
KeptFrames framesToKeep (const juce::AudioFormatReader& reader, const juce::File& file, juce::int64 frames)
{
    if (! isMp3 (reader))
        return { 0, frames };

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return { 0, frames };

    KeptFrames kept { 0, frames };

    if (const auto gap = ondel::readMp3EncoderGap (in))
    {
        kept.first = gap->audioStart();
        kept.end = juce::jmin (juce::jmax ((juce::int64) 0, reader.lengthInSamples), gap->audioEnd(),
                               kept.first + capFrames (reader));
    }

    if (const auto held = ondel::countMpeg2Mp3Samples (in, kept.end))
        kept.end = juce::jmin (kept.end, *held);
    else if (const auto untagged = ondel::countUntaggedMpeg1Mp3Samples (in, capFrames (reader)))
        kept.end = *untagged; // the reader's claim is only a guess from its first frame's size

    return kept;
}

/** Decodes frames [0, end): as many of them as the reader really decodes. */
std::shared_ptr<juce::AudioBuffer<float>> readAudio (juce::AudioFormatReader& reader, WatchedFileStream& stream,
                                                     juce::int64 end, juce::int64 fileBytes)
{
    const auto channels = juce::jlimit (1, 2, (int) reader.numChannels);

    if (! isPcmFormat (reader) && end > fileBytes * plausibleFramesPerByte)
        return readInPieces (reader, stream, channels, end);

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) end);
    // Whatever a reader fails to decode stays silent.
    buffer->clear();
    const auto decoded = readDecoded (reader, *buffer, 0, (int) end, 0);

    if (decoded < end)
        buffer->setSize (channels, decoded, true, false, decoded > end / 2);

    return buffer;
}

/** Drops the frames before first and from end on, where there are any. */
void keepFrames (juce::AudioBuffer<float>& buffer, int first, int end)
{
    if (first == 0 && end == buffer.getNumSamples())
        return;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        std::copy (samples + first, samples + end, samples);
    }

    buffer.setSize (buffer.getNumChannels(), end - first, true, false, true);
}
} // namespace

bool OndelProcessor::loadSampleFile (const juce::File& file)
{
    const juce::ScopedLock messageSide (sampleLock);
    ondel::SampleDataPtr data;

    // Running out of memory for a long file is a failed load, not a crash.
    try
    {
        WatchedFileStream* stream = nullptr;
        const auto reader = createReader (formatManager, file, stream);

        if (reader == nullptr)
            return false;

        const auto rate = reader->sampleRate;

        if (! (rate > 0.0) || ! std::isfinite (rate))
            return false;

        const auto fileBytes = stream->getTotalLength();
        auto kept = framesToKeep (*reader, file, framesToRead (*reader, fileBytes));

        if (kept.end < 1)
            return false;

        auto buffer = readAudio (*reader, *stream, kept.end, fileBytes);

        // A file cut short within its encoder's delay keeps all it decodes.
        if (buffer->getNumSamples() <= kept.first)
            kept.first = 0;

        keepFrames (*buffer, (int) kept.first, (int) juce::jmin ((juce::int64) buffer->getNumSamples(),
                                                                 kept.first + capFrames (*reader)));
        const auto numSamples = buffer->getNumSamples();

        if (numSamples < 1)
            return false;

        // A damaged float file or stream can decode to NaN, infinity or values
        // near the largest float, whose interpolation overflows; any of them
        // would reach the output and stay in the filter and delay states.
        for (int c = 0; c < buffer->getNumChannels(); ++c)
        {
            auto* samples = buffer->getWritePointer (c);
            std::transform (samples, samples + numSamples, samples, [] (float x)
            {
                return std::isfinite (x) ? juce::jlimit (-ondel::maxSampleMagnitude, ondel::maxSampleMagnitude, x) : 0.0f;
            });
        }

        data = std::make_shared<ondel::SampleData>();
        data->buffer = std::move (buffer);
        data->sampleRate = rate;
        data->path = file.getFullPathName();
        data->name = file.getFileNameWithoutExtension();
        data->bpm = ondel::guessTempoFromFileName (file.getFileName(), numSamples, rate);

        analyseSlices (*data);
        data->order = ondel::makeIdentityOrder (data->getNumSlices());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }

    selectedSlice.exchange (0);
    publishSampleData (std::move (data), true);
    return true;
}

void OndelProcessor::analyseSlices (ondel::SampleData& data)
{
    data.cutWith = currentSliceSettings();
    const auto count = ondel::sliceCountForChoice (getVariedValue (ondel::ids::sliceCount));
    const bool transient = getVariedValue (ondel::ids::sliceMode) > 0.5f;

    if (transient)
        data.sliceStarts = ondel::detectTransientSlices (*data.buffer, data.sampleRate,
                                                         getVariedValue (ondel::ids::sensitivity), count);
    else
        data.sliceStarts = ondel::makeGridSlices (data.buffer->getNumSamples(), count);
}
