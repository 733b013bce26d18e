/*
 * Serves the embedded backdrop JPEG, looked up by name, to the shared picture cache, which
 * cover-crops and scales it to each size asked for. It also trims that cache when an editor
 * closes.
 */
#include "editor/Backdrop.h"

#include "kit/CoverImage.h"

#include "BinaryData.h"

namespace ondel
{

juce::uint32 resourceNameHash (const char* name) noexcept
{
    juce::uint32 h = 0;

    if (name != nullptr)
        for (auto* c = name; *c != 0; ++c)
            h = h * 31u + (juce::uint32) (juce::int32) (signed char) *c;

    return h;
}

const void* getNamedResource (const char* name, int& size)
{
    // Computed once, on the first call; afterwards any non-empty name whose hash equals this one
    // gets the backdrop.
    static const auto backdropHash = resourceNameHash (backdropResourceName);

    if (name != nullptr && *name != 0 && resourceNameHash (name) == backdropHash)
    {
        size = BinaryData::backdrop_jpgSize;
        return BinaryData::backdrop_jpg;
    }

    size = 0;
    return nullptr;
}

juce::Image backdropImage (int width, int height)
{
    return qx::theme::cachedCoverImage (backdropResourceName, width, height, getNamedResource);
}

void releaseBackdropCopies()
{
    qx::theme::trimScaledImageCache (closedEditorBackdropBytes);
}

} // namespace ondel
