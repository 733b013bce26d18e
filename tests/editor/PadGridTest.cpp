/*
 * Tests for PadGrid, a paged 4 x 4 grid of sample-slice pads, covering its layout, hit testing,
 * paging, press/drag/swap gestures and painting. Each test builds a record with makeRecord, puts a
 * sized grid into the Grid fixture and drives mouse events through the fixture's press, drag and
 * release. Callbacks are logged as strings by Recorder so the tests can compare them in order.
 * Painting tests render with paintAt and compare images with differingArea, ChangedPixels or
 * PadPixels, which sample fixed points of a pad scaled by the grid's scale and the physical pixel
 * density.
 */
#include "editor/PadGrid.h"

#include "kit/Colours.h"
#include "kit/LookAndFeel.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/WidgetTestSupport.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using ondel::PadGrid;
using ondel::SampleData;

// Backdrop colour that every render in these tests is painted over.
const juce::Colour backdrop (0xff17181c);

// Builds a record with one silent mono buffer and numSlices slices starting 100 samples apart, in
// identity order; for example, 3 slices start at 0, 100 and 200.
std::shared_ptr<SampleData> makeRecord (int numSlices)
{
    auto record = std::make_shared<SampleData>();
    // 6400 samples leave room for the largest count used here, 64 slices of 100 samples.
    record->buffer = std::make_shared<juce::AudioBuffer<float>> (1, 64 * 100);
    record->buffer->clear();

    for (int i = 0; i < numSlices; ++i)
        record->sliceStarts.push_back (i * 100);

    record->order = ondel::makeIdentityOrder (numSlices);
    return record;
}

// Renders the component over the backdrop; a physicalScale of 2 gives an image with twice the
// pixels in each direction, which PadPixels and the slice-number test scale their coordinates by.
juce::Image paintAt (juce::Component& component, float physicalScale = 1.0f)
{
    return kittest::renderComponent (component, backdrop, physicalScale);
}

using kittest::differingArea;

/** A pad's rectangle grown to the pixels its anti-aliased edges touch. */
juce::Rectangle<int> padPixels (const PadGrid& grid, int cell)
{
    return grid.getPadBounds (cell).getSmallestIntegerContainer();
}

/** A 240 x 264 grid at scale 1: page buttons 24 px high, cells of 60 px. */
struct Grid
{
    // A negative numSlices leaves the grid without a record, which the hit, page and gesture tests
    // use for the no-record case.
    explicit Grid (int numSlices = 16)
    {
        grid.setSize (240, 264);
        if (numSlices >= 0)
            grid.sample = makeRecord (numSlices);
        // Page 0 is set after the record so that the page buttons' enabled state matches the
        // record's page count.
        grid.setPage (0);
        // No slice is selected, so renders carry no selection outline unless a test sets one.
        grid.selectedSlice = -1;
    }

    juce::Point<float> centreOf (int cell) const  { return grid.getPadBounds (cell).getCentre(); }

    // Stores the press point so that later drag and release events report it as the mouse-down
    // position, as a real gesture would.
    void press (juce::Point<float> at)
    {
        down = at;
        grid.mouseDown (widgettest::mouseEvent (grid, at, widgettest::plainButton(), 1, at));
    }

    void drag (juce::Point<float> to)
    {
        grid.mouseDrag (widgettest::mouseEvent (grid, to, widgettest::plainButton(), 1, down));
    }

    void release (juce::Point<float> at)
    {
        // The release carries no modifier keys, because the button is already up when a mouse-up
        // arrives.
        grid.mouseUp (widgettest::mouseEvent (grid, at, juce::ModifierKeys(), 1, down));
    }

    PadGrid grid;
    juce::Point<float> down;
};

/** What the callbacks report, in order. */
struct Recorder
{
    // Each callback appends one event string, so a test can check both which callbacks fired and
    // the order they fired in.
    explicit Recorder (PadGrid& grid)
    {
        grid.onPadDown = [this] (int pad) { events.push_back ("down " + std::to_string (pad)); };
        grid.onPadUp = [this] (int pad) { events.push_back ("up " + std::to_string (pad)); };
        grid.onSwap = [this] (int a, int b) { events.push_back ("swap " + std::to_string (a) + " " + std::to_string (b)); };
    }

    std::vector<std::string> events;
};

//==============================================================================
TEST (EditorPadGridLayout, ButtonsInTheTopCornersAndTheGridBelow)
{
    PadGrid grid;
    grid.setSize (240, 264);
    // At scale 1 each page button is a 24 px square at the top, and the pads fill the 240 x 240
    // square below.
    EXPECT_EQ (grid.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (grid.nextButton.getBounds(), juce::Rectangle<int> (216, 0, 24, 24));
    EXPECT_EQ (grid.padArea, juce::Rectangle<int> (0, 24, 240, 240));

    // At 1.5 the buttons grow to 36 px and the pad area shrinks to 264 - 36 = 228 px high.
    grid.setScale (1.5f);
    EXPECT_EQ (grid.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 36, 36));
    EXPECT_EQ (grid.nextButton.getBounds(), juce::Rectangle<int> (204, 0, 36, 36));
    EXPECT_EQ (grid.padArea, juce::Rectangle<int> (0, 36, 240, 228));

    grid.setScale (1.0f);
    grid.setSize (30, 10);   // smaller than two buttons
    // The button band is only 10 px high; the previous button keeps its 24 px width and the next
    // button gets the 6 px that remain.
    EXPECT_EQ (grid.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 24, 10));
    EXPECT_EQ (grid.nextButton.getBounds(), juce::Rectangle<int> (24, 0, 6, 10));
    EXPECT_EQ (grid.padArea, juce::Rectangle<int> (0, 10, 30, 0));
}

TEST (EditorPadGridLayout, CellZeroBottomLeftCellFifteenTopRight)
{
    Grid f;
    // Cells are 60 px with the pad inset 3.5 px, so cell 0 starts at y = 24 + 180 + 3.5 = 207.5 in
    // the bottom row.
    EXPECT_EQ (f.grid.getPadBounds (0), juce::Rectangle<float> (3.5f, 207.5f, 53.0f, 53.0f));
    EXPECT_EQ (f.grid.getPadBounds (3), juce::Rectangle<float> (183.5f, 207.5f, 53.0f, 53.0f));
    // Cell 12 starts the top row at y = 24 + 3.5; indices count left to right and then upward.
    EXPECT_EQ (f.grid.getPadBounds (12), juce::Rectangle<float> (3.5f, 27.5f, 53.0f, 53.0f));
    EXPECT_EQ (f.grid.getPadBounds (15), juce::Rectangle<float> (183.5f, 27.5f, 53.0f, 53.0f));
}

//==============================================================================
struct HitCase
{
    int slices, page;
    float x, y;
    // Expected slice index counted across pages, so page 1 cell 0 is 16; -1 means no pad.
    int pad;
};

class EditorPadGridHit : public ::testing::TestWithParam<HitCase> {};

TEST_P (EditorPadGridHit, PadAtPoint)
{
    const auto c = GetParam();
    Grid f (c.slices);
    f.grid.setPage (c.page);
    EXPECT_EQ (f.grid.padAtPoint ({ c.x, c.y }), c.pad);
}

// The right edge is 3.5 + 53 = 56.5, which lies outside the pad, so the hit area is half-open.
// With 5 slices, cell 4 at (30, 174) is valid but cell 5 is not.
INSTANTIATE_TEST_SUITE_P (Points, EditorPadGridHit, ::testing::Values (
    HitCase { 16, 0, 30.0f, 234.0f, 0 },      // bottom left
    HitCase { 16, 0, 210.0f, 54.0f, 15 },     // top right
    HitCase { 16, 0, 90.0f, 174.0f, 5 },
    HitCase { 16, 0, 3.5f, 207.5f, 0 },       // the pad's top-left corner is inside
    HitCase { 16, 0, 56.5f, 234.0f, -1 },     // its right edge is not
    HitCase { 16, 0, 60.0f, 234.0f, -1 },     // gap between pads
    HitCase { 16, 0, 30.0f, 10.0f, -1 },      // the button band
    HitCase { 16, 0, -5.0f, 234.0f, -1 },     // outside
    HitCase { 5, 0, 30.0f, 174.0f, 4 },
    HitCase { 5, 0, 90.0f, 174.0f, -1 },      // beyond the slice count
    HitCase { 17, 1, 30.0f, 234.0f, 16 },     // page 2, bottom left
    HitCase { 17, 1, 90.0f, 234.0f, -1 },
    HitCase { 64, 3, 210.0f, 54.0f, 63 },
    HitCase { -1, 0, 30.0f, 234.0f, -1 }));   // no record

//==============================================================================
struct PageCase
{
    int slices;   // -1: no record
    int pages;
    // The page asked for, and the page the grid shows after clamping to the range that exists.
    int requested, page;
    bool prevEnabled, nextEnabled;
};

class EditorPadGridPages : public ::testing::TestWithParam<PageCase> {};

TEST_P (EditorPadGridPages, PagesAndButtons)
{
    const auto c = GetParam();
    Grid f (c.slices);
    EXPECT_EQ (f.grid.getNumPages(), c.pages);

    f.grid.setPage (c.requested);
    EXPECT_EQ (f.grid.page, c.page);
    EXPECT_EQ (f.grid.prevButton.isEnabled(), c.prevEnabled);
    EXPECT_EQ (f.grid.nextButton.isEnabled(), c.nextEnabled);
}

// The page count is the slice count divided by 16 and rounded up, but never less than 1; for
// example, 33 slices give 3 pages. Requests of 9 and -2 clamp to the last and first page.
INSTANTIATE_TEST_SUITE_P (Counts, EditorPadGridPages, ::testing::Values (
    PageCase { -1, 1, 0, 0, false, false },
    PageCase { -1, 1, 3, 0, false, false },
    PageCase { 0, 1, 0, 0, false, false },
    PageCase { 16, 1, 1, 0, false, false },
    PageCase { 17, 2, 0, 0, false, true },
    PageCase { 17, 2, 1, 1, true, false },
    PageCase { 33, 3, 1, 1, true, true },
    PageCase { 64, 4, 9, 3, true, false },
    PageCase { 64, 4, -2, 0, false, true }));

TEST (EditorPadGridPages, ButtonsTurnThePage)
{
    // 40 slices make 3 pages, so two clicks reach the last page and disable the next button.
    Grid f (40);
    widgettest::click (f.grid.nextButton);
    EXPECT_EQ (f.grid.page, 1);
    widgettest::click (f.grid.nextButton);
    EXPECT_EQ (f.grid.page, 2);
    EXPECT_FALSE (f.grid.nextButton.isEnabled());
    widgettest::click (f.grid.prevButton);
    EXPECT_EQ (f.grid.page, 1);
}

TEST (EditorPadGridPages, ButtonsDisabledAtConstruction)
{
    PadGrid grid;
    EXPECT_FALSE (grid.prevButton.isEnabled());
    EXPECT_FALSE (grid.nextButton.isEnabled());
    EXPECT_EQ (grid.prevButton.getButtonText(), "<");
    EXPECT_EQ (grid.nextButton.getButtonText(), ">");
    EXPECT_TRUE (grid.prevButton.isVisible());
    EXPECT_EQ (grid.prevButton.getParentComponent(), &grid);
}

TEST (EditorPadGridPages, FewerSlicesMoveToTheLastPageThatExists)
{
    Grid f (64);
    f.grid.setPage (2);

    // What the editor does with each new record.
    f.grid.sample = makeRecord (20);
    // Re-setting the current page clamps it to the new count: 20 slices give 2 pages, so page 2
    // becomes page 1.
    f.grid.setPage (f.grid.page);
    EXPECT_EQ (f.grid.page, 1);
    EXPECT_FALSE (f.grid.nextButton.isEnabled());

    f.grid.sample = nullptr;
    // With no record there is one page, so the grid falls back to page 0.
    f.grid.setPage (f.grid.page);
    EXPECT_EQ (f.grid.page, 0);
    EXPECT_FALSE (f.grid.prevButton.isEnabled());
}

//==============================================================================
TEST (EditorPadGridGesture, ClickPressesAndReleasesWithoutSwap)
{
    Grid f;
    Recorder r (f.grid);
    f.press (f.centreOf (5));
    EXPECT_EQ (f.grid.pressedPad, 5);
    f.release (f.centreOf (5));
    EXPECT_EQ (r.events, std::vector<std::string> ({ "down 5", "up 5" }));
    // A plain click fires down and up for the same pad, and the release clears pressedPad.
    EXPECT_EQ (f.grid.pressedPad, -1);
}

TEST (EditorPadGridGesture, APressThatLosesItsMouseUpIsReleasedOnceWithoutASwap)
{
    // Each case ends the press in a different way without a mouse-up, and gives the events
    // expected right after that.
    struct Case { const char* name; std::function<void (juce::Component& parent, std::unique_ptr<Grid>& f)> lose; std::vector<std::string> events; };
    const Case cases[] {
        { "hidden", [] (auto&, auto& f) { f->grid.setVisible (false); }, { "down 5", "up 5" } },
        { "taken out of its parent", [] (auto& parent, auto& f) { parent.removeChildComponent (&f->grid); }, { "down 5", "up 5" } },
        { "destroyed", [] (auto&, auto& f) { f.reset(); }, { "down 5", "up 5" } },
        { "pressed again first", [] (auto&, auto& f) { f->press (f->centreOf (6)); }, { "down 5", "up 5", "down 6" } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        juce::Component parent;
        auto f = std::make_unique<Grid>();
        Recorder r (f->grid);
        parent.addAndMakeVisible (f->grid);
        f->press (f->centreOf (5));
        // Moving from the centre of pad 5 to the centre of pad 9 is 60 px straight up, well past
        // the drag threshold, so pad 9 becomes the drag target before the press is lost.
        f->drag (f->centreOf (9));

        k.lose (parent, f);
        EXPECT_EQ (r.events, k.events);

        // A destroyed grid has no late mouse-up to check.
        if (f == nullptr)
            continue;

        // The mouse-up that comes late ends only a press still held, and swaps nothing.
        const auto held = f->grid.pressedPad;
        // Losing the press has cleared the drag target, which is why the late release swaps
        // nothing.
        EXPECT_EQ (f->grid.dragTarget, -1);
        f->release (f->down);
        auto expected = k.events;

        // Only a press still held gets an up, for example the second press on pad 6 in the
        // pressed-again case.
        if (held >= 0)
            expected.push_back ("up " + std::to_string (held));

        EXPECT_EQ (r.events, expected);
    }
}

struct DragCase
{
    float startX, endX;   // along the bottom row, y = 234
    std::vector<std::string> events;
};

class EditorPadGridDrag : public ::testing::TestWithParam<DragCase> {};

// Every case also requires the drag target to be cleared after the release.
TEST_P (EditorPadGridDrag, SwapsOnlyAfterNinePixelsOntoAnotherPad)
{
    const auto& c = GetParam();
    Grid f;
    Recorder r (f.grid);
    f.press ({ c.startX, 234.0f });
    f.drag ({ c.endX, 234.0f });
    f.release ({ c.endX, 234.0f });
    EXPECT_EQ (r.events, c.events);
    EXPECT_EQ (f.grid.dragTarget, -1);
}

// Distances are measured from the press point, not from the pad edge. From 56 to 64 is 8 px and no
// swap follows; from 55 to 64 is 9 px, which swaps pads 0 and 1.
INSTANTIATE_TEST_SUITE_P (Distances, EditorPadGridDrag, ::testing::Values (
    // Pad 0 ends at 56.5, pad 1 starts at 63.5.
    DragCase { 56.0f, 64.0f, { "down 0", "up 0" } },               // 8 px onto pad 1
    DragCase { 55.0f, 64.0f, { "down 0", "up 0", "swap 0 1" } },   // 9 px
    DragCase { 30.0f, 60.0f, { "down 0", "up 0" } },               // into the gap
    DragCase { 10.0f, 50.0f, { "down 0", "up 0" } },               // back on the same pad
    DragCase { 30.0f, 210.0f, { "down 0", "up 0", "swap 0 3" } },
    DragCase { 30.0f, 260.0f, { "down 0", "up 0" } },              // outside the grid
    DragCase { 60.0f, 90.0f, {} }));                               // pressed in a gap

TEST (EditorPadGridGesture, DragTargetFollowsTheMouseOnceItMovedNinePixels)
{
    Grid f;
    f.press ({ 55.0f, 234.0f });

    // 63 - 55 = 8 px, just short of the threshold.
    f.drag ({ 63.0f, 234.0f });   // 8 px
    EXPECT_EQ (f.grid.dragTarget, -1);
    f.drag ({ 64.0f, 234.0f });   // 9 px, over pad 1
    EXPECT_EQ (f.grid.dragTarget, 1);
    // After the threshold has been crossed the target follows the pointer each time: a gap clears
    // it, and so does the pad that was pressed.
    f.drag ({ 60.0f, 234.0f });   // the gap
    EXPECT_EQ (f.grid.dragTarget, -1);
    f.drag ({ 30.0f, 234.0f });   // back over the pressed pad
    EXPECT_EQ (f.grid.dragTarget, -1);
    f.drag ({ 90.0f, 174.0f });
    // (90, 174) is the centre of cell 5.
    EXPECT_EQ (f.grid.dragTarget, 5);
}

TEST (EditorPadGridGesture, NoRecordNoCallbacks)
{
    Grid f (-1);
    Recorder r (f.grid);
    f.press (f.centreOf (0));
    f.drag (f.centreOf (1));
    f.release (f.centreOf (1));
    EXPECT_TRUE (r.events.empty());
}

TEST (EditorPadGridGesture, PadsBeyondTheSliceCountDoNotReact)
{
    Grid f (17);
    f.grid.setPage (1);
    Recorder r (f.grid);
    // On page 1 with 17 slices, cell 1 would be index 17, which is past the count, so neither its
    // press nor its release reports anything.
    f.press (f.centreOf (1));   // index 17
    f.release (f.centreOf (1));
    f.press (f.centreOf (0));   // index 16
    f.release (f.centreOf (0));
    EXPECT_EQ (r.events, std::vector<std::string> ({ "down 16", "up 16" }));
}

TEST (EditorPadGridGesture, EmptyCallbacksAreFine)
{
    // No callbacks are assigned here; the gesture must still end and clear pressedPad.
    Grid f;
    f.press (f.centreOf (0));
    f.drag (f.centreOf (2));
    f.release (f.centreOf (2));
    EXPECT_EQ (f.grid.pressedPad, -1);
}

//==============================================================================
TEST (EditorPadGridDisplay, ActivityIsAskedBySliceNotByPad)
{
    Grid f (6);
    f.grid.sample->order = { 5, 1, 2, 3, 4, 0 };
    std::multiset<int> asked;
    // The multiset records every call, so the equality below also checks that each slice is asked
    // exactly once per paint.
    f.grid.isActive = [&] (int slice) { asked.insert (slice); return false; };
    const auto idle = paintAt (f.grid);
    EXPECT_EQ (asked, (std::multiset<int> { 0, 1, 2, 3, 4, 5 }));

    // Slice 0 sounds: the pad at position 5 lights.
    f.grid.isActive = [] (int slice) { return slice == 0; };
    const auto lit = paintAt (f.grid);
    const auto changed = differingArea (idle, lit);
    EXPECT_FALSE (changed.isEmpty());
    // Slice 0 sits at position 5 in this order, so only that pad may change when slice 0 sounds.
    EXPECT_TRUE (padPixels (f.grid, 5).contains (changed)) << changed.toString();
}

TEST (EditorPadGridDisplay, SelectedSliceOutlineFollowsTheOrder)
{
    Grid f;
    // After the swap slice 0 sits at position 3, so selecting slice 0 must outline pad 3 and not
    // pad 0.
    std::swap (f.grid.sample->order[0], f.grid.sample->order[3]);
    const auto plain = paintAt (f.grid);

    f.grid.selectedSlice = 0;
    const auto selected = paintAt (f.grid);
    const auto changed = differingArea (plain, selected);
    EXPECT_FALSE (changed.isEmpty());
    EXPECT_TRUE (padPixels (f.grid, 3).contains (changed)) << changed.toString();
}

TEST (EditorPadGridDisplay, DragTargetGetsTheOutline)
{
    Grid f;
    f.grid.selectedSlice = 0;
    f.press (f.centreOf (0));
    const auto pressed = paintAt (f.grid);
    f.drag (f.centreOf (6));
    const auto dragging = paintAt (f.grid);

    // Both renders hold the same press on pad 0; the only difference allowed is inside pad 6, the
    // drag target.
    const auto changed = differingArea (pressed, dragging);
    EXPECT_FALSE (changed.isEmpty());
    EXPECT_TRUE (padPixels (f.grid, 6).contains (changed)) << changed.toString();
}

TEST (EditorPadGridDisplay, MovedSlicesAreNamedOnTheirPads)
{
    Grid f;
    const auto identity = paintAt (f.grid);
    std::swap (f.grid.sample->order[0], f.grid.sample->order[1]);
    const auto swapped = paintAt (f.grid);

    // "S2" on pad 0 and "S1" on pad 1, at their top right; nothing elsewhere.
    const auto changed = differingArea (identity, swapped);
    const auto topRightOf = [&] (int cell)
    {
        const auto pad = padPixels (f.grid, cell);
        // Keeps the right half and the top half of the pad.
        return pad.withLeft (pad.getCentreX()).withBottom (pad.getCentreY());
    };
    EXPECT_TRUE (topRightOf (0).getUnion (topRightOf (1)).contains (changed)) << changed.toString();
    // Each of the two pads must change somewhere in its own top-right quarter.
    EXPECT_FALSE (differingArea (identity.getClippedImage (topRightOf (0)), swapped.getClippedImage (topRightOf (0))).isEmpty());
    EXPECT_FALSE (differingArea (identity.getClippedImage (topRightOf (1)), swapped.getClippedImage (topRightOf (1))).isEmpty());
}

TEST (EditorPadGridDisplay, PageTextOnlyWithMoreThanSixteenSlices)
{
    Grid sixteen (16), seventeen (17);
    const auto a = paintAt (sixteen.grid);
    const auto b = paintAt (seventeen.grid);

    // Page 1 of 17 shows the same pads; the text sits between the buttons
    // (whose enabled state differs as well).
    const auto band = juce::Rectangle<int> (24, 0, 192, 24);
    EXPECT_FALSE (differingArea (a.getClippedImage (band), b.getClippedImage (band)).isEmpty());
    const auto pads = seventeen.grid.padArea;
    // The first page of 17 slices shows the same 16 pads as 16 slices, so the pad area must match
    // pixel for pixel.
    EXPECT_TRUE (differingArea (a.getClippedImage (pads), b.getClippedImage (pads)).isEmpty());
}

TEST (EditorPadGridDisplay, PadsWithoutASliceAreDrawnPlain)
{
    // Without a record every pad looks like a pad past the slice count.
    Grid none (-1), one (1);
    const auto a = paintAt (none.grid);
    const auto b = paintAt (one.grid);
    const auto changed = differingArea (a, b);
    EXPECT_FALSE (changed.isEmpty());
    // One slice changes only pad 0, so every other pad with no record looks the same as a pad past
    // the slice count.
    EXPECT_TRUE (padPixels (one.grid, 0).contains (changed)) << changed.toString();
}

//==============================================================================
/** Where a render shows a pad's parts, at a physical pixel scale: the dot in its
    top-left corner, the note name at its bottom left, a slice number at its top
    right and its outline along the left edge. */
struct PadPixels
{
    PadPixels (const PadGrid& grid, const juce::Image& image, int cell, float physical = 1.0f)
    {
        // Every offset below is in scale units, multiplied by the grid's scale and then by the
        // physical density.
        const auto s = grid.scale;
        const auto r = grid.getPadBounds (cell);
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * physical), (int) (y * physical)); };
        const auto area = [&] (juce::Rectangle<float> a) { return (a * physical).getSmallestIntegerContainer(); };

        // The dot is sampled 7 units in from the pad's top-left corner, and the body 10 units to
        // the right of it on the same row.
        dot = at (r.getX() + 7.0f * s, r.getY() + 7.0f * s);
        body = at (r.getX() + 17.0f * s, r.getY() + 7.0f * s);
        // The label area is the pad less 6 units at the sides and 4 at the top and bottom. The
        // name is read from its bottom-left quarter and the number from its top third on the right
        // half.
        const auto label = r.reduced (6.0f * s, 4.0f * s);
        name = kittest::lightest (image, area (label.withTrimmedTop (label.getHeight() / 2.0f).withWidth (label.getWidth() / 2.0f)));
        number = kittest::lightest (image, area (label.withHeight (label.getHeight() / 3.0f).withTrimmedLeft (label.getWidth() / 2.0f)));
        // A strip 3 units wide and 10 high that straddles the pad's left edge at mid height.
        const auto edge = kittest::lightest (image, area ({ r.getX() - s, r.getCentreY() - 5.0f * s, 3.0f * s, 10.0f * s }));
        // Red minus blue of the lightest pixel in the strip; in the tests below a selection or
        // drag-target outline gives more than 40 and a plain edge less than 20.
        outlineWarmth = (int) edge.getRed() - (int) edge.getBlue();
    }

    juce::Colour dot, body, name, number;
    int outlineWarmth;
};

TEST (EditorPadGridScreenshot, States)
{
    qx::LookAndFeel lookAndFeel (juce::Colour (0xffeaa964));
    // Expected colour of a lit dot: halfway between a fixed colour and theme colour 7.
    const auto litDot = juce::Colour (0xffd08a52).interpolatedWith (qx::theme::colour (7), 0.5f);

    {
        // No record: plain pads with their note names, no dots.
        PadGrid grid;
        grid.setLookAndFeel (&lookAndFeel);
        grid.setSize (240, 264);
        const auto image = paintAt (grid);
        kittest::saveScreenshot (image, "pads-empty");
        grid.setLookAndFeel (nullptr);

        for (const auto cell : { 0, 15 })
        {
            const PadPixels pad (grid, image, cell);
            // With no record the dot point has the body colour, because no dot is drawn.
            EXPECT_COLOUR_NEAR (pad.dot, pad.body, 2);
            EXPECT_COLOUR_NEAR (pad.name, qx::theme::colour (14), 24);
        }
    }

    {
        // Slice 5 selected (pad 5 outlined), slices 2 and 9 sounding (lit dots, light names).
        Grid f (16);
        f.grid.setLookAndFeel (&lookAndFeel);
        f.grid.selectedSlice = 5;
        f.grid.isActive = [] (int slice) { return slice == 2 || slice == 9; };
        const auto image = paintAt (f.grid);
        kittest::saveScreenshot (image, "pads-16-selected-active");

        // Cells 2 and 9 hold slices 2 and 9 in identity order, the two that sound.
        for (const auto cell : { 2, 9 })
        {
            SCOPED_TRACE (cell);
            const PadPixels pad (f.grid, image, cell);
            EXPECT_COLOUR_NEAR (pad.dot, litDot, 3);
            EXPECT_COLOUR_NEAR (pad.name, qx::theme::colour (7), 24);
        }

        const PadPixels quiet (f.grid, image, 3), selected (f.grid, image, 5);
        // Pad 3 is silent but still has a slice, so its dot stands out from the body.
        EXPECT_GT (kittest::colourDistance (quiet.dot, quiet.body), 20);
        EXPECT_COLOUR_NEAR (quiet.name, qx::theme::colour (14), 24);
        EXPECT_GT (selected.outlineWarmth, 40);
        EXPECT_LT (quiet.outlineWarmth, 20);

        // At 2x, after swapping positions 0 and 1 and while dragging pad 10 onto 14:
        // slice numbers on pads 0 and 1 only, and pad 14 outlined.
        std::swap (f.grid.sample->order[0], f.grid.sample->order[1]);
        f.press (f.centreOf (10));
        f.drag (f.centreOf (14));
        const auto dragging = paintAt (f.grid, 2.0f);
        kittest::saveScreenshot (dragging, "pads-16-swapped-dragging-hidpi");
        f.grid.setLookAndFeel (nullptr);

        // At 2x the sampling points are doubled through PadPixels' physical argument.
        EXPECT_COLOUR_NEAR (PadPixels (f.grid, dragging, 0, 2.0f).number, qx::theme::colour (14), 24);
        EXPECT_COLOUR_NEAR (PadPixels (f.grid, dragging, 1, 2.0f).number, qx::theme::colour (14), 24);
        // Pad 3 kept its own slice, so its number area stays far from the text colour.
        EXPECT_GT (kittest::colourDistance (PadPixels (f.grid, dragging, 3, 2.0f).number, qx::theme::colour (14)), 40);
        EXPECT_GT (PadPixels (f.grid, dragging, 14, 2.0f).outlineWarmth, 40);
        // The pressed pad 10 is not outlined; only the target 14 is.
        EXPECT_LT (PadPixels (f.grid, dragging, 10, 2.0f).outlineWarmth, 20);
    }

    {
        // 40 slices over three pages; the last holds eight. Slice 38 is selected and
        // plays from position 17 (page 2, cell 1).
        Grid f (40);
        f.grid.setLookAndFeel (&lookAndFeel);
        f.grid.sample->order = ondel::makeIdentityOrder (40);
        // Slice 38 moves to position 17 and slice 17 moves to position 38.
        std::swap (f.grid.sample->order[17], f.grid.sample->order[38]);
        f.grid.selectedSlice = 38;
        kittest::saveScreenshot (paintAt (f.grid), "pads-40-page1");
        f.grid.setPage (1);
        const auto page2 = paintAt (f.grid);
        kittest::saveScreenshot (page2, "pads-40-page2");
        f.grid.setPage (2);
        const auto page3 = paintAt (f.grid);
        kittest::saveScreenshot (page3, "pads-40-page3");

        // Page 2 cell 1 is position 16 + 1 = 17, which holds the selected slice 38.
        EXPECT_GT (PadPixels (f.grid, page2, 1).outlineWarmth, 40);
        // On page 3, cell 7 is position 39, the last slice, and cell 8 is position 40, past the
        // count.
        const PadPixels last (f.grid, page3, 7), past (f.grid, page3, 8);
        EXPECT_GT (kittest::colourDistance (last.dot, last.body), 20);
        EXPECT_COLOUR_NEAR (past.dot, past.body, 2);

        // The page text between the buttons.
        EXPECT_GT (kittest::lightest (page3, { 100, 4, 40, 16 }).getRed(), 100);

        // 1.5 times the 240 x 264 size, so at scale 1.5 the buttons are 36 px and the cells 90 px.
        f.grid.setSize (360, 396);
        f.grid.setScale (1.5f);
        const auto large = paintAt (f.grid);
        kittest::saveScreenshot (large, "pads-40-page3-scale1.5");
        f.grid.setLookAndFeel (nullptr);

        const PadPixels largeLast (f.grid, large, 7), largePast (f.grid, large, 8);
        EXPECT_GT (kittest::colourDistance (largeLast.dot, largeLast.body), 20);
        EXPECT_COLOUR_NEAR (largePast.dot, largePast.body, 2);
    }
}

/** The pixels in which two renders of one size differ. */
struct ChangedPixels
{
    // Both images must have the same size; only a's dimensions are read.
    ChangedPixels (const juce::Image& a, const juce::Image& b) : width (a.getWidth()), height (a.getHeight())
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                on.push_back (kittest::colourDistance (da.getPixelColour (x, y), db.getPixelColour (x, y)) > 2);
    }

    bool at (int x, int y) const
    {
        // Points outside the image count as unchanged, so the neighbour lookups in countIn need no
        // bounds checks.
        return x >= 0 && y >= 0 && x < width && y < height && on[(size_t) (y * width + x)];
    }

    /** The pixels set in an area; with `other`, only those on or next to one of its pixels. */
    int countIn (juce::Rectangle<int> area, const ChangedPixels* other = nullptr) const
    {
        // Tests the 3 x 3 block around the point; for example, a pixel at (10, 10) is near other
        // if any of x 9..11, y 9..11 is set there.
        const auto nearOther = [&] (int x, int y)
        {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (other->at (x + dx, y + dy))
                        return true;
            return false;
        };

        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += at (x, y) && (other == nullptr || nearOther (x, y)) ? 1 : 0;
        return n;
    }

    int width, height;
    std::vector<bool> on;
};

// In the editor the grid is 180 units square, so a pad is 38 x 32 units and a
// two-digit slice number at its top right reaches past the middle.
TEST (EditorPadGridScreenshot, SliceNumbersStayClearOfTheDotAtEveryScale)
{
    qx::LookAndFeel lookAndFeel (juce::Colour (0xffeaa964));

    const auto identity = makeRecord (64);
    const auto moved = makeRecord (64);
    for (int p = 0; p < 64; ++p)
        moved->order[(size_t) p] = (p + 9) % 64;   // the first pad names S10; every number shows once

    struct Case { float scale, physical; };
    for (const auto k : { Case { 0.6f, 1.0f }, Case { 1.0f, 1.0f }, Case { 1.5f, 1.0f }, Case { 2.5f, 1.0f }, Case { 1.0f, 2.0f } })
    {
        const auto name = "scale" + juce::String (k.scale) + (k.physical > 1.0f ? "-hidpi" : "");
        SCOPED_TRACE (name);

        PadGrid grid;
        grid.setLookAndFeel (&lookAndFeel);
        // A square 180 units wide at the given scale, rounded to whole pixels; for example, scale
        // 0.6 gives 108 px.
        grid.setSize (juce::roundToInt (180.0f * k.scale), juce::roundToInt (180.0f * k.scale));
        grid.setScale (k.scale);
        grid.selectedSlice = -1;

        // The dots are what a record adds to plain pads; the slice numbers are
        // what a moved order adds to that.
        const auto plain = paintAt (grid, k.physical);
        grid.sample = identity;
        // The dot pixels are taken once, on page 0, and used as the reference for every page.
        const ChangedPixels dots (plain, paintAt (grid, k.physical));

        for (int page = 0; page < 4; ++page)
        {
            grid.sample = identity;
            grid.setPage (page);
            // Identity and moved renders of the same page differ only in the slice numbers the
            // moved order adds.
            const auto unnamed = paintAt (grid, k.physical);
            grid.sample = moved;
            const auto named = paintAt (grid, k.physical);
            const ChangedPixels numbers (unnamed, named);

            for (int cell = 0; cell < 16; ++cell)
            {
                const auto index = cell + 16 * page;
                // The trace names the slice one-based, so position 0, which holds slice 9, shows
                // as S10.
                SCOPED_TRACE ("S" + juce::String (moved->order[(size_t) index] + 1).toStdString());
                const auto pad = (grid.getPadBounds (cell) * k.physical).getSmallestIntegerContainer();
                // Every pad must have dot pixels and number pixels of its own.
                EXPECT_GT (dots.countIn (pad), 0);
                EXPECT_GT (numbers.countIn (pad), 0);
                // No number pixel may lie on a dot pixel or touch one.
                EXPECT_EQ (numbers.countIn (pad, &dots), 0);
            }

            if (page == 0)
                kittest::saveScreenshot (named, "pads-slice-numbers-" + name);
        }

        grid.setLookAndFeel (nullptr);
    }
}

} // namespace
