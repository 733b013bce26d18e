#pragma once

#include <juce_graphics/juce_graphics.h>

#include <list>
#include <map>

namespace qx::theme
{

/** Finds an embedded resource by name: its bytes and size, or null and 0. */
using ResourceLookup = const void* (*) (const char* name, int& size);

/** One scaled picture: the resource it came from and its size in pixels. */
struct ImageCacheEntry
{
    juce::String name;
    int width = 0, height = 0;
    juce::Image image;               // null when the source could not be used
};

/** Decoded resources by name. A name is decoded once, also when that failed
    (its entry then holds a null image). Message thread only. */
std::map<juce::String, juce::Image>& decodedImages();

/** Scaled pictures, least recently used first; never more than
    scaledImageCacheLimit + 1 of them, nor more than scaledImageCacheByteLimit
    bytes unless the newest alone is larger (it is then the only one). */
std::list<ImageCacheEntry>& scaledImageCache();

constexpr int scaledImageCacheLimit = 24;

/** The bytes the scaled pictures may keep. Each one covers a whole window,
    and a resize drag makes a new size at nearly every step: kept by count
    alone, one drag would pin hundreds of megabytes for the module's life.
    32 MiB hold two pictures of a 2,440 x 1,940 window, a dozen at 976 x 776. */
constexpr size_t scaledImageCacheByteLimit = (size_t) 32 << 20;

/** The bytes an image's pixels take (0 for a null image). */
size_t imageBytes (const juce::Image& image);

/** What the scaled pictures take together, in bytes. */
size_t scaledImageCacheBytes();

/** Drops the least recently used scaled pictures until the rest take at most
    maxBytes; the decoded sources stay. */
void trimScaledImageCache (size_t maxBytes);

/** The named resource cover-cropped (centred, keeping its aspect ratio) and
    scaled to exactly width x height pixels, kept for later calls with the
    same name and size (a hit makes it the most recently used). The lookup is
    asked only the first time a name is decoded. Null when the resource is missing or undecodable, or a size is
    not positive. Both caches live until the framework shuts down and are
    shared by every editor of the module; message thread only. */
juce::Image cachedCoverImage (const juce::String& name, int width, int height, ResourceLookup lookup);

} // namespace qx::theme
