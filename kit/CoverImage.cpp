#include "kit/CoverImage.h"

namespace qx::theme
{

namespace
{
    struct CoverImageStore
    {
        std::map<juce::String, juce::Image> decoded;
        std::list<ImageCacheEntry> scaled;
        bool releaseRegistered = false;
    };

    CoverImageStore& coverImageStore();

    /*  Images kept until static destruction would outlive the framework's leak
        detectors, and debug builds would report them at every exit: the store
        empties itself when the framework shuts down instead. */
    struct ReleaseCoverImagesAtShutdown : private juce::DeletedAtShutdown
    {
        ~ReleaseCoverImagesAtShutdown() override
        {
            auto& st = coverImageStore();
            st.decoded.clear();
            st.scaled.clear();
            st.releaseRegistered = false;
        }
    };

    CoverImageStore& coverImageStore()
    {
        static CoverImageStore st;
        return st;
    }

    CoverImageStore& useCoverImageStore()
    {
        auto& st = coverImageStore();

        if (! st.releaseRegistered)
        {
            st.releaseRegistered = true;
            new ReleaseCoverImagesAtShutdown();   // owned by the framework's shutdown list
        }

        return st;
    }

    const juce::Image& decodedSource (const juce::String& name, ResourceLookup lookup)
    {
        auto& decoded = useCoverImageStore().decoded;

        if (auto found = decoded.find (name); found != decoded.end())
            return found->second;

        juce::Image image;
        int size = 0;
        const void* data = lookup != nullptr ? lookup (name.toRawUTF8(), size) : nullptr;

        if (data != nullptr)
            image = juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (size, 0));

        return decoded.emplace (name, image).first->second;
    }

    /** As Image::rescaled, but into a cleared image. The framework clears a
        new image only when it has alpha; the resampler covers the last column
        and row only in part, and there blended in whatever the memory held
        before, so the same picture could come out different twice. */
    juce::Image rescaledOntoCleared (const juce::Image& source, int width, int height)
    {
        if (source.getWidth() == width && source.getHeight() == height)
            return source;

        juce::Image result (source.getFormat(), width, height, true, *source.getPixelData()->createType());
        juce::Graphics g (result);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                      (float) height / (float) source.getHeight()), false);
        return result;
    }

    juce::Image coverScaled (const juce::Image& source, int width, int height)
    {
        const auto srcW = source.getWidth(), srcH = source.getHeight();
        const auto f = juce::jmax ((float) height / (float) srcH, (float) width / (float) srcW);
        const auto cw = juce::roundToInt ((float) width / f);
        const auto ch = juce::roundToInt ((float) height / f);

        auto crop = source.getClippedImage ({ (srcW - cw) / 2, (srcH - ch) / 2, cw, ch });

        // Halving first keeps the high-quality filter from skipping source pixels.
        while (crop.getWidth() >= 2 * width)
            crop = rescaledOntoCleared (crop, crop.getWidth() / 2, crop.getHeight() / 2);

        return rescaledOntoCleared (crop, width, height);
    }
}

std::map<juce::String, juce::Image>& decodedImages()
{
    return useCoverImageStore().decoded;
}

std::list<ImageCacheEntry>& scaledImageCache()
{
    return useCoverImageStore().scaled;
}

size_t imageBytes (const juce::Image& image)
{
    if (! image.isValid())
        return 0;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (size_t) pixels.lineStride * (size_t) pixels.height;
}

size_t scaledImageCacheBytes()
{
    size_t total = 0;

    for (const auto& entry : scaledImageCache())
        total += imageBytes (entry.image);

    return total;
}

void trimScaledImageCache (size_t maxBytes)
{
    auto& cache = scaledImageCache();
    auto total = scaledImageCacheBytes();

    while (! cache.empty() && total > maxBytes)
    {
        total -= imageBytes (cache.front().image);
        cache.pop_front();
    }
}

juce::Image cachedCoverImage (const juce::String& name, int width, int height, ResourceLookup lookup)
{
    auto& cache = scaledImageCache();

    for (auto it = cache.begin(); it != cache.end(); ++it)
    {
        if (it->name == name && it->width == width && it->height == height)
        {
            cache.splice (cache.end(), cache, it);
            return cache.back().image;
        }
    }

    if ((int) cache.size() > scaledImageCacheLimit)
        cache.pop_front();

    const auto& source = decodedSource (name, lookup);
    juce::Image result;

    if (source.isValid() && width > 0 && height > 0)
        result = coverScaled (source, width, height);

    // The picture just made is the one in use: it stays even when it alone
    // is over the limit, and the older ones make room for it.
    const auto incoming = imageBytes (result);
    trimScaledImageCache (incoming < scaledImageCacheByteLimit ? scaledImageCacheByteLimit - incoming : 0);

    cache.push_back ({ name, width, height, result });
    return result;
}

} // namespace qx::theme
