/*
 * Writes a float buffer to disk in the format the file's extension picks. WAV, AIFF, FLAC and Ogg
 * Vorbis go through the framework's format writers. MP3 is made by writing a temporary 24-bit WAV
 * and running the lame program on it. writeWithFormat does the shared work of creating the folder,
 * replacing the file, opening the stream and handing it to a writer. Each path returns a Result
 * whose message names the file or program that failed.
 */
#include "AudioFileWriter.h"

namespace ondel::host
{

namespace
{
    juce::Result writeWithFormat (juce::AudioFormat& format, const juce::File& file,
                                  const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
    {
        if (! file.getParentDirectory().createDirectory())
            return juce::Result::fail ("cannot create the folder of " + file.getFullPathName());

        // The old file is deleted first because FileOutputStream appends to an existing file
        // rather than truncating it.
        if (file.exists() && ! file.deleteFile())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        // The highest quality option: only the Vorbis writer has any.
        const auto qualities = format.getQualityOptions();
        // With an empty list, size() - 1 is -1, which is clamped to index 0.
        const auto quality = juce::jmax (0, qualities.size() - 1);

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                                 (unsigned int) audio.getNumChannels(),
                                                                                 bitsPerSample, {}, quality));
        if (writer == nullptr)
            return juce::Result::fail ("no " + format.getFormatName() + " writer for "
                                       + juce::String (audio.getNumChannels()) + " channels at "
                                       + juce::String (sampleRate) + " Hz");

        // The stream is released only after the null check, so the unique_ptr still deletes the
        // stream when no writer could be made.
        stream.release(); // the writer owns it now

        // The writer flushes and closes the file when it is destroyed at the end of this scope.
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("writing " + file.getFullPathName() + " failed");

        return juce::Result::ok();
    }

    juce::Result encodeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto lame = findMp3Encoder();

        if (! lame.existsAsFile())
            return juce::Result::fail ("MP3 needs the \"lame\" encoder, which is not installed");

        // The temporary WAV sits beside the target and is deleted when this object leaves scope,
        // after lame has read it.
        juce::TemporaryFile wav (file.withFileExtension (".wav"));
        juce::WavAudioFormat wavFormat;
        const auto written = writeWithFormat (wavFormat, wav.getFile(), audio, sampleRate, 24);

        if (written.failed())
            return written;

        if (file.exists() && ! file.deleteFile())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        juce::ChildProcess encoder;
        // "-b 192" asks lame for a 192 kbit/s bitrate, and "--quiet" keeps its progress text out
        // of the captured output.
        const juce::StringArray command { lame.getFullPathName(), "--quiet", "-b", "192",
                                          wav.getFile().getFullPathName(), file.getFullPathName() };

        if (! encoder.start (command))
            return juce::Result::fail ("cannot run " + lame.getFullPathName());

        // The captured output is kept for the failure message below.
        const auto output = encoder.readAllProcessOutput();

        if (! encoder.waitForProcessToFinish (60000))
        {
            encoder.kill();
            return juce::Result::fail ("lame did not finish on " + file.getFullPathName());
        }

        // Both a zero exit code and the presence of the output file are required, since either
        // alone could hide a failed encode.
        if (encoder.getExitCode() != 0 || ! file.existsAsFile())
            return juce::Result::fail ("lame failed on " + file.getFullPathName() + ": " + output.trim());

        return juce::Result::ok();
    }
}

juce::File findMp3Encoder()
{
   #if JUCE_WINDOWS
    const juce::String separator (";"), executable ("lame.exe");
   #else
    const juce::String separator (":"), executable ("lame");
   #endif

    // Falls back to "/usr/bin:/bin" when PATH is unset.
    const auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (searchPath, separator, {}))
    {
        const auto candidate = juce::File (folder).getChildFile (executable);

        // Empty and relative entries are skipped, so the working directory is never searched; the
        // first match in PATH order wins.
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder) && candidate.existsAsFile())
            return candidate;
    }

    return {};
}

juce::Result writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                             bool floatingPointWav)
{
    if (file.hasFileExtension (".wav"))
    {
        // The framework's WAV writer stores 32 bits as IEEE floats.
        juce::WavAudioFormat format;
        // Without the flag, WAV is written as 24-bit integers.
        return writeWithFormat (format, file, audio, sampleRate, floatingPointWav ? 32 : 24);
    }

    if (file.hasFileExtension (".aif;.aiff"))
    {
        juce::AiffAudioFormat format;
        return writeWithFormat (format, file, audio, sampleRate, 24);
    }

    if (file.hasFileExtension (".flac"))
    {
        juce::FlacAudioFormat format;
        return writeWithFormat (format, file, audio, sampleRate, 24);
    }

    if (file.hasFileExtension (".ogg"))
    {
        juce::OggVorbisAudioFormat format;
        // 16 bits is passed for Vorbis; the quality index chosen in writeWithFormat sets the
        // encoding.
        return writeWithFormat (format, file, audio, sampleRate, 16);
    }

    if (file.hasFileExtension (".mp3"))
        return encodeMp3 (file, audio, sampleRate);

    // Reached for any other extension, and for a file with none.
    return juce::Result::fail ("cannot write audio as \"" + file.getFileExtension() + "\": use .wav, .aif, .aiff, .flac, .ogg or .mp3");
}

} // namespace ondel::host
