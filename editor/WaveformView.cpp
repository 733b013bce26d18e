/*
 * Draws a sample's overview as peak bars with slice ticks, note labels and a play line, in two
 * layers. paint rebuilds a cached image at physical pixel size only when it is null or its size
 * differs; buildImage draws the panel and either the bars or the empty-state hint. Every paint
 * then draws the live layer on top: the selected slice's shading, the slice ticks and glows, the
 * labels and the play line. getPlayLineArea and getTickArea give callers the rectangles to repaint
 * for a moving play line or a tick that lights, and barLayerAligned, set on each paint by
 * isOnWholePixels, decides whether those rectangles stay narrow or span the full width.
 */
#include "editor/WaveformView.h"

#include "editor/Colours.h"
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

#include <algorithm>
#include <cmath>

namespace ondel
{

namespace
{
const juce::Colour accent { WaveformView::accentArgb };

int numSamplesOf (const SampleData& record) noexcept
{
    // No buffer counts as zero samples, which makes getTickArea return nothing and paintLiveLayer
    // place no slices.
    return record.buffer != nullptr ? record.buffer->getNumSamples() : 0;
}
} // namespace

WaveformView::WaveformView() = default;

WaveformView::~WaveformView() = default;

WaveformView::Geometry WaveformView::getGeometry() const noexcept
{
    const auto h = (float) getHeight();
    const auto s = scale;

    Geometry geo;
    // Example at h = 100, s = 1: strip 18, stripTop 82, bandTop 8, bandH 66, cy 41. At h = 10 the
    // strip takes the whole height and the band height clamps to 0.
    geo.strip = juce::jmin (h, 18.0f * s);
    geo.stripTop = h - geo.strip;
    geo.bandTop = 8.0f * s;
    geo.bandH = juce::jmax (geo.stripTop - 16.0f * s, 0.0f);
    geo.cy = geo.bandTop + geo.bandH / 2.0f;
    return geo;
}

bool WaveformView::hasOverview() const noexcept
{
    // A record without peaks counts as no overview: the empty-state hint is drawn and the live
    // layer is skipped.
    return sample != nullptr && ! peaks.empty();
}

juce::Rectangle<int> WaveformView::getPlayLineArea (float position) const noexcept
{
    // The negated test rejects negative positions and NaN alike, since NaN compares false.
    if (! (position >= 0.0f))
        return {};

    const auto x = position * (float) getWidth();
    return glowLineArea (x, 0.0f, getGeometry().stripTop);
}

juce::Rectangle<int> WaveformView::getTickArea (int slice) const noexcept
{
    if (sample == nullptr || ! juce::isPositiveAndBelow (slice, (int) sample->sliceStarts.size()))
        return {};

    const auto n = numSamplesOf (*sample);

    if (n <= 0)
        return {};

    // Computed in double so start × width cannot overflow an int; a start of 44100 in 88200
    // samples on a 400-wide view gives x = 200.
    const auto x = (float) ((double) sample->sliceStarts[(size_t) slice] * (double) getWidth() / (double) n);
    const auto geo = getGeometry();
    // Clamped to 3 units as paintLiveLayer clamps its tick, so the area covers the tick where it
    // is drawn.
    return glowLineArea (juce::jmax (x, 3.0f * scale), geo.bandTop, geo.bandTop + 10.0f * scale);
}

juce::Rectangle<int> WaveformView::glowLineArea (float x, float top, float bottom) const noexcept
{
    // As wide as the glow drawGlowLine puts around the line, plus a pixel
    // each way for the edges the physical scale may round outwards.
    const auto d = scale;
    const auto glow = juce::Rectangle<float> (x - 2.0f * d, top, 4.0f * d, bottom - top)
                          .getUnion ({ x - d / 2.0f, top, juce::jmax (d, 1.0f), bottom - top });
    auto area = glow.getSmallestIntegerContainer().expanded (1);

    // Off whole pixels the cached image is resampled when drawn, so the area keeps its rows but
    // spans the full width.
    if (! barLayerAligned)
        area = area.withX (0).withRight (getWidth());

    return area.getIntersection (getLocalBounds());
}

bool WaveformView::isOnWholePixels (float physicalScale) const noexcept
{
    // Where the view's origin lands in the window, as the painting reaches it:
    // each component's position, then its transform.
    juce::Point<float> origin;
    auto transformScale = 1.0f;

    // A desktop component's position is a screen position, not an offset in the window, so it is
    // left out.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
    {
        if (! c->isOnDesktop())
            origin += c->getPosition().toFloat();

        if (c->isTransformed())
        {
            origin = origin.transformedBy (c->getTransform());
            // The square root of the determinant's magnitude is the transform's area scale as one
            // linear factor; the factors multiply up the chain.
            transformScale *= std::sqrt (std::abs (c->getTransform().getDeterminant()));
        }
    }

    // The renderer copies without resampling only within an eighth of a pixel
    // above a whole one; a margin keeps rounding on the safe side.
    const auto device = origin * (physicalScale / juce::jmax (transformScale, 1.0e-6f));
    const auto fraction = [] (float v) { return v - std::floor (v); };
    return fraction (device.x) < 0.1f && fraction (device.y) < 0.1f;
}

//==============================================================================
void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    // sliceAtX gives -1 only without a record or without slices; otherwise a click anywhere picks
    // a slice.
    const auto slice = sliceAtX (e.position.x);

    if (slice >= 0 && onSliceClicked)
        onSliceClicked (slice);
}

int WaveformView::sliceAtX (float x) const noexcept
{
    if (sample == nullptr || sample->sliceStarts.empty())
        return -1;

    const auto n = (double) numSamplesOf (*sample);
    // The view's width is held at 1 or more so a zero-width view cannot divide by zero.
    const auto pos = (juce::int64) (n * (double) x / (double) juce::jmax (getWidth(), 1));

    const auto& starts = sample->sliceStarts;
    // upper_bound finds the first start above pos, and the slice before it holds pos. Example:
    // starts {0, 1000, 5000} and pos 1200 give index 2, so slice 1; a pos before the first start
    // gives 0 after the clamp. This relies on the starts being in ascending order.
    const auto after = std::upper_bound (starts.begin(), starts.end(), pos,
                                         [] (juce::int64 value, int start) { return value < (juce::int64) start; });
    return juce::jmax ((int) std::distance (starts.begin(), after) - 1, 0);
}

int WaveformView::noteForSlice (int slice) const noexcept
{
    int position = -1;

    if (sample != nullptr)
    {
        const auto& order = sample->order;
        const auto found = std::find (order.begin(), order.end(), slice);

        if (found != order.end())
            position = (int) std::distance (order.begin(), found);
    }

    // The slice's position in the order plus 36: position 0 gives note 36, and a slice missing
    // from the order gives 35.
    return position + 36;
}

//==============================================================================
void WaveformView::paint (juce::Graphics& g)
{
    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto widthPx = juce::roundToInt ((float) getWidth() * p);
    const auto heightPx = juce::roundToInt ((float) getHeight() * p);

    // An image needs at least one pixel each way; a view that small shows nothing.
    if (widthPx < 1 || heightPx < 1)
        return;

    if (cachedImage.isNull() || cachedImage.getWidth() != widthPx || cachedImage.getHeight() != heightPx)
        buildImage (p, widthPx, heightPx);

    // Taken on every paint because a parent's position or transform can change without the view
    // being resized; the area getters use the value from the last paint.
    barLayerAligned = isOnWholePixels (p);
    g.setOpacity (1.0f);
    g.drawImage (cachedImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // The live layer is not cached, so a new play position or selection needs only a repaint,
    // never a rebuild.
    if (hasOverview())
        paintLiveLayer (g);
}

void WaveformView::buildImage (float physicalScale, int widthPx, int heightPx)
{
    cachedImage = juce::Image (juce::Image::ARGB, widthPx, heightPx, true, juce::SoftwareImageType());
    ++imageBuilds;

    juce::Graphics ig (cachedImage);
    ig.addTransform (juce::AffineTransform::scale (physicalScale));

    qx::theme::drawScreenPanel (ig, getLocalBounds().toFloat(), scale, 1);

    if (hasOverview())
        paintBars (ig);
    else
        paintEmptyState (ig);
}

//==============================================================================
std::vector<float> WaveformView::resamplePeaks (const std::vector<float>& source, int k)
{
    // A k of zero or less gives an empty vector.
    std::vector<float> columns ((size_t) juce::jmax (k, 0), 0.0f);
    const auto m = (juce::int64) source.size();

    for (juce::int64 c = 0; c < (juce::int64) columns.size(); ++c)
    {
        // Column c takes the largest peak over source indices c·m/k to (c+1)·m/k − 1, and never
        // fewer than one. Example m = 10, k = 4: columns cover 0..1, 2..4, 5..6 and 7..9; with m =
        // 2, k = 4 the columns repeat indices 0, 0, 1, 1.
        const auto j0 = c * m / k;
        const auto j1 = juce::jmax (j0 + 1, (c + 1) * m / k) - 1;
        auto value = 0.0f;

        // The j < m test keeps an empty source from being read, and leaves each column at 0.
        for (auto j = j0; j <= j1 && j < m; ++j)
            value = juce::jmax (value, source[(size_t) j]);

        columns[(size_t) c] = value;
    }

    return columns;
}

juce::RectangleList<float> WaveformView::makeBars() const
{
    const auto w = (float) getWidth();
    const auto s = scale;
    const auto geo = getGeometry();

    const auto usable = juce::jmax (w - 4.0f * s, 0.0f);
    // One column per two units of usable width, at least one; w = 404 at s = 1 gives usable 400
    // and k = 200.
    const auto k = juce::jmax (juce::roundToInt (usable / (2.0f * s)), 1);
    const auto columns = resamplePeaks (peaks, k);

    // At least 2 pixels per step and 1 pixel per bar, so bars stay visible and apart at small
    // scales.
    const auto step = juce::jmax (2.0f * s, 2.0f);
    const auto barWidth = juce::jmax (s, 1.0f);

    juce::RectangleList<float> bars;

    for (auto x = 2.0f * s; x < usable + 2.0f * s; x += step)
    {
        // Maps the bar's x back to a column, clamped into range.
        const auto idx = juce::jlimit (0, k - 1, (int) ((x - 2.0f * s) / juce::jmax (usable, 1.0f) * (float) k));
        const auto v = juce::jlimit (0.0f, 1.0f, columns[(size_t) idx]);
        // Half a bar reaches at most 0.46 of the band, so a full bar fills 92 % of it around cy.
        const auto half = v * geo.bandH * 0.46f;

        // A silent column still gets a bar s tall, centred on cy.
        bars.addWithoutMerging ({ std::floor (x), geo.cy - juce::jmax (half, 0.5f * s),
                                  barWidth, juce::jmax (2.0f * half, s) });
    }

    return bars;
}

void WaveformView::paintBars (juce::Graphics& g) const
{
    const auto s = scale;
    const auto geo = getGeometry();
    const auto usable = juce::jmax ((float) getWidth() - 4.0f * s, 0.0f);

    // Brightest at the centre line, fading towards the band's edges.
    juce::ColourGradient fill (juce::Colour (0x38d08a52), 0.0f, geo.bandTop,
                               juce::Colour (0x38d08a52), 0.0f, geo.bandTop + geo.bandH, false);
    fill.addColour (0.32, juce::Colour (0x81d08a52));
    fill.addColour (0.5, accent.interpolatedWith (juce::Colour (0xfff3e7d8), 0.45f).withAlpha ((juce::uint8) 0x99));
    fill.addColour (0.68, juce::Colour (0x81d08a52));

    g.setGradientFill (fill);
    g.fillRectList (makeBars());

    g.setColour (juce::Colour (0x10d08a52));
    g.fillRect (juce::Rectangle<float> (2.0f * s, geo.cy - 0.5f * s, usable, juce::jmax (0.5f * s, 1.0f)));
}

void WaveformView::paintEmptyState (juce::Graphics& g) const
{
    const auto s = scale;
    const auto w = (float) getWidth(), h = (float) getHeight();

    const auto ax = 3.0f * s, ay = 3.0f * s;
    const auto aw = juce::jmax (w - 6.0f * s, 0.0f);
    const auto ah = juce::jmax (h - 6.0f * s, 0.0f);
    const auto cy = ay + ah / 2.0f;

    g.setColour (juce::Colour (0x0ff3e7d8));
    // Seven faint verticals divide the area into eighths.
    for (int i = 1; i <= 7; ++i)
        g.fillRect (juce::Rectangle<float> (ax + (float) i * aw / 8.0f, 9.0f * s, juce::jmax (0.5f * s, 1.0f), ah - 12.0f * s));

    g.setColour (juce::Colour (0x14f3e7d8));
    g.fillRect (juce::Rectangle<float> (9.0f * s, cy, aw - 12.0f * s, juce::jmax (0.75f * s, 1.0f)));

    const juce::String hint ("Drop audio here or press Load");
    const auto font = qx::theme::makeFont (qx::theme::uiTypeface(), 13.0f * s, juce::Font::plain);
    // The text width is capped so the glyph and margins still fit in the area.
    const auto tw = juce::jmin (qx::theme::textWidth (font, hint), aw - 18.0f * s - 24.0f * s);

    // Centres glyph, gap and text as one group on the area's middle.
    const auto gx = ax + aw / 2.0f - (8.0f * s + 18.0f * s + tw) / 2.0f;
    const juce::Rectangle<float> glyph (gx, cy - 9.0f * s, 14.4f * s, 18.0f * s);

    g.setColour (juce::Colour (0xff0d1013));
    // Dark backings behind glyph and text keep the faint grid lines from showing through them.
    g.fillRect (juce::Rectangle<float> (gx - 4.0f * s, cy - 11.0f * s, 22.4f * s, 22.0f * s));
    g.fillRect (juce::Rectangle<float> (gx + 18.4f * s, cy - 9.0f * s, tw + 8.0f * s, 18.0f * s));

    const auto stroke = juce::jmax (s, 1.0f);
    g.setColour (juce::Colour (0xbfe1c7a8));
    g.drawRoundedRectangle (glyph, 2.0f * s, stroke);

    juce::Path wave;
    for (int i = 0; i <= 8; ++i)
    {
        const auto t = (float) i / 8.0f;
        // One sine period across the middle 64 % of the glyph's width.
        const juce::Point<float> pt (gx + (0.18f + 0.64f * t) * 14.4f * s, cy + 2.88f * s * std::sin (6.28f * t));

        if (i == 0)
            wave.startNewSubPath (pt);
        else
            wave.lineTo (pt);
    }
    g.strokePath (wave, juce::PathStrokeType (stroke));

    g.setColour (juce::Colour (0xffdfccb4));
    g.setFont (font);
    g.drawText (hint, juce::Rectangle<float> (gx + 22.4f * s, cy - 10.0f * s, tw + 2.0f, 20.0f * s),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void WaveformView::paintLiveLayer (juce::Graphics& g)
{
    const auto s = scale;
    const auto w = (float) getWidth();
    const auto geo = getGeometry();
    // paint calls this only when hasOverview holds, so sample is not null here.
    const auto n = numSamplesOf (*sample);

    // Slices are placed by sample position; without audio there is nothing to place them on.
    if (n > 0)
    {
        g.setFont (qx::theme::makeFont (qx::theme::uiTypefaceBold(), 10.5f * s, juce::Font::bold));

        const auto& starts = sample->sliceStarts;
        const auto toX = [w, n] (int position) { return (float) ((double) position * (double) w / (double) n); };

        for (size_t i = 0; i < starts.size(); ++i)
        {
            const auto slice = (int) i;
            const auto selected = slice == selectedSlice;
            const auto x = toX (starts[i]);
            // The last slice runs to the end of the audio.
            const auto end = i + 1 < starts.size() ? starts[i + 1] : n;
            const auto sw = toX (end) - x;

            if (selected)
            {
                g.setColour (qx::theme::colour (9).withAlpha ((juce::uint8) 0x12));
                g.fillRect (juce::Rectangle<float> (x, 0.0f, sw, geo.stripTop));
            }

            // An empty callback leaves every slice inactive.
            const auto active = isSliceActive ? isSliceActive (slice) : false;

            // A slice starting at 0 would put its tick on the panel's edge; the clamp moves it 3
            // units in, matching getTickArea.
            const auto mx = juce::jmax (x, 3.0f * s);
            g.setColour (accent.withAlpha ((juce::uint8) (selected ? 0x7a : 0x45)));
            g.fillRect (juce::Rectangle<float> (mx - 0.5f * s, geo.bandTop, s, geo.bandH));

            if (active)
                qx::theme::drawGlowLine (g, mx, geo.bandTop, geo.bandTop + 10.0f * s, accent, s, 1.0f);

            const juce::Rectangle<float> label (x, geo.stripTop, sw, geo.strip);

            // Laying out a label costs more than the rest of the slice; a
            // repaint of the play line alone reaches at most one or two.
            if (sw > 20.0f && g.clipRegionIntersects (label.getSmallestIntegerContainer().expanded (juce::roundToInt (4.0f * s) + 1)))
            {
                g.setColour (selected ? colours::text() : colours::textMuted());
                // Note names use sharps and an octave number, with middle C in octave 3.
                g.drawText (juce::MidiMessage::getMidiNoteName (noteForSlice (slice), true, true, 3),
                            label, juce::Justification::centred, true);
            }
        }
    }

    // A negative position means no line is drawn.
    if (playPosition >= 0.0f)
        qx::theme::drawGlowLine (g, playPosition * w, 0.0f, geo.stripTop, accent, s, 1.0f);
}

} // namespace ondel
