#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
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
    (FLAC: 16 and 24; AIFF: 8, 16, 24; Ogg ignores it), rate or channels. */
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                     double sampleRate, int bitsPerSample = 16);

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

/** Encodes the buffer (1 or 2 channels) to MP3 with lame at 128 kbit/s CBR
    from a 16-bit WAV. False when lame is absent or fails. lame keeps rates
    of 32, 44.1 and 48 kHz (and the lower MPEG-2 rates); MP3 decoders add
    the encoder's delay and padding, so the decoded length is longer. */
bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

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
} // namespace fixtures
