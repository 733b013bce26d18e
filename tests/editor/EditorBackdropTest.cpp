#include "editor/Backdrop.h"
#include "kit/Colours.h"
#include "kit/CoverImage.h"

#include "tests/editor/EditorTestSupport.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstring>

namespace
{
using namespace qx::theme;

//==============================================================================
TEST (EditorBackdrop, ResourceLookupFindsTheBackdropByItsHashOnly)
{
    EXPECT_EQ (ondel::resourceNameHash ("backdrop_jpg"), 0xb3e71878u);
    EXPECT_EQ (ondel::resourceNameHash (""), 0u);
    EXPECT_EQ (ondel::resourceNameHash (nullptr), 0u);

    int size = -1;
    auto* data = static_cast<const unsigned char*> (ondel::getNamedResource ("backdrop_jpg", size));
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::backdrop_jpgSize);
    EXPECT_EQ ((const void*) data, (const void*) BinaryData::backdrop_jpg);
    EXPECT_EQ (data[0], 0xff);    // JPEG start-of-image marker
    EXPECT_EQ (data[1], 0xd8);

    // "pg" and "qH" add the same to a 31-multiplier hash: the text is never compared.
    ASSERT_EQ (ondel::resourceNameHash ("backdrop_jqH"), 0xb3e71878u);
    size = -1;
    EXPECT_EQ (ondel::getNamedResource ("backdrop_jqH", size), (const void*) BinaryData::backdrop_jpg);

    // Other embedded files are no editor resources, and odd names find nothing.
    for (const char* name : { "knobbody_png", "ArchivoRegular_ttf", "backdrop.jpg", "Backdrop_jpg", "", (const char*) nullptr })
    {
        SCOPED_TRACE (name != nullptr ? name : "null");
        size = 123;
        EXPECT_EQ (ondel::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    // Characters above 127 count as negative.
    EXPECT_EQ (ondel::resourceNameHash ("\xe9"), (juce::uint32) -23);
}

TEST (EditorBackdrop, DecodesToADarkTexturedPhotograph)
{
    int size = 0;
    auto* data = ondel::getNamedResource ("backdrop_jpg", size);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (image.isValid());
    EXPECT_GE (image.getWidth(), 1200);
    EXPECT_NEAR ((double) image.getWidth() / image.getHeight(), 976.0 / 776.0, 0.01);

    double sum = 0.0, sumSquares = 0.0, brightest = 0.0;
    int n = 0;

    for (int y = 0; y < image.getHeight(); y += 7)
    {
        for (int x = 0; x < image.getWidth(); x += 7)
        {
            const auto b = (double) image.getPixelAt (x, y).getPerceivedBrightness();
            sum += b;
            sumSquares += b * b;
            brightest = juce::jmax (brightest, b);
            ++n;
        }
    }

    const auto mean = sum / n;
    const auto deviation = std::sqrt (juce::jmax (0.0, sumSquares / n - mean * mean));
    EXPECT_LT (mean, 0.15);          // dark: the editor's cards sit on it
    EXPECT_GT (deviation, 0.01);     // not a flat fill
    EXPECT_LT (brightest, 0.6);      // subtle lights, no hot spots

    kittest::saveScreenshot (image.rescaled (image.getWidth() / 2, image.getHeight() / 2), "EditorBackdrop_Decoded");
    kittest::saveScreenshot (image.getClippedImage ({ 0, 0, 800, 600 }).createCopy(), "EditorBackdrop_TopLeftAtFullSize");
}

//==============================================================================
// The cover-image cache, fed from a lookup the test controls.

int lookups = 0;
juce::MemoryBlock testPicture;

/** 400 x 100: red quarter, green half, blue quarter, left to right. */
const void* testLookup (const char* name, int& size)
{
    ++lookups;

    if (juce::String (name).startsWith ("test-"))
    {
        if (testPicture.isEmpty())
        {
            juce::Image image (juce::Image::RGB, 400, 100, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::green);
            g.setColour (juce::Colours::red);
            g.fillRect (0, 0, 100, 100);
            g.setColour (juce::Colours::blue);
            g.fillRect (300, 0, 100, 100);

            juce::MemoryOutputStream out (testPicture, false);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        size = (int) testPicture.getSize();
        return testPicture.getData();
    }

    size = 0;
    return nullptr;
}

void forget (const juce::String& name)
{
    decodedImages().erase (name);
    scaledImageCache().remove_if ([&] (const ImageCacheEntry& e) { return e.name == name; });
}

TEST (EditorBackdrop, CoverCropsAWiderPictureAtItsCentre)
{
    forget ("test-crop");
    const auto image = cachedCoverImage ("test-crop", 100, 50, testLookup);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 100);
    EXPECT_EQ (image.getHeight(), 50);

    // The middle half only: green to the edges, nothing squeezed in from the sides.
    for (auto [x, y] : { std::pair { 0, 0 }, { 99, 0 }, { 0, 49 }, { 99, 49 }, { 50, 25 } })
    {
        const auto c = image.getPixelAt (x, y);
        EXPECT_LT (c.getRed(), 8) << x << "," << y;
        EXPECT_LT (c.getBlue(), 8) << x << "," << y;
        EXPECT_GT (c.getGreen(), 120) << x << "," << y;
    }

    // A taller window keeps the full height and crops the sides harder.
    const auto tall = cachedCoverImage ("test-crop", 50, 100, testLookup);
    ASSERT_TRUE (tall.isValid());
    EXPECT_EQ (tall.getWidth(), 50);
    EXPECT_EQ (tall.getHeight(), 100);
    EXPECT_GT (tall.getPixelAt (0, 0).getGreen(), 120);
    forget ("test-crop");
}

TEST (EditorBackdrop, DecodesOnceAndServesRepeatedSizesFromTheCache)
{
    forget ("test-sizes");
    scaledImageCache().clear();
    lookups = 0;

    const int widths[] { 100, 120, 140, 160 };
    juce::Image first[4];

    for (int i = 0; i < 4; ++i)
        first[i] = cachedCoverImage ("test-sizes", widths[i], widths[i] / 2, testLookup);

    EXPECT_EQ (scaledImageCache().size(), 4u);

    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (cachedCoverImage ("test-sizes", widths[i], widths[i] / 2, testLookup), first[i]);

    EXPECT_EQ (scaledImageCache().size(), 4u);
    EXPECT_EQ (lookups, 1);

    // Thirty sizes: the 25 newest stay.
    scaledImageCache().clear();

    for (int i = 0; i < 30; ++i)
        cachedCoverImage ("test-sizes", 10 + i, 10, testLookup);

    ASSERT_EQ (scaledImageCache().size(), 25u);
    EXPECT_EQ (scaledImageCache().front().width, 15);
    EXPECT_EQ (scaledImageCache().back().width, 39);
    EXPECT_EQ (lookups, 1);
    forget ("test-sizes");
}

/** Whether the cache holds the backdrop at this size. */
bool holdsBackdrop (int width, int height)
{
    const auto& cache = scaledImageCache();
    return std::any_of (cache.begin(), cache.end(), [&] (const ImageCacheEntry& e)
                        { return e.name == ondel::backdropResourceName && e.width == width && e.height == height; });
}

/** The window's height at a width, as its fixed aspect ratio gives it. */
int heightAt (int width)
{
    return juce::roundToInt ((float) width * 776.0f / 976.0f);
}

// The photograph has no alpha, and the framework leaves such an image
// uncleared when it rescales into it: made where a white picture of the same
// size lay just before, the same size must still come out the same.
TEST (EditorBackdrop, TheSameSizeComesOutTheSameWhateverTheMemoryHeld)
{
    for (const auto w : { 700, 976, 1464 })
    {
        SCOPED_TRACE (w);
        scaledImageCache().clear();
        const auto first = ondel::backdropImage (w, heightAt (w)).createCopy();

        for (int round = 0; round < 4; ++round)
        {
            scaledImageCache().clear();

            {
                juce::Image white (juce::Image::RGB, w, heightAt (w), false);
                white.clear (white.getBounds(), juce::Colours::white);
            }

            EXPECT_TRUE (kittest::differingArea (first, ondel::backdropImage (w, heightAt (w)), 0).isEmpty());
        }
    }

    scaledImageCache().clear();
}

TEST (EditorBackdrop, ScaledPicturesKeepWithinTheirBytesLeastRecentlyUsedGoingFirst)
{
    scaledImageCache().clear();

    // Twenty-five window sizes of a slow drag between 2,200 and 2,440 wide.
    for (int i = 0; i < 25; ++i)
    {
        const auto w = 2200 + 10 * i;
        ASSERT_TRUE (ondel::backdropImage (w, heightAt (w)).isValid());
        EXPECT_LE (scaledImageCacheBytes(), scaledImageCacheByteLimit) << w;
        EXPECT_EQ (scaledImageCache().back().width, w);
    }

    EXPECT_LT (scaledImageCache().size(), 4u);
    EXPECT_GE (scaledImageCache().size(), 2u);

    // Asked again, a size becomes the newest and outlives one asked for earlier.
    const auto older = scaledImageCache().front().width;
    const auto revisited = scaledImageCache().back().width;
    ondel::backdropImage (older, heightAt (older));
    EXPECT_EQ (scaledImageCache().back().width, older);

    for (auto w : { 2000, 2010 })
        ondel::backdropImage (w, heightAt (w));

    EXPECT_TRUE (holdsBackdrop (2010, heightAt (2010)));
    EXPECT_TRUE (holdsBackdrop (older, heightAt (older)));
    EXPECT_FALSE (holdsBackdrop (revisited, heightAt (revisited)));
    EXPECT_LE (scaledImageCacheBytes(), scaledImageCacheByteLimit);

    // The largest window at a 2x display: a picture over the limit by itself
    // is the only one kept.
    const auto big = ondel::backdropImage (4880, 3880);
    ASSERT_TRUE (big.isValid());
    ASSERT_EQ (scaledImageCache().size(), 1u);
    EXPECT_EQ (scaledImageCacheBytes(), imageBytes (big));
    EXPECT_GT (imageBytes (big), scaledImageCacheByteLimit);
    scaledImageCache().clear();
}

TEST (EditorBackdrop, AClosedEditorLeavesLittleAndTheSamePictures)
{
    scaledImageCache().clear();
    juce::Image cold;

    {
        editortest::EditorHarness h;
        h.editor->setSize (2440, 1940);
        cold = editortest::render (*h.editor);
        kittest::saveScreenshot (cold, "editor_backdrop_2440");
        EXPECT_GT (scaledImageCacheBytes(), ondel::closedEditorBackdropBytes);
    }

    EXPECT_LE (scaledImageCacheBytes(), ondel::closedEditorBackdropBytes);

    // Made again after it went, and then drawn from the cache by a second
    // window: the same picture either way.
    {
        editortest::EditorHarness first, second;
        first.editor->setSize (2440, 1940);
        second.editor->setSize (2440, 1940);
        EXPECT_TRUE (kittest::differingArea (cold, editortest::render (*first.editor), 0).isEmpty());
        ASSERT_TRUE (holdsBackdrop (2440, 1940));
        EXPECT_TRUE (kittest::differingArea (cold, editortest::render (*second.editor), 0).isEmpty());
    }

    // At its first size, what stays is the picture that size needs.
    {
        editortest::EditorHarness h;
        editortest::render (*h.editor);
    }

    EXPECT_TRUE (holdsBackdrop (976, 776));
    EXPECT_LE (scaledImageCacheBytes(), ondel::closedEditorBackdropBytes);

    // Hidden rather than closed, the window keeps no background of its own.
    editortest::EditorHarness h;
    h.editor->setVisible (true);
    editortest::render (*h.editor);
    const auto builds = h.editor->getBackgroundBuildCount();
    h.editor->setVisible (false);
    h.editor->setVisible (true);
    editortest::render (*h.editor);
    EXPECT_EQ (h.editor->getBackgroundBuildCount(), builds + 1);
}

TEST (EditorBackdrop, MissingPicturesAndEmptySizesGiveNullImagesOnce)
{
    forget ("nothing");
    forget ("test-empty");
    lookups = 0;

    EXPECT_FALSE (cachedCoverImage ("nothing", 100, 100, testLookup).isValid());
    EXPECT_FALSE (cachedCoverImage ("nothing", 200, 100, testLookup).isValid());
    EXPECT_EQ (lookups, 1);
    ASSERT_EQ (decodedImages().count ("nothing"), 1u);
    EXPECT_FALSE (decodedImages()["nothing"].isValid());

    EXPECT_FALSE (cachedCoverImage ("test-empty", 0, 100, testLookup).isValid());
    EXPECT_FALSE (cachedCoverImage ("test-empty", 100, 0, testLookup).isValid());
    EXPECT_TRUE (cachedCoverImage ("test-empty", 100, 100, testLookup).isValid());
    forget ("nothing");
    forget ("test-empty");
}

//==============================================================================
TEST (EditorBackdrop, EditorPaintsThePhotographUnderItsShade)
{
    editortest::EditorHarness h;
    auto& cache = scaledImageCache();
    cache.remove_if ([] (const ImageCacheEntry& e) { return e.name == "backdrop_jpg"; });

    const auto image = editortest::render (*h.editor);
    ASSERT_EQ (std::count_if (cache.begin(), cache.end(), [] (const ImageCacheEntry& e)
                              { return e.name == "backdrop_jpg" && e.width == 976 && e.height == 776; }), 1);

    editortest::render (*h.editor);
    EXPECT_EQ (std::count_if (cache.begin(), cache.end(), [] (const ImageCacheEntry& e) { return e.name == "backdrop_jpg"; }), 1);

    // In the left margin, nothing but the fill, the photograph and the shade:
    // the photograph shows as variation the smooth shade alone cannot make.
    const auto backdrop = ondel::backdropImage (976, 776);
    ASSERT_TRUE (backdrop.isValid());
    int differing = 0, samples = 0;

    for (int y = 300; y < 700; y += 4)
    {
        const auto v = (float) y / 776.0f;
        const auto alpha = v < 0.28f ? juce::jmap (v, 0.0f, 0.28f, 0.18f, 0.38f)
                         : v < 0.55f ? juce::jmap (v, 0.28f, 0.55f, 0.38f, 0.62f)
                                     : juce::jmap (v, 0.55f, 1.0f, 0.62f, 0.9f);
        const auto expected = backdrop.getPixelAt (5, y).overlaidWith (colour (3).withAlpha (alpha));
        differing += kittest::colourDistance (image.getPixelAt (5, y), colour (3).overlaidWith (colour (3).withAlpha (alpha))) > 0 ? 1 : 0;
        EXPECT_LE (kittest::colourDistance (image.getPixelAt (5, y), expected), 4) << y;
        ++samples;
    }

    EXPECT_GT (differing, samples / 2);
}

} // namespace
