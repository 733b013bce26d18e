#pragma once

#include "engine/SampleData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondel
{

/** The sample as a bar overview with slice markers, the selected slice, the
    sounding slices, the note that plays each slice and the play position.

    The editor owns every value shown here and writes the members directly; the
    view only draws them and reports clicks. The bar overview is drawn once into
    an image at physical pixel size; everything that changes while playing is
    drawn live over it.
*/
class WaveformView : public juce::Component
{
public:
    WaveformView();
    ~WaveformView() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called with the slice under a mouse-down. */
    std::function<void (int slice)> onSliceClicked;

    /** Asked while painting whether a slice is sounding; empty answers false. */
    std::function<bool (int slice)> isSliceActive;

    /** The record shown; replaced together with `peaks`. */
    std::shared_ptr<SampleData> sample;

    /** Normalised peaks over the whole sample (at most 4096, loudest 1). */
    std::vector<float> peaks;

    /** The bar layer; set it null when the audio changes so the next paint redraws it. */
    juce::Image cachedImage;

    float scale = 1.0f;        // pixels per design unit
    int selectedSlice = 0;
    float playPosition = -1.0f; // 0..1, negative when nothing plays

    /** The view's accent. */
    static constexpr juce::uint32 accentArgb = 0xffd08a52;

    /** Bar-layer geometry, in the view's coordinates. */
    struct Geometry
    {
        float strip = 0, stripTop = 0;   // label strip at the bottom
        float bandTop = 0, bandH = 0, cy = 0;
    };

    Geometry getGeometry() const noexcept;

    /** The bars of the overview for the current size, scale and peaks. */
    juce::RectangleList<float> makeBars() const;

    /** Peaks reduced to k columns, each the largest of the peaks it covers. */
    static std::vector<float> resamplePeaks (const std::vector<float>& peaks, int k);

    /** The slice a click at x (view pixels) selects, or -1 without slices. */
    int sliceAtX (float x) const noexcept;

    /** The note that plays a slice: 36 plus its first position in the order,
        35 when the order does not hold it. */
    int noteForSlice (int slice) const noexcept;

    /** The pixels the play line covers at a position, in view coordinates;
        empty where no line is drawn (negative or NaN). */
    juce::Rectangle<int> getPlayLineArea (float position) const noexcept;

    /** The pixels the activity tick of a slice covers; empty for a slice
        the record does not have. */
    juce::Rectangle<int> getTickArea (int slice) const noexcept;

    /** Whether the last paint put the bar layer 1:1 onto the window's pixels.
        Off whole pixels it is resampled, and each run of pixels is stepped
        through the image from its own start, so a part of a row comes out
        unlike the same pixels of the whole row: the line and tick areas then
        span the view's width. */
    bool isBarLayerPixelAligned() const noexcept { return barLayerAligned; }

    /** How many times the bar layer has been drawn (tests use it). */
    int getImageBuildCount() const noexcept { return imageBuilds; }

private:
    bool hasOverview() const noexcept;
    void buildImage (float physicalScale, int widthPx, int heightPx);
    void paintBars (juce::Graphics& g) const;
    void paintEmptyState (juce::Graphics& g) const;
    void paintLiveLayer (juce::Graphics& g);
    juce::Rectangle<int> glowLineArea (float x, float top, float bottom) const noexcept;
    bool isOnWholePixels (float physicalScale) const noexcept;

    int imageBuilds = 0;
    bool barLayerAligned = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};

} // namespace ondel
