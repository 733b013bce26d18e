#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>
#include <vector>

// Test signals and real audio files written by real encoders, shared by the
// engine, state and host tests.
namespace fixtures
{
//==============================================================================
// Signals

juce::AudioBuffer<float> makeSilence (int numChannels, int numSamples);

/** The same sine in every channel, starting at phase 0. */
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate,
                                   double frequency, float amplitude = 0.5f);

/** The same sine in every channel, its frequency rising evenly from the
    first to the second over the buffer, starting at phase 0: no stretch of
    it repeats another, so a decoder that skips or repeats audio shows. */
juce::AudioBuffer<float> makeSweep (int numChannels, int numSamples, double sampleRate,
                                    double fromFrequency, double toFrequency, float amplitude = 0.5f);

/** Uniform white noise in [-amplitude, amplitude], repeatable for a seed;
    channels differ from each other. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude,
                                    juce::int64 seed = 1);

/** Overwrites the buffer with uniform white noise in [-amplitude, amplitude],
    channel after channel from the generator, so that later calls with the
    same generator go on with new noise. */
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 1.0f);

/** Sets every sample of every channel to value. */
void fillConstant (juce::AudioBuffer<float>& buffer, float value);

/** One hit of a burst train: length samples from position on, each of
    +amplitude or -amplitude with a random sign, so every frame inside a
    burst has exactly the energy amplitude squared. */
struct Burst
{
    int position = 0;
    float amplitude = 0.8f;
    int length = 512;
};

/** Digital silence with the bursts (in every channel, clipped to the
    buffer; a later burst overwrites an earlier one). The first sample of a
    burst is positive, so a start at the burst does not move back to a zero
    crossing in the silence before it. */
juce::AudioBuffer<float> makeBurstTrain (int numChannels, int numSamples,
                                         const std::vector<Burst>& bursts,
                                         juce::int64 seed = 1);

/** Digital silence with a single-sample click of the amplitude at each onset. */
juce::AudioBuffer<float> makeClickTrain (int numChannels, int numSamples,
                                         const std::vector<int>& onsets,
                                         float amplitude = 0.9f);

/** A sine per channel that tells the channels apart after any codec:
    channel c has distinctChannelFrequency (c) and distinctChannelAmplitude (c). */
juce::AudioBuffer<float> makeDistinctChannels (int numChannels, int numSamples, double sampleRate);
double distinctChannelFrequency (int channel);
float distinctChannelAmplitude (int channel);

/** RMS of one channel; that of a sine of amplitude a is a / sqrt 2. */
float rms (const juce::AudioBuffer<float>& buffer, int channel);

//==============================================================================
// Temporary files

/** A folder under the system's temporary folder, unique to this test run,
    created on first use and removed with its contents when the process exits. */
juce::File testRunDirectory();

/** A new, empty folder inside testRunDirectory(). */
juce::File makeTempDirectory();

/** A path, not yet existing, with exactly this file name (the name is often
    what a test is about), in a folder of its own inside testRunDirectory(). */
juce::File makeTempFile (const juce::String& fileName);

//==============================================================================
// Audio files

/** Writes the buffer with JUCE's WAV, AIFF, FLAC or Ogg Vorbis writer, chosen
    by the extension (.wav .aif .aiff .flac .ogg), replacing any existing file.
    False for another extension or when the format refuses the bit depth
    (FLAC: 16 and 24; AIFF: 8, 16, 24; Ogg ignores it), rate or channels.
    The metadata is in the writer's keys (markers, loops, labels, ...). */
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                     double sampleRate, int bitsPerSample = 16,
                     const juce::StringPairArray& metadata = {});

/** Fills block (already sized, cleared) with the frames from firstFrame on. */
using BlockFiller = std::function<void (juce::AudioBuffer<float>& block, juce::int64 firstFrame)>;

/** Like writeAudioFile, for files too long to hold in memory: the audio is
    made and written block by block. An empty filler writes silence. */
bool writeAudioFileStreamed (const juce::File& file, int numChannels, juce::int64 numFrames,
                             double sampleRate, const BlockFiller& fill, int bitsPerSample = 16);

/** Debian's `lame` encoder on the PATH. */
bool lameAvailable();

/** What a test that needs lame says when it skips. */
juce::String noLameMessage();

/** Encodes the buffer (1 or 2 channels) to MP3 with lame at a constant bit
    rate (128 kbit/s unless told; lame lowers it to what the rate allows)
    from a 16-bit WAV. False when lame is absent or fails. lame keeps rates
    of 32, 44.1 and 48 kHz (MPEG-1) and the lower ones (MPEG-2: 16, 22.05
    and 24 kHz; MPEG-2.5: 8, 11.025 and 12 kHz); MP3 decoders add the
    encoder's delay and padding, so the decoded length is longer. */
bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
               int kilobitsPerSecond = 128);

/** The same with lame's own options for the mode ({ "-V", "2" }, { "--abr",
    "96" }, { "-t" } to write no tag frame, ...). */
bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
               const juce::StringArray& lameOptions);

//==============================================================================
// Damaged files

/** A real audio file of the extension's format (a short stereo sine at
    44.1 kHz), cut to its first numBytesToKeep bytes: within the header. */
bool writeTruncatedHeader (const juce::File& file, int numBytesToKeep = 20);

/** The buffer written as by writeAudioFile, then cut to a fraction of its
    size: the header still promises the full length. */
bool writeTruncatedAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                          double sampleRate, double fractionToKeep, int bitsPerSample = 16);

/** Files whose header claims more than they hold, each a real file of the
    framework's writer with one field changed afterwards:
    - overclaimingWav: 8-bit stereo, four frames at the rate; the data chunk
      claims 0xFFFFFFF0 bytes.
    - overwideAiff: 16-bit mono, 200 frames; the COMM chunk claims 11,780
      channels (a frame of 23,560 bytes) and the SSND chunk 0x7FFFFFF0 bytes.
    - overclaimingFlac: the buffer as 16-bit FLAC; STREAMINFO claims
      2^36 - 1 frames (the framework keeps its low 32 bits). */
bool writeOverclaimingWav (const juce::File& file, double sampleRate);
bool writeOverwideAiff (const juce::File& file);
/** A real stereo AIFF whose COMM chunk gives 0 bits per sample and whose
    audio chunk is renamed away. */
bool writeAiffWithNoBits (const juce::File& file);
/** A real 16-bit mono WAV with a "smpl" chunk before its audio that claims
    0x7FFFFFF0 bytes and 0x7FFFFFFF loops. */
bool writeWavWithOverclaimingChunk (const juce::File& file);
bool writeOverclaimingFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** An 8-bit WAV of the buffer laid out as a music tracker writes it: the data
    chunk has an odd length and no pad byte after it, so the "smpl", "LIST" and
    "xtra" chunks that follow start one byte early; a few bytes follow the
    RIFF chunk. The framework's reader stops at the first misaligned chunk
    header (it reads as an unknown chunk of length 0) and plays the audio. */
bool writeWavWithUnpaddedChunks (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** A real 16-bit mono WAV of 200 frames with a LIST "adtl" chunk of labels
    after its audio, damaged one of two ways:
    - listClaimsMore: the chunk claims 256 bytes more than the file holds
      (the framework's reader would walk on past the file's end for ever);
    - labelShorterThanItsId: its 200 labels have a length of 0, less than
      their 4-byte cue id (the reader reads the rest of the file as the text
      of each). */
enum class DamagedLabels { listClaimsMore, labelShorterThanItsId };
bool writeWavWithDamagedLabels (const juce::File& file, DamagedLabels damage);

/** A real 16-bit WAV of the buffer at 44.1 kHz with a chunk of the given
    type ("iXML", "axml") holding the text after its audio. */
bool writeWavWithXmlChunk (const juce::File& file, const juce::AudioBuffer<float>& buffer, const char* type,
                           const std::string& text);

/** AIFF files whose MARK chunks each claim 65,531 markers and hold only that
    count (a chunk length of 2): the framework's reader reads every claimed
    marker, on past the chunk's end and the file's. Without audio, numChunks
    such chunks follow the FORM header and nothing else (12 + 10 × numChunks
    bytes: 52 for 4); with audio they follow the COMM chunk of a real 16-bit
    mono AIFF of 200 frames, which would otherwise load. */
bool writeAiffWithOverclaimingMarkers (const juce::File& file, int numChunks, bool withAudio);

/** What random 32-bit words in a damaged float file decode to at their worst:
    a square wave of +-1e38 that flips every halfPeriod frames, with NaN,
    +infinity and -infinity at frames 1, 2 and 3 of every channel. */
juce::AudioBuffer<float> makeOverloudFloatAudio (int numChannels, int numSamples, int halfPeriod = 50);

/** numBytes of repeatable random bytes. */
bool writeRandomBytes (const juce::File& file, int numBytes, juce::int64 seed = 1);

bool writeTextFile (const juce::File& file, const juce::String& text = "This is not audio.\n");

//==============================================================================
// Reading back

/** What JUCE's basic formats make of a file. */
struct DecodedFile
{
    bool opened = false;
    juce::String formatName;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    juce::AudioBuffer<float> audio; // every frame, every channel (when opened)
};

/** Opens the file with AudioFormatManager::registerBasicFormats and reads it whole. */
DecodedFile readAudioFile (const juce::File& file);

/** What Debian's lame decoder makes of an MP3 that lame wrote. From what
    the frames decode to it cuts the samples the encoder added before and
    after the audio (their counts are in the file's LAME tag), so it gives
    back the source's length, and it says how many it cut at each end: a
    decoder that keeps every sample of every frame, as the framework's does,
    makes skippedAtStart + the audio's length + skippedAtEnd, with the
    source's first sample at skippedAtStart. */
struct LameDecode
{
    bool ok = false;
    juce::int64 skippedAtStart = 0;
    juce::int64 skippedAtEnd = 0;
    juce::AudioBuffer<float> audio; // as lame's decoder writes it, 16-bit

    juce::int64 untrimmedLength() const { return skippedAtStart + audio.getNumSamples() + skippedAtEnd; }
};

LameDecode decodeWithLame (const juce::File& mp3);

/** How many samples the framework's MP3 reader really decodes from the
    file before it runs out of frames (it pads with silence from there on up
    to the length it claims), read from 0 in steps of 192: every block its
    decoder makes is a whole number of them. */
juce::int64 samplesTheMp3ReaderDecodes (const juce::File& mp3, juce::int64 limit = (juce::int64) 1 << 26);
} // namespace fixtures
