#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondel::host
{

/** Writes audio in the format its extension names: ".wav", ".aif"/".aiff"
    and ".flac" at 24 bits (".wav" as 32-bit float when asked), ".ogg" as
    Vorbis, and ".mp3" through Debian's "lame" encoder when it is installed.
    Replaces an existing file.
*/
juce::Result writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                             bool floatingPointWav = false);

/** The "lame" program (lame.exe on Windows) on the search path, or a non-existent file. */
juce::File findMp3Encoder();

} // namespace ondel::host
