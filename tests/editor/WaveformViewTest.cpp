/*
 * Checks the waveform view's layout arithmetic, its click-to-slice mapping, its slice notes and
 * its painted output. Bar rectangles, geometry and peak resampling are checked as plain values.
 * Most paint tests render the view twice with one field changed and locate a live element, such as
 * the selection tint, activity ticks or play line, by the rectangle of pixels that differ. The
 * cache tests count image builds: only a new size or a cleared cachedImage rebuilds the bars,
 * while selection, play position, activity and reorders reuse the cached image. The screenshot
 * test paints a synthetic drum loop at several scales and probes single pixels.
 */
#include "editor/WaveformView.h"

#include "editor/Colours.h"
#include "editor/OndelEditor.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
using ondel::SampleData;
using ondel::WaveformView;

// Every render here uses this one background, so two renders of the same view differ only where
// the view itself drew something different.
const juce::Colour backdrop (0xff17181c);

/** A record of numSamples mono samples cut into even slices, identity order. */
std::shared_ptr<SampleData> makeRecord (int numSamples, int numSlices)
{
    // The buffer is cleared, so the record is silent and any bar height comes from the peaks the
    // test assigns, not from the audio.
    auto record = std::make_shared<SampleData>();
    record->buffer = std::make_shared<juce::AudioBuffer<float>> (1, numSamples);
    record->buffer->clear();

    // Starts are computed in 64 bits so numSamples * i cannot overflow int; 40000 samples in 4
    // slices give 0, 10000, 20000 and 30000. A slice count of 0 leaves sliceStarts empty.
    for (int i = 0; i < numSlices; ++i)
        record->sliceStarts.push_back ((int) ((juce::int64) numSamples * i / numSlices));

    record->order = ondel::makeIdentityOrder (numSlices);
    return record;
}

/** A short drum-like loop: a kick with a falling pitch on every beat, a noisy
    snare on the off-beats and quiet hats in between. */
juce::AudioBuffer<float> makeLoop (int numSamples, double sampleRate)
{
    // Stereo, with the right channel at 0.8 of the left; the fixed seed 7 keeps the noise, and so
    // the saved screenshots, the same on every run.
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::Random random (7);
    // Eight beats per buffer; for 4 s at 44100 Hz a beat is 22050 samples, half a second.
    const auto beat = numSamples / 8;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inBeat = i % beat;
        const auto beatIndex = i / beat;
        const auto t = (double) inBeat / sampleRate;

        // The kick's pitch starts at 50 + 90 = 140 Hz and decays towards 50 Hz, while its level
        // decays at 9 per second.
        auto v = 0.9 * std::exp (-t * 9.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 90.0 * std::exp (-t * 30.0)) * t);

        // Odd beats carry the noise burst, so the snare lands on beats 1, 3, 5 and 7.
        if (beatIndex % 2 == 1)
            v += 0.55 * std::exp (-t * 14.0) * (random.nextDouble() * 2.0 - 1.0);

        // The hat restarts every half beat, so it also sounds between the kick and snare hits.
        const auto inHat = i % (beat / 2);
        v += 0.12 * std::exp (-(double) inHat / sampleRate * 60.0) * (random.nextDouble() * 2.0 - 1.0);

        buffer.setSample (0, i, (float) v);
        buffer.setSample (1, i, (float) (v * 0.8));
    }

    return buffer;
}

// physicalScale is the screen's pixels per logical pixel; it is separate from the view's own scale
// member, which the tests set directly.
juce::Image paintAt (juce::Component& component, float physicalScale = 1.0f)
{
    return kittest::renderComponent (component, backdrop, physicalScale);
}

using kittest::differingArea;
using kittest::lightest;

/** The bounds of the pixels with a channel above a level. */
juce::Rectangle<int> inkBounds (const juce::Image& image, int level)
{
    // Stays empty when no pixel passes the level, so callers can read an empty hint from it.
    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // The brightest of the three channels decides, so coloured ink counts as well as grey.
            if (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > level)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        }

    return ink;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    return differingArea (a, b).isEmpty();
}

/** A 400 x 120 view at scale 1 with four silent slices of 100 px each. */
struct FourSliceView
{
    // Four slices of 10000 samples over 400 px put the slice markers at x 0, 100, 200 and 300.
    FourSliceView()
    {
        view.setSize (400, 120);
        view.sample = makeRecord (40000, 4);
        // All-zero peaks draw only the one-unit silence bars, keeping the band quiet so that live
        // elements stand out in a diff.
        view.peaks.assign (64, 0.0f);
        // -1 means no slice is selected, so the plain render carries no tint.
        view.selectedSlice = -1;
    }

    WaveformView view;
};

//==============================================================================
struct BarCase
{
    // count is the expected number of bars; bar i is expected at floor(firstX + i * step) in
    // pixels, barWidth pixels wide.
    int width, height;
    float scale;
    int count;
    float firstX, step, barWidth;
};

class EditorWaveformBars : public ::testing::TestWithParam<BarCase> {};

TEST_P (EditorWaveformBars, OneBarPerTwoUnitsAtLeastTwoPixelsApart)
{
    const auto c = GetParam();
    WaveformView view;
    view.setSize (c.width, c.height);
    view.scale = c.scale;
    view.sample = makeRecord (1000, 4);
    view.peaks.assign (100, 0.0f);

    const auto bars = view.makeBars();
    ASSERT_EQ (bars.getNumRectangles(), c.count);

    const auto geo = view.getGeometry();
    for (int i = 0; i < bars.getNumRectangles(); ++i)
    {
        const auto bar = bars.getRectangle (i);
        // The floor means bars start on whole pixels even when the step is fractional.
        EXPECT_FLOAT_EQ (bar.getX(), std::floor (c.firstX + (float) i * c.step)) << i;
        EXPECT_FLOAT_EQ (bar.getWidth(), c.barWidth);
        // Silence still shows a bar of one unit, centred on the band.
        EXPECT_FLOAT_EQ (bar.getHeight(), c.scale);
        // Each bar is centred vertically on the band's centre line cy, whatever its height.
        EXPECT_FLOAT_EQ (bar.getCentreY(), geo.cy);
    }
}

// At scale 1 bars are 1 px wide every 2 px; at 0.6 two units would be only 1.2 px, so the step
// stays at 2 px; at scale 2 a bar is 2 px wide every 4 px; a 3 px view has no room for any bar.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorWaveformBars, ::testing::Values (
    BarCase { 764, 180, 1.0f, 380, 2.0f, 2.0f, 1.0f },
    BarCase { 764, 180, 0.6f, 381, 1.2f, 2.0f, 1.0f },
    BarCase { 764, 180, 2.0f, 189, 4.0f, 4.0f, 2.0f },
    BarCase { 3, 180, 1.0f, 0, 2.0f, 2.0f, 1.0f }));

TEST (EditorWaveformGeometry, StripAndBandAtScaleOne)
{
    WaveformView view;
    view.setSize (764, 180);
    const auto geo = view.getGeometry();
    // At scale 1 the label strip is the bottom 18 units (162 to 180) and the band runs from 8 to
    // 154, so its centre is at 8 + 146 / 2 = 81.
    EXPECT_FLOAT_EQ (geo.strip, 18.0f);
    EXPECT_FLOAT_EQ (geo.stripTop, 162.0f);
    EXPECT_FLOAT_EQ (geo.bandTop, 8.0f);
    EXPECT_FLOAT_EQ (geo.bandH, 146.0f);
    EXPECT_FLOAT_EQ (geo.cy, 81.0f);

    // When the view is lower than the strip, the strip takes the whole height and the band height
    // is held at 0 rather than going negative.
    view.setSize (764, 12);   // lower than the strip: no band left
    EXPECT_FLOAT_EQ (view.getGeometry().strip, 12.0f);
    EXPECT_FLOAT_EQ (view.getGeometry().bandH, 0.0f);
}

TEST (EditorWaveformGeometry, BarHeightFollowsTheLoudestPeakOfItsColumn)
{
    WaveformView view;
    view.setSize (764, 180);
    view.sample = makeRecord (1000, 1);
    // 3800 peaks over 380 columns give ten per column, so index 57 falls in column 5 (indices 50
    // to 59).
    view.peaks.assign (3800, 0.0f);   // ten peaks per column
    view.peaks[57] = 1.0f;            // column 5
    view.peaks[3799] = 0.5f;          // the last column

    const auto bars = view.makeBars();
    ASSERT_EQ (bars.getNumRectangles(), 380);
    // A peak of 1 reaches 0.46 of the band height on each side of the centre: 2 × 146 × 0.46 =
    // 134.32 units, and a peak of 0.5 gives half that.
    const auto full = 2.0f * 146.0f * 0.46f;
    EXPECT_FLOAT_EQ (bars.getRectangle (5).getHeight(), full);
    EXPECT_FLOAT_EQ (bars.getRectangle (5).getCentreY(), 81.0f);
    EXPECT_FLOAT_EQ (bars.getRectangle (379).getHeight(), full / 2.0f);
    // The neighbouring columns keep the one-unit silence height, which shows a peak only affects
    // its own column.
    EXPECT_FLOAT_EQ (bars.getRectangle (4).getHeight(), 1.0f);
    EXPECT_FLOAT_EQ (bars.getRectangle (6).getHeight(), 1.0f);
}

struct ResampleCase
{
    std::vector<float> peaks;
    int columns;
    std::vector<float> expected;
};

class EditorWaveformResample : public ::testing::TestWithParam<ResampleCase> {};

TEST_P (EditorWaveformResample, EachColumnTakesTheLargestPeakItCovers)
{
    const auto& c = GetParam();
    EXPECT_EQ (WaveformView::resamplePeaks (c.peaks, c.columns), c.expected);
}

// With 3 peaks and 5 columns, columns 0 to 4 read peaks 0, 0, 1, 1 and 2; with no peaks at all,
// every column reads 0.
INSTANTIATE_TEST_SUITE_P (Cases, EditorWaveformResample, ::testing::Values (
    // Fewer peaks than columns: peaks repeat, none is lost.
    ResampleCase { { 0.1f, 0.2f, 0.3f }, 5, { 0.1f, 0.1f, 0.2f, 0.2f, 0.3f } },
    // More peaks than columns: 0-1, 2-4, 5-7.
    ResampleCase { { 0.1f, 0.9f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f }, 3, { 0.9f, 0.4f, 0.7f } },
    ResampleCase { { 0.5f, 1.0f }, 1, { 1.0f } },
    ResampleCase { {}, 2, { 0.0f, 0.0f } }));

//==============================================================================
struct ClickCase
{
    float x;
    int slice;
};

class EditorWaveformClick : public ::testing::TestWithParam<ClickCase> {};

// 10000 samples across 100 px is 100 samples per pixel, so the starts 0, 100, 5000 and 9000 sit at
// x 0, 1, 50 and 90.
TEST_P (EditorWaveformClick, SelectsTheLastSliceStartingAtOrBeforeTheClick)
{
    WaveformView view;
    view.setSize (100, 80);
    // The record is made with no slices and then given uneven starts, so the test does not depend
    // on even spacing.
    view.sample = makeRecord (10000, 0);
    view.sample->sliceStarts = { 0, 100, 5000, 9000 };
    view.sample->order = { 0, 1, 2, 3 };

    std::vector<int> clicked;
    view.onSliceClicked = [&] (int slice) { clicked.push_back (slice); };
    view.mouseDown (widgettest::mouseEvent (view, { GetParam().x, 40.0f }, widgettest::plainButton()));

    EXPECT_EQ (clicked, std::vector<int> { GetParam().slice });
}

INSTANTIATE_TEST_SUITE_P (Positions, EditorWaveformClick, ::testing::Values (
    ClickCase { 0.0f, 0 },
    ClickCase { 0.99f, 0 },    // sample 99
    ClickCase { 1.0f, 1 },     // exactly on the start of slice 1
    ClickCase { 49.99f, 1 },
    ClickCase { 50.0f, 2 },
    ClickCase { 89.99f, 2 },
    ClickCase { 99.0f, 3 },
    ClickCase { 100.0f, 3 })); // the very right edge

// No record, then a record with no slices: both clicks must produce no callback.
TEST (EditorWaveformClick, NothingWithoutSlicesOrCallback)
{
    WaveformView view;
    view.setSize (100, 80);
    int calls = 0;
    view.onSliceClicked = [&] (int) { ++calls; };

    view.mouseDown (widgettest::mouseEvent (view, { 50.0f, 40.0f }, widgettest::plainButton()));
    view.sample = makeRecord (1000, 0);
    view.mouseDown (widgettest::mouseEvent (view, { 50.0f, 40.0f }, widgettest::plainButton()));
    EXPECT_EQ (calls, 0);

    // Slices and no callback: the click is dropped, not made on an empty function.
    view.sample = makeRecord (1000, 2);
    // Calling an empty std::function throws std::bad_function_call, so this checks that the view
    // skips the call.
    view.onSliceClicked = nullptr;
    EXPECT_NO_THROW (view.mouseDown (widgettest::mouseEvent (view, { 50.0f, 40.0f }, widgettest::plainButton())));
}

// With 1000 samples in 2 slices on 100 px, slice 1 starts at x 50; a right click with shift at x
// 75 must still report it.
TEST (EditorWaveformClick, AnyButtonSelects)
{
    WaveformView view;
    view.setSize (100, 80);
    view.sample = makeRecord (1000, 2);
    int last = -1;
    view.onSliceClicked = [&] (int slice) { last = slice; };

    view.mouseDown (widgettest::mouseEvent (view, { 75.0f, 40.0f },
                                            juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (last, 1);
}

//==============================================================================
TEST (EditorWaveformNotes, LabelsFollowTheSliceOrder)
{
    WaveformView view;
    view.sample = makeRecord (16000, 16);

    // With the identity order, slice n sounds on note 36 + n, its position in the order.
    for (int slice = 0; slice < 16; ++slice)
        EXPECT_EQ (view.noteForSlice (slice), 36 + slice);

    // With middle C numbered octave 3, note 36 is named C1, the label of the first position.
    EXPECT_EQ (juce::MidiMessage::getMidiNoteName (view.noteForSlice (0), true, true, 3), "C1");

    std::swap (view.sample->order[0], view.sample->order[1]);
    EXPECT_EQ (view.noteForSlice (0), 37);
    EXPECT_EQ (view.noteForSlice (1), 36);

    // Slice 0 is absent from this order and gets 35, one below the first note; slice 2 appears
    // twice and takes the earlier position.
    view.sample->order = { 2, 2, 3 };   // slice 0 no longer in the order
    EXPECT_EQ (view.noteForSlice (0), 35);
    EXPECT_EQ (view.noteForSlice (2), 36);   // the first position that holds it
}

struct LabelCase
{
    int width, numSamples, slices;
    bool labelled;
};

class EditorWaveformLabels : public ::testing::TestWithParam<LabelCase> {};

// The first render has no slices and the second has c.slices; only the strip rows are compared, so
// a difference can come only from labels.
TEST_P (EditorWaveformLabels, OnlySlicesWiderThanTwentyPixelsAreLabelled)
{
    const auto c = GetParam();
    WaveformView view;
    view.setSize (c.width, 120);
    // Non-zero peaks draw real bars, so both renders share the same band content.
    view.peaks.assign (64, 0.3f);
    view.selectedSlice = -1;

    view.sample = makeRecord (c.numSamples, 0);
    const auto unlabelled = paintAt (view);

    view.sample = makeRecord (c.numSamples, c.slices);
    const auto sliced = paintAt (view);

    const auto stripTop = juce::roundToInt (view.getGeometry().stripTop);
    const auto strip = juce::Rectangle<int> (0, stripTop + 1, c.width, 120 - stripTop - 1);
    EXPECT_EQ (! sameImages (unlabelled.getClippedImage (strip), sliced.getClippedImage (strip)), c.labelled);
}

// The slice width is view width / slices; exactly 20 px is not enough for a label, only wider
// slices get one.
INSTANTIATE_TEST_SUITE_P (Widths, EditorWaveformLabels, ::testing::Values (
    LabelCase { 764, 76400, 16, true },    // 47.75 px
    LabelCase { 764, 76400, 40, false },   // 19.1 px
    LabelCase { 400, 4000, 20, false },    // exactly 20 px
    LabelCase { 420, 4000, 20, true }));   // 21 px

//==============================================================================
TEST (EditorWaveformLiveLayer, SelectedSliceIsTintedAboveTheStrip)
{
    FourSliceView f;
    const auto plain = paintAt (f.view);
    f.view.selectedSlice = 1;
    const auto selected = paintAt (f.view);

    // The tint spans slice 1 (x 100 to 200) from the top to the strip; the label
    // under it changes colour too.
    const auto changed = differingArea (plain, selected);
    // The tint covers slice 1, x 100 to 200, with one pixel of slack on each side for edge
    // antialiasing.
    EXPECT_GE (changed.getX(), 99);
    EXPECT_LE (changed.getRight(), 201);
    EXPECT_EQ (changed.getY(), 0);

    const auto stripTop = juce::roundToInt (f.view.getGeometry().stripTop);
    EXPECT_NE (plain.getPixelAt (150, 4), selected.getPixelAt (150, 4));
    EXPECT_NE (plain.getPixelAt (150, stripTop - 2), selected.getPixelAt (150, stripTop - 2));
    // A strip pixel near the slice's left edge stays the same, so the tint stops at the strip.
    EXPECT_EQ (plain.getPixelAt (105, stripTop + 2), selected.getPixelAt (105, stripTop + 2));
}

TEST (EditorWaveformLiveLayer, ActiveSlicesGetATickAtTheTopOfTheBand)
{
    FourSliceView f;
    std::set<int> asked;
    // The paint asks isSliceActive about each of the four slices, which the recorded set checks.
    f.view.isSliceActive = [&] (int slice) { asked.insert (slice); return false; };
    const auto idle = paintAt (f.view);
    EXPECT_EQ (asked, (std::set<int> { 0, 1, 2, 3 }));

    f.view.isSliceActive = [] (int slice) { return slice == 2; };
    // Only slice 2 is active, so the only difference is its tick at the marker at x 200.
    const auto active = paintAt (f.view);

    // 10 units from the band's top at y = 8, around the marker at x = 200.
    EXPECT_EQ (differingArea (idle, active), juce::Rectangle<int> (198, 8, 4, 10));
}

TEST (EditorWaveformLiveLayer, FirstMarkerSitsThreeUnitsIn)
{
    FourSliceView f;
    // At scale 2 the band top of 8 units is y 16, and the 10-unit tick is 20 px tall.
    f.view.scale = 2.0f;
    const auto idle = paintAt (f.view);
    f.view.isSliceActive = [] (int slice) { return slice == 0; };
    const auto active = paintAt (f.view);

    // Marker at 3 s = 6 px; its glow is 4 s = 8 px wide.
    EXPECT_EQ (differingArea (idle, active), juce::Rectangle<int> (2, 16, 8, 20));
}

struct PlayCase
{
    float position;
    // left and right are inclusive pixel columns; the expected change runs from y 0 down to
    // stripTop.
    int left, right;   // columns the line touches, -1 for none
};

class EditorWaveformPlayLine : public ::testing::TestWithParam<PlayCase> {};

TEST_P (EditorWaveformPlayLine, DrawnFromTheTopToTheStrip)
{
    const auto c = GetParam();
    FourSliceView f;
    const auto still = paintAt (f.view);
    f.view.playPosition = c.position;
    const auto playing = paintAt (f.view);

    const auto changed = differingArea (still, playing);

    // Negative and NaN positions must draw no line at all.
    if (c.left < 0)
    {
        EXPECT_TRUE (changed.isEmpty()) << changed.toString();
        return;
    }

    const auto stripTop = juce::roundToInt (f.view.getGeometry().stripTop);
    EXPECT_EQ (changed, juce::Rectangle<int> (c.left, 0, c.right - c.left + 1, stripTop));
}

// Position 0.5 puts the line at x 200, touching columns 198 to 201; at 0 and 1 the line is clipped
// by the view's left and right edges.
INSTANTIATE_TEST_SUITE_P (Positions, EditorWaveformPlayLine, ::testing::Values (
    PlayCase { -1.0f, -1, -1 },
    PlayCase { std::numeric_limits<float>::quiet_NaN(), -1, -1 },
    PlayCase { 0.0f, 0, 1 },
    PlayCase { 0.5f, 198, 201 },
    PlayCase { 1.0f, 398, 399 }));

TEST (EditorWaveformLiveLayer, NothingLiveWithoutAnOverview)
{
    // Without a record the view shows only the drop hint, and the play position and activity must
    // not add to it.
    WaveformView view;
    view.setSize (400, 120);
    const auto empty = paintAt (view);

    view.playPosition = 0.5f;
    view.isSliceActive = [] (int) { return true; };
    EXPECT_TRUE (sameImages (empty, paintAt (view)));

    // A record without peaks shows the drop hint too, and no slices.
    view.sample = makeRecord (40000, 4);
    // Clearing the cached image forces a rebuild from the new record; without that, the old image
    // would hide the change.
    view.cachedImage = {};
    EXPECT_TRUE (sameImages (empty, paintAt (view)));

    // Only once peaks exist does the view leave the empty state.
    view.peaks.assign (64, 0.5f);
    view.cachedImage = {};
    EXPECT_FALSE (sameImages (empty, paintAt (view)));
}

//==============================================================================
TEST (EditorWaveformCache, ImageHasPhysicalPixelSize)
{
    FourSliceView f;
    // An odd width makes the 1.5x case fall on a half pixel.
    f.view.setSize (301, 120);

    paintAt (f.view, 2.0f);
    EXPECT_EQ (f.view.cachedImage.getWidth(), 602);
    EXPECT_EQ (f.view.cachedImage.getHeight(), 240);

    // 301 × 1.5 = 451.5 is rounded to 452; 120 × 1.5 gives exactly 180.
    paintAt (f.view, 1.5f);   // 451.5 rounds to even
    EXPECT_EQ (f.view.cachedImage.getWidth(), 452);
    EXPECT_EQ (f.view.cachedImage.getHeight(), 180);

    // Each of the three renders has a new physical size, so each builds the image, three in all.
    paintAt (f.view, 0.5f);   // never below one image pixel per view pixel
    EXPECT_EQ (f.view.cachedImage.getWidth(), 301);
    EXPECT_EQ (f.view.cachedImage.getHeight(), 120);
    EXPECT_EQ (f.view.getImageBuildCount(), 3);
}

TEST (EditorWaveformCache, LiveChangesReuseTheImage)
{
    FourSliceView f;
    paintAt (f.view);
    ASSERT_EQ (f.view.getImageBuildCount(), 1);
    // The image is kept so the later renders can be checked to reuse this very image, not just an
    // equal one.
    const auto image = f.view.cachedImage;

    f.view.selectedSlice = 2;
    paintAt (f.view);
    f.view.playPosition = 0.3f;
    paintAt (f.view);
    f.view.isSliceActive = [] (int) { return true; };
    paintAt (f.view);

    // A reorder is a new record over the same audio: the editor keeps the image.
    auto reordered = std::make_shared<SampleData> (*f.view.sample);
    std::swap (reordered->order[0], reordered->order[1]);
    f.view.sample = reordered;
    paintAt (f.view);

    EXPECT_EQ (f.view.getImageBuildCount(), 1);
    EXPECT_TRUE (f.view.cachedImage == image);

    // A one-pixel width change rebuilds the image.
    f.view.setSize (401, 120);
    paintAt (f.view);
    EXPECT_EQ (f.view.getImageBuildCount(), 2);

    f.view.cachedImage = {};   // what the editor does for new audio
    paintAt (f.view);
    EXPECT_EQ (f.view.getImageBuildCount(), 3);
}

TEST (EditorWaveformCache, DroppedImageShowsNewPeaks)
{
    FourSliceView f;
    const auto quiet = paintAt (f.view);

    // New peaks alone do not redraw the bars while a cached image exists.
    f.view.peaks.assign (64, 1.0f);
    EXPECT_TRUE (sameImages (quiet, paintAt (f.view)));   // still the old bars

    f.view.cachedImage = {};
    EXPECT_FALSE (sameImages (quiet, paintAt (f.view)));
}

TEST (EditorWaveformCache, ZeroSizeDrawsNothing)
{
    WaveformView view;
    // With width 0 paint must return before building an image, so cachedImage stays null.
    view.setSize (0, 50);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    view.paint (g);
    EXPECT_TRUE (view.cachedImage.isNull());
}

//==============================================================================
TEST (EditorWaveformScreenshot, States)
{
    const auto sampleRate = 44100.0;
    const auto n = (int) (4.0 * sampleRate);
    // The expected colour of both the play line and the activity ticks.
    const auto line = juce::Colour (WaveformView::accentArgb).brighter (0.35f);

    auto record = std::make_shared<SampleData>();
    record->buffer = std::make_shared<juce::AudioBuffer<float>> (makeLoop (n, sampleRate));
    record->name = "loop";
    // Sixteen even slices of the 4 s loop, each 47.75 px wide on a 764 px view.
    for (int i = 0; i < 16; ++i)
        record->sliceStarts.push_back (n * i / 16);
    record->order = ondel::makeIdentityOrder (16);

    // Empty: the drop hint, glyph and text, in the middle of the panel.
    WaveformView view;
    view.setSize (764, 180);
    const auto empty = paintAt (view);
    kittest::saveScreenshot (empty, "waveform-empty");
    // A level of 100 keeps the dark backdrop and bars out of the ink, leaving the hint's glyph and
    // text.
    const auto hint = inkBounds (empty, 100);
    // The hint must centre on the view's middle, (382, 90) for 764 × 180.
    EXPECT_NEAR (hint.getCentreX(), 382, 4) << hint.toString();
    EXPECT_NEAR (hint.getCentreY(), 90, 2) << hint.toString();

    // Loaded: slice 5 selected, slices 2 and 9 sounding, playing at 40 %.
    view.sample = record;
    view.peaks = makePeakOverview (*record->buffer);
    view.cachedImage = {};
    view.selectedSlice = 5;
    view.isSliceActive = [] (int slice) { return slice == 2 || slice == 9; };
    view.playPosition = 0.4f;
    const auto loaded = paintAt (view);
    kittest::saveScreenshot (loaded, "waveform-16-slices");

    // The play line sits at 0.4 × 764 = 305.6 units, and pixel 305 takes most of its colour.
    EXPECT_COLOUR_NEAR (loaded.getPixelAt (305, 4), line, 20);                    // play line at x 305.6 ...
    EXPECT_GT (kittest::colourDistance (loaded.getPixelAt (305, 170), line), 60);   // ... down to the strip
    // Slice 2's marker is at 2 × 47.75 = 95.5 and slice 9's at 429.75; the small boxes look only
    // at the tick rows near the band's top.
    EXPECT_COLOUR_NEAR (lightest (loaded, { 93, 10, 5, 6 }), line, 20);            // ticks at x 95.5 ...
    EXPECT_COLOUR_NEAR (lightest (loaded, { 427, 10, 5, 6 }), line, 40);           // ... and 429.75, 3/4 over a pixel
    // Slice 3 is not active, so there is no tick near its marker at 143.25.
    EXPECT_GT (kittest::colourDistance (lightest (loaded, { 141, 10, 5, 6 }), line), 60);   // slice 3 is quiet
    // Slice 5 sounds on 36 + 5 = 41, F1, in the text colour because it is selected; slice 4's E1
    // label is in the muted colour.
    EXPECT_COLOUR_NEAR (lightest (loaded, { 239, 162, 47, 18 }), ondel::colours::text(), 24);        // F1, selected
    EXPECT_COLOUR_NEAR (lightest (loaded, { 192, 162, 46, 18 }), ondel::colours::textMuted(), 24);   // E1

    // Positions 0 and 1 swapped, not playing: only their labels and the play line change.
    auto swapped = std::make_shared<SampleData> (*record);
    std::swap (swapped->order[0], swapped->order[1]);
    view.sample = swapped;
    view.playPosition = -1.0f;
    const auto still = paintAt (view);
    kittest::saveScreenshot (still, "waveform-swapped-no-play");

    // The rows above the strip and the 18-row strip itself are compared separately.
    const juce::Rectangle<int> above (0, 0, 764, 162), strip (0, 162, 764, 18);
    const auto lineChange = differingArea (loaded.getClippedImage (above), still.getClippedImage (above));
    const auto labelChange = differingArea (loaded.getClippedImage (strip), still.getClippedImage (strip));
    // Above the strip only the vanished play line around x 305 may change.
    EXPECT_GE (lineChange.getX(), 302) << lineChange.toString();
    EXPECT_LE (lineChange.getRight(), 310) << lineChange.toString();
    EXPECT_FALSE (labelChange.isEmpty());
    // The label change stays within the first two slices, which end at 2 × 47.75 = 95.5.
    EXPECT_LE (labelChange.getRight(), 96) << labelChange.toString();

    // Scale 1.5 on a 2x screen: the line at 458.4 units is three pixels wide about 917.
    view.sample = record;
    view.playPosition = 0.4f;
    // 1146 × 270 is the 764 × 180 view at scale 1.5; on a 2x screen this is 2292 × 540 pixels.
    view.setSize (1146, 270);
    view.scale = 1.5f;
    const auto hidpi = paintAt (view, 2.0f);
    kittest::saveScreenshot (hidpi, "waveform-16-slices-scale1.5-hidpi");
    // 0.4 × 1146 = 458.4 units is 916.8 physical pixels, so columns 916 and 917 carry the line
    // while 912 does not.
    EXPECT_COLOUR_NEAR (hidpi.getPixelAt (916, 8), line, 20);
    EXPECT_COLOUR_NEAR (hidpi.getPixelAt (917, 8), line, 20);
    EXPECT_GT (kittest::colourDistance (hidpi.getPixelAt (912, 8), line), 60);

    // The hint at scale 0.6 stays in the middle.
    WaveformView small;
    // 458 × 108 is about 764 × 180 at scale 0.6, so the hint's centre is expected near (229, 54).
    small.setSize (458, 108);
    small.scale = 0.6f;
    const auto smallEmpty = paintAt (small);
    kittest::saveScreenshot (smallEmpty, "waveform-empty-scale0.6");
    const auto smallHint = inkBounds (smallEmpty, 100);
    EXPECT_NEAR (smallHint.getCentreX(), 229, 3) << smallHint.toString();
    EXPECT_NEAR (smallHint.getCentreY(), 54, 2) << smallHint.toString();
}

} // namespace
