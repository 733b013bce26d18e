/*
 * Paints the theme's shared surfaces: the product header with name, tagline and maker wordmark,
 * the logo mark, section panels and titles, raised cards, two styles of screen panel, soft shadows
 * and glow lines, plus helpers for heading fonts, dark-band detection and stroke snapping.
 * layoutProductHeader computes the header's boxes and which optional parts fit, and
 * drawProductHeader paints from that same layout. Sizes are design units times a scale s, with
 * hairline and snapStroke keeping thin strokes at least one physical pixel wide. Painters that add
 * inner highlights save the graphics state and clip to the rounded shape, the clip ending with the
 * scope.
 */
#include "kit/ThemePainters.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"

#include <cmath>

namespace qx::theme
{

namespace
{
    // Plain literals and words, not String or Colour objects: nothing here may
    // depend on the order of static initialisation.
    constexpr const char* productName = "Gondrel";
    constexpr const char* productTagline = "Performance slicer";
    constexpr const char* makerName = "QUELLMARK AUDIO";

    juce::Colour black() noexcept { return juce::Colour (0xff000000); }
    juce::Colour white() noexcept { return juce::Colour (0xffffffff); }

    float physicalScale (juce::Graphics& g)
    {
        // Device pixels per logical unit in the current context, e.g. 2 on a 2x display.
        return g.getInternalContext().getPhysicalPixelScaleFactor();
    }

    /** The thinnest line that still covers a physical pixel, for rims at scale s. */
    float hairline (juce::Graphics& g, float s)
    {
        // 0.75 design units, never below one physical pixel; e.g. s = 1 on a 2x display gives
        // max(0.75, 0.5) = 0.75, and s = 0.5 on a 1x display gives max(0.375, 1) = 1.
        return juce::jmax (0.75f * s, 1.0f / juce::jmax (physicalScale (g), 1.0f));
    }

    // Only narrows the clip; callers wrap it in a ScopedSaveState so the clip is undone
    // afterwards.
    void clipToRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        g.reduceClipRegion (p);
    }

    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        // Clamps width and height at zero, so insets on very small rectangles give empty rather
        // than negative sizes.
        return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
    }

    juce::Font tracked (juce::Font font, float kerning)
    {
        // The font is taken by value, so the caller's font keeps its kerning.
        font.setExtraKerningFactor (kerning);
        return font;
    }

    void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Rectangle<float> box, juce::Justification just, bool ellipsis)
    {
        // Leaves this font set on g for any drawing that follows.
        g.setFont (font);
        g.drawText (text, box, just, ellipsis);
    }
}

juce::Font wordmarkFont (float height)
{
    return tracked (fontForWeight (0.74f * height, 0), 0.34f);
}

juce::Font headingFont (float height)
{
    return tracked (fontForWeight (0.86f * height, 3), 0.24f);
}

// Walks up from the component summing y offsets; the nearest ancestor, not the component itself,
// carrying "qxDarkTop" decides, and with none the answer is false.
bool isOnDark (const juce::Component* component)
{
    if (component == nullptr)
        return false;

    int offset = 0;

    for (auto* k = component; k != nullptr; k = k->getParentComponent())
    {
        if (k != component)
            if (auto* band = k->getProperties().getVarPointer ("qxDarkTop"))
                return (int) *band + 1 >= offset + component->getHeight();

        offset += k->getY();
    }

    return false;
}

float snapStroke (juce::Graphics& g, float width)
{
    // Floors the width to whole units but never below one physical pixel; e.g. 1.7 gives 1, and
    // 0.6 on a 2x display gives 0.5.
    return juce::jmax (std::floor (width), 1.0f / juce::jmax (physicalScale (g), 1.0f));
}

//==============================================================================
ProductHeaderLayout layoutProductHeader (juce::Rectangle<float> area, float s)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The scale is held at 0.01 or more so a zero scale cannot divide by zero; the width in design
    // units decides which optional parts fit, whatever the scale.
    const auto designWidth = w / juce::jmax (s, 0.01f);

    ProductHeaderLayout l;
    // Name height is half the header height up to 17 units; its box starts 14 units in and is 4
    // wider than the measured upper-case name.
    l.nameFont = tracked (fontForWeight (juce::jmin (0.5f * h, 17.0f * s), 0), 0.3f);
    const auto nameWidth = textWidth (l.nameFont, juce::String (productName).toUpperCase());
    l.nameBox = { x + 14.0f * s, y, nameWidth + 4.0f, h };

    l.showsTagline = designWidth >= headerTaglineWidth;

    if (l.showsTagline)
    {
        // The tagline starts 14 units after the name, with a separator tick 7 units before it, 12
        // units tall, centred vertically and at least one pixel wide.
        const auto t = juce::jmax (0.75f * s, 1.0f);
        const auto p = x + 14.0f * s + nameWidth + 14.0f * s;
        l.tick = { p - 7.0f * s, y + h / 2.0f - 6.0f * s, t, 12.0f * s };
        l.taglineFont = tracked (fontForWeight (10.0f * s, 1), 0.26f);
        l.taglineBox = { p, y, textWidth (l.taglineFont, juce::String (productTagline).toUpperCase()) + 4.0f, h };
    }

    l.showsWordmark = designWidth >= headerWordmarkWidth;

    if (l.showsWordmark)
    {
        // Wordmark height is 42% of the header height up to 12.5 units; its width is the maker
        // text plus 3 heights for the mark and its gap, right-aligned 12 units from the edge.
        const auto m = juce::jmin (0.42f * h, 12.5f * s);
        const auto u = textWidth (wordmarkFont (m), makerName) + 3.0f * m;
        l.brandBox = { x + w - 12.0f * s - u, y + h / 2.0f - m / 2.0f, u, m };
    }
    else
    {
        // Without room for the wordmark, a fixed 32.2 by 14 unit box for the mark alone, at the
        // same right margin.
        l.brandBox = { x + w - 12.0f * s - 32.2f * s, y + h / 2.0f - 7.0f * s, 32.2f * s, 14.0f * s };
    }

    return l;
}

void drawProductHeader (juce::Graphics& g, juce::Rectangle<float> area, float s)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto l = layoutProductHeader (area, s);

    // A dark vertical wash over the whole header, then a warm bottom rule one line thick that
    // fades out at both ends and is strongest at 18% across.
    g.setGradientFill (juce::ColourGradient::vertical (black().withAlpha ((juce::uint8) 0xa8), y,
                                                       black().withAlpha ((juce::uint8) 0x75), y + h));
    g.fillRect (area);

    const auto t = juce::jmax (0.75f * s, 1.0f);
    const auto warm = colour (6);
    auto base = juce::ColourGradient::horizontal (warm.withAlpha (0.0f), x, warm.withAlpha (0.0f), x + w);
    base.addColour (0.18, warm.withAlpha ((juce::uint8) 0x4c));
    base.addColour (0.82, warm.withAlpha ((juce::uint8) 0x1f));
    g.setGradientFill (base);
    g.fillRect (juce::Rectangle<float> (x, y + h - t, w, t));

    g.setColour (colour (45));
    drawLine (g, juce::String (productName).toUpperCase(), l.nameFont, l.nameBox, juce::Justification::centredLeft, false);

    if (l.showsTagline)
    {
        g.setColour (warm.withAlpha ((juce::uint8) 0x40));
        g.fillRect (l.tick);
        g.setColour (colour (22));
        drawLine (g, juce::String (productTagline).toUpperCase(), l.taglineFont, l.taglineBox,
                  juce::Justification::centredLeft, false);
    }

    // The full wordmark when it fits, otherwise just the mark in the smaller box.
    if (l.showsWordmark)
        drawBrandWordmark (g, l.brandBox, colour (45).withAlpha ((juce::uint8) 0xd1));
    else
        drawLogoMark (g, l.brandBox, colour (56));
}

void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour c)
{
    const auto x = area.getX(), y = area.getY(), h = area.getHeight();
    // The mark is 2.3 heights wide unless the area is narrower; it is nine strokes of one wave,
    // each spread vertically by an amount proportional to its distance from the middle stroke.
    const auto markWidth = juce::jmin (2.3f * h, area.getWidth());
    const auto thickness = juce::jmax (0.045f * h, 0.7f);
    const auto light = c.brighter (0.6f);

    for (int k = 0; k <= 8; ++k)
    {
        // t runs from -0.5 to 0.5 in eighths; r is 1 for the middle stroke and 0.3 for the
        // outermost, so stroke widths range from 1.2 down to 0.78 times the thickness.
        const auto t = (float) k / 8.0f - 0.5f;
        const auto u = 0.34f * h * t;
        const auto r = 1.0f - 1.4f * std::abs (t);

        auto px = [&] (float f) { return x + f * markWidth; };
        auto py = [&] (float f, float uTerm) { return y + f * h + uTerm; };

        juce::Path p;
        // Each point's y is a fraction of the height plus its own multiple of u, so the strokes
        // fan apart by different amounts along the wave.
        p.startNewSubPath (x, py (0.7f, 0.2f * u));
        p.cubicTo (px (0.10f), py (0.42f, 0.8f * u), px (0.18f), py (0.10f, u),        px (0.30f), py (0.14f, 0.6f * u));
        p.cubicTo (px (0.42f), py (0.18f, -0.4f * u), px (0.44f), py (0.86f, -u),      px (0.56f), py (0.80f, -0.6f * u));
        p.cubicTo (px (0.66f), py (0.76f, 0.4f * u), px (0.72f), py (0.12f, u),        px (0.84f), py (0.20f, 0.6f * u));
        p.cubicTo (px (0.92f), py (0.26f, 0.0f),     px (0.96f), py (0.52f, -0.4f * u), px (1.00f), py (0.62f, -0.2f * u));

        // Edge alpha runs from 0.65 in the middle stroke to 0.3 at the outside, with the
        // brightened colour held between 25% and 80% across.
        const auto edge = c.withAlpha (0.5f * r + 0.15f);
        auto fill = juce::ColourGradient::horizontal (edge, x, edge, x + markWidth);
        fill.addColour (0.25, light.withAlpha (0.65f * r + 0.35f));
        fill.addColour (0.8, light.withAlpha (0.65f * r + 0.35f));
        g.setGradientFill (fill);
        g.strokePath (p, juce::PathStrokeType ((0.6f * r + 0.6f) * thickness,
                                               juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
    }
}

void drawBrandWordmark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto font = wordmarkFont (h);
    const auto tw = textWidth (font, makerName);
    // The mark plus text are right-aligned in the area, capped at its width; the mark is 2.3h
    // wide, drawn 0.1h higher and 1.1h tall, and the text starts 3h after its left edge.
    const auto total = juce::jmin (2.3f * h + 0.7f * h + tw, w);
    const auto left = x + w - total;

    // The mark always uses a fixed palette colour; textColour applies only to the text.
    drawLogoMark (g, { left, y - 0.1f * h, 2.3f * h, 1.1f * h }, colour (56));

    g.setColour (textColour);
    drawLine (g, makerName, font, { left + 3.0f * h, y, total - 3.0f * h, h },
              juce::Justification::centredLeft, false);
}

//==============================================================================
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> b, float r, juce::Colour c,
                       bool active, const juce::String& title, const juce::Font& font, float s)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // A shadow offset s down, then a vertical fill fading to 40% of its top alpha, then the rim;
    // active panels use fill alpha 0.3 against 0.06 and a stronger rim.
    g.setColour (black().withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (x, y + s, w, h, r);

    const auto a = active ? 0.3f : 0.06f;
    g.setGradientFill (juce::ColourGradient::vertical (c.withAlpha (a), y, c.withAlpha (0.4f * a), y + h));
    g.fillRoundedRectangle (b, r);

    g.setColour (c.withAlpha (active ? 0.8f : 0.24f));
    g.drawRoundedRectangle (nonNegative (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f), r, juce::jmax (0.9f * s, 1.0f));

    if (active)
    {
        g.setColour (c.brighter (0.4f).withAlpha ((juce::uint8) 0xd9));
        // The top line runs between the corners so it does not cross the rounded edges, and is at
        // least one unit thick.
        g.fillRect (nonNegative (x + r, y + 0.5f, w - 2.0f * r, juce::jmax (s, 1.0f)));

        // The white sheen over the top half is clipped to the panel; the state is restored when
        // the if block ends.
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, b, r);
        g.setGradientFill (juce::ColourGradient::vertical (white().withAlpha ((juce::uint8) 0x1a), y,
                                                           white().withAlpha (0.0f), y + h / 2.0f));
        g.fillRect (nonNegative (x, y, w, h / 2.0f));
    }

    g.setColour (active ? c.brighter (0.35f) : colour (70));
    drawLine (g, title, font, b, juce::Justification::centred, false);
}

juce::Font sectionTitleFont (float areaWidth, const juce::String& title, float s)
{
    auto font = headingFont (11.5f * s);
    const auto tw = textWidth (font, title.toUpperCase());

    // Shrinks the heading in proportion when the upper-case title is wider than the area, down to
    // 9 units; e.g. a 140-wide title at s = 1 in a 100-wide area gives 11.5 * 100 / 140 ≈ 8.2,
    // held at 9. A width of zero or less keeps the full size.
    if (tw > areaWidth && areaWidth > 0.0f)
        font = headingFont (juce::jmax (areaWidth * 11.5f * s / tw, 9.0f * s));

    return font;
}

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, float s)
{
    g.setColour (colour (14));
    // Drawn upper-case, with an ellipsis if it still overflows at the minimum size.
    drawLine (g, title.toUpperCase(), sectionTitleFont (area.getWidth(), title, s), area,
              juce::Justification::centredLeft, true);
}

void drawRaisedCard (juce::Graphics& g, juce::Rectangle<float> b, const juce::String& title, float s)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto r = 9.0f * s;

    // Four shadow layers, each one unit larger all round, alpha falling from 0.3 to 0.105; their
    // tops sit 0.5 to 1.1 units below the card's top while their bottoms reach 2.5 to 9.1 below
    // its bottom, so the shadow falls mostly downward.
    for (int i = 0; i < 4; ++i)
    {
        const auto fi = (float) i;
        const auto o = (fi + 1.0f) * s;
        g.setColour (black().withAlpha (0.3f - 0.065f * fi));
        g.fillRoundedRectangle (nonNegative (x - o, y - o + (1.2f * fi + 1.5f) * s, w + 2.0f * o, h + 2.0f * o), r + o);
    }

    g.setGradientFill (juce::ColourGradient::vertical (colour (4).withAlpha ((juce::uint8) 0xe0), y,
                                                       colour (13).withAlpha ((juce::uint8) 0xf0), y + h));
    g.fillRoundedRectangle (b, r);

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, b, r);
        // A faint white sheen down the top 26 units, clipped to the card's shape.
        g.setGradientFill (juce::ColourGradient::vertical (white().withAlpha ((juce::uint8) 0x0b), y,
                                                           white().withAlpha (0.0f), y + 26.0f * s));
        g.fillRect (nonNegative (x, y, w, 26.0f * s));
    }

    const auto k = hairline (g, s);
    g.setColour (white().withAlpha ((juce::uint8) 0x11));
    // The rim is inset by half its width so the stroke stays inside the card's bounds.
    g.drawRoundedRectangle (nonNegative (x + k / 2.0f, y + k / 2.0f, w - k, h - k), r, k);

    const auto warm = colour (6);
    // A warm line along the top edge between the corners, strongest at 30% across and fading to
    // nothing at both ends.
    auto accent = juce::ColourGradient::horizontal (warm.withAlpha (0.0f), x + r, warm.withAlpha (0.0f), x + w - r);
    accent.addColour (0.3, warm.withAlpha ((juce::uint8) 0x33));
    accent.addColour (0.7, warm.withAlpha ((juce::uint8) 0x14));
    g.setGradientFill (accent);
    g.fillRect (juce::Rectangle<float> (x + r, y, w - 2.0f * r, k));

    if (title.isNotEmpty())
        drawSectionTitle (g, nonNegative (x + 10.0f * s, y + 2.0f * s, w - 20.0f * s, 24.0f * s), title, s);
}

//==============================================================================
void drawScreenPanel (juce::Graphics& g, juce::Rectangle<float> b, float s, int style)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // Style 0 is a flat inset panel; any other value gives the deeper screen look below.
    if (style == 0)
    {
        const auto r = 5.0f * s;
        // Snapped to whole units; e.g. s = 1.5 gives a 1-unit rim.
        const auto k = snapStroke (g, s);

        g.setColour (colour (37));
        g.fillRoundedRectangle (b, r);

        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, b, r);
        g.setGradientFill (juce::ColourGradient::vertical (colour (26).withAlpha ((juce::uint8) 0x83), y,
                                                           colour (26).withAlpha (0.0f), y + 3.5f * s));
        g.fillRect (nonNegative (x, y, w, 3.5f * s));
        g.setColour (colour (32));
        g.drawRoundedRectangle (nonNegative (x + k / 2.0f, y + k / 2.0f, w - k, h - k), r, k);
        return;
    }

    const auto r = 8.0f * s;
    const auto warm = colour (6);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101215), y, colour (20), y + h));
    g.fillRoundedRectangle (b, r);

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, b, r);
        g.setGradientFill (juce::ColourGradient::vertical (black().withAlpha ((juce::uint8) 0xa6), y,
                                                           black().withAlpha (0.0f), y + 10.0f * s));
        g.fillRect (nonNegative (x, y, w, 10.0f * s));
        g.setColour (warm.withAlpha ((juce::uint8) 0x21));
        g.fillRect (juce::Rectangle<float> (x + r, y + 3.0f * s, w - 2.0f * r, juce::jmax (0.75f * s, 1.0f)));
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, b, r);
        // Side vignettes as deep as a fifth of the width or 18 units, whichever is less, plus a
        // faint sheen over the top third.
        const auto e = juce::jmin (0.2f * w, 18.0f * s);
        const auto edge = black().withAlpha ((juce::uint8) 0x73);
        g.setGradientFill (juce::ColourGradient::horizontal (edge, x, black().withAlpha (0.0f), x + e));
        g.fillRect (nonNegative (x, y, e, h));
        g.setGradientFill (juce::ColourGradient::horizontal (edge, x + w, black().withAlpha (0.0f), x + w - e));
        g.fillRect (nonNegative (x + w - e, y, e, h));
        g.setGradientFill (juce::ColourGradient::vertical (white().withAlpha ((juce::uint8) 0x09), y,
                                                           white().withAlpha (0.0f), y + 0.34f * h));
        g.fillRect (nonNegative (x, y, w, 0.34f * h));
    }

    const auto k = hairline (g, s);
    g.setColour (black().withAlpha ((juce::uint8) 0xcc));
    // An outer dark rim straddling the edge, 1.5 hairlines thick, then a warm inner rim and a
    // faint highlight just below the bottom edge.
    g.drawRoundedRectangle (nonNegative (x - k / 2.0f, y - k / 2.0f, w + k, h + k), r + k / 2.0f, 1.5f * k);
    g.setColour (warm.withAlpha ((juce::uint8) 0x1f));
    g.drawRoundedRectangle (nonNegative (x + k / 2.0f, y + k / 2.0f, w - k, h - k), r, k);

    g.setColour (white().withAlpha ((juce::uint8) 0x12));
    g.drawLine (x + r, y + h + 1.5f * k, x + w - r, y + h + 1.5f * k, k);
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> b, float r, float z, float q)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    constexpr float baseAlpha[] { 0.05f, 0.035f, 0.02f };

    for (int i = 0; i < 3; ++i)
    {
        const auto fi = (float) i;
        // Three layers grow by 0.45z each and shift down, putting their top edges 0.35z, 0.6z and
        // 0.85z below the shape's top; q scales their alphas of 0.16, 0.112 and 0.064.
        const auto grow = (fi + 1.0f) * 0.45f * z;
        g.setColour (colour (35).withAlpha (baseAlpha[i] * 3.2f * q));
        g.fillRoundedRectangle (nonNegative (x - grow, y - grow + (0.8f + 0.7f * fi) * z,
                                             w + 2.0f * grow, h + 2.0f * grow), r + grow);
    }
}

void drawGlowLine (juce::Graphics& g, float x, float top, float bottom,
                   juce::Colour c, float d, float a)
{
    // A faint band 4d wide centred on x at a fifth of a, then a brighter core d wide (at least 1)
    // at full a, both running from top to bottom.
    g.setColour (c.withAlpha (0.2f * a));
    g.fillRect (juce::Rectangle<float> (x - 2.0f * d, top, 4.0f * d, bottom - top));
    g.setColour (c.brighter (0.35f).withAlpha (a));
    g.fillRect (juce::Rectangle<float> (x - d / 2.0f, top, juce::jmax (d, 1.0f), bottom - top));
}

} // namespace qx::theme
