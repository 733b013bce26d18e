/*
 * Tests for the preview curve component and the two shape functions that feed it. The layout tests
 * check the inner, label and curve rectangles from layoutPreviewCurve. The cache tests paint
 * through paintAt and count shape evaluations, showing that the image is rendered once per size
 * and scale. It is rendered again only after invalidate, setSize or a changed setScale. The paint
 * tests read the drawn line back with lineYInColumn, and the envelope and echo tests check
 * envelopeShape and echoShape both from plain arguments and from a processor's parameters and
 * hostBpm.
 */
#include "editor/PreviewCurves.h"

#include "engine/OndelProcessor.h"
#include "engine/ParameterIds.h"

#include "tests/kit/KitTestSupport.h"

#include <cmath>

namespace
{
using ondel::PreviewCurve;

// The line colour; lineYInColumn tells line from panel by red exceeding blue, so this colour has
// to stay warm for the paint tests to find the line.
const juce::Colour curveColour (0xffd08a52);
// Fills each test image before painting, so pixels the curve leaves alone match between two paints
// and a per-pixel comparison isolates what differs.
const juce::Colour backdrop (0xff17181c);

/** A shape that counts its evaluations and returns whatever `value` holds. */
struct CountingShape
{
    // A full render evaluates the shape numSegments + 1 times, 129 in these tests, so multiples of
    // 129 count how many renders happened.
    int calls = 0;
    // Read at each evaluation rather than captured, so changing it between paints shows whether
    // the cache rendered again or reused old pixels.
    float value = 0.5f;

    // The lambda captures this, so the CountingShape must outlive every PreviewCurve given the
    // function; each test declares the shape before its curves for that reason.
    PreviewCurve::Shape function()
    {
        return [this] (float) { ++calls; return value; };
    }
};

/** Paints the curve as a window at a physical pixel scale would: into an image
    of physical pixels through a scaled graphics context. */
juce::Image paintAt (PreviewCurve& curve, float physicalScale)
{
    // Each side is rounded and kept at least 1 pixel, so a zero-sized component still gets a valid
    // image; 200 x 48 at scale 2 gives 400 x 96.
    auto image = kittest::blankImage (juce::jmax (1, juce::roundToInt ((float) curve.getWidth() * physicalScale)),
                                      juce::jmax (1, juce::roundToInt ((float) curve.getHeight() * physicalScale)),
                                      backdrop);
    juce::Graphics g (image);
    // The component paints in its own logical coordinates while the image holds physical pixels;
    // RendersOnceAtPhysicalPixelSize shows the cache size follows this transform's scale.
    g.addTransform (juce::AffineTransform::scale (physicalScale));
    // The true argument paints without the component's alpha level applied.
    curve.paintEntireComponent (g, true);
    return image;
}

/** Where the curve's line crosses a column: the centre of the warm pixels
    next to the warmest one, in pixel coordinates (pixel k spans k..k+1), or -1
    when the column holds no line. The panel is grey, the line orange. */
float lineYInColumn (const juce::Image& image, int x)
{
    // Red minus blue, clipped at zero: near-grey panel pixels give values near 0 and the orange
    // line gives large ones.
    auto warmth = [&] (int y)
    {
        const auto c = image.getPixelAt (x, y);
        return juce::jmax (0, (int) c.getRed() - (int) c.getBlue());
    };

    // The search starts at row 0, and the strict comparison keeps the earliest row among equal
    // peaks.
    int peak = 0;

    for (int y = 1; y < image.getHeight(); ++y)
        if (warmth (y) > warmth (peak))
            peak = y;

    // A column whose warmest pixel stays under 30, such as one in the gap beside the curve, counts
    // as holding no line.
    if (warmth (peak) < 30)
        return -1.0f;

    // A warmth-weighted centre over the peak and its two neighbours, using pixel centres y + 0.5;
    // equal warmth in rows 23 and 24 gives (23.5 + 24.5) / 2 = 24.
    double sum = 0, weight = 0;

    // The panel's own warm lines stay under 20; a line half over a pixel is near 40.
    for (int y = juce::jmax (0, peak - 1); y <= juce::jmin (image.getHeight() - 1, peak + 1); ++y)
    {
        // The peak itself is at least 30, so weight is never zero when dividing below.
        if (warmth (y) < 20)
            continue;

        sum += warmth (y) * (y + 0.5);
        weight += warmth (y);
    }

    return (float) (sum / weight);
}

// Sets a parameter by its 0..1 normalised value, notifying as a host change would.
void setNormalised (OndelProcessor& processor, const juce::String& id, float normalised)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
}

// Takes a value in the parameter's own units and maps it through the parameter's range; the
// envelope test relies on 100 ms of attack mapping to normalised 0.5.
void setValue (OndelProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

//==============================================================================
TEST (EditorPreviewCurveLayout, InnerAreaLabelZoneAndGap)
{
    using R = juce::Rectangle<float>;
    // Component width, height and scale s, with the expected rectangles: the inner area is inset
    // by 5 s, the label zone is 36 s wide and right-aligned, and a 3 s gap separates it from the
    // curve. For 200 x 48 at 1 the label starts at 195 - 36 = 159 and the curve runs 5..156.
    struct Case { float w, h, s; R inner, label, curve; };
    const Case cases[] {
        { 200, 48, 1, { 5, 5, 190, 38 },  { 159, 5, 36, 38 }, { 5, 5, 151, 38 } },
        { 400, 96, 2, { 10, 10, 380, 76 }, { 318, 10, 72, 76 }, { 10, 10, 302, 76 } },
        { 48, 48, 1,  { 5, 5, 38, 38 },   { 7, 5, 36, 38 },   { 5, 5, 0, 38 } },    // 2-unit gap, no curve
        { 45, 48, 1,  { 5, 5, 35, 38 },   { 5, 5, 35, 38 },   { 5, 5, 0, 38 } },    // label takes all
        { 10, 48, 1,  { 5, 5, 0, 38 },    { 5, 5, 0, 38 },    { 5, 5, 0, 38 } },    // no inner width
        { 6, 4, 1,    { 5, 5, 0, 0 },     { 5, 5, 0, 0 },     { 5, 5, 0, 0 } },
    };

    // The narrow cases show the order of giving way: at 48 wide only 2 units are left beside the
    // label, so the gap keeps them and the curve gets none; at 45 the label fills the inner width.
    for (const auto& c : cases)
    {
        const auto layout = ondel::layoutPreviewCurve (c.w, c.h, c.s);
        EXPECT_EQ (layout.inner, c.inner) << c.w << " x " << c.h << " at " << c.s;
        EXPECT_EQ (layout.labelZone, c.label) << c.w << " x " << c.h << " at " << c.s;
        EXPECT_EQ (layout.curveArea, c.curve) << c.w << " x " << c.h << " at " << c.s;
    }
}

//==============================================================================
TEST (EditorPreviewCurveCache, RendersOnceAtPhysicalPixelSize)
{
    CountingShape shape;
    PreviewCurve curve (shape.function(), curveColour, "Shape");
    curve.setSize (200, 48);

    // Nothing is rendered until the first paint.
    EXPECT_TRUE (curve.getCachedImage().isNull());

    paintAt (curve, 1.0f);
    // One render samples the shape at each segment end, numSegments + 1 points.
    EXPECT_EQ (shape.calls, PreviewCurve::numSegments + 1);
    EXPECT_EQ (curve.getCachedImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 48));
    EXPECT_EQ (curve.getCachedImage().getFormat(), juce::Image::ARGB);

    const auto first = curve.getCachedImage();
    paintAt (curve, 1.0f);
    paintAt (curve, 1.0f);
    // Two more paints at the same scale and size render nothing new.
    EXPECT_EQ (shape.calls, 129);
    EXPECT_EQ (curve.getCachedImage(), first);   // the same pixel data, not a copy

    // A denser screen needs a larger image.
    paintAt (curve, 2.0f);
    // A denser context renders once more, at the new physical size.
    EXPECT_EQ (shape.calls, 2 * 129);
    EXPECT_EQ (curve.getCachedImage().getBounds(), juce::Rectangle<int> (0, 0, 400, 96));
}

TEST (EditorPreviewCurveCache, ImageSizeRoundsHalvesToEven)
{
    // Logical width and height, physical scale, and the expected cache size; in the last case
    // paintAt's target is only 50 x 15, yet the cache stays at the logical 100 x 30.
    struct Case { int w, h; float p; int pw, ph; };
    const Case cases[] {
        { 201, 41, 1.5f, 302, 62 },    // 301.5 -> 302, 61.5 -> 62
        { 203, 43, 1.5f, 304, 64 },    // 304.5 -> 304, 64.5 -> 64
        { 100, 30, 1.25f, 125, 38 },   // 37.5 -> 38
        { 100, 30, 0.5f, 100, 30 },    // physical scale counts as at least 1
    };

    for (const auto& c : cases)
    {
        CountingShape shape;
        PreviewCurve curve (shape.function(), curveColour, "Shape");
        curve.setSize (c.w, c.h);
        paintAt (curve, c.p);

        EXPECT_EQ (curve.getCachedImage().getWidth(), c.pw) << c.w << " at " << c.p;
        EXPECT_EQ (curve.getCachedImage().getHeight(), c.ph) << c.h << " at " << c.p;
    }
}

TEST (EditorPreviewCurveCache, InvalidateResizeAndNewScaleRebuild)
{
    CountingShape shape;
    PreviewCurve curve (shape.function(), curveColour, "Shape");
    curve.setSize (200, 48);
    paintAt (curve, 1.0f);
    ASSERT_EQ (shape.calls, 129);

    curve.invalidate();
    // invalidate drops the image at once instead of waiting for the next paint.
    EXPECT_TRUE (curve.getCachedImage().isNull());
    paintAt (curve, 1.0f);
    EXPECT_EQ (shape.calls, 2 * 129);

    curve.setScale (1.0f);                          // unchanged: the image stays
    EXPECT_FALSE (curve.getCachedImage().isNull());
    paintAt (curve, 1.0f);
    EXPECT_EQ (shape.calls, 2 * 129);

    curve.setScale (1.25f);
    EXPECT_FLOAT_EQ (curve.getScale(), 1.25f);
    EXPECT_TRUE (curve.getCachedImage().isNull());
    // paintAt still paints at context scale 1 here; only the render count is checked, not the
    // image size.
    paintAt (curve, 1.0f);
    EXPECT_EQ (shape.calls, 3 * 129);

    curve.setScale (1.25f);
    paintAt (curve, 1.0f);
    EXPECT_EQ (shape.calls, 3 * 129);

    curve.setSize (220, 48);                        // a new size is a new image
    paintAt (curve, 1.0f);
    EXPECT_EQ (shape.calls, 4 * 129);
    EXPECT_EQ (curve.getCachedImage().getWidth(), 220);
}

// Shows the cache holds pixels, not a reference to the shape: a changed value appears only after
// invalidate and a fresh paint.
TEST (EditorPreviewCurveCache, ValuesAreReadWhenRenderingNotWhenInvalidating)
{
    CountingShape shape;
    PreviewCurve curve (shape.function(), curveColour, "");
    curve.setSize (200, 48);

    shape.value = 0.0f;
    auto image = paintAt (curve, 1.0f);
    EXPECT_NEAR (lineYInColumn (image, 80), 43.0f, 0.2f);     // bottom of the inner area: 5 + 38

    // A change without invalidation shows nothing new...
    shape.value = 1.0f;
    image = paintAt (curve, 1.0f);
    EXPECT_NEAR (lineYInColumn (image, 80), 43.0f, 0.2f);

    // ...and the value at paint time counts, not the one at invalidation.
    curve.invalidate();
    shape.value = 0.5f;
    image = paintAt (curve, 1.0f);
    EXPECT_NEAR (lineYInColumn (image, 80), 24.0f, 0.2f);     // 5 + 38 - 19
}

TEST (EditorPreviewCurveCache, ZeroSizeDrawsNothingAndKeepsTheImage)
{
    CountingShape shape;
    PreviewCurve curve (shape.function(), curveColour, "Shape");
    curve.setSize (200, 48);
    paintAt (curve, 1.0f);
    const auto kept = curve.getCachedImage();

    for (auto size : { juce::Point<int> (0, 48), juce::Point<int> (200, 0) })
    {
        curve.setSize (size.x, size.y);
        // Cleared to transparent, so any pixel the curve drew would have a nonzero alpha.
        juce::Image target (juce::Image::ARGB, 10, 10, true);
        {
            juce::Graphics g (target);
            // Calls paint directly, since paintAt would give the zero-sized curve a 1-pixel image.
            curve.paint (g);
        }

        EXPECT_EQ (shape.calls, 129);
        EXPECT_EQ (curve.getCachedImage(), kept);

        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ (target.getPixelAt (x, y).getAlpha(), 0);
    }
}

//==============================================================================
TEST (EditorPreviewCurvePaint, ValuesAreClampedAndPlacedOnTheCurveArea)
{
    struct Case { float value, y; };
    // The value is clamped to 0..1 before placing: 0.25 gives 43 - 9.5 = 33.5, 3 clamps to 1 and
    // gives 5, and -2 clamps to 0 and gives 43.
    const Case cases[] { { 1.0f, 5.0f }, { 3.0f, 5.0f }, { 0.25f, 33.5f }, { -2.0f, 43.0f } };   // 43 - 38 v

    for (const auto& c : cases)
    {
        CountingShape shape;
        shape.value = c.value;
        PreviewCurve curve (shape.function(), curveColour, "");
        curve.setSize (200, 48);
        const auto image = paintAt (curve, 1.0f);

        EXPECT_NEAR (lineYInColumn (image, 80), c.y, 0.2f) << "value " << c.value;
    }
}

TEST (EditorPreviewCurvePaint, LineSpansTheCurveAreaOnlyAndTheLabelSitsRight)
{
    CountingShape shape;
    PreviewCurve withLabel (shape.function(), curveColour, "0-4 s");
    PreviewCurve withoutLabel (shape.function(), curveColour, "");
    withLabel.setSize (200, 48);
    withoutLabel.setSize (200, 48);

    // The two curves differ only in their label, so every pixel that differs between a and b was
    // drawn by the label.
    const auto a = paintAt (withLabel, 1.0f);
    const auto b = paintAt (withoutLabel, 1.0f);

    // The line runs from x 5 to 156 (curve width 151) and not into the gap or label zone.
    EXPECT_NEAR (lineYInColumn (a, 6), 24.0f, 0.2f);
    EXPECT_NEAR (lineYInColumn (a, 154), 24.0f, 0.2f);
    // Column 158 lies in the 3-unit gap between 156 and 159, and 180 lies in the label zone.
    EXPECT_EQ (lineYInColumn (a, 158), -1.0f);
    EXPECT_EQ (lineYInColumn (a, 180), -1.0f);

    // The label changes pixels only inside its zone (159..195), right-aligned.
    int minX = 1000, maxX = -1;

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 200; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
            }

    EXPECT_GE (minX, 159);
    EXPECT_LE (maxX, 195);
    // A right edge at or past 190 shows the text ends near the zone's right side, 195, as right
    // alignment requires.
    EXPECT_GE (maxX, 190);
}

//==============================================================================
TEST (EditorEnvelopeShape, RampsHoldAndEndsFromAttackAndRelease)
{
    struct Case { float attack, release, x, expected; };
    // Normalised attack and release set the ramp lengths: the cases put each at 0.01 for 0, 0.235
    // for 0.5 and 0.46 for 1. The value rises linearly from 0 over the attack ramp, holds at 1,
    // and falls linearly over the last release ramp, so the midpoint of a 0.235 attack, 0.1175,
    // gives 0.5.
    const Case cases[] {
        // at their minimum: up over the first 1 %, down over the last 1 %
        { 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.005f, 0.5f },
        { 0.0f, 0.0f, 0.01f, 1.0f },
        { 0.0f, 0.0f, 0.5f, 1.0f },
        { 0.0f, 0.0f, 0.995f, 0.5f },
        { 0.0f, 0.0f, 1.0f, 0.0f },
        // at their maximum: a = r = 0.46, hold from 0.46 to 0.54
        { 1.0f, 1.0f, 0.23f, 0.5f },
        { 1.0f, 1.0f, 0.46f, 1.0f },
        { 1.0f, 1.0f, 0.53f, 1.0f },
        { 1.0f, 1.0f, 0.77f, 0.5f },
        // mixed
        { 0.5f, 0.0f, 0.1175f, 0.5f },    // a = 0.235
        { 0.0f, 0.5f, 0.765f, 1.0f },     // r = 0.235, release from 0.765
        { 0.0f, 0.5f, 0.8825f, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ondel::envelopeShape (c.attack, c.release, c.x), c.expected, 1.0e-5f)
            << "attack " << c.attack << " release " << c.release << " x " << c.x;
}

TEST (EditorEnvelopeShape, ReadsNormalisedAttackAndReleaseFromTheProcessor)
{
    OndelProcessor processor;

    // 100 ms is the attack's centre (normalised 0.5): the ramp ends at 0.235.
    setValue (processor, ondel::ids::attack, 100.0f);
    // 5000 ms puts the release at its longest ramp of 0.46, so the hold ends at 0.54 and the
    // release's middle, 0.77, gives 0.5.
    setValue (processor, ondel::ids::release, 5000.0f);

    EXPECT_LT (ondel::envelopeShape (processor, 0.2340f), 1.0f);
    EXPECT_FLOAT_EQ (ondel::envelopeShape (processor, 0.2360f), 1.0f);
    EXPECT_FLOAT_EQ (ondel::envelopeShape (processor, 0.5390f), 1.0f);
    EXPECT_LT (ondel::envelopeShape (processor, 0.5410f), 1.0f);
    EXPECT_NEAR (ondel::envelopeShape (processor, 0.77f), 0.5f, 1.0e-5f);

    setNormalised (processor, ondel::ids::attack, 0.0f);
    // At normalised 0 the attack ramp is 0.01 long, so 0.011 is already on the hold.
    EXPECT_FLOAT_EQ (ondel::envelopeShape (processor, 0.011f), 1.0f);
}

//==============================================================================
TEST (EditorEchoShape, EchoStartsAndDecayForQuarterNotesAt120)
{
    const auto fb = 0.35f;
    const auto d = 0.125f;   // "1/4" at 120 BPM: 0.5 s of 4 s

    // Echo k starts at k times the period with height fb to the k and decays exponentially at a
    // rate of 12 per period: e^-6 halfway, about e^-12 just before the next echo.
    for (int k = 0; k < 8; ++k)
    {
        const auto start = (float) k * d;
        const auto top = std::pow (fb, (float) k);
        EXPECT_NEAR (ondel::echoShape (3.0f, fb, 120.0f, start), top, 1.0e-6f) << "echo " << k;
        EXPECT_NEAR (ondel::echoShape (3.0f, fb, 120.0f, start + d * 0.5f), top * std::exp (-6.0f), 1.0e-6f);

        // Just before the next start the echo has decayed by e^-12.
        EXPECT_NEAR (ondel::echoShape (3.0f, fb, 120.0f, start + d - 1.0e-6f) / (top * std::exp (-12.0f)), 1.0f, 1.0e-3f);
    }
}

TEST (EditorEchoShape, PeriodFromChoiceAndTempo)
{
    // Choice index, tempo and expected period as a fraction of the 4 s preview; at 120 BPM a
    // quarter note is 0.5 s, so "1/16" is 0.125 s, which gives 0.03125.
    struct Case { float choice, bpm, period; };
    const Case cases[] {
        { 0.0f, 120.0f, 0.03125f },    // "1/16"
        { 1.0f, 120.0f, 0.0625f },     // "1/8"
        { 2.0f, 120.0f, 0.09375f },    // "1/8D"
        { 4.0f, 120.0f, 0.1875f },     // "1/4D"
        { 5.0f, 120.0f, 0.25f },       // "1/2"
        { 3.0f, 60.0f, 0.25f },
        { 5.0f, 30.0f, 1.0f },         // a single decay over the whole preview
        { 5.0f, 10.0f, 1.0f },         // below 30 BPM counts as 30
        { 2.5f, 120.0f, 0.09375f },    // the choice rounds half to even
        { 3.5f, 120.0f, 0.1875f },
        { -1.0f, 120.0f, 0.03125f },   // and is clamped to the list
        { 9.0f, 120.0f, 0.25f },
    };

    const auto fb = 0.5f;

    for (const auto& c : cases)
    {
        // A quarter of a period into the first echo, the decay is e^(-12 x 0.25) = e^-3.
        EXPECT_NEAR (ondel::echoShape (c.choice, fb, c.bpm, 0.25f * c.period), std::exp (-3.0f), 1.0e-5f)
            << "choice " << c.choice << " bpm " << c.bpm;

        // Just past one period the second echo has started, at height fb; with a period of 1 there
        // is no second echo, so 0.999 still lies on the first decay, e^(-12 x 0.999).
        if (c.period < 1.0f)
            EXPECT_NEAR (ondel::echoShape (c.choice, fb, c.bpm, c.period * 1.0001f), fb, 1.0e-3f)
                << "choice " << c.choice << " bpm " << c.bpm;
        else
            EXPECT_NEAR (ondel::echoShape (c.choice, fb, c.bpm, 0.999f), std::exp (-11.988f), 1.0e-8f);
    }
}

TEST (EditorEchoShape, NoFeedbackShowsOnlyTheFirstDecay)
{
    EXPECT_FLOAT_EQ (ondel::echoShape (3.0f, 0.0f, 120.0f, 0.0f), 1.0f);
    EXPECT_NEAR (ondel::echoShape (3.0f, 0.0f, 120.0f, 0.0625f), std::exp (-6.0f), 1.0e-6f);

    // From one period on, each echo's height is 0 to a positive power, so the value is exactly
    // zero through the end of the preview.
    for (auto x : { 0.125f, 0.2f, 0.5f, 0.99f, 1.0f })
        EXPECT_EQ (ondel::echoShape (3.0f, 0.0f, 120.0f, x), 0.0f) << x;
}

TEST (EditorEchoShape, ReadsTimeFeedbackAndHostTempoFromTheProcessor)
{
    OndelProcessor processor;
    setValue (processor, ondel::ids::delayTime, 1.0f);          // "1/8"
    setValue (processor, ondel::ids::delayFeedback, 0.8f);
    setValue (processor, ondel::ids::delayMix, 0.0f);           // the mix does not shape the echoes
    processor.hostBpm.store (60.0);

    // "1/8" at 60 BPM: 0.5 s, a period of 0.125.
    EXPECT_NEAR (ondel::echoShape (processor, 0.125f), 0.8f, 1.0e-5f);
    // The second echo starts at 0.25 with height 0.8 squared.
    EXPECT_NEAR (ondel::echoShape (processor, 0.25f), 0.64f, 1.0e-5f);
    EXPECT_NEAR (ondel::echoShape (processor, 0.0625f), std::exp (-6.0f), 1.0e-6f);

    processor.hostBpm.store (12.0);                             // counts as 30: a period of 0.25
    EXPECT_NEAR (ondel::echoShape (processor, 0.125f), std::exp (-6.0f), 1.0e-6f);
    EXPECT_NEAR (ondel::echoShape (processor, 0.25f), 0.8f, 1.0e-5f);
}

//==============================================================================
// Renders for a person to look at: the two editor curves in a few states.
TEST (EditorPreviewCurveScreenshots, EnvelopeAndEchoStates)
{
    OndelProcessor processor;
    // Both shapes read the processor at each evaluation, so each state below has to invalidate the
    // curves after changing parameters for the cached images to show it.
    PreviewCurve amp ([&processor] (float x) { return ondel::envelopeShape (processor, x); }, curveColour, "Shape");
    PreviewCurve delay ([&processor] (float x) { return ondel::echoShape (processor, x); }, curveColour, "0-4 s");

    // Attack and release in milliseconds, time as a choice index, and the host tempo in BPM.
    struct State { const char* name; float attack, release, time, feedback; double bpm; };
    const State states[] {
        { "defaults", 1.0f, 20.0f, 3.0f, 0.35f, 120.0 },
        { "slow", 2000.0f, 5000.0f, 0.0f, 0.8f, 120.0 },
        { "medium", 100.0f, 300.0f, 5.0f, 0.0f, 30.0 },
        { "mixed", 400.0f, 40.0f, 2.0f, 0.95f, 174.0 },
    };

    for (float scale : { 1.0f, 2.0f })
    {
        amp.setSize (juce::roundToInt (200.0f * scale), juce::roundToInt (48.0f * scale));
        delay.setSize (juce::roundToInt (240.0f * scale), juce::roundToInt (48.0f * scale));
        amp.setScale (scale);
        delay.setScale (scale);

        const auto w = juce::jmax (amp.getWidth(), delay.getWidth());
        // Each of the four states takes both curves' heights plus 20 units of spacing, 5 between
        // the pair and 15 after, below a 10-unit top margin.
        auto sheet = kittest::blankImage (w + 20, (amp.getHeight() + delay.getHeight() + 20) * 4 + 10, backdrop);
        juce::Graphics g (sheet);
        int y = 10;

        for (const auto& st : states)
        {
            setValue (processor, ondel::ids::attack, st.attack);
            setValue (processor, ondel::ids::release, st.release);
            setValue (processor, ondel::ids::delayTime, st.time);
            setValue (processor, ondel::ids::delayFeedback, st.feedback);
            processor.hostBpm.store (st.bpm);
            amp.invalidate();
            delay.invalidate();

            g.drawImageAt (kittest::renderComponent (amp, backdrop), 10, y);
            y += amp.getHeight() + 5;
            g.drawImageAt (kittest::renderComponent (delay, backdrop), 10, y);
            y += delay.getHeight() + 15;

            // Drawing the sheet must have rendered the amp curve into its cache.
            EXPECT_FALSE (amp.getCachedImage().isNull());
        }

        kittest::saveScreenshot (sheet, "editor-preview-curves-x" + juce::String ((int) scale));
    }

    // High-density screen: the cache is twice the component's size and the line stays sharp.
    amp.setSize (200, 48);
    amp.setScale (1.0f);
    setValue (processor, ondel::ids::attack, 400.0f);
    amp.invalidate();
    // setScale is 1 but the context is scaled by 2, and the cache comes out 400 wide, following
    // the context's physical size.
    const auto dense = paintAt (amp, 2.0f);
    EXPECT_EQ (amp.getCachedImage().getWidth(), 400);
    kittest::saveScreenshot (dense, "editor-preview-curve-physical-x2");
}

} // namespace
