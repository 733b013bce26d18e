/*
 * Draws the kit's round icon buttons from vector paths. iconButtonGeometry fits a centred square
 * into the button's bounds, decides whether a raised pill is drawn, and places the glyph box.
 * makeIconGlyph builds the glyph's stroked, thin-stroked and filled paths in that box, with every
 * coordinate a fraction of the box's half-side r, so icons scale with the button. paintButton
 * draws the pill and focus ring, picks one colour from the background, enabled, toggle and hover
 * state, and draws all three paths in that colour.
 */
#include "kit/IconButton.h"

#include "kit/Colours.h"
#include "kit/ThemePainters.h"

namespace qx
{

using theme::colour;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Each line is a separate subpath, so a stroke never joins it to earlier lines.
    void addLine (juce::Path& p, float x0, float y0, float x1, float y1)
    {
        p.startNewSubPath (x0, y0);
        p.lineTo (x1, y1);
    }

    void addDisc (juce::Path& p, float cx, float cy, float diameter)
    {
        p.addEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
    }

    void addCurvedArrow (IconGlyph& glyph, float cx, float cy, float r, bool mirrored)
    {
        // JUCE measures arc angles clockwise from twelve o'clock, so -π/2 is nine o'clock. The
        // plain arc runs over the top from nine o'clock to just past three; the mirrored arc runs
        // from three o'clock to just past nine.
        const auto from = mirrored ? pi / 2.0f : -pi / 2.0f;
        const auto to = mirrored ? -0.55f * pi : 0.55f * pi;
        glyph.stroked.addCentredArc (cx, cy + 0.15f * r, 0.75f * r, 0.75f * r, 0.0f, from, to, true);

        // The head sits at the arc's start and points down.
        const auto tx = mirrored ? cx + 0.75f * r : cx - 0.75f * r;
        glyph.filled.addTriangle (tx - 0.32f * r, cy + 0.1f * r,
                                  tx + 0.32f * r, cy + 0.1f * r,
                                  tx, cy + 0.53f * r);
    }

    // (a, b) is the direction the tip points. For chevronDown (1, 0), dx = 0.42r and dy = 0,
    // giving the points (cx - 0.42r, cy - 0.21r), (cx, cy + 0.21r) and (cx + 0.42r, cy - 0.21r), a
    // V that points down. For chevronRight (0, 1), the tip is at (cx + 0.21r, cy).
    void addChevron (juce::Path& p, float cx, float cy, float r, float a, float b)
    {
        const auto dx = 0.42f * r * a, dy = 0.42f * r * b;
        p.startNewSubPath (cx - dy / 2.0f - dx, cy - dx / 2.0f - dy);
        p.lineTo (cx + dy / 2.0f, cy + dx / 2.0f);
        p.lineTo (cx - dy / 2.0f + dx, cy - dx / 2.0f + dy);
    }
}

//==============================================================================
IconButtonGeometry iconButtonGeometry (float w, float h, bool onDark, bool down)
{
    IconButtonGeometry geo;
    // The glyph lives in the largest square centred in the bounds. A 40 x 30 button gives e = 30
    // and sx = 5.
    const auto e = juce::jmin (w, h);
    const auto sx = w / 2.0f - e / 2.0f, sy = h / 2.0f - e / 2.0f;

    geo.edge = e;
    geo.square = { sx, sy, e, e };
    // The pill appears only away from a dark background and when the square is wider than 20.5 px.
    geo.pill = ! onDark && e > 20.5f;

    // The glyph box is inset 22% on each side with a side of 56%: e = 30 gives L = sx + 6.6 and S
    // = 16.8.
    auto L = sx + 0.22f * e;
    auto T = sy + 0.22f * e + (down ? 0.5f : 0.0f);   // a press nudges the glyph down
    auto S = juce::jmax (0.56f * e, 0.0f);

    // A pill shrinks the box to run from 27% to 73% of the square, still centred. For e = 30, L
    // moves by 1.5 and S becomes 13.8.
    if (geo.pill)
    {
        L += 0.05f * e;
        T += 0.05f * e;
        S = juce::jmax (S - 0.1f * e, 0.0f);
    }

    geo.glyphBox = { L, T, S, S };
    return geo;
}

float iconStrokeThickness (float edge)
{
    // The stroke is 7.5% of the edge, with a floor of 1.2 px. e = 30 gives 2.25; e = 12 gives 0.9,
    // which is raised to 1.2.
    return juce::jmax (0.075f * edge, 1.2f);
}

IconGlyph makeIconGlyph (int icon, juce::Rectangle<float> box, float k)
{
    IconGlyph glyph;
    const auto L = box.getX(), T = box.getY(), S = box.getWidth();
    // r is half the box's side and (cx, cy) its centre; k is used only by the info mark.
    const auto r = S / 2.0f, cx = L + r, cy = T + r;

    switch (icon)
    {
        case IconButton::curvedArrowLeft:   addCurvedArrow (glyph, cx, cy, r, false); break;
        case IconButton::curvedArrowRight:  addCurvedArrow (glyph, cx, cy, r, true); break;
        case IconButton::chevronUp:         addChevron (glyph.stroked, cx, cy, r, -1.0f, 0.0f); break;
        case IconButton::chevronDown:       addChevron (glyph.stroked, cx, cy, r, 1.0f, 0.0f); break;
        case IconButton::chevronLeft:       addChevron (glyph.stroked, cx, cy, r, 0.0f, -1.0f); break;
        case IconButton::chevronRight:      addChevron (glyph.stroked, cx, cy, r, 0.0f, 1.0f); break;

        case IconButton::disk:
        {
            // The body is inset by 0.1r. A filled bar is drawn at the top middle, and a thinner
            // outlined box in the lower part.
            const auto M = S - 0.2f * r;
            const auto X = L + 0.1f * r, Y = T + 0.1f * r;
            glyph.stroked.addRoundedRectangle (X, Y, M, M, 0.15f * r);
            glyph.filled.addRectangle (X + 0.25f * M, Y, 0.5f * M, 0.3f * M);
            glyph.thinStroked.addRectangle (X + 0.22f * M, Y + 0.55f * M, 0.56f * M, 0.45f * M);
            break;
        }

        case IconButton::dice:
        {
            glyph.stroked.addRoundedRectangle (L + 0.08f * r, T + 0.08f * r,
                                               S - 0.16f * r, S - 0.16f * r, 0.28f * r);
            // The three pips sit on a diagonal through the centre, each at least 2.2 px across so
            // they stay visible on small buttons.
            const auto q = juce::jmax (0.3f * r, 2.2f);
            addDisc (glyph.filled, cx, cy, q);
            addDisc (glyph.filled, cx - 0.42f * r, cy - 0.42f * r, q);
            addDisc (glyph.filled, cx + 0.42f * r, cy + 0.42f * r, q);
            break;
        }

        case IconButton::infoMark:
            glyph.stroked.addEllipse (L + 0.05f * r, T + 0.05f * r, S - 0.1f * r, S - 0.1f * r);
            // The stem's width and the dot's diameter follow the stroke thickness k, so they match
            // the weight of the ring.
            glyph.filled.addRectangle (cx - k / 2.0f, cy - 0.1f * r, k, 0.6f * r);
            addDisc (glyph.filled, cx, cy - 0.4f * r, 1.4f * k);
            break;

        case IconButton::power:
            // Going clockwise from the top, the arc spans 0.22π to 1.78π and leaves a gap round
            // twelve o'clock. The vertical line below fills that gap.
            glyph.stroked.addCentredArc (cx, cy + 0.08f * r, 0.78f * r, 0.78f * r, 0.0f,
                                         0.22f * pi, 1.78f * pi, true);
            addLine (glyph.stroked, cx, cy - 0.95f * r, cx, cy - 0.1f * r);
            break;

        case IconButton::folder:
            // This is a closed outline whose top edge steps down after a tab on the left.
            glyph.stroked.startNewSubPath (L, T + 0.3f * r);
            glyph.stroked.lineTo (L + 0.7f * r, T + 0.3f * r);
            glyph.stroked.lineTo (L + 0.9f * r, T + 0.55f * r);
            glyph.stroked.lineTo (L + S, T + 0.55f * r);
            glyph.stroked.lineTo (L + S, T + S - 0.2f * r);
            glyph.stroked.lineTo (L, T + S - 0.2f * r);
            glyph.stroked.closeSubPath();
            break;

        case IconButton::plus:
            addLine (glyph.stroked, cx - 0.7f * r, cy, cx + 0.7f * r, cy);
            addLine (glyph.stroked, cx, cy - 0.7f * r, cx, cy + 0.7f * r);
            break;

        case IconButton::close:
            addLine (glyph.stroked, cx - 0.55f * r, cy - 0.55f * r, cx + 0.55f * r, cy + 0.55f * r);
            addLine (glyph.stroked, cx + 0.55f * r, cy - 0.55f * r, cx - 0.55f * r, cy + 0.55f * r);
            break;

        // An unknown icon value leaves all three paths empty, so only the pill and the focus ring
        // are drawn.
        default:
            break;
    }

    return glyph;
}

//==============================================================================
IconButton::IconButton (const juce::String& name)
    : juce::Button (name)
{
    // Tab reaches it, a click gives it no keys: Return would press it again.
    setMouseClickGrabsKeyboardFocus (false);
}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The background decides both whether a pill is drawn and which colour set the glyph uses.
    const auto dark = theme::isOnDark (this);
    const auto geo = iconButtonGeometry ((float) getWidth(), (float) getHeight(), dark, down);
    const auto e = geo.edge, sx = geo.square.getX(), sy = geo.square.getY();

    if (geo.pill)
    {
        // The pill is 2 px smaller than the square. A copy drawn 1 px lower acts as its shadow.
        const auto d = juce::jmax (e - 2.0f, 0.0f);

        g.setColour (colour (35).withAlpha ((juce::uint8) 0x52));
        g.fillEllipse (sx + 1.0f, sy + 2.0f, d, d);

        // Pressing swaps the gradient's colours.
        g.setGradientFill (juce::ColourGradient::vertical (down ? colour (1) : colour (40), sy + 1.0f,
                                                           down ? colour (38) : colour (43), sy + 1.0f + d));
        g.fillEllipse (sx + 1.0f, sy + 1.0f, d, d);

        // The rim sits half a pixel inside the pill, and its colour changes on hover.
        const auto rim = juce::jmax (d - 1.0f, 0.0f);
        g.setColour (highlighted ? colour (64) : colour (32));
        g.drawEllipse (sx + 1.5f, sy + 1.5f, rim, rim, 1.0f);
    }

    // The kit's focus mark, as on text buttons: an accent outline round the
    // button's shape, here the circle of its square (hugging the pill).
    if (hasKeyboardFocus (false))
    {
        // The square is reduced by half the thickness so the whole ring stays inside it.
        const auto t = theme::focusRingThickness;
        g.setColour (colour (9));
        g.drawEllipse (geo.square.reduced (t / 2.0f), t);
    }

    const auto enabled = isEnabled();
    // Toggled-on and hovered buttons share the same bright colour.
    const auto lit = getToggleState() || highlighted;

    if (dark)
        g.setColour (! enabled ? colour (22).withAlpha ((juce::uint8) 0x66)
                               : (lit ? juce::Colour (0xffffffff) : colour (45)));
    else
        g.setColour (! enabled ? colour (70).withAlpha ((juce::uint8) 0x80)
                               : (lit ? colour (7) : colour (68)));

    const auto k = iconStrokeThickness (e);
    const auto glyph = makeIconGlyph (icon, geo.glyphBox, k);

    // All three paths use the one colour set above. The thin paths take 0.8 of the stroke width,
    // and the filled parts are drawn last, on top.
    g.strokePath (glyph.stroked, juce::PathStrokeType (k, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
    g.strokePath (glyph.thinStroked, juce::PathStrokeType (0.8f * k, juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));
    g.fillPath (glyph.filled);
}

} // namespace qx
