/*
 * Tests the kit's knob drawing: the per-role size table, how `readKnobState` derives origin,
 * default, flags and vary values from a slider's range and properties, pixel probes of painted
 * knobs, and the value-text split and pill. The painting tests share `KitKnobFixture`, which sets
 * up a 0..1 rotary slider on the kit's look-and-feel and paints it into a panel-coloured image.
 * `at` turns a slider position and radius into a pixel using the same start and end angles given
 * to `setRotaryParameters`, so probes land on the drawn arc, band or dot. Each test sets the
 * slider properties it needs before calling `render`, so every image reflects the properties in
 * place at that moment.
 */
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/KnobRenderer.h"
#include "kit/LookAndFeel.h"

#include "tests/kit/KitTestSupport.h"

#include <cmath>

namespace
{
using qx::theme::colour;

// Background of every image; probes compare against it to tell ink from empty panel.
const juce::Colour panel (0xff17181c);
constexpr float pi = juce::MathConstants<float>::pi;
// Angles in radians, so the sweep is 1.6 pi; position 0.5 maps to 2 pi, pointing straight up.
constexpr float startAngle = 1.2f * pi, endAngle = 2.8f * pi;   // the framework's default sweep

/** A slider drawn by the kit's look-and-feel, at a size and with a role. */
struct KitKnobFixture : public ::testing::Test
{
    // The look-and-feel is installed first, and the text box is removed so the whole bounds belong
    // to the knob.
    KitKnobFixture()
    {
        slider.setLookAndFeel (&lnf);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Uses the same angles as `at`, so probe coordinates line up with what is painted.
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (0.0, 1.0);
    }

    // Clears the slider's pointer to `lnf` before the members are torn down.
    ~KitKnobFixture() override   { slider.setLookAndFeel (nullptr); }

    // The slider keeps its logical size w x h while the image is w x h times scale; the transform
    // lets it paint in logical units. For example, 120 x 120 at scale 2 gives a 240 x 240 image.
    juce::Image render (int w, int h, float scale = 1.0f)
    {
        slider.setSize (w, h);
        auto image = kittest::blankImage (juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), panel);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        slider.paintEntireComponent (g, true);
        return image;
    }

    /** The pixel at a slider position and radius about the centre of a w x w knob. */
    static juce::Point<int> at (int w, float position, float radius)
    {
        // Linear map of position 0..1 onto the sweep; position 0.5 gives 1.2 pi + 0.8 pi = 2 pi.
        const auto angle = startAngle + (endAngle - startAngle) * position;
        const auto c = (float) w / 2.0f;
        // Rotary angles run clockwise from twelve o'clock and screen y grows downwards, hence x =
        // c + r sin and y = c - r cos. For w = 120, position 0.5 and r = 50.4, this is about (60,
        // 9.6), floored to row 9.
        return { (int) std::floor (c + radius * std::sin (angle)), (int) std::floor (c - radius * std::cos (angle)) };
    }

    // Built from theme entry 46; `slider` is declared after it, so it is destroyed first.
    qx::LookAndFeel lnf { colour (46) };
    juce::Slider slider;
};

// Red must exceed blue by more than 60; the tests use this to tell the default value arc from the
// panel and from a steel-coloured arc.
bool isWarm (juce::Colour c)    { return (int) c.getRed() > (int) c.getBlue() + 60; }
// Sum of the three channels, 0 to 765.
int lightness (juce::Colour c)  { return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue(); }
// Green must lead both red and blue by more than 15; this is the test for the vary band.
bool isGreen (juce::Colour c)   { return (int) c.getGreen() > (int) c.getRed() + 15 && (int) c.getGreen() > (int) c.getBlue() + 15; }

//==============================================================================
TEST (KitKnobMetrics, SizesPerRole)
{
    // Expected fields, in order: diameter, cellWidth, cellHeight, knobTop, labelTop, labelHeight,
    // valueTop, valueHeight. The out-of-range roles -1 and 3 must fall back to role 0's row. For
    // role 1 the value row ends at 70 + 17 = 87, three pixels short of its 90 cell height.
    struct Case { int role; qx::KnobMetrics m; };
    const Case cases[] {
        { 0,  { 60, 112, 104, 4, 67, 14, 84, 17 } },
        { 1,  { 46, 84, 90, 4, 53, 14, 70, 17 } },
        { 2,  { 34, 64, 76, 3, 40, 14, 58, 16 } },
        { -1, { 60, 112, 104, 4, 67, 14, 84, 17 } },
        { 3,  { 60, 112, 104, 4, 67, 14, 84, 17 } },
    };

    for (const auto& c : cases)
    {
        const auto m = qx::knobMetricsForRole (c.role);
        EXPECT_EQ (m.diameter, c.m.diameter) << c.role;
        EXPECT_EQ (m.cellWidth, c.m.cellWidth) << c.role;
        EXPECT_EQ (m.cellHeight, c.m.cellHeight) << c.role;
        EXPECT_EQ (m.knobTop, c.m.knobTop) << c.role;
        EXPECT_EQ (m.labelTop, c.m.labelTop) << c.role;
        EXPECT_EQ (m.labelHeight, c.m.labelHeight) << c.role;
        EXPECT_EQ (m.valueTop, c.m.valueTop) << c.role;
        EXPECT_EQ (m.valueHeight, c.m.valueHeight) << c.role;
    }
}

// With `bipolar` absent, a range that spans zero makes the origin zero's position: -10..30 gives
// 10 / 40 = 0.25. Forcing it on clamps zero into the range (2..10 gives 0, -10..-2 gives 1), and
// turning it off puts the origin at the start.
TEST (KitKnobState, OriginFollowsBipolarRanges)
{
    struct Case { double lo, hi; int bipolar; float origin; };   // bipolar: -1 absent, 0 false, 1 true
    const Case cases[] {
        { -24.0, 24.0, -1, 0.5f },    // spans zero: bipolar by itself
        { -24.0, 24.0, 0, 0.0f },     // turned off
        { 2.0, 10.0, 1, 0.0f },       // zero clamps to the minimum
        { -10.0, -2.0, 1, 1.0f },     // zero clamps to the maximum
        { -10.0, 30.0, -1, 0.25f },
        { 0.0, 1.0, -1, 0.0f },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (c.lo, c.hi);

        // The property is left unset for -1 so the absent case tests the default rule and not a
        // stored false.
        if (c.bipolar >= 0)
            slider.getProperties().set ("bipolar", c.bipolar == 1);

        // The value position is handed in by the caller (0.3) and must come back unchanged,
        // whatever the slider's range.
        const auto st = qx::readKnobState (slider, 0.3f, startAngle, endAngle);
        EXPECT_NEAR (st.originPosition, c.origin, 1.0e-6f) << c.lo << ".." << c.hi << " bipolar " << c.bipolar;
        EXPECT_FLOAT_EQ (st.valuePosition, 0.3f);
        EXPECT_FLOAT_EQ (st.startAngle, startAngle);
        EXPECT_FLOAT_EQ (st.endAngle, endAngle);
    }
}

// Tolerance for `atDefault`: with no interval it is 0.1 % of the span, so 0.1 on 0..100. 25.04 is
// 0.04 from 25 and counts; 25.2 is 0.2 away and does not. With interval 1, half an interval (0.5)
// applies, so 26 against 25.6 (0.4 apart) counts.
TEST (KitKnobState, PlainSliderReadsDefaultsAndProperties)
{
    juce::Slider slider;
    slider.setRange (0.0, 100.0, 0.0);
    // A default of 25 on 0..100 sits at position 0.25.
    slider.setDoubleClickReturnValue (true, 25.0);
    slider.setValue (25.04);

    auto st = qx::readKnobState (slider, 0.25f, startAngle, endAngle);
    EXPECT_FLOAT_EQ (st.originPosition, 0.0f);
    EXPECT_FLOAT_EQ (st.defaultPosition, 0.25f);
    EXPECT_TRUE (st.atDefault);                  // within 0.1 % of the range
    EXPECT_TRUE (st.enabled);
    EXPECT_FALSE (st.hovered);
    EXPECT_FALSE (st.active);
    EXPECT_FALSE (st.focused);
    // With no vary properties both values read as zero, and with no `arcColour` the optional stays
    // empty.
    EXPECT_EQ (st.varyRange, 0.0f);
    EXPECT_EQ (st.varyLive, 0.0f);
    EXPECT_FALSE (st.arcColour.has_value());

    slider.setValue (25.2);
    EXPECT_FALSE (qx::readKnobState (slider, 0.25f, startAngle, endAngle).atDefault);

    // Half an interval counts as well.
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (26.0);
    slider.setDoubleClickReturnValue (true, 25.6);
    EXPECT_TRUE (qx::readKnobState (slider, 0.26f, startAngle, endAngle).atDefault);

    // A default outside the range sits at its nearer end.
    slider.setDoubleClickReturnValue (true, 250.0);
    // 250 lies past the maximum of 100, so the default position clamps to 1.
    EXPECT_FLOAT_EQ (qx::readKnobState (slider, 0.26f, startAngle, endAngle).defaultPosition, 1.0f);

    slider.getProperties().set ("qxVaryRange", 0.25);
    slider.getProperties().set ("qxVaryLive", -0.5);
    // The colour is stored as the int cast of its ARGB word, and must read back with the same
    // ARGB.
    slider.getProperties().set ("arcColour", (int) 0xff79a8b8);
    slider.setEnabled (false);

    st = qx::readKnobState (slider, 0.26f, startAngle, endAngle);
    EXPECT_FLOAT_EQ (st.varyRange, 0.25f);
    EXPECT_FLOAT_EQ (st.varyLive, -0.5f);
    ASSERT_TRUE (st.arcColour.has_value());
    EXPECT_EQ (st.arcColour->getARGB(), 0xff79a8b8u);
    EXPECT_FALSE (st.enabled);
}

// `Component::isEnabled` also looks at the parent, so disabling only the parent must still report
// the knob as disabled.
TEST (KitKnobState, DisabledParentDisablesTheKnob)
{
    juce::Component parent;
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);

    EXPECT_FALSE (qx::readKnobState (slider, 0.0f, startAngle, endAngle).enabled);
}

//==============================================================================
TEST_F (KitKnobFixture, KnobWithoutRoleIsDrawnLargeInTheCentredSquare)
{
    slider.setValue (0.7);
    // With no role set, a 100 x 40 slider is limited by its height: a 40 px square centred at x =
    // (100 - 40) / 2 = 30, covering columns 30 to 69.
    const auto wide = render (100, 40);

    // Nothing outside the square (30, 0, 40, 40); the body in its middle.
    for (int y = 0; y < 40; ++y)
    {
        EXPECT_EQ (wide.getPixelAt (29, y), panel) << y;
        EXPECT_EQ (wide.getPixelAt (70, y), panel) << y;
    }

    // The centre pixel (50, 20) must differ from the panel by more than 4.
    EXPECT_GT (kittest::colourDistance (wide.getPixelAt (50, 20), panel), 4);

    // Drawn the same as a 40 x 40 knob of role 0.
    slider.getProperties().set ("qxKnobRole", 0);
    // Setting role 0 on a 40 x 40 slider must give the same pixels, sampled every third pixel, as
    // the role-less wide render offset by 30.
    const auto square = render (40, 40);

    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            EXPECT_EQ (wide.getPixelAt (30 + x, y), square.getPixelAt (x, y)) << x << ", " << y;

    // Too thin for a knob: nothing at all.
    slider.getProperties().remove ("qxKnobRole");
    // A height of 6 is too small for any knob, so every pixel must stay panel.
    const auto thin = render (100, 6);

    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 6; ++y)
            ASSERT_EQ (thin.getPixelAt (x, y), panel);
}

// A 60 px role-0 design drawn at 120 px gives s = 2, so the arc radius is 25.2 x 2 = 50.4. On
// -24..24 a value of 12 sits at 0.75 with origin 0.5, so 0.62 lies on the arc and 0.38 does not;
// -12 mirrors this.
TEST_F (KitKnobFixture, ValueArcRunsFromTheOriginToTheValue)
{
    // 120 px role-0 knob: s = 2, the arc at radius 50.4.
    slider.getProperties().set ("qxKnobRole", 0);

    struct Case { double lo, hi, value; float inside, outside; };
    const Case cases[] {
        { 0.0, 1.0, 0.75, 0.5f, 0.9f },           // from the start
        { -24.0, 24.0, 12.0, 0.62f, 0.38f },      // from the middle, upwards
        { -24.0, 24.0, -12.0, 0.38f, 0.62f },     // and downwards
    };

    for (const auto& c : cases)
    {
        slider.setRange (c.lo, c.hi);
        slider.setValue (c.value);
        const auto image = render (120, 120);

        const auto in = at (120, c.inside, 50.4f), out = at (120, c.outside, 50.4f);
        EXPECT_TRUE (isWarm (image.getPixelAt (in.x, in.y))) << c.value << " " << image.getPixelAt (in.x, in.y).toDisplayString (true);
        EXPECT_FALSE (isWarm (image.getPixelAt (out.x, out.y))) << c.value << " " << image.getPixelAt (out.x, out.y).toDisplayString (true);
    }

    // At the origin there is no arc at all.
    slider.setRange (-24.0, 24.0);
    // The value equals the origin at 0.5, so the arc has zero length and no probe along the sweep
    // may be warm.
    slider.setValue (0.0);
    const auto image = render (120, 120);

    for (const auto p : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
    {
        const auto q = at (120, p, 50.4f);
        EXPECT_FALSE (isWarm (image.getPixelAt (q.x, q.y))) << p;
    }
}

TEST_F (KitKnobFixture, ArcColourPropertyColoursTheArc)
{
    slider.getProperties().set ("qxKnobRole", 0);
    // The property replaces the warm default; at position 0.4, inside the 0..0.8 arc, blue must
    // lead red by more than 30.
    slider.getProperties().set ("arcColour", (int) 0xff79a8b8);   // steel
    slider.setValue (0.8);
    const auto image = render (120, 120);

    const auto p = at (120, 0.4f, 50.4f);
    const auto c = image.getPixelAt (p.x, p.y);
    EXPECT_GT ((int) c.getBlue(), (int) c.getRed() + 30) << c.toDisplayString (true);
}

TEST_F (KitKnobFixture, VaryBandSpansTheRangeAroundTheValue)
{
    slider.getProperties().set ("qxKnobRole", 0);
    slider.setValue (0.5);

    const auto plain = render (120, 120);
    // The band ring sits at 29.2 x 2 = 58.4, outside the value arc at 50.4.
    const auto top = at (120, 0.5f, 58.4f);   // band radius 29.2 s
    EXPECT_FALSE (isGreen (plain.getPixelAt (top.x, top.y)));

    // With range 0.2 and live offset 0 around value 0.5, probes at 0.35 to 0.65 expect the band
    // and 0.2 and 0.8 expect none, which fits a band spanning value plus or minus range.
    slider.getProperties().set ("qxVaryRange", 0.2);
    slider.getProperties().set ("qxVaryLive", 0.0);
    const auto banded = render (120, 120);

    for (const auto p : { 0.35f, 0.45f, 0.6f, 0.65f })
    {
        const auto q = at (120, p, 58.4f);
        EXPECT_TRUE (isGreen (banded.getPixelAt (q.x, q.y))) << p << " " << banded.getPixelAt (q.x, q.y).toDisplayString (true);
    }

    for (const auto p : { 0.2f, 0.8f })
    {
        const auto q = at (120, p, 58.4f);
        EXPECT_FALSE (isGreen (banded.getPixelAt (q.x, q.y))) << p;
    }

    // Below 0.0005 there is no band.
    slider.getProperties().set ("qxVaryRange", 0.0004);
    const auto none = render (120, 120);
    EXPECT_FALSE (isGreen (none.getPixelAt (top.x, top.y)));
}

TEST_F (KitKnobFixture, LiveMarkerSitsAtTheOffsetAndClampsToTheEnd)
{
    slider.getProperties().set ("qxKnobRole", 0);
    slider.setValue (0.8);
    // Range 0.5 around value 0.8: live +1 gives 0.8 + 0.5 = 1.3, clamped to the end at 1.0, and
    // live -1 gives 0.8 - 0.5 = 0.3.
    slider.getProperties().set ("qxVaryRange", 0.5);

    // Offset +1: the marker, the band's brightest spot, at 1.0 (clamped).
    slider.getProperties().set ("qxVaryLive", 1.0);
    const auto atEnd = render (120, 120);
    slider.getProperties().set ("qxVaryLive", -1.0);
    const auto atLow = render (120, 120);

    const auto end = at (120, 1.0f, 58.4f), low = at (120, 0.3f, 58.4f);
    // Each spot must be more than 60 lighter in the render whose marker sits there than in the
    // other render.
    EXPECT_GT (lightness (atEnd.getPixelAt (end.x, end.y)), lightness (atLow.getPixelAt (end.x, end.y)) + 60);
    EXPECT_GT (lightness (atLow.getPixelAt (low.x, low.y)), lightness (atEnd.getPixelAt (low.x, low.y)) + 60);
}

TEST_F (KitKnobFixture, DisabledKnobIsDimmed)
{
    slider.getProperties().set ("qxKnobRole", 0);
    slider.setValue (0.5);   // pointer straight up

    const auto enabled = render (120, 120);
    slider.setEnabled (false);
    const auto disabled = render (120, 120);

    // The pointer's middle (radius 12.8 s) is light when enabled, dull when disabled.
    const auto p = at (120, 0.5f, 25.6f);
    EXPECT_GT (enabled.getPixelAt (p.x, p.y).getBrightness(), 0.75f);
    EXPECT_LT (disabled.getPixelAt (p.x, p.y).getBrightness(), 0.45f);

    // The whole knob is composited at 45 %: on the value arc, where nothing else
    // changes, the pixel moves from the panel by 0.45 of the enabled distance.
    const auto arc = at (120, 0.3f, 50.4f);
    const auto e = enabled.getPixelAt (arc.x, arc.y), d = disabled.getPixelAt (arc.x, arc.y);
    EXPECT_NEAR ((double) d.getRed() - (double) panel.getRed(), 0.45 * ((double) e.getRed() - (double) panel.getRed()), 3.0);
    EXPECT_NEAR ((double) d.getGreen() - (double) panel.getGreen(), 0.45 * ((double) e.getGreen() - (double) panel.getGreen()), 3.0);
    EXPECT_NEAR ((double) d.getBlue() - (double) panel.getBlue(), 0.45 * ((double) e.getBlue() - (double) panel.getBlue()), 3.0);

    // The vary band of a disabled knob is drawn at half strength inside the 45 % layer.
    slider.getProperties().set ("qxVaryRange", 0.2);
    slider.setEnabled (true);
    const auto bandOn = render (120, 120);
    slider.setEnabled (false);
    const auto bandOff = render (120, 120);

    const auto band = at (120, 0.6f, 58.4f);
    const auto greenOn = (int) bandOn.getPixelAt (band.x, band.y).getGreen() - (int) panel.getGreen();
    const auto greenOff = (int) bandOff.getPixelAt (band.x, band.y).getGreen() - (int) panel.getGreen();
    EXPECT_GT (greenOn, 100);
    EXPECT_GT (greenOff, 0);
    EXPECT_LT (greenOff, greenOn * 0.3);
}

TEST_F (KitKnobFixture, DefaultDotLightsUpAtTheDefault)
{
    slider.getProperties().set ("qxKnobRole", 0);
    slider.setDoubleClickReturnValue (true, 0.5);
    // Radius 2 x 26.4 + 2.3 = 55.1, at the top, where a default of 0.5 places the dot.
    const auto dot = at (120, 0.5f, 2.0f * 26.4f + 2.3f);   // k = 4.6 at s = 2

    slider.setValue (0.5);
    const auto there = render (120, 120);
    slider.setValue (0.8);
    const auto away = render (120, 120);

    // The dot must be at least 0.15 brighter when the value equals the default than when it is
    // away at 0.8.
    EXPECT_GT (there.getPixelAt (dot.x, dot.y).getBrightness(), away.getPixelAt (dot.x, dot.y).getBrightness() + 0.15f);
}

//==============================================================================
TEST (KitValueText, SplitsAtTheLastSpace)
{
    // Only the last space splits the text, so "-3.0 st fine" keeps "-3.0 st" as the number. A
    // leading space alone leaves everything as the number, and empty text gives two empty parts.
    struct Case { const char* text; const char* number; const char* unit; };
    const Case cases[] {
        { "12.5 dB", "12.5", "dB" },
        { "1/4 D", "1/4", "D" },
        { "-3.0 st fine", "-3.0 st", "fine" },
        { "440", "440", "" },
        { " dB", " dB", "" },      // only a leading space: all number
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto parts = qx::splitValueText (c.text);
        EXPECT_EQ (parts.number, juce::String (c.number)) << c.text;
        EXPECT_EQ (parts.unit, juce::String (c.unit)) << c.text;
    }
}

TEST (KitValueText, PillIsCentredAndWidensForLongText)
{
    juce::Slider slider;
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0);

    // Paints the pill for a text into a 112 x 17 row at scale 1 and saves the image under the
    // given name.
    auto paint = [&slider] (const juce::String& text, const juce::String& name)
    {
        auto image = kittest::blankImage (112, 17, panel);
        {
            juce::Graphics g (image);
            qx::drawValueText (g, { 0.0f, 0.0f, 112.0f, 17.0f }, 1.0f, slider, text);
        }
        kittest::saveScreenshot (image, name);
        return image;
    };

    // A short text keeps the 44 px pill (34..78 in a 112 px row).
    const auto shortText = paint ("5.0", "value-text-short");
    // A 44 px pill centred in 112 px starts at (112 - 44) / 2 = 34 and ends at 78, so columns 32
    // and 80 stay panel and 36 and 76 are painted.
    EXPECT_EQ (shortText.getPixelAt (32, 8), panel);
    EXPECT_EQ (shortText.getPixelAt (80, 8), panel);
    EXPECT_NE (shortText.getPixelAt (36, 8), panel);
    EXPECT_NE (shortText.getPixelAt (76, 8), panel);

    // Number, gap and unit of more than 26 px widen it to their width plus 18.
    const auto total = qx::theme::textWidth (qx::theme::monoFont (11.0f, true), "12.5") + 2.5f
                     + qx::theme::textWidth (qx::theme::makeFont (qx::theme::uiTypeface(), 10.5f, juce::Font::plain), "dB");
    ASSERT_GT (total, 26.0f);
    const auto left = 56.0f - (total + 18.0f) / 2.0f;

    const auto longText = paint ("12.5 dB", "value-text-long");
    EXPECT_EQ (longText.getPixelAt ((int) left - 2, 8), panel);
    EXPECT_NE (longText.getPixelAt ((int) left + 2, 8), panel);
    // Mirrors the left probe: 111 - (left - 2) is the same distance outside the right edge.
    EXPECT_EQ (longText.getPixelAt (111 - ((int) left - 2), 8), panel);

    // Light number pixels exist (entry 7), and none in an empty pill.
    auto lightPixels = [] (const juce::Image& im)
    {
        // Counts pixels brighter than 0.8, which only the number's ink is expected to reach.
        int n = 0;
        for (int y = 0; y < im.getHeight(); ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                n += im.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        return n;
    };

    EXPECT_GT (lightPixels (longText), 10);
    // Empty text still draws the pill but nothing light.
    EXPECT_EQ (lightPixels (paint ({}, "value-text-empty")), 0);

    // At the bottom of its range the number dims to entry 14.
    slider.setValue (0.0);
    // At the range minimum the number uses entry 14 and no pixel passes 0.8.
    EXPECT_EQ (lightPixels (paint ("0.0", "value-text-bottom")), 0);
}
} // namespace
