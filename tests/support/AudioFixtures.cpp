/*
 * Builds audio fixtures for the tests: generated signals, audio files written through the
 * framework's writers or through the lame command-line encoder, and malformed files made by
 * writing a valid file and then patching its bytes. Every temporary file lives under one
 * per-process run folder, made on first use and removed at exit only by the process that created
 * it. Writers go through createWriter, which picks a format by extension and replaces any existing
 * file. The damaged-file builders then reload the bytes, find chunks with findTag, overwrite
 * header fields with putInteger or append chunks, and write the result back. Decoding goes through
 * the framework's basic formats, lame, or the MP3 reader.
 */
#include "tests/support/AudioFixtures.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#if JUCE_WINDOWS
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace fixtures
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** Vorbis quality 0.5 (the index is tenths of quality), about 160 kbit/s. */
    constexpr int oggQualityIndex = 5;

    // Frames per block that writeAudioFileStreamed fills and writes, so a long file never needs
    // all of its audio in memory at once.
    constexpr int streamBlockSize = 65536;
    // How long runLame waits for lame to exit, two minutes, before it kills the process and
    // reports failure.
    constexpr int lameTimeoutMs = 120000;

    int currentProcessId()
    {
       #if JUCE_WINDOWS
        return _getpid();
       #else
        return (int) getpid();
       #endif
    }

    /** Owns the run's folder; only the process that made it removes it, so
        a forked child (a death test) that exits leaves it to its parent. */
    struct RunDirectory
    {
        // The name joins the owner's process id with a random 64-bit value in hex, and
        // getNonexistentChildFile picks a name not yet present in the temp directory.
        RunDirectory()
        {
            const auto name = "ondel-tests-" + juce::String (owner) + "-"
                              + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile (name, {}, false);
            folder.createDirectory();
        }

        ~RunDirectory()
        {
            if (currentProcessId() == owner)
                folder.deleteRecursively();
        }

        // Set by its member initializer before the constructor body runs, so the folder name
        // already carries the id of the creating process.
        const int owner = currentProcessId();
        juce::File folder;
    };

    std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::File& file)
    {
        // The extension is compared lower-cased, so .WAV and .Aiff match too; FLAC and Ogg are
        // offered only when the framework is built with them, and any other extension yields null.
        const auto ext = file.getFileExtension().toLowerCase();

        if (ext == ".wav")
            return std::make_unique<juce::WavAudioFormat>();

        if (ext == ".aif" || ext == ".aiff")
            return std::make_unique<juce::AiffAudioFormat>();

       #if JUCE_USE_FLAC
        if (ext == ".flac")
            return std::make_unique<juce::FlacAudioFormat>();
       #endif

       #if JUCE_USE_OGGVORBIS
        if (ext == ".ogg")
            return std::make_unique<juce::OggVorbisAudioFormat>();
       #endif

        return {};
    }

    std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, int numChannels,
                                                           double sampleRate, int bitsPerSample,
                                                           const juce::StringPairArray& metadata = {})
    {
        const auto format = formatForExtension (file);

        // A missing format or a channel count below one fails before anything on disk is touched.
        if (format == nullptr || numChannels < 1)
            return {};

        // Creates missing parent folders and removes an existing file first, because a
        // FileOutputStream opened on an existing file writes at its end rather than replacing it.
        if (! file.getParentDirectory().createDirectory().wasOk() || (file.exists() && ! file.deleteFile()))
            return {};

        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return {};

        // The writer gets the raw stream pointer; on success it owns the stream, which is why the
        // unique_ptr releases it below instead of deleting it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                                  (unsigned int) numChannels,
                                                                                  bitsPerSample, metadata,
                                                                                  oggQualityIndex));

        // On failure the stream is still owned here: it is closed first, and then the file it
        // created is removed so no empty stub is left.
        if (writer == nullptr)
        {
            stream.reset();
            file.deleteFile();
            return {};
        }

        stream.release(); // the writer owns it now
        return writer;
    }

    /** Cuts the file to its first numBytes bytes (0 leaves an empty file). */
    bool truncateFile (const juce::File& file, juce::int64 numBytes)
    {
        // The stream opens positioned at the file's end, so setPosition moves back to the cut
        // point; a numBytes beyond the size is clamped to the size, which leaves the file whole.
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.setPosition (juce::jmin (numBytes, file.getSize())))
            return false;

        return out.truncate().wasOk();
    }

    /** Rewrites the file with edit applied to its bytes; edit returns false
        when the file is not what it expected. */
    bool patchFile (const juce::File& file, const std::function<bool (juce::MemoryBlock&)>& edit)
    {
        juce::MemoryBlock bytes;
        // Each step runs only if the one before succeeded: a missing file, a rejected edit or a
        // failed write returns false, and the file is only rewritten once the edit has succeeded.
        return file.loadFileAsData (bytes) && edit (bytes) && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    /** Offset of the first four-character tag at or after from, or -1. */
    int findTag (const juce::MemoryBlock& bytes, const char* tag, int from = 0)
    {
        // A byte-by-byte scan; the bound i + 4 <= size keeps the comparison inside the block.
        // Callers pass from = 12 to start after the twelve-byte RIFF or FORM header.
        for (int i = from; i + 4 <= (int) bytes.getSize(); ++i)
            if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, tag, 4) == 0)
                return i;

        return -1;
    }

    void putInteger (juce::MemoryBlock& bytes, int offset, juce::uint32 value, int numBytes, bool bigEndian)
    {
        // Byte i takes bits 8i and up in little-endian order, or the mirrored position in
        // big-endian; 0x1234 in two bytes gives 34 12 little-endian and 12 34 big-endian. The
        // block must already hold offset + numBytes bytes.
        for (int i = 0; i < numBytes; ++i)
            bytes[(size_t) (offset + i)] = (char) ((value >> (8 * (bigEndian ? numBytes - 1 - i : i))) & 0xff);
    }

    enum class Pad { none, toEven };

    /** Appends a RIFF chunk: its type, the length it claims, its content and,
        when asked, the pad byte to an even length. */
    void appendRiffChunk (juce::MemoryBlock& bytes, const char* type, const void* content, size_t size,
                          juce::uint32 claimedLength, Pad pad)
    {
        // An eight-byte header: the four-character type, then the claimed length as a 32-bit
        // little-endian value, which need not equal size, so callers can build chunks that
        // misstate their length.
        juce::MemoryBlock header (8, true);
        header.copyFrom (type, 0, 4);
        putInteger (header, 4, claimedLength, 4, false);
        bytes.append (header.getData(), header.getSize());
        bytes.append (content, size);

        // Odd-length content gains one pad byte, so 5 bytes become 6; with Pad::none, the next
        // chunk starts at the odd offset.
        if (pad == Pad::toEven && (size & 1) != 0)
            bytes.append ("", 1);
    }

    juce::File findLame()
    {
       #if JUCE_WINDOWS
        const juce::String separator (";"), executable ("lame.exe");
       #else
        const juce::String separator (":"), executable ("lame");
       #endif

        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        // Only absolute PATH entries are searched, in order, and the first one holding the
        // executable as a file wins; relative entries are skipped, so the working directory never
        // supplies lame.
        for (const auto& dir : juce::StringArray::fromTokens (path, separator, {}))
        {
            if (! juce::File::isAbsolutePath (dir))
                continue;

            const auto candidate = juce::File (dir).getChildFile (executable);

            if (candidate.existsAsFile())
                return candidate;
        }

        return {};
    }

    /** Runs lame with these arguments; what it wrote to its standard error
        (where it reports), or nothing when it failed or is absent. */
    std::optional<juce::String> runLame (const juce::StringArray& arguments)
    {
        const auto lame = findLame();

        // An empty File means lame was not found on the PATH.
        if (lame == juce::File())
            return std::nullopt;

        juce::ChildProcess process;
        auto command = arguments;
        command.insert (0, lame.getFullPathName());

        // Only the error stream is captured, which is where lame writes the report this function
        // returns.
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return std::nullopt;

        // Read as it runs: its progress report would otherwise fill the pipe and stall it.
        const auto report = process.readAllProcessOutput();

        // A run that outlasts lameTimeoutMs is killed and counts as a failure, as does any
        // non-zero exit code.
        if (! process.waitForProcessToFinish (lameTimeoutMs))
        {
            process.kill();
            return std::nullopt;
        }

        if (process.getExitCode() != 0)
            return std::nullopt;

        return report;
    }
} // namespace

//==============================================================================
juce::AudioBuffer<float> makeSilence (int numChannels, int numSamples)
{
    // An AudioBuffer's storage is not zeroed on construction, so clear is what makes it silent;
    // every generator below starts from this.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate,
                                   double frequency, float amplitude)
{
    auto buffer = makeSilence (numChannels, numSamples);
    // Phase advance per sample in radians: 440 Hz at 44100 Hz gives about 0.0627, so one cycle
    // spans about 100.2 samples. Every channel gets the same signal, starting at zero phase.
    const auto step = twoPi * frequency / sampleRate;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (step * (double) i));

    return buffer;
}

juce::AudioBuffer<float> makeSweep (int numChannels, int numSamples, double sampleRate,
                                    double fromFrequency, double toFrequency, float amplitude)
{
    auto buffer = makeSilence (numChannels, numSamples);
    // Duration counts at least one sample, so an empty buffer does not divide by zero; rise is the
    // frequency slope in Hz per second.
    const auto seconds = juce::jmax (1, numSamples) / sampleRate;
    const auto rise = (toFrequency - fromFrequency) / seconds;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            // Phase is the integral of the linear frequency f0 + rise·t, that is 2π(f0·t +
            // rise·t²/2); a sweep from 100 Hz to 1100 Hz over 1 s has rise 1000 and passes 600 Hz
            // at 0.5 s.
            buffer.setSample (ch, i, amplitude * (float) std::sin (twoPi * (fromFrequency * t + 0.5 * rise * t * t)));
        }
    }

    return buffer;
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    auto buffer = makeSilence (numChannels, numSamples);
    juce::Random random (seed);
    fillNoise (buffer, random, amplitude);
    return buffer;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
}

void fillConstant (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
}

juce::AudioBuffer<float> makeBurstTrain (int numChannels, int numSamples,
                                         const std::vector<Burst>& bursts, juce::int64 seed)
{
    auto buffer = makeSilence (numChannels, numSamples);
    juce::Random random (seed);

    for (const auto& burst : bursts)
    {
        // Each burst is clipped to the buffer, so a burst partly or wholly outside it writes only
        // what fits. Its first sample is positive; later samples take a random sign drawn per
        // channel, so channels differ. Later bursts overwrite earlier ones where they overlap.
        const auto start = juce::jmax (0, burst.position);
        const auto end = juce::jmin (numSamples, burst.position + burst.length);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = start; i < end; ++i)
            {
                const auto positive = i == burst.position || random.nextBool();
                buffer.setSample (ch, i, positive ? burst.amplitude : -burst.amplitude);
            }
        }
    }

    return buffer;
}

juce::AudioBuffer<float> makeClickTrain (int numChannels, int numSamples,
                                         const std::vector<int>& onsets, float amplitude)
{
    auto buffer = makeSilence (numChannels, numSamples);

    // Onsets outside the buffer are ignored, and a repeated onset writes the same sample again.
    for (auto onset : onsets)
        if (onset >= 0 && onset < numSamples)
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, onset, amplitude);

    return buffer;
}

// Channel 0 gets 220 Hz at 0.1, channel 1 gets 440 Hz at 0.2, and so on, so a test can tell the
// channels apart after routing.
double distinctChannelFrequency (int channel)
{
    return 220.0 * (double) (channel + 1);
}

float distinctChannelAmplitude (int channel)
{
    return 0.1f * (float) (channel + 1);
}

juce::AudioBuffer<float> makeDistinctChannels (int numChannels, int numSamples, double sampleRate)
{
    auto buffer = makeSilence (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto step = twoPi * distinctChannelFrequency (ch) / sampleRate;

        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, distinctChannelAmplitude (ch) * (float) std::sin (step * (double) i));
    }

    return buffer;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    // RMS over the whole channel, which must exist in the buffer.
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

//==============================================================================
juce::File testRunDirectory()
{
    // A function-local static: the folder is made on the first call, once per process, and removed
    // when statics are destroyed at exit.
    static const RunDirectory run;
    return run.folder;
}

juce::File makeTempDirectory()
{
    // The atomic counter gives each call its own subfolder, d0, d1 and so on, even when tests call
    // it from several threads.
    static std::atomic<int> counter { 0 };
    const auto dir = testRunDirectory().getChildFile ("d" + juce::String (counter++));
    dir.createDirectory();
    return dir;
}

juce::File makeTempFile (const juce::String& fileName)
{
    return makeTempDirectory().getChildFile (fileName);
}

//==============================================================================
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                     double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
{
    auto writer = createWriter (file, buffer.getNumChannels(), sampleRate, bitsPerSample, metadata);

    if (writer == nullptr)
        return false;

    const auto ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset(); // finishes the header and closes the file
    // A write that reported success still fails here if the file is missing afterwards.
    return ok && file.existsAsFile();
}

bool writeAudioFileStreamed (const juce::File& file, int numChannels, juce::int64 numFrames,
                             double sampleRate, const BlockFiller& fill, int bitsPerSample)
{
    auto writer = createWriter (file, numChannels, sampleRate, bitsPerSample);

    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> block (numChannels, streamBlockSize);
    auto ok = true;

    // Writes blocks of streamBlockSize frames, and the last one is shorter: 150000 frames go as
    // 65536, 65536 and 18928. A failed write stops the loop at once. setSize avoids reallocating
    // when it shrinks, and each block starts silent, so a missing filler writes silence.
    for (juce::int64 first = 0; ok && first < numFrames; first += streamBlockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) streamBlockSize, numFrames - first);
        block.setSize (numChannels, n, false, false, true);
        block.clear();

        if (fill)
            fill (block, first);

        ok = writer->writeFromAudioSampleBuffer (block, 0, n);
    }

    writer.reset();
    return ok && file.existsAsFile();
}

bool lameAvailable()
{
    return findLame() != juce::File();
}

juce::String noLameMessage()
{
   #if JUCE_WINDOWS
    // Debian's lame is a Linux program: the Windows tests cannot run it under Wine.
    return "lame.exe is not on the PATH (Debian's lame does not run under Wine): MP3 fixtures are unavailable";
   #else
    return "lame is not installed (apt-get install lame): MP3 fixtures are unavailable";
   #endif
}

bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int kilobitsPerSecond)
{
    // Constant bit rate at the given kilobits per second.
    return writeMp3 (file, buffer, sampleRate, { "--cbr", "-b", juce::String (kilobitsPerSecond) });
}

bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
               const juce::StringArray& lameOptions)
{
    // Only mono or stereo buffers are accepted, and nothing is written when lame is absent.
    if (! lameAvailable() || buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2)
        return false;

    const auto workDir = makeTempDirectory();
    const auto wav = workDir.getChildFile ("lame-input.wav");
    auto arguments = lameOptions;
    arguments.insert (0, "--quiet");
    arguments.add (wav.getFullPathName());
    arguments.add (file.getFullPathName());

    // The steps run in order and stop at the first failure: the 16-bit WAV input, the destination
    // folder, removal of an old output, the encoder run, and a non-empty result. An empty report
    // still passes, because the optional has a value.
    const auto ok = writeAudioFile (wav, buffer, sampleRate, 16)
                    && file.getParentDirectory().createDirectory().wasOk()
                    && (! file.exists() || file.deleteFile())
                    && runLame (arguments)
                    && file.getSize() > 0;

    // The work folder is removed whatever the outcome.
    workDir.deleteRecursively();
    return ok;
}

//==============================================================================
bool writeTruncatedHeader (const juce::File& file, int numBytesToKeep)
{
    // A tenth of a second of stereo 440 Hz at 44.1 kHz; the mp3 extension selects lame, and any
    // other extension goes through the framework's writers.
    const auto sine = makeSine (2, 4410, 44100.0, 440.0);
    const auto written = file.hasFileExtension ("mp3") ? writeMp3 (file, sine, 44100.0)
                                                       : writeAudioFile (file, sine, 44100.0);

    // A numBytesToKeep larger than the file leaves it whole.
    return written && truncateFile (file, numBytesToKeep);
}

bool writeTruncatedAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                          double sampleRate, double fractionToKeep, int bitsPerSample)
{
    if (! writeAudioFile (file, buffer, sampleRate, bitsPerSample))
        return false;

    const auto size = file.getSize();
    // The fraction is clamped to [0, 1] and applies to the whole file, header included; 0.5 of a
    // 1000-byte file keeps 500 bytes.
    return truncateFile (file, (juce::int64) ((double) size * juce::jlimit (0.0, 1.0, fractionToKeep)));
}

bool writeOverclaimingWav (const juce::File& file, double sampleRate)
{
    return writeAudioFile (file, makeSine (2, 4, sampleRate, 1000.0), sampleRate, 8)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               // Four 8-bit stereo frames make 8 bytes of audio, but the data chunk's length is
               // set to 0xfffffff0, far past the end of the file.
               const auto data = findTag (bytes, "data", 12);

               if (data < 0)
                   return false;

               putInteger (bytes, data + 4, 0xfffffff0u, 4, false);
               return true;
           });
}

bool writeOverwideAiff (const juce::File& file)
{
    return writeAudioFile (file, makeSine (1, 200, 44100.0, 440.0), 44100.0, 16)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               const auto comm = findTag (bytes, "COMM", 12);
               const auto ssnd = findTag (bytes, "SSND", 12);

               if (comm < 0 || ssnd < 0)
                   return false;

               // Writes 11780 as the COMM channel count and sets the SSND length to 0x7ffffff0,
               // far beyond the 400 bytes that 200 16-bit mono samples occupy.
               putInteger (bytes, comm + 8, 11780, 2, true);
               putInteger (bytes, ssnd + 4, 0x7ffffff0u, 4, true);
               return true;
           });
}

bool writeAiffWithNoBits (const juce::File& file)
{
    return writeAudioFile (file, makeSine (2, 200, 44100.0, 440.0), 44100.0, 16)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               const auto comm = findTag (bytes, "COMM", 12);
               const auto ssnd = findTag (bytes, "SSND", 12);

               if (comm < 0 || ssnd < 0)
                   return false;

               putInteger (bytes, comm + 14, 0, 2, true); // after the channels and the frames
               // Unnamed, the audio chunk is skipped, and the frame count stays as COMM claims it.
               std::memcpy (static_cast<char*> (bytes.getData()) + ssnd, "JUNK", 4);
               return true;
           });
}

bool writeWavWithOverclaimingChunk (const juce::File& file)
{
    return writeAudioFile (file, makeSine (1, 200, 44100.0, 440.0), 44100.0, 16)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               const auto data = findTag (bytes, "data", 12);

               if (data < 0)
                   return false;

               // A zeroed smpl chunk of 8 header and 36 content bytes, inserted before the data
               // chunk: its length claims 0x7ffffff0 bytes, and its loop count is the largest
               // positive 32-bit value.
               juce::MemoryBlock chunk (8 + 36, true);
               chunk.copyFrom ("smpl", 0, 4);
               putInteger (chunk, 4, 0x7ffffff0u, 4, false);
               putInteger (chunk, 8 + 28, 0x7fffffffu, 4, false); // the number of loops
               bytes.insert (chunk.getData(), chunk.getSize(), (size_t) data);
               return true;
           });
}

bool writeOverclaimingFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    return writeAudioFile (file, buffer, sampleRate, 16)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               // "fLaC", the block header, then STREAMINFO: the 36-bit total
               // follows the rate, channels and bits in its bytes 13 to 17.
               if (bytes.getSize() < 42 || findTag (bytes, "fLaC") != 0)
                   return false;

               // Sets the low four bits of byte 21, the top of the 36-bit sample total, and then
               // all of bytes 22 to 25, so the stream claims 2^36 - 1 samples.
               bytes[21] = (char) (bytes[21] | 0x0f);
               putInteger (bytes, 22, 0xffffffffu, 4, true);
               return true;
           });
}

bool writeWavWithUnpaddedChunks (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    return writeAudioFile (file, buffer, sampleRate, 8)
        && patchFile (file, [] (juce::MemoryBlock& bytes)
           {
               const auto data = findTag (bytes, "data", 12);

               if (data < 0)
                   return false;

               // The audio without the pad byte the framework's writer adds.
               const auto dataLength = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + data + 4);
               // Cuts the file just after the audio, dropping any pad byte and whatever followed;
               // when the data length is odd, say 3 bytes, the chunks appended next start at an
               // odd offset with no pad.
               bytes.setSize ((size_t) (data + 8 + dataLength));

               const auto appendChunk = [&bytes] (const char* type, const juce::MemoryBlock& content)
               {
                   appendRiffChunk (bytes, type, content.getData(), content.getSize(), (juce::uint32) content.getSize(), Pad::none);
               };

               // Sampler fields: no maker, a sample period of 45,351 ns, unity note 60, no loops.
               juce::MemoryBlock sampler (36, true);
               putInteger (sampler, 8, 45351, 4, false);
               putInteger (sampler, 12, 60, 4, false);
               appendChunk ("smpl", sampler);

               juce::MemoryOutputStream info;
               // The LIST content is the INFO form type, then one ISFT entry that claims 14 bytes,
               // then 14 bytes of text with its trailing zeros.
               info.write ("INFOISFT", 8);
               info.writeInt (14);
               info.write ("Tracker 2.06\0\0", 14);
               appendChunk ("LIST", info.getMemoryBlock());

               const char extra[] = { 0, 0, 0x40, 0, 0x20, 0, 0, 0, 0, 0, 0, 0 };
               appendChunk ("xtra", juce::MemoryBlock (extra, sizeof (extra)));

               // The RIFF length is fixed up after the three chunks, so the trailing bytes
               // appended next lie outside what the header claims.
               putInteger (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4, false);
               const char trailing[] = { 0x0d, 0x0a, 0x1a, 0 };
               bytes.append (trailing, sizeof (trailing));
               return true;
           });
}

bool writeWavWithDamagedLabels (const juce::File& file, DamagedLabels damage)
{
    return writeAudioFile (file, makeSine (1, 200, 44100.0, 440.0), 44100.0, 16)
        && patchFile (file, [damage] (juce::MemoryBlock& bytes)
           {
               juce::MemoryOutputStream labels;
               labels.write ("adtl", 4);

               // listClaimsMore writes one well-formed 8-byte labl entry; the other case writes
               // 200 bare labl headers, each claiming a length of zero.
               if (damage == DamagedLabels::listClaimsMore)
               {
                   labels.write ("labl", 4);
                   labels.writeInt (8);
                   labels.writeInt (1);
                   labels.write ("cue", 4);
               }
               else
               {
                   for (int i = 0; i < 200; ++i)
                   {
                       labels.write ("labl", 4);
                       labels.writeInt (0);
                   }
               }

               // Only listClaimsMore inflates the claim: its 4 + 16 = 20 real bytes claim 276. The
               // other case claims exactly its 1604 bytes.
               const auto claimed = (juce::uint32) labels.getDataSize() + (damage == DamagedLabels::listClaimsMore ? 256u : 0u);
               appendRiffChunk (bytes, "LIST", labels.getData(), labels.getDataSize(), claimed, Pad::none);
               // The RIFF length counts the chunk as written, so the damage stays inside the LIST
               // chunk.
               putInteger (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4, false);
               return true;
           });
}

bool writeWavWithXmlChunk (const juce::File& file, const juce::AudioBuffer<float>& buffer, const char* type,
                           const std::string& text)
{
    return writeAudioFile (file, buffer, 44100.0, 16)
        && patchFile (file, [type, &text] (juce::MemoryBlock& bytes)
           {
               // The text is written as given, with its true length and a pad byte when its length
               // is odd, and then the RIFF size is refreshed.
               appendRiffChunk (bytes, type, text.data(), text.size(), (juce::uint32) text.size(), Pad::toEven);
               putInteger (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4, false);
               return true;
           });
}

bool writeAiffWithOverclaimingMarkers (const juce::File& file, int numChunks, bool withAudio)
{
    juce::MemoryBlock markers;

    for (int i = 0; i < numChunks; ++i)
    {
        // Each MARK chunk is 10 bytes: the tag, a claimed length of 2, and a big-endian marker
        // count of 65531 that those 2 bytes cannot hold.
        juce::MemoryBlock chunk (10, true);
        chunk.copyFrom ("MARK", 0, 4);
        putInteger (chunk, 4, 2, 4, true);
        putInteger (chunk, 8, 65531, 2, true);
        markers.append (chunk.getData(), chunk.getSize());
    }

    if (! withAudio)
    {
        // Without audio, the file is just the 12-byte FORM header followed by the markers; FORM's
        // length counts the AIFF type plus the markers, so 3 markers give 4 + 30 = 34.
        juce::MemoryBlock bytes (12, true);
        bytes.copyFrom ("FORM", 0, 4);
        putInteger (bytes, 4, (juce::uint32) (4 + markers.getSize()), 4, true);
        bytes.copyFrom ("AIFF", 8, 4);
        bytes.append (markers.getData(), markers.getSize());
        return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    return writeAudioFile (file, makeSine (1, 200, 44100.0, 440.0), 44100.0, 16)
        && patchFile (file, [&markers] (juce::MemoryBlock& bytes)
           {
               const auto ssnd = findTag (bytes, "SSND", 12);

               if (ssnd < 0)
                   return false;

               // The markers go just before SSND, and FORM's length is then refreshed in
               // big-endian.
               bytes.insert (markers.getData(), markers.getSize(), (size_t) ssnd);
               putInteger (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4, true);
               return true;
           });
}

juce::AudioBuffer<float> makeOverloudFloatAudio (int numChannels, int numSamples, int halfPeriod)
{
    auto buffer = makeSilence (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Alternating runs of +1e38 and -1e38, each halfPeriod samples long (at least one), so
        // halfPeriod 2 gives +, +, -, -. Samples 1 to 3 then become NaN, +inf and -inf wherever
        // the buffer is long enough.
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (i / juce::jmax (1, halfPeriod)) % 2 == 0 ? 1.0e38f : -1.0e38f);

        const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };

        for (int k = 0; k < 3 && k + 1 < numSamples; ++k)
            buffer.setSample (ch, k + 1, nonFinite[k]);
    }

    return buffer;
}

bool writeRandomBytes (const juce::File& file, int numBytes, juce::int64 seed)
{
    if (! file.getParentDirectory().createDirectory().wasOk() || (file.exists() && ! file.deleteFile()))
        return false;

    // A negative size becomes zero, and in that case the file is created directly instead of being
    // passed to replaceWithData.
    juce::MemoryBlock data ((size_t) juce::jmax (0, numBytes));
    juce::Random random (seed);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt (256);

    return data.isEmpty() ? file.create().wasOk() : file.replaceWithData (data.getData(), data.getSize());
}

bool writeTextFile (const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text);
}

//==============================================================================
DecodedFile readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();

    DecodedFile result;
    // createReaderFor returns null for a file no registered format reads, and the result then
    // keeps opened false and its defaults.
    const std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr)
        return result;

    result.opened = true;
    result.formatName = reader->getFormatName();
    result.sampleRate = reader->sampleRate;
    result.numChannels = (int) reader->numChannels;
    result.lengthInSamples = reader->lengthInSamples;

    // Audio is read only when the length is positive and fits an int; a header claiming more than
    // 2^31 - 1 samples still yields opened true with its metadata and an empty buffer.
    if (result.lengthInSamples > 0 && result.lengthInSamples <= std::numeric_limits<int>::max())
    {
        const auto n = (int) result.lengthInSamples;
        result.audio.setSize (result.numChannels, n);
        result.audio.clear();
        reader->read (&result.audio, 0, n, 0, true, true);
    }

    return result;
}

LameDecode decodeWithLame (const juce::File& mp3)
{
    LameDecode result;
    const auto workDir = makeTempDirectory();
    const auto wav = workDir.getChildFile ("lame-output.wav");
    // --decode writes a WAV, and lame's report states how many samples it skipped at each end.
    const auto report = runLame ({ "--decode", mp3.getFullPathName(), wav.getFullPathName() });

    // "skipping initial 1105 samples (encoder+decoder delay)", "skipping final 479 samples ..."
    const auto skipped = [&report] (const char* which)
    {
        // Finds "skipping initial " or "skipping final " and reads the number after the word, 1105
        // in the example above; a missing phrase yields -1. It is called only once the report is
        // known to exist.
        const auto at = report->indexOf (juce::String ("skipping ") + which + " ");
        return at < 0 ? (juce::int64) -1
                      : report->substring (at).fromFirstOccurrenceOf (which, false, false).getLargeIntValue();
    };

    if (report.has_value())
    {
        const auto decoded = readAudioFile (wav);
        result.skippedAtStart = skipped ("initial");
        result.skippedAtEnd = skipped ("final");
        // ok needs a readable WAV and both skip counts; the audio is copied even when a count is
        // missing.
        result.ok = decoded.opened && result.skippedAtStart >= 0 && result.skippedAtEnd >= 0;
        result.audio = decoded.audio;
    }

    workDir.deleteRecursively();
    return result;
}
juce::int64 samplesTheMp3ReaderDecodes (const juce::File& mp3, juce::int64 limit)
{
    juce::MP3AudioFormat format;
    // The reader owns the new stream once it opens, and the true flag deletes the stream when
    // opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (mp3), true));

    if (reader == nullptr)
        return 0;

    // Reads 192 frames at a time until a read fails or limit is reached; since the count advances
    // in whole steps, it is capped at limit, so a limit of 1000 stops after 1152 frames and
    // returns 1000.
    constexpr int step = 192;
    juce::AudioBuffer<float> block (juce::jlimit (1, 2, (int) reader->numChannels), step);
    juce::int64 decoded = 0;

    while (decoded < limit && reader->read (&block, 0, step, decoded, true, true))
        decoded += step;

    return juce::jmin (decoded, limit);
}
} // namespace fixtures
