/*
 * Tests the theme painting helpers: the dark-band check that says whether a component sits on a
 * dark header, stroke snapping to physical pixels, the product header's responsive layout and
 * drawing, the heading and section-title fonts, and the card, screen and section panel painters.
 * Layout tests rebuild the expected fonts and widths here from the same design units and compare
 * them with layoutProductHeader. Drawing tests paint into blank images from kittest and save a
 * screenshot of each. They then sample pixels against colours blended with kittest::over, using
 * indexed theme entries rather than literal values.
 */
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

#include "tests/kit/KitTestSupport.h"

namespace
{
using namespace qx::theme;

//==============================================================================
TEST (KitIsOnDark, NullAndUnparentedComponentsAreNotOnDark)
{
    // isOnDark has to accept a null pointer and answer false rather than dereference it.
    EXPECT_FALSE (isOnDark (nullptr));

    // Without a parent there is no ancestor whose qxDarkTop band could apply, so setting the
    // property on the component itself changes nothing.
    juce::Component alone;
    alone.setBounds (0, 0, 10, 10);
    alone.getProperties().set ("qxDarkTop", 100);
    EXPECT_FALSE (isOnDark (&alone)); // its own band is not consulted
}

TEST (KitIsOnDark, ChildInsideTheParentsBandWithOnePixelTolerance)
{
    // Each row places an 80-pixel-wide button at y with the given height inside an editor whose
    // band is band. The button is dark while its bottom, y + height, is at most band + 1. A zero
    // band leaves even a 10-pixel child at the very top off the band.
    struct Row { int y, height, band; bool dark; };
    const Row rows[] {
        { 6, 30, 36, true },    // bottom 36 <= 37
        { 7, 30, 36, true },    // bottom 37, the tolerance pixel
        { 8, 30, 36, false },   // bottom 38
        { 0, 36, 36, true },
        { 40, 10, 36, false },
        { 0, 10, 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.y) + " " + juce::String (row.height) + " " + juce::String (row.band));
        // Fresh components per row, so that no band or parenting from an earlier row carries over.
        juce::Component editor, button;
        editor.setBounds (0, 0, 400, 300);
        editor.getProperties().set ("qxDarkTop", row.band);
        editor.addAndMakeVisible (button);
        button.setBounds (10, row.y, 80, row.height);
        EXPECT_EQ (isOnDark (&button), row.dark);
    }
}

// The button's bottom is measured in the coordinates of the ancestor that carries the band, so the
// y offsets of every component in between count.
TEST (KitIsOnDark, OffsetsAddUpAndTheNearestAncestorDecides)
{
    juce::Component editor, panel, inner, button;
    editor.setBounds (0, 0, 400, 300);
    editor.getProperties().set ("qxDarkTop", 36);
    editor.addAndMakeVisible (panel);
    panel.setBounds (0, 4, 400, 100);
    panel.addAndMakeVisible (inner);
    inner.setBounds (0, 2, 400, 50);
    inner.addAndMakeVisible (button);
    button.setBounds (0, 3, 40, 26);

    EXPECT_TRUE (isOnDark (&button));   // 4 + 2 + 3 + 26 = 35

    // The bottom is now 4 + 2 + 6 + 26, one pixel past the tolerance at 37.
    button.setBounds (0, 6, 40, 26);    // 38
    EXPECT_FALSE (isOnDark (&button));

    // Back on the band, so that only the panel's property differs in the next check.
    button.setBounds (0, 3, 40, 26);
    panel.getProperties().set ("qxDarkTop", 0);  // nearer ancestor with no band
    // The panel now carries the property and is nearer than the editor, so its zero band decides
    // and the editor's 36 is never reached.
    EXPECT_FALSE (isOnDark (&button));
}

//==============================================================================
TEST (KitSnapStroke, WholePixelsButNeverBelowOnePhysicalPixel)
{
    // Expected widths round down to whole logical pixels (2.7 gives 2 at 1x and at 2x) but never
    // go below one physical pixel, which is 1/scale. For example, 0.4 at 2x gives 0.5 and 0.1 at
    // 4x gives 0.25.
    struct Row { float physicalScale, width, expected; };
    const Row rows[] {
        { 2.0f, 0.4f, 0.5f },
        { 1.0f, 0.4f, 1.0f },
        { 1.0f, 2.7f, 2.0f },
        { 2.0f, 2.7f, 2.0f },
        { 0.5f, 0.2f, 1.0f },   // below 1x counts as 1x
        { 4.0f, 0.1f, 0.25f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.physicalScale) + " " + juce::String (row.width));
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        // The physical scale reaches snapStroke only through the transform of the Graphics
        // context.
        g.addTransform (juce::AffineTransform::scale (row.physicalScale));
        EXPECT_FLOAT_EQ (snapStroke (g, row.width), row.expected);
    }
}

//==============================================================================
TEST (KitHeader, TaglineAndWordmarkDropOutOnNarrowEditors)
{
    // Design units are width / scale. The tagline shows from 900 design units up and the wordmark
    // from 680 up. For example, 1798 at 2x is 899 units, so it loses the tagline, and 509 at 0.75x
    // is about 678.7 units, so it loses the wordmark as well.
    struct Row { float width, scale; bool tagline, wordmark; };
    const Row rows[] {
        { 1200.0f, 1.0f, true, true },
        { 900.0f, 1.0f, true, true },
        { 899.0f, 1.0f, false, true },
        { 680.0f, 1.0f, false, true },
        { 679.0f, 1.0f, false, false },
        { 1798.0f, 2.0f, false, true },   // 899 design units
        { 1800.0f, 2.0f, true, true },
        { 509.0f, 0.75f, false, false },  // 678.7 design units
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " @ " + juce::String (row.scale));
        // The header is always 36 design units tall, scaled like the width.
        const auto l = layoutProductHeader ({ 0.0f, 0.0f, row.width, 36.0f * row.scale }, row.scale);
        EXPECT_EQ (l.showsTagline, row.tagline);
        EXPECT_EQ (l.showsWordmark, row.wordmark);
        // Whichever pieces show, the brand box ends 12 design units in from the right edge.
        EXPECT_NEAR (l.brandBox.getRight(), row.width - 12.0f * row.scale, 1.0e-3f);
    }
}

TEST (KitHeader, PiecesFollowTheNameWidth)
{
    // At 1.5x the header is 54 px tall, so the name font is min(27, 25.5), which is 25.5 px, using
    // the weight-0 face with 0.3 extra kerning.
    const auto s = 1.5f;
    const auto l = layoutProductHeader ({ 0.0f, 0.0f, 1500.0f, 36.0f * s }, s);

    const auto nameFont = fontForWeight (juce::jmin (0.5f * 36.0f * s, 17.0f * s), 0);
    EXPECT_FLOAT_EQ (l.nameFont.getHeight(), nameFont.getHeight());
    EXPECT_EQ (l.nameFont.getTypefacePtr(), nameFont.getTypefacePtr());
    EXPECT_FLOAT_EQ (l.nameFont.getExtraKerningFactor(), 0.3f);

    // Horizontal chain: the name starts 14 units in and gets 4 unscaled pixels of slack. The
    // tagline starts 14 units after the name's text width, and the tick sits 7 units before the
    // tagline.
    const auto nameWidth = textWidth (l.nameFont, "GONDREL");
    EXPECT_FLOAT_EQ (l.nameBox.getX(), 14.0f * s);
    EXPECT_FLOAT_EQ (l.nameBox.getWidth(), nameWidth + 4.0f);
    EXPECT_FLOAT_EQ (l.taglineBox.getX(), 14.0f * s + nameWidth + 14.0f * s);
    EXPECT_FLOAT_EQ (l.tick.getX(), l.taglineBox.getX() - 7.0f * s);
    EXPECT_FLOAT_EQ (l.taglineFont.getHeight(), 10.0f * s);

    // The wordmark size is min(0.42 × 54, 18.75), which is 18.75. The brand box is that text's
    // width plus three times the size, and it is exactly one size tall.
    const auto m = juce::jmin (0.42f * 36.0f * s, 12.5f * s);
    EXPECT_NEAR (l.brandBox.getWidth(), textWidth (wordmarkFont (m), "QUELLMARK AUDIO") + 3.0f * m, 1.0e-3f);
    EXPECT_FLOAT_EQ (l.brandBox.getHeight(), m);
}

TEST (KitHeader, RendersNameInLightTextOverTheBand)
{
    // At 3x with 950 design units, the editor is wide enough for every header piece.
    const auto s = 3.0f;
    const juce::Rectangle<float> area (0.0f, 0.0f, 950.0f * s, 36.0f * s);
    auto image = kittest::blankImage ((int) area.getWidth(), (int) area.getHeight(), colour (3));

    {
        juce::Graphics g (image);
        drawProductHeader (g, area, s);
    }

    kittest::saveScreenshot (image, "header_wide");

    // The thickest glyph stems of the name are fully covered: there the text colour shows unblended.
    const auto l = layoutProductHeader (area, s);
    const auto box = l.nameBox.toNearestInt();
    juce::Colour brightest;

    // Scans the name box for its most perceptually bright pixel, which must be a glyph pixel with
    // full coverage.
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = image.getPixelAt (x, y);

    EXPECT_COLOUR_NEAR (brightest, colour (45), 2);

    // Below the text the band is black at 0xa8..0x75 over the editor background.
    const auto top = image.getPixelAt (2, 0);
    EXPECT_COLOUR_NEAR (top, kittest::over (colour (3), juce::Colours::black.withAlpha ((juce::uint8) 0xa8)), 2);
}

TEST (KitHeader, NarrowHeadersDrawTheNameAndOnlyTheBrandThatFits)
{
    // 800 units: no tagline, the full wordmark; 600: no tagline, the logo mark alone.
    struct Row { int width; bool wordmark; };

    // 800 units sits between the two thresholds, and 600 is below both.
    for (const auto row : { Row { 800, true }, Row { 600, false } })
    {
        SCOPED_TRACE (row.width);
        const juce::Rectangle<float> area (0.0f, 0.0f, (float) row.width, 36.0f);
        auto image = kittest::blankImage (row.width, 36, colour (3));

        {
            juce::Graphics g (image);
            drawProductHeader (g, area, 1.0f);
        }

        kittest::saveScreenshot (image, "header_" + juce::String (row.width));

        // Ink is anything lighter than the band; the base line in the bottom row is left out.
        const auto l = layoutProductHeader (area, 1.0f);
        const auto name = l.nameBox.getSmallestIntegerContainer();
        const auto brand = l.brandBox.getSmallestIntegerContainer().expanded (2, 0);   // the logo's round caps
        juce::Rectangle<int> nameInk, brandInk, strayInk;

        // Rows 0 to 34 only; row 35 holds the base line.
        for (int y = 0; y < 35; ++y)
            for (int x = 0; x < row.width; ++x)
            {
                const auto c = image.getPixelAt (x, y);

                // A pixel whose brightest channel is at most 40 counts as band or background, not
                // ink.
                if (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) <= 40)
                    continue;

                // Each ink pixel goes to a bucket by column: name box, brand box, or stray. The
                // bucket's bounding box grows to include it.
                auto& ink = x >= name.getX() && x < name.getRight() ? nameInk
                          : x >= brand.getX() && x < brand.getRight() ? brandInk : strayInk;
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
            }

        EXPECT_FALSE (nameInk.isEmpty());
        EXPECT_FALSE (brandInk.isEmpty());
        EXPECT_TRUE (strayInk.isEmpty()) << strayInk.toString();      // no tagline, no tick
        EXPECT_EQ (brandInk.getWidth() > 40, row.wordmark) << brandInk.toString();   // text past the 29-unit logo
    }
}

//==============================================================================
TEST (KitHeadingFonts, HeadingAndWordmarkAreTrackedSoraFaces)
{
    // headingFont draws at 0.86 of the requested size with 0.24 kerning on the weight-3 face.
    // wordmarkFont draws at 0.74 with 0.34 kerning on the weight-0 face.
    const auto heading = headingFont (20.0f);
    EXPECT_FLOAT_EQ (heading.getHeight(), 0.86f * 20.0f);
    EXPECT_FLOAT_EQ (heading.getExtraKerningFactor(), 0.24f);
    EXPECT_EQ (heading.getTypefacePtr(), fontForWeight (1.0f, 3).getTypefacePtr());

    const auto wordmark = wordmarkFont (20.0f);
    EXPECT_FLOAT_EQ (wordmark.getHeight(), 0.74f * 20.0f);
    EXPECT_FLOAT_EQ (wordmark.getExtraKerningFactor(), 0.34f);
    EXPECT_EQ (wordmark.getTypefacePtr(), fontForWeight (1.0f, 0).getTypefacePtr());
}

// sectionTitleFont measures the upper-cased title at 11.5 units and scales the size down in
// proportion to the available width, with a floor of 9 units.
TEST (KitSectionTitle, ShrinksToFitButNotBelowNineUnits)
{
    const auto s = 2.0f;
    const juce::String title ("Performance effects");
    const auto fullWidth = textWidth (headingFont (11.5f * s), title.toUpperCase());

    // A width that fits, and a zero width, both keep the full 11.5-unit size.
    EXPECT_FLOAT_EQ (sectionTitleFont (fullWidth + 1.0f, title, s).getHeight(), headingFont (11.5f * s).getHeight());
    EXPECT_FLOAT_EQ (sectionTitleFont (0.0f, title, s).getHeight(), headingFont (11.5f * s).getHeight());

    const auto shrunk = sectionTitleFont (0.9f * fullWidth, title, s);
    EXPECT_FLOAT_EQ (shrunk.getHeight(), headingFont (0.9f * 11.5f * s).getHeight());
    // The half-pixel slack covers text widths that do not scale exactly with font height.
    EXPECT_LE (textWidth (shrunk, title.toUpperCase()), 0.9f * fullWidth + 0.5f);

    // One fifth of the width would ask for 2.3 units, so the 9-unit floor applies.
    EXPECT_FLOAT_EQ (sectionTitleFont (0.2f * fullWidth, title, s).getHeight(), headingFont (9.0f * s).getHeight());
}

//==============================================================================
TEST (KitPanels, RaisedCardBodyAndScreenPanels)
{
    // One screenshot holds two cards (one with a title far wider than its card), screen panels
    // with style arguments 1 and 0, a vertical glow line and a soft shadow.
    const auto s = 1.0f;
    auto image = kittest::blankImage (520, 200, colour (3));

    {
        juce::Graphics g (image);
        drawRaisedCard (g, { 20.0f, 20.0f, 200.0f, 150.0f }, "Filter", s);
        drawRaisedCard (g, { 250.0f, 20.0f, 60.0f, 150.0f }, "A title far too long for it", s);
        drawScreenPanel (g, { 340.0f, 20.0f, 160.0f, 80.0f }, s, 1);
        drawScreenPanel (g, { 340.0f, 130.0f, 60.0f, 24.0f }, s, 0);
        drawGlowLine (g, 470.0f, 120.0f, 180.0f, paletteColour (3), 2.0f, 1.0f);
        drawSoftShadow (g, { 420.0f, 160.0f, 30.0f, 20.0f }, 4.0f, 6.0f, 1.0f);
    }

    kittest::saveScreenshot (image, "panels");

    // Card body, below its sheen: the vertical gradient of entries 4 and 13 over the background.
    {
        const auto y = 95;
        // The sample is taken at the pixel centre: p = (95.5 − 20) / 150, about 0.503, halfway
        // down the card's gradient.
        const auto p = ((float) y + 0.5f - 20.0f) / 150.0f;
        const auto body = colour (4).withAlpha ((juce::uint8) 0xe0)
                              .interpolatedWith (colour (13).withAlpha ((juce::uint8) 0xf0), p);
        // At y = 95, x = 120 is the middle of the first card.
        EXPECT_COLOUR_NEAR (image.getPixelAt (120, y), kittest::over (colour (3), body), 3);
    }

    // Small value box: plain entry 37 below its top shade.
    EXPECT_COLOUR_NEAR (image.getPixelAt (370, 145), colour (37), 1);

    // Glow line core: the colour brightened by 0.35 at full alpha.
    EXPECT_COLOUR_NEAR (image.getPixelAt (470, 150), paletteColour (3).brighter (0.35f), 1);
}

TEST (KitPanels, SectionPanelsActiveAndIdle)
{
    const auto s = 1.0f;
    auto image = kittest::blankImage (400, 80, colour (3));

    {
        // The wordmark box is the text width plus 60 px wide and is right-aligned to x = 390.
        juce::Graphics g (image);
        const auto font = headingFont (12.0f);
        drawSectionPanel (g, { 10.0f, 10.0f, 160.0f, 28.0f }, 6.0f, paletteColour (0), true, "ENVELOPE", font, s);
        drawSectionPanel (g, { 190.0f, 10.0f, 160.0f, 28.0f }, 6.0f, paletteColour (1), false, "FILTER", font, s);
        drawLogoMark (g, { 10.0f, 48.0f, 60.0f, 26.0f }, colour (56));
        const auto tw = textWidth (wordmarkFont (20.0f), "QUELLMARK AUDIO");
        drawBrandWordmark (g, { 390.0f - (tw + 60.0f), 50.0f, tw + 60.0f, 20.0f }, colour (45));
    }

    kittest::saveScreenshot (image, "section_panels");

    // Idle body near its bottom-left: the section colour at about 0.475 × 0.06 alpha, over
    // the panel's drop shade over the background.
    const auto shade = kittest::over (colour (3), juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // (200, 34) lies inside the idle panel, which spans x 190 to 350 and y 10 to 38, near its
    // lower left corner. The expected alpha is 0.06 × 0.475, about 0.0285.
    const auto idle = image.getPixelAt (200, 34);
    EXPECT_COLOUR_NEAR (idle, kittest::over (shade, paletteColour (1).withAlpha (0.06f * 0.475f)), 2);
}

TEST (KitPanels, CardWithEmptyTitleDrawsNoText)
{
    const auto s = 1.0f;
    auto plain = kittest::blankImage (120, 60, colour (3));
    auto titled = kittest::blankImage (120, 60, colour (3));

    {
        juce::Graphics g1 (plain), g2 (titled);
        drawRaisedCard (g1, { 10.0f, 10.0f, 100.0f, 40.0f }, {}, s);
        drawRaisedCard (g2, { 10.0f, 10.0f, 100.0f, 40.0f }, "Mix", s);
    }

    // Counts pixels that differ between the two cards, to show that a title does draw something.
    int differing = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            differing += plain.getPixelAt (x, y) != titled.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 0);

    // Without a title nothing is drawn in the title row beyond the card's own gradient.
    const auto rowLeft = plain.getPixelAt (25, 24), rowRight = plain.getPixelAt (95, 24);
    EXPECT_COLOUR_NEAR (rowLeft, rowRight, 1);
}

} // namespace
