/*
 * Paints a rotary knob and the value readout under it from a juce::Slider. readKnobState gathers,
 * at each paint, positions along the slider's range, pointer and focus state, and the optional
 * slider properties "bipolar", "qxVaryRange", "qxVaryLive" and "arcColour" into a KnobState.
 * drawKnob turns that into layers drawn back to front, from range ticks and track through the
 * value arc and vary band to drawKnobBody, the pointer and the focus ring, all scaled by s from a
 * 60-unit design. splitValueText and fitValueText prepare the readout text, which drawValueText
 * centres in a pill.
 */
#include "kit/KnobRenderer.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/KnobBody.h"
#include "kit/ThemePainters.h"

#include <cmath>

namespace qx
{

using theme::colour;

namespace
{
    juce::Colour black() noexcept { return juce::Colour (0xff000000); }
    juce::Colour white() noexcept { return juce::Colour (0xffffffff); }

    /** The point at an angle (0 up, clockwise) and radius about a centre. */
    juce::Point<float> polar (juce::Point<float> c, float angle, float radius)
    {
        // Angle 0 points up and grows clockwise because screen y grows downward, the same
        // convention addCentredArc uses; angle π/2 at radius 10 gives (c.x + 10, c.y).
        return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
    }

    void fillDot (juce::Graphics& g, juce::Point<float> centre, float size)
    {
        // size is the dot's diameter, not its radius.
        g.fillEllipse (centre.x - size / 2.0f, centre.y - size / 2.0f, size, size);
    }

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
    {
        g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    }

    // A single segment, so the joint style has no effect; only the end caps chosen by the caller
    // show.
    void strokeLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b,
                     float thickness, juce::PathStrokeType::EndCapStyle ends)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
    }

    /** The pressed and hovered state of a slider as its readout shows it. */
    struct PointerState
    {
        // hovered includes active, so a pressed knob counts as hovered even after the pointer
        // leaves it.
        bool active, hovered;
    };

    /** The framework's proportion is not const, though it changes nothing. */
    double proportionOf (const juce::Slider& slider, double value)
    {
        // Maps a value to 0..1 along the slider, honouring its skew.
        return const_cast<juce::Slider&> (slider).valueToProportionOfLength (value);
    }

    PointerState pointerState (const juce::Slider& slider)
    {
        const auto enabled = slider.isEnabled();
        // false leaves out presses on child components.
        const auto active = enabled && slider.isMouseButtonDown (false);
        return { active, enabled && (active || slider.isMouseOverOrDragging (false)) };
    }
}

//==============================================================================
KnobMetrics knobMetricsForRole (int role)
{
    // Fields are diameter, cell width, cell height, knob top, label top, label height, value top
    // and value height; role 0 and any unknown role share the default row.
    switch (role)
    {
        case 1:  return { 46.0f, 84.0f, 90.0f, 4.0f, 53.0f, 14.0f, 70.0f, 17.0f };
        case 2:  return { 34.0f, 64.0f, 76.0f, 3.0f, 40.0f, 14.0f, 58.0f, 16.0f };
        default: return { 60.0f, 112.0f, 104.0f, 4.0f, 67.0f, 14.0f, 84.0f, 17.0f };
    }
}

KnobState readKnobState (const juce::Slider& slider, float valuePosition, float startAngle, float endAngle)
{
    KnobState st;
    st.valuePosition = valuePosition;
    st.startAngle = startAngle;
    st.endAngle = endAngle;

    const auto& props = slider.getProperties();
    const auto lo = slider.getMinimum(), hi = slider.getMaximum();
    const auto d = slider.getDoubleClickReturnValue();
    const auto v = slider.getValue();

    const auto* bipolarFlag = props.getVarPointer ("bipolar");
    // An explicit "bipolar" property wins; otherwise the knob is bipolar only when its range
    // strictly straddles zero, so −12..12 is and 0..1 is not.
    const auto bipolar = bipolarFlag != nullptr ? (bool) *bipolarFlag : (lo < 0.0 && hi > 0.0);

    if (bipolar)
    {
        // Zero clamped into the range: a range above zero starts at its minimum.
        const auto zero = lo > 0.0 ? lo : juce::jmin (hi, 0.0);
        st.originPosition = (float) proportionOf (slider, zero);
    }

    // The default is clamped into the range so its dot stays on the track.
    const auto clampedDefault = d < lo ? lo : juce::jmin (hi, d);
    st.defaultPosition = (float) proportionOf (slider, clampedDefault);
    // The tolerance is 0.1% of the span plus half the interval: for 0..100 with interval 1 it is
    // 0.6, so a value of 0.5 with default 0 counts as at default.
    st.atDefault = std::abs (v - d) < (hi - lo) * 0.001 + slider.getInterval() * 0.5;

    st.enabled = slider.isEnabled();
    st.active = st.enabled && slider.isMouseButtonDown (false);
    st.hovered = st.enabled && (st.active || slider.isMouseOverOrDragging (false));
    // true also counts focus held by a child of the slider.
    st.focused = slider.hasKeyboardFocus (true);

    // Missing properties give 0, which keeps the vary band hidden in drawKnob.
    st.varyRange = (float) (double) props.getWithDefault ("qxVaryRange", 0.0);
    st.varyLive = (float) (double) props.getWithDefault ("qxVaryLive", 0.0);

    if (const auto* arc = props.getVarPointer ("arcColour"))
        st.arcColour = juce::Colour ((juce::uint32) (int) *arc);

    return st;
}

//==============================================================================
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness,
                float fromAngle, float toAngle, juce::Colour c)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);

    // Nothing is drawn when the clip is empty or the arc has no extent.
    if (g.isClipEmpty() || arc.isEmpty())
        return;

    g.setColour (c);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void strokeArcBetween (juce::Graphics& g, juce::Point<float> centre, float radius, float width,
                       float angleA, float angleB, juce::Colour c, float factor)
{
    // Angles within 0.001 radians draw nothing. Ordering them lets a value below its origin draw
    // the same span, since the arc runs from the smaller angle to the larger.
    if (std::abs (angleB - angleA) < 0.001f)
        return;

    strokeArc (g, centre, radius, width * factor, juce::jmin (angleA, angleB), juce::jmax (angleA, angleB), c);
}

//==============================================================================
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, const KnobState& st, int role)
{
    // The m terms cancel, so s = side / 60 for every role: the 60-unit design fills the square,
    // and side 120 gives s = 2. side / m, the cell's own scale, sets only the hairline width.
    const auto m = knobMetricsForRole (role).diameter;
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto c = bounds.getCentre();
    const auto s = (m / 60.0f) * (side / m);

    // Below s = 0.05 (a side of 3 or less) nothing is drawn.
    if (s <= 0.05f)
        return;

    const auto span = st.endAngle - st.startAngle;
    // Positions map linearly from startAngle (0) to endAngle (1).
    const auto angleAt = [&] (float position) { return st.startAngle + span * position; };
    const auto va = angleAt (st.valuePosition);
    const auto da = angleAt (st.defaultPosition);
    const auto oa = angleAt (st.originPosition);
    const auto hair = theme::snapStroke (g, side / m);

    juce::Graphics::ScopedSaveState state (g);

    // A disabled knob is composited as a whole, so overlapping parts do not show through.
    if (! st.enabled)
        g.beginTransparencyLayer (0.45f);

    // Range ends, except where the default dot sits
    g.setColour (st.hovered ? colour (14) : colour (70).withAlpha (0.7f));

    // A tick within 0.05 radians of the default dot is skipped, so the dot is not drawn over it.
    for (const auto theta : { st.startAngle, st.endAngle })
        if (std::abs (theta - da) >= 0.05f)
            strokeLine (g, polar (c, theta, 27.0f * s), polar (c, theta, 28.0f * s),
                        juce::jmax (s, hair), juce::PathStrokeType::butt);

    // Default dot
    const auto k = juce::jmax (2.3f * s, 1.8f);
    g.setColour (st.atDefault ? colour (6).interpolatedWith (colour (7), 0.5f) : colour (6).withAlpha (0.45f));
    // Offset by half the dot's size so its inner edge sits at 26.4 s, just outside the track.
    fillDot (g, polar (c, da, 26.4f * s + k / 2.0f), k);

    // Well
    g.setGradientFill (juce::ColourGradient::vertical (black().withAlpha (0.2f), c.y - 23.4f * s,
                                                       black().withAlpha (0.55f), c.y + 23.4f * s));
    // The well has radius 23.4 s, the same as the body shadow drawn later in drawKnobBody.
    fillCircle (g, c, 23.4f * s);

    // Drop shadow
    {
        const auto c2 = c.translated (0.9f * s, 2.2f * s);
        const auto radius = 22.5f * s * 1.12f;
        juce::ColourGradient shadow (black().withAlpha (0.85f), c2.x, c2.y,
                                     black().withAlpha (0.0f), c2.x + radius, c2.y, true);
        shadow.addColour (0.8, black().withAlpha (0.6f));
        g.setGradientFill (shadow);
        fillCircle (g, c2, radius);
    }

    // Rim glint
    {
        juce::Path glint;
        glint.addCentredArc (c.x, c.y, 23.4f * s, 23.4f * s, 0.0f, -2.2f, 0.6f, true);
        g.setColour (white().withAlpha (0.05f));
        g.strokePath (glint, juce::PathStrokeType (juce::jmax (0.7f * s, 0.6f),
                                                   juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Track
    const auto trackRadius = 25.2f * s;
    // Track layers: a wide dark underlay, a faint outer line, the main track 2.4 s wide, and a
    // thin inner tint.
    strokeArc (g, c, trackRadius, 3.48f * s, st.startAngle, st.endAngle, black().withAlpha (0.55f));
    strokeArc (g, c, 27.072f * s, juce::jmax (0.6f * s, 0.6f), st.startAngle, st.endAngle, white().withAlpha (0.06f));
    strokeArc (g, c, trackRadius, 2.4f * s, st.startAngle, st.endAngle, colour (71));
    strokeArc (g, c, 24.48f * s, 0.96f * s, st.startAngle, st.endAngle, colour (60).withAlpha (0.16f));

    // Value arc, from the origin
    if (std::abs (st.valuePosition - st.originPosition) > 0.002f)
    {
        // A slider's "arcColour" property wins; otherwise role 0 and other roles use different
        // colours.
        auto V = st.arcColour.has_value() ? *st.arcColour
                                          : (role == 0 ? colour (53) : juce::Colour (0xffc6a57a).withAlpha (0.85f));
        if (st.active)        V = V.brighter (0.15f);
        else if (st.hovered)  V = V.brighter (0.08f);

        const auto w = 2.4f * s;
        const auto glowAlpha = role == 0 ? 0.06f : 0.03f;

        // Five translucent strokes of 1.2 to 2.2 times the width build a soft glow under the arc;
        // at s = 1 that is 2.88 to 5.28 units wide.
        for (int i = 0; i < 5; ++i)
            strokeArcBetween (g, c, trackRadius, w, oa, va, V.withAlpha (glowAlpha), 1.2f + 0.25f * (float) i);

        strokeArcBetween (g, c, trackRadius, w, oa, va, V, 0.85f);
        // A lighter overlay on the 35% of the arc nearest the value: for oa = 0 and va = 2 it
        // spans 1.3 to 2.
        strokeArcBetween (g, c, trackRadius, w, va - (va - oa) * 0.35f, va,
                          V.interpolatedWith (colour (7), 0.25f).withAlpha (0.6f), 0.85f);

        g.setColour (V.interpolatedWith (colour (7), 0.6f));
        // A dot as wide as the stroke rounds the value end of the butt-ended arc.
        fillDot (g, polar (c, va, trackRadius), w);
    }

    // Vary band
    if (st.varyRange > 0.0005f)
    {
        const auto R = 29.2f * s;
        const auto t = juce::jmax (1.6f * s, 1.2f);
        const auto G = colour (59);

        strokeArc (g, c, R, t, st.startAngle, st.endAngle, white().withAlpha (0.07f));

        // The band spans value ± varyRange in positions, clamped to the track: value 0.9 with
        // range 0.2 gives 0.7..1.0.
        const auto la = angleAt (juce::jlimit (0.0f, 1.0f, st.valuePosition - st.varyRange));
        const auto ha = angleAt (juce::jlimit (0.0f, 1.0f, st.valuePosition + st.varyRange));
        strokeArcBetween (g, c, R, t, la, ha, G.withAlpha (0.18f), 2.2f);
        strokeArcBetween (g, c, R, t, la, ha, G.withAlpha (st.enabled ? 1.0f : 0.5f), 1.0f);

        // The live marker sits at value + varyLive × range, so varyLive of −1..1 places it
        // anywhere within the band before clamping.
        const auto q = juce::jlimit (0.0f, 1.0f, st.valuePosition + st.varyLive * st.varyRange);
        g.setColour (G.brighter (0.6f));
        fillDot (g, polar (c, angleAt (q), R), 3.0f * s);
    }

    // Body
    drawKnobBody (g, c, s, st.hovered && st.enabled);

    // Pointer, over its own shadow
    {
        // The pointer runs from 8 s to 17.6 s, inside the cap's 20.7 s radius.
        const auto from = polar (c, va, 8.0f * s), to = polar (c, va, 17.6f * s);
        const juce::Point<float> down (0.0f, 0.7f * s);

        g.setColour (black().withAlpha (0.7f));
        // The shadow copy lies 0.7 s lower and is wider, and is drawn first.
        strokeLine (g, from + down, to + down, juce::jmax (3.0f * s, 1.6f), juce::PathStrokeType::rounded);
        g.setColour (st.enabled ? colour (10) : colour (70));
        strokeLine (g, from, to, juce::jmax (2.0f * s, 1.2f), juce::PathStrokeType::rounded);
    }

    // Focus ring
    if (st.focused)
    {
        const auto t = juce::jmax (s, hair);
        // Chosen so the stroke's outer edge lies at 29.5 s + s/2; with t = s that is 30 s, the
        // edge of the 60-unit square.
        const auto r = 29.5f * s - t / 2.0f + s / 2.0f;
        g.setColour (colour (9).withAlpha (0.85f));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, t);
    }

    if (! st.enabled)
        g.endTransparencyLayer();
}

//==============================================================================
ValueTextParts splitValueText (const juce::String& text)
{
    // lastIndexOfChar gives −1 without a space, and k < 1 also treats a leading space as no split:
    // "12.5 dB" splits at 4, while " dB" stays whole.
    const auto k = text.lastIndexOfChar (' ');

    if (k < 1)
        return { text, {} };

    return { text.substring (0, k), text.substring (k + 1) };
}

ValueTextFonts fitValueText (const ValueTextParts& parts, float numberHeight, float unitHeight, float gap, float room)
{
    const auto hasUnit = parts.unit.isNotEmpty();
    const auto makeFonts = [&] (float k)
    {
        ValueTextFonts fonts;
        fonts.numberHeight = numberHeight * k;
        fonts.numberFont = theme::monoFont (fonts.numberHeight, true);
        fonts.unitFont = theme::makeFont (theme::uiTypeface(), unitHeight * k, juce::Font::plain);
        fonts.gap = hasUnit ? gap * k : 0.0f;
        fonts.numberWidth = theme::textWidth (fonts.numberFont, parts.number);
        fonts.unitWidth = hasUnit ? theme::textWidth (fonts.unitFont, parts.unit) : 0.0f;
        return fonts;
    };

    const auto natural = makeFonts (1.0f);
    // A factor below 1 rebuilds every font and the gap at that factor; otherwise the natural sizes
    // are kept, so text never grows past its given heights.
    const auto k = theme::fitFactor (natural.width(), room);
    return k < 1.0f ? makeFonts (k) : natural;
}

void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, float s,
                    const juce::Slider& slider, const juce::String& text)
{
    // Uses the slider's pointer state directly, since the readout is not given a KnobState.
    const auto [active, hovered] = pointerState (slider);
    const auto enabled = slider.isEnabled();
    const auto parts = splitValueText (text);
    const auto hasUnit = parts.unit.isNotEmpty();

    // The fonts keep a legible floor while the knob shrinks; where that no
    // longer fits the widest pill, number, gap and unit shrink together.
    const auto fitted = fitValueText (parts, juce::jmax (11.0f * s, 10.0f), juce::jmax (10.5f * s, 10.0f),
                                      juce::jmax (2.5f * s, 1.5f), area.getWidth() - 2.0f * s - 2.0f * valueTextInset * s);
    const auto numberHeight = fitted.numberHeight;
    const auto& numberFont = fitted.numberFont;
    const auto& unitFont = fitted.unitFont;
    const auto gap = fitted.gap;
    const auto nw = fitted.numberWidth;
    const auto uw = fitted.unitWidth;
    const auto total = fitted.width();

    // The pill is normally 44 s wide, capped by the area. When the text would leave no more than
    // 18 s of padding, it is widened to text + 18 s but kept 2 s narrower than the area.
    auto pw = juce::jmin (area.getWidth(), 44.0f * s);

    if (pw <= total + 18.0f * s)
        pw = juce::jmin (area.getWidth() - 2.0f * s, total + 18.0f * s);

    // At least 1.45 times the number height; a radius of half the height makes the ends fully
    // round.
    const auto ph = juce::jmax (1.45f * numberHeight, area.getHeight());
    const auto r = ph / 2.0f;
    const auto px = area.getCentreX() - pw / 2.0f;
    const auto py = area.getCentreY() - ph / 2.0f;
    // The line width is floored at 1 so the outline and top line stay visible.
    const auto J = juce::jmax (0.75f * s, 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (active ? colour (12) : colour (54), py,
                                                       active ? colour (67) : colour (19), py + ph));
    g.fillRoundedRectangle (px, py, pw, ph, r);

    {
        // Clipped to the pill, a 3 s fade from the top edge shades the inside of the upper rim.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path pill;
        pill.addRoundedRectangle (px, py, pw, ph, r);
        g.reduceClipRegion (pill);
        g.setGradientFill (juce::ColourGradient::vertical (colour (26).withAlpha ((juce::uint8) 0x72), py,
                                                           colour (26).withAlpha ((juce::uint8) 0), py + 3.0f * s));
        g.fillRect (juce::Rectangle<float> (px, py, pw, juce::jmax (3.0f * s, 0.0f)));
    }

    g.setColour (colour (41).withAlpha (0.08f));
    // A faint line along the top, stopping where the rounded ends begin.
    g.drawLine (px + r, py + J / 2.0f, px + pw - r, py + J / 2.0f, J);

    g.setColour (active ? colour (9) : (hovered ? colour (64).withAlpha (0.75f) : colour (32)));
    // Inset by half the stroke so the outline lies inside the filled pill; jmax keeps the size
    // from going negative.
    g.drawRoundedRectangle (px + J / 2.0f, py + J / 2.0f, juce::jmax (pw - J, 0.0f), juce::jmax (ph - J, 0.0f), r, J);

    // The number and unit are laid out from here as one block of the fitted width, centred on the
    // area.
    const auto x0 = area.getCentreX() - total / 2.0f;

    if (! enabled)
        g.setColour (colour (70));
    else if (active)
        g.setColour (colour (5));
    else if (proportionOf (slider, slider.getValue()) < 0.002)
        g.setColour (colour (14));
    else
        g.setColour (colour (7));

    g.setFont (numberFont);
    g.drawText (parts.number, juce::Rectangle<float> (x0, py, nw + 1.0f, ph), juce::Justification::centredLeft, false);

    if (hasUnit)
    {
        g.setColour (enabled ? colour (14) : colour (70));
        g.setFont (unitFont);
        g.drawText (parts.unit,
                    juce::Rectangle<float> (x0 + nw + gap, py + (numberFont.getAscent() - unitFont.getAscent()) / 2.0f,
                                            uw + 1.0f, ph),
                    juce::Justification::centredLeft, false);
    }
}

} // namespace qx
