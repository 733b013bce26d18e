/*
 * Checks paintLayoutSections pixel by pixel. Each test builds a layout Result, either by placing a
 * measured node or by pushing sections, group headers and captions by hand, and paints it onto a
 * backdrop-filled image at a given scale. It then compares chosen pixels against expected colours,
 * or against a second painting that differs in one input. The bounding box of the pixels that
 * differ shows where a feature was drawn, so a title, caption or header style can be located
 * without knowing its exact glyphs.
 */
#include "kit/Colours.h"
#include "kit/layout/SectionPainter.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/LayoutTestSupport.h"

namespace
{
using namespace qx::layout;
using S = SizeClass;

// Colour left wherever nothing is painted; the panels test measures its distance from this colour.
const juce::Colour backdrop (0xff303030);

juce::Image paint (const Result& result, int w, int h, float scale,
                   const std::function<bool (const GroupHeader&)>& isActive = {})
{
    auto image = kittest::blankImage (w, h, backdrop);
    juce::Graphics g (image);
    paintLayoutSections (result, g, scale, isActive);
    return image;
}

/** The smallest rectangle holding every pixel that differs between two images. */
juce::Rectangle<int> differences (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    // A default rectangle is empty, so the first differing pixel seeds a 1 x 1 box and later ones
    // grow it by union. Identical images return an empty box, which the tests use to assert that
    // nothing changed. Both images are read over a's size, so b must be at least as large as a.
    juce::Rectangle<int> box;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (kittest::colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                    : box.getUnion ({ x, y, 1, 1 });

    return box;
}

// An FX section with two groups, the first carrying a header item, placed into a 280 x 116 area so
// the divider between the groups lands at a known x.
Result fxResult()
{
    auto fx = Node::section ("fx", "FX", {});
    fx.groups = {
        Group { "g1", "One", { CellRow (S::Small, { { "k1", 1, CellKind::Knob, {}, false },
                                                    { "k2", 1, CellKind::Knob, {}, false } }, S::Small) },
                -1, { HeaderItem { "item", "", false, 12 } }, false },
        Group { "g2", "Two", { CellRow (S::Small, { { "ch", 2, CellKind::Choice, {}, false } }, S::Small) },
                -1, {}, false },
    };
    fx.measure();
    Result result;
    placeNode (result, fx, { 0, 0, 280, 116 });
    return result;
}

/** A card 300 x 120 with two group headers side by side, the second `drop` units lower. */
Result twoHeaders (float drop, juce::Rectangle<float> sectionBounds = { 0, 0, 300, 120 })
{
    // Header a spans x 10..110 and header b spans x 150..250, both 16 units high from y 30, so the
    // gap between them is centred at x 130.
    Result result;
    result.sections.push_back ({ "s", "", sectionBounds, 120.0f, {}, {} });
    result.groupHeaders.push_back ({ "a", "A", { 10, 30, 100, 16 }, 0, false });
    result.groupHeaders.push_back ({ "b", "B", { 150, 30 + drop, 100, 16 }, 1, false });
    return result;
}

// Expected divider colours, built from the card colour under them: the groove overlays theme
// colour 32 at alpha 0x80, and the glint overlays white at alpha 0x0f.
juce::Colour groove (juce::Colour under)    { return under.overlaidWith (qx::theme::colour (32).withAlpha ((juce::uint8) 0x80)); }
juce::Colour glint (juce::Colour under)     { return under.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0f)); }

//==============================================================================
TEST (KitLayoutPaint, GroupDividerSitsBetweenTheGroupsContents)
{
    const auto result = fxResult();
    const auto image = paint (result, 600, 260, 2.0f);

    // At scale 2 the groove spans x 283..284.5 and the glint 285..286.5, y 112 to 188.
    for (int y : { 114, 150, 186 })
    {
        SCOPED_TRACE (y);
        // Pixel 279 lies just left of the divider, so it gives the card colour that each expected
        // blend is built on.
        const auto card = image.getPixelAt (279, y);
        EXPECT_COLOUR_NEAR (image.getPixelAt (283, y), groove (card), 2);
        EXPECT_COLOUR_NEAR (image.getPixelAt (285, y), glint (card), 2);
        EXPECT_COLOUR_NEAR (image.getPixelAt (266, y), card, 1);     // not at the badges' midpoint 133
        EXPECT_COLOUR_NEAR (image.getPixelAt (288, y), card, 1);
    }

    const auto card = image.getPixelAt (279, 190);
    EXPECT_COLOUR_NEAR (image.getPixelAt (283, 190), card, 1);       // ends at the bottom - 22
    // Row 109 lies above the divider's top at 112, so the groove column must match the card there
    // as well.
    EXPECT_COLOUR_NEAR (image.getPixelAt (283, 109), image.getPixelAt (279, 109), 1);
}

TEST (KitLayoutPaint, DividersOnlyBetweenHeadersLevelWithinOneUnit)
{
    struct Case { float drop; bool divider; };
    // Drops of 0 and ±1 keep the divider while ±2 suppress it, so header tops may differ by at
    // most one unit in either direction.
    const Case cases[] { { 0, true }, { 1, true }, { -1, true }, { 2, false }, { -2, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drop);
        const auto image = paint (twoHeaders (c.drop), 600, 260, 2.0f);

        // Default x: midway between the badges, 130 units: the groove's first pixel is 259.
        const auto card = image.getPixelAt (255, 160);
        // Without a divider, pixel 259 must simply match the card four pixels to its left.
        const auto expected = c.divider ? groove (card) : card;
        EXPECT_COLOUR_NEAR (image.getPixelAt (259, 160), expected, 2);
    }
}

TEST (KitLayoutPaint, HeadersOutsideEverySectionGetPanelsButNoDivider)
{
    const auto outside = twoHeaders (0, { 0, 60, 300, 120 });   // the headers' centres lie above the card

    // The section spans y 60..180 while the headers span y 30..46, so their centre at 38 lies
    // outside it. Pixel (259, 250) is inside the card and must show no groove, yet pixel (60, 76),
    // which is unit (30, 38) inside header a, must differ from the backdrop.
    const auto image = paint (outside, 600, 400, 2.0f);
    const auto card = image.getPixelAt (255, 250);
    EXPECT_COLOUR_NEAR (image.getPixelAt (259, 250), card, 1);

    // The panels are there all the same.
    EXPECT_GT (kittest::colourDistance (image.getPixelAt (60, 76), backdrop), 8);
}

TEST (KitLayoutPaint, ResultWithoutGroupHeadersPaintsCardsAndCaptionsOnly)
{
    // The assert guards the premise: if group headers were present, the difference below could
    // come from them rather than from captions.
    const auto solved = buildLayoutResult (layouttest::productSpec());
    ASSERT_TRUE (solved.groupHeaders.empty());

    auto noCaptions = solved;
    noCaptions.captions.clear();

    // At scale 1 an image pixel equals a layout unit, so caption bounds compare directly with the
    // pixel box.
    const auto full = paint (solved, 976, 776, 1.0f);
    const auto cardsOnly = paint (noCaptions, 976, 776, 1.0f);

    // Every difference lies inside some caption.
    const auto box = differences (full, cardsOnly);
    ASSERT_FALSE (box.isEmpty());

    juce::Rectangle<float> captions;
    for (const auto& c : solved.captions)
        captions = captions.isEmpty() ? c.bounds : captions.getUnion (c.bounds);

    // One unit of slack allows for antialiasing just outside a caption's rectangle.
    EXPECT_TRUE (captions.expanded (1.0f).contains (box.toFloat())) << box.toString() << " in " << captions.toString();

    kittest::saveScreenshot (full, "KitLayoutPaint_ProductSections");
}

TEST (KitLayoutPaint, TitleStaysInItsAreaLeftOfTheDice)
{
    struct Case { const char* title; bool dice; int areaRight; };
    const Case cases[] {
        { "Wide title that cannot fit", true, 132 },     // (12 + 54) x 2
        { "Wide title that cannot fit", false, 176 },    // (12 + 76) x 2
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dice);
        // The two results differ only in the title, so the box of differing pixels is exactly the
        // painted title.
        Result with, without;
        with.sections.push_back ({ "s", c.title, { 0, 0, 100, 60 }, 60, {}, c.dice ? "s$dice" : "" });
        without.sections.push_back ({ "s", "", { 0, 0, 100, 60 }, 60, {}, c.dice ? "s$dice" : "" });

        const auto box = differences (paint (with, 240, 140, 2.0f), paint (without, 240, 140, 2.0f));
        ASSERT_FALSE (box.isEmpty());
        // At scale 2 the bounds are the unit limits doubled: the left 24 is the 12-unit inner
        // edge, the bottom 48 is the 24-unit bar, and the right is 132 with the dice or 176
        // without.
        EXPECT_GE (box.getX(), 24);
        EXPECT_LE (box.getRight(), c.areaRight);
        EXPECT_GE (box.getRight(), c.areaRight - 30);    // cut at the edge, not ellipsised early
        EXPECT_GE (box.getY(), 0);
        EXPECT_LE (box.getBottom(), 48);
    }
}

TEST (KitLayoutPaint, ShortTitleInTheTitleColour)
{
    Result with, without;
    with.sections.push_back ({ "s", "Amp", { 0, 0, 200, 60 }, 60, {}, {} });
    without.sections.push_back ({ "s", "", { 0, 0, 200, 60 }, 60, {}, {} });

    // At scale 4 the 12-unit inner edge and the middle of the 24-unit bar both fall at pixel 48.
    const auto a = paint (with, 900, 300, 4.0f);
    const auto b = paint (without, 900, 300, 4.0f);
    const auto box = differences (a, b);
    ASSERT_FALSE (box.isEmpty());

    // Left-justified at the inner edge and vertically centred in the 24-unit bar.
    EXPECT_NEAR (box.getX(), 48, 4);
    EXPECT_NEAR (box.getCentreY(), 48, 6);

    // The most covered pixel is the title colour itself.
    juce::Colour brightest;

    // Scans only the title's box. The start colour is transparent black with zero brightness, so
    // any lit pixel replaces it.
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (a.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = a.getPixelAt (x, y);

    EXPECT_COLOUR_NEAR (brightest, qx::theme::colour (23), 6);
}

TEST (KitLayoutPaint, GroupHeaderStylesFollowIsActiveAndAccent)
{
    const auto result = twoHeaders (0);
    const auto byDefault = paint (result, 600, 260, 2.0f);
    const auto allActive = paint (result, 600, 260, 2.0f, [] (const GroupHeader&) { return true; });
    const auto firstOff = paint (result, 600, 260, 2.0f, [] (const GroupHeader& gh) { return gh.key != "a"; });

    // An unset isActive paints the same as one that returns true for every header.
    EXPECT_TRUE (differences (byDefault, allActive).isEmpty());

    const auto changed = differences (byDefault, firstOff);
    ASSERT_FALSE (changed.isEmpty());
    // Header a at {10, 30, 100, 16} covers pixels {20, 60, 200, 32}; the extra height and the
    // 2-pixel expansion allow for antialiasing, and header b must not change at all.
    EXPECT_TRUE (juce::Rectangle<int> (20, 60, 200, 34).expanded (2).contains (changed)) << changed.toString();

    auto accented = result;
    accented.groupHeaders[0].accent = true;
    const auto corner = differences (byDefault, paint (accented, 600, 260, 2.0f));
    ASSERT_FALSE (corner.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (20, 60, 200, 34).expanded (2).contains (corner)) << corner.toString();

    // Only the corners change: the middle of the badge is the same.
    auto middle = byDefault.getClippedImage ({ 60, 66, 100, 20 });
    auto middleAccent = paint (accented, 600, 260, 2.0f).getClippedImage ({ 60, 66, 100, 20 });
    EXPECT_TRUE (differences (middle, middleAccent).isEmpty());
}

TEST (KitLayoutPaint, CaptionsCentredInTheirBounds)
{
    Result with, without;
    // The result without captions paints nothing but the backdrop, so every differing pixel
    // belongs to the caption.
    with.captions.push_back ({ "Gate", { 50, 20, 100, 14 } });

    const auto a = paint (with, 400, 120, 2.0f);
    const auto box = differences (a, paint (without, 400, 120, 2.0f));
    ASSERT_FALSE (box.isEmpty());
    // Bounds {50, 20, 100, 14} cover pixels 100..300 by 40..68 at scale 2, which centres the
    // caption at (200, 54).
    EXPECT_NEAR (box.getCentreX(), 200, 3);
    EXPECT_NEAR (box.getCentreY(), 54, 4);
    EXPECT_TRUE (juce::Rectangle<int> (100, 40, 200, 28).contains (box));
}

} // namespace
