#include "kit/KnobBody.h"

#include "tests/kit/KitTestSupport.h"

#include "BinaryData.h"

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace
{
using Source = qx::KnobBodyPlan::Source;

juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

//==============================================================================
TEST (KitKnobBody, PlanPicksTheSourceAndHalvesBeforeOneResample)
{
    struct Case { int size, smallWidth, largeWidth; int clamped; Source source; std::vector<int> halvings; bool resample; };
    const Case cases[] {
        { 96,   256, 512, 96,   Source::smallPicture, { 128 },                 true },
        { 97,   256, 512, 97,   Source::largePicture, { 256, 128 },            true },    // 128 < 194 stops it
        { 120,  256, 512, 120,  Source::largePicture, { 256, 128 },            true },    // role 0 on a 2x display
        { 8,    256, 512, 8,    Source::smallPicture, { 128, 64, 32, 16, 8 },  false },   // used unchanged
        { 2000, 256, 512, 1024, Source::largePicture, {},                      true },    // clamped, then enlarged
        { 3,    256, 512, 8,    Source::smallPicture, { 128, 64, 32, 16, 8 },  false },
        { 512,  256, 512, 512,  Source::largePicture, {},                      false },
        { 256,  256, 512, 256,  Source::largePicture, { 256 },                 false },
        // Sources that did not decode
        { 50,   0,   512, 50,   Source::largePicture, { 256, 128, 64 },        true },
        { 50,   256, 0,   50,   Source::smallPicture, { 128, 64 },             true },
        { 200,  256, 0,   200,  Source::painted,      {},                      false },
        { 50,   0,   0,   50,   Source::painted,      {},                      false },
    };

    for (const auto& c : cases)
    {
        const auto plan = qx::planKnobBody (c.size, c.smallWidth, c.largeWidth);
        EXPECT_EQ (plan.size, c.clamped) << "size " << c.size;
        EXPECT_EQ (plan.source, c.source) << "size " << c.size;
        EXPECT_EQ (plan.halvings, c.halvings) << "size " << c.size;
        EXPECT_EQ (plan.finalResample, c.resample) << "size " << c.size;
    }
}

TEST (KitKnobBody, PicturesComeAtTheClampedSize)
{
    struct Case { int size, expected; };
    const Case cases[] { { 96, 96 }, { 97, 97 }, { 120, 120 }, { 8, 8 }, { 2000, 1024 }, { 0, 8 } };

    for (const auto& c : cases)
    {
        const auto picture = qx::knobBodyImage (c.size);
        ASSERT_TRUE (picture.isValid()) << c.size;
        EXPECT_EQ (picture.getWidth(), c.expected) << c.size;
        EXPECT_EQ (picture.getHeight(), c.expected) << c.size;
        EXPECT_TRUE (picture.hasAlphaChannel()) << c.size;

        // The body is opaque in the middle and the corners stay clear.
        const auto mid = c.expected / 2;
        EXPECT_EQ (picture.getPixelAt (mid, mid).getAlpha(), 255) << c.size;
        EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << c.size;
    }
}

TEST (KitKnobBody, CacheReusesPicturesAndEmptiesAtTheFiftiethSize)
{
    // Sizes no other test asks for, so each one is new to the cache.
    int next = 301;
    auto freshSize = [&next] { return next++; };

    const auto first = freshSize();
    const auto firstPicture = qx::knobBodyImage (first);
    ASSERT_GE (qx::knobBodyCacheSize(), 1);

    // Fill the cache up to its limit; the first picture may not be in the same
    // generation if the cache was nearly full, so start counting from a fresh one.
    auto kept = first;
    auto keptPicture = firstPicture;

    while (qx::knobBodyCacheSize() < qx::knobBodyCacheLimit)
    {
        const auto size = freshSize();
        const auto before = qx::knobBodyCacheSize();
        qx::knobBodyImage (size);

        if (qx::knobBodyCacheSize() < before)
        {
            kept = size;
            keptPicture = qx::knobBodyImage (size);
        }
    }

    ASSERT_EQ (qx::knobBodyCacheSize(), 49);

    // A cached size hands back the very same picture and adds nothing.
    EXPECT_EQ (qx::knobBodyImage (kept), keptPicture);
    EXPECT_EQ (qx::knobBodyCacheSize(), 49);

    // The 50th size empties the cache before it is added.
    qx::knobBodyImage (freshSize());
    EXPECT_EQ (qx::knobBodyCacheSize(), 1);

    const auto remade = qx::knobBodyImage (kept);
    EXPECT_FALSE (remade == keptPicture);   // made afresh
    EXPECT_EQ (remade.getWidth(), kept);
    EXPECT_EQ (qx::knobBodyCacheSize(), 2);

    // A picture handed out stays usable after the cache has been emptied.
    EXPECT_TRUE (keptPicture.isValid());
    EXPECT_EQ (keptPicture.getPixelAt (kept / 2, kept / 2).getAlpha(), 255);
}

//==============================================================================
struct PictureCase
{
    const char* data;
    int bytes;
    int size;
};

const PictureCase embedded[] {
    { BinaryData::knobbody_png, BinaryData::knobbody_pngSize, 512 },
    { BinaryData::knobbodysmall_png, BinaryData::knobbodysmall_pngSize, 256 },
};

TEST (KitKnobBody, EmbeddedPicturesHaveAnOpaqueDiscOfThreeQuartersTheWidth)
{
    for (const auto& c : embedded)
    {
        const auto image = decode (c.data, c.bytes);
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), c.size);
        ASSERT_EQ (image.getHeight(), c.size);
        ASSERT_TRUE (image.hasAlphaChannel());

        const auto n = c.size;
        const auto first = n / 8, last = n - n / 8 - 1;   // 64..447 of 512, 32..223 of 256
        const auto mid = n / 2;

        // Across the middle row and column the disc starts and ends exactly there.
        EXPECT_EQ (image.getPixelAt (first, mid).getAlpha(), 255) << n;
        EXPECT_EQ (image.getPixelAt (last, mid).getAlpha(), 255) << n;
        EXPECT_EQ (image.getPixelAt (mid, first).getAlpha(), 255) << n;
        EXPECT_EQ (image.getPixelAt (mid, last).getAlpha(), 255) << n;
        EXPECT_LT (image.getPixelAt (first - 1, mid).getAlpha(), 255) << n;
        EXPECT_LT (image.getPixelAt (last + 1, mid).getAlpha(), 255) << n;
        EXPECT_LT (image.getPixelAt (mid, first - 1).getAlpha(), 255) << n;
        EXPECT_LT (image.getPixelAt (mid, last + 1).getAlpha(), 255) << n;

        const auto centre = (float) n / 2.0f, radius = 0.375f * (float) n;
        int opaqueMisses = 0, shadowedOutside = 0, cornerMisses = 0;

        for (int y = 0; y < n; ++y)
        {
            for (int x = 0; x < n; ++x)
            {
                // The farthest corner of the pixel from the centre.
                const auto fx = juce::jmax (std::abs ((float) x - centre), std::abs ((float) x + 1.0f - centre));
                const auto fy = juce::jmax (std::abs ((float) y - centre), std::abs ((float) y + 1.0f - centre));
                const auto far = std::hypot (fx, fy);
                const auto near = std::hypot ((float) x + 0.5f - centre, (float) y + 0.5f - centre);
                const auto alpha = image.getPixelAt (x, y).getAlpha();

                if (far <= radius && alpha != 255)
                    ++opaqueMisses;

                if (near > radius + 1.0f && alpha > 0 && alpha < 255)
                    ++shadowedOutside;

                if (near > 0.48f * (float) n && alpha != 0)
                    ++cornerMisses;
            }
        }

        EXPECT_EQ (opaqueMisses, 0) << n;
        EXPECT_EQ (cornerMisses, 0) << n;          // a clear margin, corners included
        EXPECT_GT (shadowedOutside, n * 4) << n;   // a soft shadow around the disc

        // Outside the disc nothing is opaque: the shadow is semi-transparent.
        EXPECT_LT (image.getPixelAt (mid, last + 3).getAlpha(), 200) << n;

        // A near-black cap, and a bronze-brown rim.
        EXPECT_COLOUR_NEAR (image.getPixelAt (mid, mid), juce::Colour (0xff1e1e1e), 3);
        const auto rim = image.getPixelAt (mid, first + n / 80);
        EXPECT_GT ((int) rim.getRed(), (int) rim.getGreen()) << n;
        EXPECT_GT ((int) rim.getGreen(), (int) rim.getBlue()) << n;
        EXPECT_GT ((int) rim.getRed(), 60) << n;
    }
}

TEST (KitKnobBody, SmallPictureIsTheLargeOneHalved)
{
    const auto large = decode (BinaryData::knobbody_png, BinaryData::knobbody_pngSize);
    const auto small = decode (BinaryData::knobbodysmall_png, BinaryData::knobbodysmall_pngSize);
    ASSERT_EQ (large.getWidth(), 2 * small.getWidth());

    // Premultiplied, each small pixel is the mean of its 2 x 2 block (within rounding).
    juce::Image::BitmapData l (large, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData s (small, juce::Image::BitmapData::readOnly);

    auto channels = [] (const juce::Image::BitmapData& data, int x, int y)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
        return std::array<int, 4> { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
    };

    double worst = 0.0;

    for (int y = 0; y < small.getHeight(); ++y)
    {
        for (int x = 0; x < small.getWidth(); ++x)
        {
            const auto got = channels (s, x, y);

            for (size_t ch = 0; ch < 4; ++ch)
            {
                double sum = 0.0;

                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        sum += channels (l, 2 * x + i, 2 * y + j)[ch];

                worst = juce::jmax (worst, std::abs (got[ch] - sum / 4.0));
            }
        }
    }

    EXPECT_LE (worst, 3);
}

TEST (KitKnobBody, FallbackBodyHasTheSameProportions)
{
    const auto image = qx::renderFallbackKnobBody (64);
    ASSERT_EQ (image.getWidth(), 64);
    ASSERT_EQ (image.getHeight(), 64);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (63, 63).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (32, 32).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (32, 12).getAlpha(), 255);   // body radius 24: still inside at y 12
    EXPECT_LT (image.getPixelAt (32, 5).getAlpha(), 128);    // beyond it only faint shadow

    // The cap is a dark grey near entry 18 (0xff1c1d21) in its middle.
    EXPECT_COLOUR_NEAR (image.getPixelAt (32, 32), juce::Colour (0xff1c1d21), 12);
    kittest::saveScreenshot (image, "knob-body-fallback");
}

TEST (KitKnobBody, SmallBodiesGetAGlint)
{
    // Scales either side of R = 13 (s = 13 / 22.5 = 0.5778) draw nearly the same
    // geometry; only the small one has the white glint on the cap's upper left.
    auto render = [] (float s)
    {
        auto image = kittest::blankImage (40, 40, juce::Colour (0xff17181c));
        juce::Graphics g (image);
        qx::drawKnobBody (g, { 20.0f, 20.0f }, s, false);
        return image;
    };

    const auto small = render (0.577f);
    const auto large = render (0.579f);

    // On the glint: radius 0.82 x 20.7 s (about 9.8 px) at -1.3 rad.
    const auto onGlint = juce::Point<int> (10, 17);
    EXPECT_GT (small.getPixelAt (onGlint.x, onGlint.y).getBrightness(),
               large.getPixelAt (onGlint.x, onGlint.y).getBrightness() + 0.08f);

    // Away from the cap both look the same.
    EXPECT_LE (kittest::colourDistance (small.getPixelAt (20, 36), large.getPixelAt (20, 36)), 12);
}

TEST (KitKnobBody, GlowLightensTheCap)
{
    auto render = [] (bool glow)
    {
        auto image = kittest::blankImage (80, 80, juce::Colour (0xff17181c));
        juce::Graphics g (image);
        qx::drawKnobBody (g, { 40.0f, 40.0f }, 1.0f, glow);
        return image;
    };

    const auto plain = render (false), glowing = render (true);
    kittest::saveScreenshot (plain, "knob-body-s1");

    // White at alpha 0x0d over the cap, and nothing outside it.
    const auto p = plain.getPixelAt (40, 40), q = glowing.getPixelAt (40, 40);
    EXPECT_COLOUR_NEAR (q, kittest::over (p, juce::Colour (0x0dffffff)), 2);
    EXPECT_EQ (plain.getPixelAt (40, 2), glowing.getPixelAt (40, 2));
}
} // namespace
