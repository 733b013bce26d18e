#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondel
{

/** The name of the editor's backdrop photograph among the embedded resources. */
inline constexpr const char* backdropResourceName = "backdrop_jpg";

/** The editor's embedded resources by name: the backdrop JPEG for
    "backdrop_jpg", null and a size of 0 for any other, null or empty name.
    Names are told apart by their 31-multiplier hash alone, as the framework's
    generated resource tables do. */
const void* getNamedResource (const char* name, int& size);

/** The name's hash: h = h * 31 + c over its bytes as signed chars, wrapping. */
juce::uint32 resourceNameHash (const char* name) noexcept;

/** The backdrop cover-cropped and scaled to exactly width x height pixels,
    from the shared picture cache; null when it cannot be had. */
juce::Image backdropImage (int width, int height);

/** What the backdrop's scaled copies may keep, in bytes, while no window
    shows them: the module keeps them for its whole life, and a closed editor
    should leave little behind. 4 MiB hold the picture of a 976 x 776 window
    (2.3 MB), so an editor reopened at its first size draws at once; larger
    ones are made again when they are needed. */
inline constexpr size_t closedEditorBackdropBytes = (size_t) 4 << 20;

/** Trims the shared picture cache to closedEditorBackdropBytes, least
    recently used first, for when an editor closes. */
void releaseBackdropCopies();

} // namespace ondel
