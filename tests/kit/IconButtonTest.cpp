/*
 * Tests the icon button in two ways. The geometry and glyph builders are checked against
 * hand-worked rectangles and path points, and the painted face is checked pixel by pixel.
 * paintIcon builds a throwaway parent and button, and can mark the parent with a dark-band
 * property. It then calls paintButton straight onto an image filled with backdrop, so any pixel
 * the button leaves alone keeps the backdrop colour exactly. The painting tests also save contact
 * sheets through the kit's test support so a person can inspect every icon in each state.
 */
#include "kit/Colours.h"
#include "kit/IconButton.h"

#include "tests/kit/KitTestSupport.h"

#include <vector>

namespace
{
using qx::theme::colour;

// Every render starts from this opaque grey, so "nothing painted here" can be tested by exact
// equality with it.
const juce::Colour backdrop (0xff303030);

/** Paints a button's face directly, in a parent that may declare a dark band. */
juce::Image paintIcon (int icon, int w, int h, bool onDark, bool highlighted = false,
                       bool down = false, bool enabled = true, bool toggled = false)
{
    // The parent carries the dark-band property, and the button is added to it before painting.
    // Declared after the parent, the button is destroyed first.
    juce::Component parent;
    parent.setSize (w, h);

    // The value h + 10 lies past the parent's height; the dark cases below expect no pill and the
    // dark glyph colours.
    if (onDark)
        parent.getProperties().set ("qxDarkTop", h + 10);

    qx::IconButton button ("icon");
    button.icon = icon;
    button.setBounds (0, 0, w, h);
    button.setEnabled (enabled);
    button.setToggleState (toggled, juce::dontSendNotification);
    parent.addAndMakeVisible (button);

    auto image = kittest::blankImage (w, h, backdrop);
    juce::Graphics g (image);
    // Calling paintButton directly draws only the face, with highlight and press taken from these
    // arguments rather than from mouse state.
    button.paintButton (g, highlighted, down);
    return image;
}

// Exact comparison with no tolerance; b must be at least as large as a, since only a's size is
// walked.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

//==============================================================================
TEST (KitIconButton, GlyphBoxAndPillFollowTheButtonSize)
{
    // Expected glyph boxes are square and centred, with sides 0.56 of the shorter edge without a
    // pill and 0.46 with one. For 24 x 18 that gives 0.56 * 18 = 10.08, x = (24 - 10.08) / 2 =
    // 6.96 and y = (18 - 10.08) / 2 = 3.96.
    struct Case { float w, h; bool dark, down, pill; juce::Rectangle<float> box; };
    const Case cases[] {
        { 24, 18, false, false, false, { 6.96f, 3.96f, 10.08f, 10.08f } },   // 18 <= 20.5: no pill
        { 24, 18, false, true,  false, { 6.96f, 4.46f, 10.08f, 10.08f } },   // pressed: half a pixel lower
        { 24, 24, false, false, true,  { 6.48f, 6.48f, 11.04f, 11.04f } },   // pill shrinks the glyph
        { 24, 24, true,  false, false, { 5.28f, 5.28f, 13.44f, 13.44f } },   // dark band: no pill
        { 40, 21, false, false, true,  { 15.17f, 5.67f, 9.66f, 9.66f } },   // wide: square centred
    };

    for (const auto& c : cases)
    {
        const auto geo = qx::iconButtonGeometry (c.w, c.h, c.dark, c.down);
        EXPECT_EQ (geo.pill, c.pill) << c.w << " x " << c.h;
        EXPECT_NEAR (geo.glyphBox.getX(), c.box.getX(), 1.0e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR (geo.glyphBox.getY(), c.box.getY(), 1.0e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR (geo.glyphBox.getWidth(), c.box.getWidth(), 1.0e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR (geo.glyphBox.getHeight(), c.box.getHeight(), 1.0e-4f) << c.w << " x " << c.h;
    }
}

TEST (KitIconButton, CrossArmsSpanAboutSixPixelsInAPilledButton)
{
    // A 24 px square button gets a pill, so the glyph box is 11.04 px wide, centred at (12, 12).
    const auto geo = qx::iconButtonGeometry (24.0f, 24.0f, false, false);
    const auto glyph = qx::makeIconGlyph (qx::IconButton::close, geo.glyphBox, qx::iconStrokeThickness (24.0f));
    const auto bounds = glyph.stroked.getBounds();

    // The cross spans 0.55 of the glyph box, 0.55 * 11.04 = 6.07 px, and has no filled part.
    EXPECT_NEAR (bounds.getWidth(), 0.55f * 11.04f, 1.0e-3f);
    EXPECT_NEAR (bounds.getHeight(), 0.55f * 11.04f, 1.0e-3f);
    EXPECT_NEAR (bounds.getCentreX(), 12.0f, 1.0e-4f);
    EXPECT_NEAR (bounds.getCentreY(), 12.0f, 1.0e-4f);
    EXPECT_TRUE (glyph.filled.isEmpty());
}

TEST (KitIconButton, CurvedArrowHeadsSitAtTheArcStart)
{
    const juce::Rectangle<float> box (0.0f, 0.0f, 20.0f, 20.0f);   // r = 10, centre (10, 10)
    const auto left = qx::makeIconGlyph (qx::IconButton::curvedArrowLeft, box, 1.5f);
    const auto right = qx::makeIconGlyph (qx::IconButton::curvedArrowRight, box, 1.5f);

    // Head below the arc's left end (x = 10 - 7.5), pointing down to y = 10 + 5.3.
    EXPECT_NEAR (left.filled.getBounds().getCentreX(), 2.5f, 1.0e-3f);
    EXPECT_NEAR (left.filled.getBounds().getBottom(), 15.3f, 1.0e-3f);
    EXPECT_NEAR (right.filled.getBounds().getCentreX(), 17.5f, 1.0e-3f);

    // Each arc starts above its head, at 0.75 r beside its centre (10, 11.5), and
    // passes over the top to the other side.
    const auto leftStart = left.stroked.getPointAlongPath (0.0f);
    const auto rightStart = right.stroked.getPointAlongPath (0.0f);
    EXPECT_NEAR (leftStart.x, 2.5f, 1.0e-3f);
    EXPECT_NEAR (leftStart.y, 11.5f, 1.0e-3f);
    EXPECT_NEAR (rightStart.x, 17.5f, 1.0e-3f);

    // This fraction of the path length is expected to land on the arc's top, at y = 11.5 - 7.5 =
    // 4.
    const auto leftMiddle = left.stroked.getPointAlongPath (left.stroked.getLength() * (0.5f / 1.05f));
    EXPECT_NEAR (leftMiddle.x, 10.0f, 0.05f);
    EXPECT_NEAR (leftMiddle.y, 4.0f, 0.05f);
    // Each arc ends on the side opposite its head.
    EXPECT_GT (left.stroked.getCurrentPosition().x, 16.0f);
    EXPECT_LT (right.stroked.getCurrentPosition().x, 4.0f);
}

TEST (KitIconButton, ChevronsPointTheirWay)
{
    // The bend sits halfway along the two arms, 0.21 r from the centre towards the pointed side.
    const juce::Rectangle<float> box (0.0f, 0.0f, 20.0f, 20.0f);   // r = 10, centre (10, 10)
    struct Case { int icon; float tipX, tipY; };
    // With r = 10, the bend sits 0.21 * 10 = 2.1 px from the centre, so chevronUp's tip is at y =
    // 10 - 2.1 = 7.9.
    const Case cases[] {
        { qx::IconButton::chevronUp,    10.0f, 7.9f },
        { qx::IconButton::chevronDown,  10.0f, 12.1f },
        { qx::IconButton::chevronLeft,  7.9f,  10.0f },
        { qx::IconButton::chevronRight, 12.1f, 10.0f },
    };

    for (const auto& c : cases)
    {
        const auto glyph = qx::makeIconGlyph (c.icon, box, 1.5f);
        const auto tip = glyph.stroked.getPointAlongPath (glyph.stroked.getLength() / 2.0f);
        EXPECT_NEAR (tip.x, c.tipX, 1.0e-3f) << "icon " << c.icon;
        EXPECT_NEAR (tip.y, c.tipY, 1.0e-3f) << "icon " << c.icon;
    }
}

TEST (KitIconButton, EveryIconDrawsItsOwnGlyphAndOthersOnlyThePill)
{
    // Icon -1 and the indices 13 and 99 must all render alike, showing only the pill.
    const auto pillOnly = paintIcon (-1, 32, 32, false);
    EXPECT_TRUE (sameImage (pillOnly, paintIcon (13, 32, 32, false)));
    EXPECT_TRUE (sameImage (pillOnly, paintIcon (99, 32, 32, false)));

    // The pill itself is there: its rim differs from the backdrop.
    EXPECT_GT (kittest::colourDistance (pillOnly.getPixelAt (16, 2), backdrop), 10);

    std::vector<juce::Image> glyphs;

    for (int icon = 0; icon < qx::IconButton::numIcons; ++icon)
    {
        glyphs.push_back (paintIcon (icon, 32, 32, false));
        EXPECT_FALSE (sameImage (glyphs.back(), pillOnly)) << "icon " << icon;
    }

    // Every pair of real icons must differ somewhere, so no two icons can share a glyph.
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_FALSE (sameImage (glyphs[i], glyphs[j])) << "icons " << i << " and " << j;

    // One sheet for a look: rows plain, highlighted, pressed, on dark, disabled; 24 and 48 px.
    for (const auto size : { 24, 48 })
    {
        // Each cell is size + 4 px with a 2 px margin; the five rows follow the order of cells
        // below.
        auto sheet = kittest::blankImage (qx::IconButton::numIcons * (size + 4), 5 * (size + 4), backdrop);
        juce::Graphics g (sheet);

        for (int icon = 0; icon < qx::IconButton::numIcons; ++icon)
        {
            const juce::Image cells[] {
                // Rows: plain, highlighted, highlighted and pressed, on the dark band, and
                // disabled.
                paintIcon (icon, size, size, false),
                paintIcon (icon, size, size, false, true),
                paintIcon (icon, size, size, false, true, true),
                paintIcon (icon, size, size, true),
                paintIcon (icon, size, size, false, false, false, false),
            };

            for (int row = 0; row < 5; ++row)
                g.drawImageAt (cells[row], icon * (size + 4) + 2, row * (size + 4) + 2);
        }

        kittest::saveScreenshot (sheet, "icon-buttons-" + juce::String (size));
    }
}

TEST (KitIconButton, PillOnlyOffTheDarkBandAndWhenBigEnough)
{
    // Pixel (2, 12) is inside the pill's body but away from every glyph.
    EXPECT_GT (kittest::colourDistance (paintIcon (11, 24, 24, false).getPixelAt (3, 12), backdrop), 10);
    // On the dark band no pill is drawn, so the body pixel stays exactly the backdrop.
    EXPECT_EQ (paintIcon (11, 24, 24, true).getPixelAt (3, 12), backdrop);
    // An 18 px high button is below the pill threshold.
    EXPECT_EQ (paintIcon (11, 24, 18, false).getPixelAt (5, 9), backdrop);
}

TEST (KitIconButton, GlyphColourFollowsStateAndBackground)
{
    // At 48 px the plus sign's 3.6 px strokes cover pixel (23, 23) completely.
    struct Case { bool dark, highlighted, enabled, toggled; juce::Colour expected; const char* what; };
    // Colours are theme palette entries. The dark disabled glyph is entry 22 at alpha 0x66
    // composited over the backdrop.
    const Case cases[] {
        { false, false, true,  false, colour (68), "plain" },
        { false, true,  true,  false, colour (7),  "highlighted" },
        { false, false, true,  true,  colour (7),  "on" },
        { true,  false, true,  false, colour (45), "dark" },
        { true,  true,  true,  false, juce::Colour (0xffffffff), "dark highlighted" },
        { true,  false, false, false, kittest::over (backdrop, colour (22).withAlpha ((juce::uint8) 0x66)), "dark disabled" },
    };

    for (const auto& c : cases)
    {
        // The dark flag goes through the parent property; pressed stays false in every case.
        const auto image = paintIcon (qx::IconButton::plus, 48, 48, c.dark, c.highlighted, false, c.enabled, c.toggled);
        EXPECT_COLOUR_NEAR (image.getPixelAt (23, 23), c.expected, 2) << c.what;
    }
}

TEST (KitIconButton, PressedPillIsDarker)
{
    // Icon -1 paints only the pill, so the two renders differ only in the pressed state.
    const auto up = paintIcon (-1, 32, 32, false, false, false);
    const auto down = paintIcon (-1, 32, 32, false, false, true);

    // Near the bottom of the body the resting gradient (entry 43) is lighter than the pressed one (entry 38).
    EXPECT_GT (up.getPixelAt (16, 27).getBrightness(), down.getPixelAt (16, 27).getBrightness());
}
} // namespace
