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

/** Scaled pictures, oldest first; never more than scaledImageCacheLimit + 1. */
std::list<ImageCacheEntry>& scaledImageCache();

constexpr int scaledImageCacheLimit = 24;

/** The named resource cover-cropped (centred, keeping its aspect ratio) and
    scaled to exactly width x height pixels, kept for later calls with the
    same name and size. The lookup is asked only the first time a name is
    decoded. Null when the resource is missing or undecodable, or a size is
    not positive. Both caches live until the framework shuts down and are
    shared by every editor of the module; message thread only. */
juce::Image cachedCoverImage (const juce::String& name, int width, int height, ResourceLookup lookup);

} // namespace qx::theme
