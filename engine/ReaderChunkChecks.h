#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondel
{
/** The framework's WAV and AIFF readers trust the lengths and counts in a
    file's chunk headers while they open it: a tiny damaged file can make them
    allocate gigabytes or walk millions of entries past its end, which blocks
    the loading thread for seconds or minutes. These walk a file's chunks as
    the reader would (same alignment, same stopping points, same chunk types
    parsed) and say false only where the reader would come to such harm. A
    file of another format, or one the reader would not open, passes.

    The WAV reader also hands its XML metadata chunks ("axml", "iXML") to the
    framework's XML reader, which a text nested too deep or an entity that
    refers to itself takes down. Nothing here uses that metadata, so rather
    than judge the text, the walk notes where the type of each such chunk
    lies in the file (xmlChunkTypes), for the loader to hide it. */
bool wavChunksAreSafeToRead (const juce::File& file, std::vector<juce::int64>& xmlChunkTypes);
bool aiffChunksAreSafeToRead (const juce::File& file);
} // namespace ondel
