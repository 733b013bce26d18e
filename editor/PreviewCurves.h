#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OndelProcessor;

namespace ondel
{

/** A function of one variable over 0..1 drawn as a line on an inset screen,
    with a short label at its right.

    The drawing is kept in an image at physical pixel size and redrawn only
    after invalidate(), a new scale or a new physical size, so the shape is
    evaluated once per change rather than once per paint.
*/
class PreviewCurve : public juce::Component
{
public:
    /** The curve's value at x in 0..1; values outside 0..1 are clamped when drawn. */
    using Shape = std::function<float (float)>;

    PreviewCurve (Shape shape, juce::Colour colour, juce::String label);
    ~PreviewCurve() override;

    /** Drops the cached drawing and repaints: call it when the values the shape reads change. */
    void invalidate();

    /** The editor's pixels per design unit; a different value invalidates the drawing. */
    void setScale (float newScale);
    float getScale() const noexcept                   { return scale; }

    /** The last rendering in physical pixels; null when it must be rendered again. */
    const juce::Image& getCachedImage() const noexcept { return cachedImage; }

    void paint (juce::Graphics& g) override;

    /** Points along the curve, and the number of shape evaluations per rendering. */
    static constexpr int numSegments = 128;

private:
    void render (float w, float h, float physicalScale, int widthPx, int heightPx);

    Shape shape;
    juce::Colour colour;
    juce::String label;
    float scale = 1.0f;
    juce::Image cachedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewCurve)
};

/** Where a curve of w x h pixels at scale s puts its pieces, in its own pixels. */
struct PreviewCurveLayout
{
    juce::Rectangle<float> inner;      // inside the 5-unit margin
    juce::Rectangle<float> labelZone;  // right part of inner, at most 36 units
    juce::Rectangle<float> curveArea;  // left part, up to 3 units short of the label
};

PreviewCurveLayout layoutPreviewCurve (float width, float height, float scale);

//==============================================================================
// The editor's two preview shapes.

/** The attack-release envelope over 0..1 from the normalised attack and
    release: a ramp up over a, a hold, and a ramp down over r at the end, with
    a and r between 0.01 and 0.46. */
float envelopeShape (float attackNormalised, float releaseNormalised, float x);

/** The delay's echoes over 4 seconds (x = 0..1) from the delay-time choice
    value, the feedback and the tempo: each echo decays by e^-12 over one delay
    period and starts `feedback` times lower than the one before. */
float echoShape (float delayTimeChoice, float feedback, float bpm, float x);

/** envelopeShape with the processor's current "attack" and "release". */
float envelopeShape (const OndelProcessor& processor, float x);

/** echoShape with the processor's current "delayTime", "delayFeedback" and host tempo. */
float echoShape (const OndelProcessor& processor, float x);

} // namespace ondel
