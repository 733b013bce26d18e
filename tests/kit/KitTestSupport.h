#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Rendering helpers for the kit's tests: painters and components are drawn into
// images, checked at a few pixels, and saved so a person can look at them.
namespace kittest
{

inline juce::File screenshotDir()
{
   #ifdef ONDEL_SCREENSHOT_DIR
    return juce::File (ONDEL_SCREENSHOT_DIR);
   #else
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("screenshots");
   #endif
}

inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    auto dir = screenshotDir();
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
}

inline juce::Image blankImage (int w, int h, juce::Colour fill)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

/** Paints a component (and its children) into an image over an opaque fill,
    as a window at the given physical pixel scale would. */
inline juce::Image renderComponent (juce::Component& c, juce::Colour fill = juce::Colour (0xff303030),
                                    float physicalScale = 1.0f)
{
    auto image = blankImage (juce::roundToInt ((float) c.getWidth() * physicalScale),
                             juce::roundToInt ((float) c.getHeight() * physicalScale), fill);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (physicalScale));
    c.paintEntireComponent (g, true);
    return image;
}

/** The largest per-channel difference between two colours (alpha included). */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

/** The lightest pixel of an area, by its summed channels. */
inline juce::Colour lightest (const juce::Image& image, juce::Rectangle<int> area)
{
    auto best = juce::Colours::black;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > best.getRed() + best.getGreen() + best.getBlue())
                best = c;
        }

    return best;
}

/** The bounding box of the pixels in which two images of one size differ. */
inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b, int tolerance = 2)
{
    juce::Rectangle<int> area;
    auto found = false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = found ? area.getUnion (pixel) : pixel;
                found = true;
            }

    return area;
}

/** Source-over compositing of c onto an opaque background, per channel. */
inline juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance) \
    EXPECT_LE (kittest::colourDistance ((actual), (expected)), (tolerance)) \
        << "actual " << (actual).toDisplayString (true) << ", expected " << (expected).toDisplayString (true)

} // namespace kittest
