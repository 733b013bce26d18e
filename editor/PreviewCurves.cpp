/*
 * Renders a function of one variable as a line on a cached image at physical pixel size, and
 * supplies the two shapes the editor previews. paint compares the cached image with the current
 * physical size and calls render only when it is null or the size differs. render draws the panel,
 * the label, four guide rules and a polyline through numSegments + 1 samples of the shape, placed
 * by layoutPreviewCurve. The processor overloads of envelopeShape and echoShape read the current
 * parameter values and forward them to the plain overloads, which need no processor.
 */
#include "editor/PreviewCurves.h"

#include "editor/Colours.h"
#include "engine/OndelProcessor.h"
#include "engine/OutputChain.h"
#include "engine/ParameterIds.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

#include <cmath>

namespace ondel
{

PreviewCurve::PreviewCurve (Shape shapeToUse, juce::Colour lineColour, juce::String labelText)
    : shape (std::move (shapeToUse)),
      colour (lineColour),
      label (std::move (labelText))
{
}

PreviewCurve::~PreviewCurve() = default;

void PreviewCurve::invalidate()
{
    // A null image fails the check in paint, so the next paint calls render.
    cachedImage = {};
    repaint();
}

void PreviewCurve::setScale (float newScale)
{
    // An equal scale keeps the cached image, so only a real change costs a rendering.
    if (newScale != scale)
    {
        scale = newScale;
        invalidate();
    }
}

// Example at w = 200, h = 60, s = 1: margin 5, iw 190, ih 50, lw 36, rest 154, cw 151, so the
// label sits at x 159 and the curve spans x 5 to 156.
PreviewCurveLayout layoutPreviewCurve (float w, float h, float s)
{
    const auto margin = 5.0f * s;
    const auto iw = juce::jmax (w - 10.0f * s, 0.0f);
    const auto ih = juce::jmax (h - 10.0f * s, 0.0f);
    const auto lw = juce::jmin (iw, 36.0f * s);
    const auto rest = iw - lw;
    // The gap is 3 units or whatever is left when less remains, so cw is never negative; at w =
    // 30, s = 1, rest is 0 and the curve area is empty.
    const auto cw = rest - juce::jmin (rest, 3.0f * s);

    return { { margin, margin, iw, ih },
             { margin + iw - lw, margin, lw, ih },
             { margin, margin, cw, ih } };
}

void PreviewCurve::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Clamped to at least 1, so the image never has fewer pixels than the component has units.
    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto pw = juce::roundToInt (p * w);
    const auto ph = juce::roundToInt (p * h);

    // An image needs at least one pixel each way, so a component that small draws nothing.
    if (pw < 1 || ph < 1)
        return;

    if (cachedImage.isNull() || cachedImage.getWidth() != pw || cachedImage.getHeight() != ph)
        render (w, h, p, pw, ph);

    g.setOpacity (1.0f);
    // stretchToFit maps the pw x ph pixels back onto the w x h component units.
    g.drawImage (cachedImage, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::RectanglePlacement::stretchToFit);
}

void PreviewCurve::render (float w, float h, float p, int pw, int ph)
{
    cachedImage = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());

    // Drawn in component units on an image of physical pixels, so the line stays sharp.
    juce::Graphics ig (cachedImage);
    ig.addTransform (juce::AffineTransform::scale (p));

    const auto s = scale;
    qx::theme::drawScreenPanel (ig, { 0.0f, 0.0f, w, h }, s, 1);

    const auto layout = layoutPreviewCurve (w, h, s);
    const auto& area = layout.curveArea;

    ig.setColour (colours::textMuted());
    ig.setFont (qx::theme::makeFont (qx::theme::uiTypeface(), 11.0f * s, juce::Font::plain));
    ig.drawText (label, layout.labelZone,
                 juce::Justification (juce::Justification::right | juce::Justification::verticallyCentred), true);

    ig.setColour (qx::theme::textSecondary().withAlpha ((juce::uint8) 0x14));

    // Rules at a quarter, half, three quarters and the full height of the curve area; i = 4 lies
    // on its bottom edge.
    for (int i = 1; i <= 4; ++i)
        ig.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + (float) i * area.getHeight() * 0.25f,
                                             area.getWidth(), 0.6f * s));

    juce::Path path;

    for (int i = 0; i <= numSegments; ++i)
    {
        const auto t = (float) i / (float) numSegments;
        const auto v = juce::jlimit (0.0f, 1.0f, shape (t));
        const auto x = area.getX() + area.getWidth() * t;
        // The y axis is flipped: v = 1 lands on the top of the area, v = 0 on its bottom.
        const auto y = area.getY() + area.getHeight() - area.getHeight() * v;

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    ig.setColour (colour.withAlpha ((juce::uint8) 0x9e));
    ig.strokePath (path, juce::PathStrokeType (s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
float envelopeShape (float attackNormalised, float releaseNormalised, float x)
{
    // At least 1 % each, so the ramps never divide by zero; at most 46 %, so a hold remains.
    const auto a = attackNormalised * 0.45f + 0.01f;
    // Since a + r is at most 0.92, the hold lasts at least 0.08. Example: attack and release 0.5
    // give a = r = 0.235; x = 0.1 returns about 0.43, x = 0.5 returns 1, x = 0.9 returns about
    // 0.43.
    const auto r = releaseNormalised * 0.45f + 0.01f;

    if (x < a)
        return x / a;

    if (x < 1.0f - r)
        return 1.0f;

    return (1.0f - x) / r;
}

float echoShape (float delayTimeChoice, float feedback, float bpm, float x)
{
    constexpr float previewSeconds = 4.0f;

    // The choice is rounded and clamped to 0..5 so it always indexes delayTimeBeats.
    const auto index = juce::jlimit (0, 5, juce::roundToInt (delayTimeChoice));
    const auto beats = (float) delayTimeBeats[index];
    // The period is the delay's length as a fraction of the 4-second preview, with the tempo held
    // at 30 or more. Example: 1 beat at 120 bpm is 0.5 s, a period of 0.125, so eight echoes fit
    // in the preview.
    const auto period = beats * 60.0f / juce::jmax (bpm, 30.0f) / previewSeconds;
    const auto echo = (int) (x / period);

    // Each echo starts at feedback^echo and falls to e^-12 of that by the period's end. Example
    // with period 0.125: x = 0.3 is echo 2, 0.05 into its period, so feedback² times e^-4.8.
    return std::exp (-12.0f * std::fmod (x, period) / period)
         * (float) std::pow (feedback, echo);
}

float envelopeShape (const OndelProcessor& processor, float x)
{
    const auto& state = processor.parameters;
    // The envelope takes normalised 0..1 values, while echoShape below reads raw values, so the
    // delay-time choice arrives as its index.
    return envelopeShape (state.getParameter (ids::attack)->getValue(),
                          state.getParameter (ids::release)->getValue(), x);
}

float echoShape (const OndelProcessor& processor, float x)
{
    const auto& state = processor.parameters;
    return echoShape (state.getRawParameterValue (ids::delayTime)->load(),
                      state.getRawParameterValue (ids::delayFeedback)->load(),
                      (float) processor.hostBpm.load(), x);
}

} // namespace ondel
