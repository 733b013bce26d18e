/*
 * Checks where the layout solver puts things. buildLayoutResult turns a Spec of title, source
 * items, work panels and bands into a design size and a Result of placed cells, sections,
 * captions, group headers and diagnostics. placeNode and placeCellRow place one node or one cell
 * row inside a given rectangle. The design cases trace a fixed frame (12 side margins, content
 * from y 48, 86 units of chrome in height, sizes rounded up to 8) and how slack is shared across
 * rows, columns and strips. The fixture cases apply a Result to JUCE components through place, and
 * tagParameterView's property tags are checked last.
 */
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/layout/LayoutResult.h"

#include "tests/kit/LayoutTestSupport.h"

#include <cmath>

namespace
{
using namespace qx::layout;
using namespace layouttest;
using S = SizeClass;
using Rect = juce::Rectangle<float>;

// Compares a rectangle with x, y, width and height within 1e-3, evaluating actual only once; the
// do/while lets a use end with a semicolon like any statement.
#define EXPECT_RECT(actual, x, y, w, h) \
    do { const auto r_ = (actual); \
         EXPECT_NEAR (r_.getX(), (x), 1.0e-3); EXPECT_NEAR (r_.getY(), (y), 1.0e-3); \
         EXPECT_NEAR (r_.getWidth(), (w), 1.0e-3); EXPECT_NEAR (r_.getHeight(), (h), 1.0e-3); } while (false)

const PlacedCell& cell (const Result& result, const juce::String& name)
{
    // A missing name records a failure but returns a static default cell, so the test's later
    // expectations still run rather than dereferencing null.
    static const PlacedCell none;
    auto* c = result.findCell (name);
    EXPECT_NE (c, nullptr) << name;
    return c != nullptr ? *c : none;
}

const PlacedSection& section (const Result& result, const juce::String& key)
{
    static const PlacedSection none;

    // Returns the first section with the key; sections are stored in placement order.
    for (const auto& s : result.sections)
        if (s.key == key)
            return s;

    ADD_FAILURE() << "no section " << key;
    return none;
}

Node knobSection (const juce::String& key, int count, S size, S knobSize)
{
    std::vector<Cell> row;

    for (int i = 0; i < count; ++i)
        row.push_back ({ key + juce::String (i), 1, CellKind::Knob, {}, false });

    return Node::section (key, key, { CellRow (size, row, knobSize) });
}

/** A section of the given natural height: 36 plus Strip rows of 40. */
Node stripSection (const juce::String& key, int rows)
{
    std::vector<CellRow> r;

    // One span-1 toggle per Strip row, measured at Small knob width, so the section is 24 + 64 =
    // 88 wide.
    for (int i = 0; i < rows; ++i)
        r.push_back (CellRow (S::Strip, { { key + juce::String (i), 1, CellKind::Toggle, {}, false } }, S::Small));

    return Node::section (key, key, r);
}

bool finite (Rect r)
{
    // Used to show that zero widths or spans produce no NaN or infinity.
    return std::isfinite (r.getX()) && std::isfinite (r.getY())
        && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
}

float labelWidth (const juce::String& text)
{
    // Expected title-bar widths are built from this measure of the UI typeface at 10.5, plain.
    return qx::theme::textWidth (qx::theme::makeFont (qx::theme::uiTypeface(), 10.5f, juce::Font::plain), text);
}

//==============================================================================
TEST (KitLayoutPlace, ProductDescriptionSolvesToItsDesign)
{
    const auto result = buildLayoutResult (productSpec());

    EXPECT_EQ (result.width, 976);
    EXPECT_EQ (result.height, 776);
    EXPECT_TRUE (result.diagnostics.isEmpty()) << result.diagnostics.joinIntoString ("; ");

    // The source band spans the inner width at y 48 and is 40 high. Its items start 8 in (x 20, y
    // 56), are 24 high and sit 4 apart: load ends at 84, info runs from 88 to 784, and random ends
    // at 956, 8 short of the band's right edge at 964.
    EXPECT_RECT (cell (result, "$source").bounds, 12, 48, 952, 40);
    EXPECT_RECT (cell (result, "load").bounds, 20, 56, 64, 24);
    EXPECT_RECT (cell (result, "info").bounds, 88, 56, 696, 24);
    EXPECT_RECT (cell (result, "clear").bounds, 788, 56, 24, 24);
    EXPECT_RECT (cell (result, "clean").bounds, 816, 56, 64, 24);
    EXPECT_RECT (cell (result, "random").bounds, 884, 56, 72, 24);
    EXPECT_EQ (cell (result, "clear").kind, CellKind::IconButton);
    EXPECT_EQ (cell (result, "info").kind, CellKind::View);

    // The work area starts one gap below the source band, 48 + 40 + 8 = 96. The pads panel is 180
    // square, and wave takes what it and a gap of 8 leave: 952 - 180 - 8 = 764.
    EXPECT_RECT (cell (result, "$work").bounds, 12, 96, 952, 180);
    EXPECT_RECT (cell (result, "wave").bounds, 12, 96, 764, 180);
    EXPECT_RECT (cell (result, "pads").bounds, 784, 96, 180, 180);

    struct Row { const char* key; float x, y, w, h; };
    // Bands begin at 96 + 180 + 8 = 284; the last ends at 738, leaving 38 of the 776 below.
    const Row sections[] {
        { "play", 12, 284, 257, 152 },      { "performance", 277, 284, 687, 152 },
        { "colour", 12, 444, 280, 112 },    { "delay", 12, 564, 280, 174 },
        { "options", 300, 444, 504, 125 },  { "filter", 300, 577, 280, 161 },
        { "slice", 588, 577, 216, 161 },    { "amp", 812, 444, 152, 160 },
        { "output", 812, 612, 152, 126 },
    };

    ASSERT_EQ (result.sections.size(), std::size (sections));

    Rect band;

    for (size_t i = 0; i < std::size (sections); ++i)
    {
        const auto& row = sections[i];
        SCOPED_TRACE (row.key);
        const auto& placed = result.sections[i];
        EXPECT_EQ (placed.key, juce::String (row.key));   // in placement order
        EXPECT_RECT (placed.bounds, row.x, row.y, row.w, row.h);
        EXPECT_EQ (placed.diceCell, juce::String (row.key) + "$dice");
        // Each dice button is 18 square, 30 in from the section's right edge and 3 down, and is
        // kept out of the section's own cellNames.
        EXPECT_RECT (cell (result, placed.diceCell).bounds, row.x + row.w - 30, row.y + 3, 18, 18);
        EXPECT_EQ (cell (result, placed.diceCell).kind, CellKind::Button);
        EXPECT_FALSE (placed.cellNames.contains (placed.diceCell));
        // The first pass takes the bounds as they are, since a union with the empty default
        // rectangle would pull in the origin.
        band = band.isEmpty() ? placed.bounds : band.getUnion (placed.bounds);
    }

    EXPECT_RECT (band, 12, 284, 952, 454);
    // play's dice: 12 + 257 - 30 = 239 across and 284 + 3 = 287 down.
    EXPECT_RECT (cell (result, "play$dice").bounds, 239, 287, 18, 18);

    // Delay: a centred Medium row whose captioned combo box sits at the row's bottom.
    EXPECT_RECT (cell (result, "delay-curve").bounds, 24, 588, 256, 48);
    // The header panel cell delay-curve is 48 high across the inner width 280 - 24 = 256, 24 below
    // the section top.
    EXPECT_RECT (cell (result, "delayTime").bounds, 30, 700, 76, 26);
    EXPECT_RECT (cell (result, "delayFeedback").bounds, 110, 636, 84, 90);

    // Options: Strip rows stretched to the width, the slack spread between them.
    EXPECT_RECT (cell (result, "playMode").bounds, 316, 478.25, 352, 24);
    // playMode and keys share one row, their controls 8 apart because each is inset 4 in its cell;
    // sync starts the next row 44.5 lower.
    EXPECT_RECT (cell (result, "keys").bounds, 676, 478.25, 112, 24);
    EXPECT_RECT (cell (result, "sync").bounds, 316, 522.75, 112, 24);

    const auto& captions = result.captions;
    // Captions come in placement order; the third is delay's Time, 14 high directly above its
    // combo box at 700 - 14 = 686.
    ASSERT_EQ (captions.size(), 6u);
    EXPECT_EQ (captions[2].text, juce::String ("Time"));
    EXPECT_RECT (captions[2].bounds, 26, 686, 84, 14);

    EXPECT_EQ (section (result, "delay").cellNames,
               juce::StringArray ({ "delay-curve", "delayTime", "delayFeedback", "delayMix" }));
    // Cells outside any group report palette -1, and a spec without groups yields no group
    // headers.
    EXPECT_EQ (cell (result, "pitch").rowSize, S::Large);
    EXPECT_EQ (cell (result, "pitch").palette, -1);
    EXPECT_TRUE (result.groupHeaders.empty());
}

TEST (KitLayoutPlace, SourceWidthIsTheItemsNaturalWidth)
{
    auto spec = productSpec();
    spec.bands.clear();
    spec.workHeight = 0;
    spec.panels.clear();
    spec.sourceWidth = 5000;   // replaced by the items' width: 16 + 16 + 64 + 200 + 24 + 64 + 72

    const auto result = buildLayoutResult (spec);
    // The items' natural width is 456; adding 12 of margin on each side gives 480, already a
    // multiple of 8.
    EXPECT_EQ (result.width, 480);                  // 456 + 24
    EXPECT_EQ (result.height, 136);                 // 86 + 48 = 134 raw
    // info gets the inner width less 16 of padding and the other items' 64 + 24 + 64 + 72 plus
    // four gaps of 4 (240 in all), leaving 200.
    EXPECT_RECT (cell (result, "info").bounds, 88, 56, 480 - 24 - 16 - 240, 24);

    spec.sourceItems.clear();
    spec.sourceWidth = 300;                         // without items the given width stays
    const auto given = buildLayoutResult (spec);
    // 300 + 24 = 324 rounds up to 328, and the source band stretches to the rounded inner width
    // 304, not the given 300.
    EXPECT_EQ (given.width, 328);
    EXPECT_RECT (cell (given, "$source").bounds, 12, 48, 304, 40);
}

TEST (KitLayoutPlace, SourceItemsBadgesSpacersAndFlexibleShares)
{
    Spec spec;
    // f1 and f2 have zero width and so share the leftover; f1's 100 counts only toward the natural
    // width, not toward its share.
    spec.sourceItems = {
        { "a", "A", CellKind::Button, 50.0f, 0, {}, -1 },
        { "gap", {}, CellKind::Spacer, 30.0f, 0, {}, -1 },
        { "tag", "T", CellKind::Badge, 40.0f, 0, {}, 2 },
        { "f1", {}, CellKind::View, 0.0f, 100, {}, -1 },
        { "f2", {}, CellKind::Spacer, 0.0f, 0, {}, -1 },
        { "z", {}, CellKind::IconButton, 24.0f, 0, {}, -1 },
    };

    // natural width 16 + 20 + 50 + 30 + 40 + 100 + 0 + 24 = 280: design 304
    const auto result = buildLayoutResult (spec);
    ASSERT_EQ (result.width, 304);

    // fixed = 20 + 144 = 164; each flexible item (304 - 40 - 164) / 2 = 50
    EXPECT_RECT (cell (result, "a").bounds, 20, 56, 50, 24);
    // Spacers take space in the run but produce no cell, whether fixed (gap, 30) or flexible (f2,
    // 50).
    EXPECT_EQ (result.findCell ("gap"), nullptr);
    // A badge is 16 high and centred in the 24-unit item row (56 + 4 = 60), placed at 70 + 4 + 30
    // + 4 = 108.
    EXPECT_RECT (cell (result, "tag").bounds, 108, 60, 40, 16);
    EXPECT_RECT (cell (result, "f1").bounds, 152, 56, 50, 24);
    EXPECT_EQ (result.findCell ("f2"), nullptr);
    EXPECT_RECT (cell (result, "z").bounds, 260, 56, 24, 24);
    EXPECT_EQ (cell (result, "tag").kind, CellKind::Badge);
    // Badge cells report the Strip row size and no palette (-1), whatever the item's last field
    // holds.
    EXPECT_EQ (cell (result, "tag").rowSize, S::Strip);
    EXPECT_EQ (cell (result, "tag").palette, -1);
}

TEST (KitLayoutPlace, DesignSizeRoundsUpToEightAndTheExtraGoesToTheWorkArea)
{
    // 140 band + 86 + 536 work + 8 = 770 raw: 776, six units extra.
    Spec spec;
    spec.bands = { knobSection ("amp", 2, S::Large, S::Large) };
    spec.workHeight = 536;
    // One panel, wave, with no fixed width and 3 sub-cells, so it fills the whole work area.
    spec.panels = { { 0, "wave", 0.0f, false, 3 } };

    const auto result = buildLayoutResult (spec);
    EXPECT_EQ (result.height, 776);
    // The six extra units raise the work area from 536 to 542, and the band moves down to 48 + 542
    // + 8 = 598.
    EXPECT_RECT (cell (result, "$work").bounds, 12, 48, result.width - 24, 542);
    EXPECT_RECT (section (result, "amp").bounds, 12, 598, result.width - 24, 140);

    // Sub-cells stack down the panel with gaps of 4.
    const auto h = (542.0f - 8.0f) / 3.0f;
    // Three sub-cells share 542 less two gaps of 4: (542 - 8) / 3 = 178 each.
    EXPECT_RECT (cell (result, "wave/0").bounds, 12, 48, result.width - 24, h);
    EXPECT_RECT (cell (result, "wave/1").bounds, 12, 48 + h + 4, result.width - 24, h);
    EXPECT_RECT (cell (result, "wave/2").bounds, 12, 48 + 2 * (h + 4), result.width - 24, h);
    // Indices stop below the count, so no fourth sub-cell exists.
    EXPECT_EQ (result.findCell ("wave/3"), nullptr);

    // Without a work area the first band takes the extra.
    spec.workHeight = 0;
    const auto noWork = buildLayoutResult (spec);
    EXPECT_EQ (noWork.height, 232);                     // 226 raw
    // The amp band alone is 140 + 86 = 226 high, rounded to 232, so the band grows to 146.
    EXPECT_RECT (section (noWork, "amp").bounds, 12, 48, noWork.width - 24, 146);
    // The two 112-wide Large knobs centre in the band's inner width. y is 48 + 24 + 3, since rows
    // start 24 below the section top and the single row gets half of its 6 units of vertical slack
    // above it.
    EXPECT_RECT (cell (noWork, "amp0").bounds, 12 + (float) (noWork.width - 24 - 224) / 2.0f, 75, 112, 104);
}

TEST (KitLayoutPlace, BandsStackWithGapsAndTheWidestSetsTheWidth)
{
    Spec spec;
    spec.bands = { knobSection ("a", 1, S::Small, S::Small), knobSection ("b", 4, S::Large, S::Large) };
    const auto result = buildLayoutResult (spec);

    // The wider band, 4 x 112 + 24 = 472, sets the width for both bands.
    EXPECT_EQ (result.width, 496);                      // 472 + 24
    EXPECT_EQ (result.height, 352);                     // 8 + 112 + 140 + 86 = 346
    // With no work area the first band takes the 6 extra units, so a is 118 high and b starts at
    // 48 + 118 + 8 = 174.
    EXPECT_RECT (section (result, "a").bounds, 12, 48, 472, 118);
    EXPECT_RECT (section (result, "b").bounds, 12, 174, 472, 140);
}

TEST (KitLayoutPlace, HeaderEstimateFromTheTitle)
{
    struct Row { juce::String title; bool wideLeft, wideRight; int width; };
    // With only an empty section the width is the header estimate rounded up to 8, which is 224
    // for an empty title. Each wide flag widens it. Title characters are counted upper-cased, so
    // 30 'w' equal 30 'W', and dots and spaces count narrower than dashes.
    const Row rows[] {
        { "", false, false, 224 },                        // 120 + 46 + 16 + 40
        { "", true, false, 304 },
        { "", false, true, 376 },
        { "Ondel", false, false, 272 },                   // 5 x 0.66 x 14.04 = 46.3
        { juce::String::repeatedString ("W", 30), false, false, 504 },
        { juce::String::repeatedString ("w", 30), false, false, 504 },   // counted upper-cased
        { juce::String::repeatedString (".", 30), false, false, 352 },
        { juce::String::repeatedString (" ", 30), false, false, 352 },
        { juce::String::repeatedString ("-", 30), false, false, 456 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        Spec spec;
        spec.title = row.title;
        spec.wideLeft = row.wideLeft;
        spec.wideRight = row.wideRight;
        spec.bands = { Node::section ("s", "S", {}) };
        EXPECT_EQ (buildLayoutResult (spec).width, row.width);
    }
}

//==============================================================================
struct RowShareCase { float given; float first, second; };

TEST (KitLayoutPlace, RowSharesSlackByWidthRoundingHalvesToEven)
{
    const auto a = knobSection ("a", 2, S::Large, S::Large);     // 248
    const auto b = stripSection ("b", 1);

    // The product's first row: 248 and 664 given 952 take 9 and 23.
    {
        auto perf = Node::section ("p", "P", {
            CellRow (S::Strip, { { "t", 7, CellKind::Toggle, {}, false } }, S::Small),
            CellRow (S::Small, { { "k", 10, CellKind::Knob, {}, false } }, S::Small) });
        auto row = Node::row ({ a, perf });
        row.measure();
        Result result;
        placeNode (result, row, { 0, 0, 952, 152 });
        ASSERT_EQ (result.sections.size(), 2u);
        // Slack is 952 - 248 - 664 - 8 = 32; a's share, 32 x 248 / 912 = 8.7, rounds to 9, and
        // perf takes the remaining 23.
        EXPECT_RECT (result.sections[0].bounds, 0, 0, 257, 152);
        EXPECT_RECT (result.sections[1].bounds, 265, 0, 687, 152);
    }

    // Two equal children (88 each, row 184): half shares round to even.
    const RowShareCase cases[] {
        { 184 + 5, 2, 3 },     // 2.5 -> 2
        { 184 + 7, 4, 3 },     // 3.5 -> 4
        { 184 + 1, 0, 1 },     // 0.5 -> 0
        { 184 + 3, 2, 1 },     // 1.5 -> 2
        { 184 - 5, -2, -3 },   // -2.5 -> -2
        { 184 - 7, -4, -3 },   // -3.5 -> -4
        { 184, 0, 0 },
    };

    // Each case's first child gets its half share rounded half to even and the second gets what
    // remains, so the two always sum to the slack; negative slack shrinks them the same way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        auto row = Node::row ({ b, b });
        row.measure();
        ASSERT_FLOAT_EQ (row.width, 184.0f);
        Result result;
        placeNode (result, row, { 10, 20, c.given, 76 });
        ASSERT_EQ (result.sections.size(), 2u);
        EXPECT_RECT (result.sections[0].bounds, 10, 20, 88 + c.first, 76);
        // The second child starts one gap of 8 after the first child's rounded width.
        EXPECT_RECT (result.sections[1].bounds, 10 + 88 + c.first + 8, 20, 88 + c.second, 76);
    }
}

TEST (KitLayoutPlace, GrowableChildrenTakeAllTheSlack)
{
    auto grower = stripSection ("g", 1);
    grower.growable = true;

    auto row = Node::row ({ stripSection ("a", 1), Node::column ({ grower }), stripSection ("c", 1) });
    row.measure();                                   // 3 x 88 + 16 = 280

    Result result;
    // All 100 units of slack go to the column that holds the growable section, since growability
    // reaches up to it; the plain siblings keep 88.
    placeNode (result, row, { 0, 0, 380, 76 });
    ASSERT_EQ (result.sections.size(), 3u);
    EXPECT_RECT (result.sections[0].bounds, 0, 0, 88, 76);
    EXPECT_RECT (result.sections[1].bounds, 96, 0, 188, 76);
    EXPECT_RECT (result.sections[2].bounds, 292, 0, 88, 76);
}

TEST (KitLayoutPlace, ColumnSharesSlackEquallyAndTheLastTakesTheRest)
{
    struct Case { float slack; float a, b, c; };
    // Each child's share is floor(slack / 3 + 0.5) and the last takes the remainder: 10 gives 3,
    // 3, 4, and -10 gives -3, -3, -4, because floor(-2.83) = -3.
    const Case cases[] {
        { 10, 3, 3, 4 },
        { 11, 4, 4, 3 },      // floor (11 / 3 + 0.5) = 4
        { 0, 0, 0, 0 },
        { -10, -3, -3, -4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slack);
        auto column = Node::column ({ stripSection ("a", 1), stripSection ("b", 2), stripSection ("c", 1) });
        column.measure();                            // 76 + 116 + 76 + 16 = 284
        ASSERT_FLOAT_EQ (column.height, 284.0f);

        Result result;
        placeNode (result, column, { 5, 0, 300, 284 + c.slack });
        ASSERT_EQ (result.sections.size(), 3u);
        EXPECT_RECT (result.sections[0].bounds, 5, 0, 300, 76 + c.a);
        // Each child starts after the previous child's grown height plus a gap of 8, for example
        // 76 + a + 8.
        EXPECT_RECT (result.sections[1].bounds, 5, 84 + c.a, 300, 116 + c.b);
        EXPECT_RECT (result.sections[2].bounds, 5, 84 + c.a + 124 + c.b, 300, 76 + c.c);
    }
}

TEST (KitLayoutPlace, EmptyContainersPlaceNothing)
{
    Result result;
    placeNode (result, Node::row ({}), { 0, 0, 100, 100 });
    placeNode (result, Node::column ({}), { 0, 0, 100, 100 });
    // Placing an empty row or column adds nothing at all, not even a diagnostic.
    EXPECT_TRUE (result.sections.empty() && result.cells.empty() && result.diagnostics.isEmpty());
}

TEST (KitLayoutPlace, ChildrenWithoutWidthShareEquallyInsteadOfDividingByZero)
{
    // Never measured: every width is 0.
    const auto row = Node::row ({ stripSection ("a", 1), stripSection ("b", 1) });

    Result result;
    // With total width 0 the row splits the given 200 evenly, 100 each, and the second child still
    // starts one gap of 8 after the first, at 108.
    placeNode (result, row, { 0, 0, 200, 76 });
    ASSERT_EQ (result.sections.size(), 2u);
    EXPECT_RECT (result.sections[0].bounds, 0, 0, 100, 76);
    EXPECT_RECT (result.sections[1].bounds, 108, 0, 100, 76);

    for (const auto& c : result.cells)
        EXPECT_TRUE (finite (c.bounds)) << c.name;
}

TEST (KitLayoutPlace, StripOfOnlySpanZeroCellsGetsNoStretch)
{
    Result result;
    // Arguments after the row are x, y, available width, compact flag and palette.
    placeCellRow (result, CellRow (S::Strip, { { "a", 0, CellKind::Toggle, {}, false },
                                                 { "b", 0, CellKind::Knob, {}, false } }, S::Small),
                  10, 20, 300, false, -1);

    ASSERT_EQ (result.cells.size(), 2u);

    for (const auto& c : result.cells)
        EXPECT_TRUE (finite (c.bounds)) << c.name;

    // With a total span of 0 no per-span stretch is computed. The toggle's zero-width cell, less
    // its 4-unit insets, gives -8, centred 8 down in the 40 row, while the knob fills its bare 0 x
    // 40 cell.
    EXPECT_RECT (result.cells[0].bounds, 14, 28, -8, 24);
    EXPECT_RECT (result.cells[1].bounds, 10, 20, 0, 40);
}

//==============================================================================
TEST (KitLayoutPlace, VerticalSlackAboveFortyEightIsReported)
{
    struct Case { float given; bool reported; };
    // Reporting begins just above 48 units of slack: 164.005 (48.005 over) passes, and 164.5 is
    // reported.
    const Case cases[] { { 116, false }, { 164, false }, { 164.005f, false }, { 164.5f, true }, { 165, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        auto amp = stripSection ("amp", 2);                     // natural 116
        amp.measure();
        Result result;
        placeNode (result, amp, { 0, 0, 200, c.given });

        if (c.reported)
        {
            ASSERT_EQ (result.diagnostics.size(), 1);
            EXPECT_EQ (result.diagnostics[0], juce::String ("amp: vertical slack >48"));
        }
        else
        {
            EXPECT_TRUE (result.diagnostics.isEmpty()) << result.diagnostics[0];
        }

        // The rows spread by slack / rows, half a gap above the first.
        const auto gap = (c.given - 116.0f) / 2.0f;
        // With two rows each row takes half the slack as its gap, and the first row starts half a
        // gap lower; rows start 24 below the section top, and toggles add 8 to centre in their 40
        // row.
        EXPECT_NEAR (result.cells[0].bounds.getY(), 24 + gap / 2 + 8, 1.0e-3);
        EXPECT_NEAR (result.cells[1].bounds.getY(), 24 + 40 + gap + gap / 2 + 8, 1.0e-3);
    }

    // A squeezed section spreads nothing.
    auto amp = stripSection ("amp", 2);
    // Below the natural 116 the rows keep their natural spacing, so the second toggle sits at 24 +
    // 40 + 8.
    amp.measure();
    Result squeezed;
    placeNode (squeezed, amp, { 0, 0, 200, 100 });
    EXPECT_NEAR (squeezed.cells[1].bounds.getY(), 24 + 40 + 8, 1.0e-3);
}

TEST (KitLayoutPlace, BandRowChildrenFarBelowTheBandAreReported)
{
    // "big": header panel, Small and Strip rows: 84 + 76 + 40 = 200 high.
    auto big = Node::section ("big", "Big", { CellRow (S::Small, { { "k", 1, CellKind::Knob, {}, false } }, S::Small),
                                              CellRow (S::Strip, { { "t", 1, CellKind::Toggle, {}, false } }, S::Small) },
                              "curve");
    auto amp140 = knobSection ("amp", 1, S::Large, S::Large);                 // 140
    // amp152 is 36 + 76 + 40 = 152, exactly 48 short of big's 200.
    auto amp152 = Node::section ("amp", "Amp", { CellRow (S::Small, { { "k2", 1, CellKind::Knob, {}, false } }, S::Small),
                                                 CellRow (S::Strip, { { "t2", 1, CellKind::Toggle, {}, false } }, S::Small) });

    struct Case { const char* what; Node band; juce::StringArray expected; };
    // Only direct children of a row band are compared with the tallest child, and only a shortfall
    // over 48 is reported. A column child is reported under its own empty key at its measured
    // height, without looking inside it.
    std::vector<Case> cases {
        { "60 below", Node::row ({ big, amp140 }), { "Unbalanced band: amp 140 of 200" } },
        { "48 below", Node::row ({ big, amp152 }), {} },
        { "in a column band", Node::column ({ big, amp140 }), {} },
        { "grandchildren are not checked", Node::row ({ big, Node::column ({ amp140 }) }), { "Unbalanced band:  140 of 200" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Spec spec;
        spec.bands = { c.band };
        const auto result = buildLayoutResult (spec);
        juce::StringArray unbalanced;

        // Only diagnostics with this prefix are compared, so any others the solve adds do not
        // affect the case.
        for (const auto& d : result.diagnostics)
            if (d.startsWith ("Unbalanced band: "))
                unbalanced.add (d);

        EXPECT_EQ (unbalanced, c.expected);
    }
}

TEST (KitLayoutPlace, WorkAreaNarrowerThanItsFixedPanelsIsReported)
{
    Spec spec;
    spec.bands = { knobSection ("a", 2, S::Large, S::Large) };   // design width 272
    spec.workHeight = 102;                                       // 336 high, no extra
    // Panels go left to right with gaps of 8: left is fixed at 100, sq is square so its width
    // equals the work height 102, and flex takes what is left.
    spec.panels = { { 0, "left", 100.0f, false, 0 }, { 1, "sq", 0.0f, true, 0 }, { 2, "flex", 0.0f, false, 0 } };

    const auto fits = buildLayoutResult (spec);                  // fixed 218 of 248
    ASSERT_EQ (fits.height, 336);
    EXPECT_TRUE (fits.diagnostics.isEmpty());
    EXPECT_RECT (cell (fits, "left").bounds, 12, 48, 100, 102);
    EXPECT_RECT (cell (fits, "sq").bounds, 120, 48, 102, 102);
    // flex is 248 - 218 = 30 wide and starts at 222 + 8 = 230.
    EXPECT_RECT (cell (fits, "flex").bounds, 230, 48, 30, 102);

    spec.panels[0].width = 150.0f;                               // fixed 268 of 248
    const auto narrow = buildLayoutResult (spec);
    // Fixed parts wider than the area yield one diagnostic, but every panel is still placed, which
    // leaves flex at 248 - 268 = -20.
    EXPECT_EQ (narrow.diagnostics, juce::StringArray ({ "Workspace narrower than its fixed parts" }));
    EXPECT_RECT (cell (narrow, "left").bounds, 12, 48, 150, 102);
    EXPECT_RECT (cell (narrow, "sq").bounds, 170, 48, 102, 102);  // placed all the same
    EXPECT_RECT (cell (narrow, "flex").bounds, 280, 48, -20, 102);
}

//==============================================================================
TEST (KitLayoutPlace, TwoGroupSectionWithBadgesItemsAndPalettes)
{
    auto fx = Node::section ("fx", "FX", {});
    // g1 carries a 12-wide header item, and g2 has the accent flag; both take palette -1, so their
    // position decides.
    fx.groups = {
        Group { "g1", "One", { CellRow (S::Small, { { "k1", 1, CellKind::Knob, {}, false },
                                                    { "k2", 1, CellKind::Knob, {}, false } }, S::Small) },
                -1, { HeaderItem { "item", "", false, 12 } }, false },
        Group { "g2", "Two", { CellRow (S::Small, { { "ch", 2, CellKind::Choice, {}, false } }, S::Small) },
                -1, {}, true },
    };
    fx.measure();
    // Both groups take the widest group's 2 x 64 = 128, giving 24 + 2 x 128 = 280; 116 is the
    // first group's 36 + 20 + 60.
    EXPECT_FLOAT_EQ (fx.width, 280.0f);
    EXPECT_FLOAT_EQ (fx.height, 116.0f);

    Result result;
    placeNode (result, fx, { 0, 0, 280, 116 });

    // The group columns start at 12 and 140 with no gap between them. Each header badge is inset 4
    // and 16 high at y 26, and g1's badge shrinks to leave a gap of 2 and the 12-wide item, which
    // ends 4 short of the column edge and is centred on the header at 28.
    EXPECT_RECT (cell (result, "g1").bounds, 16, 26, 106, 16);
    EXPECT_RECT (cell (result, "item").bounds, 124, 28, 12, 12);
    // Group rows start at 24 + 20 = 44 and are compact, 60 high.
    EXPECT_RECT (cell (result, "k1").bounds, 12, 44, 64, 60);
    EXPECT_RECT (cell (result, "k2").bounds, 76, 44, 64, 60);
    EXPECT_RECT (cell (result, "g2").bounds, 144, 26, 120, 16);
    // The span-2 choice is inset 4 on each side of its 128 and centred: 44 + (60 - 24) / 2 = 62.
    EXPECT_RECT (cell (result, "ch").bounds, 144, 62, 120, 24);
    EXPECT_RECT (cell (result, "fx$dice").bounds, 250, 3, 18, 18);

    EXPECT_EQ (cell (result, "g1").kind, CellKind::Badge);
    EXPECT_EQ (cell (result, "item").kind, CellKind::Button);
    // Group cells take the group's index as their palette, while header badges and items keep -1;
    // the group header records carry the palette and accent instead.
    EXPECT_EQ (cell (result, "k1").palette, 0);
    EXPECT_EQ (cell (result, "k2").palette, 0);
    EXPECT_EQ (cell (result, "ch").palette, 1);
    EXPECT_EQ (cell (result, "g1").palette, -1);
    EXPECT_EQ (cell (result, "item").palette, -1);

    ASSERT_EQ (result.groupHeaders.size(), 2u);
    EXPECT_EQ (result.groupHeaders[0].palette, 0);
    EXPECT_EQ (result.groupHeaders[1].palette, 1);
    EXPECT_EQ (result.groupHeaders[0].title, juce::String ("One"));
    EXPECT_FALSE (result.groupHeaders[0].accent);
    EXPECT_TRUE (result.groupHeaders[1].accent);
    EXPECT_RECT (result.groupHeaders[1].bounds, 144, 26, 120, 16);

    ASSERT_EQ (result.sections.size(), 1u);
    // cellNames lists each group's header badge and header items, then its cells, group by group;
    // the dice cell stays out.
    EXPECT_EQ (result.sections[0].cellNames, juce::StringArray ({ "g1", "item", "k1", "k2", "g2", "ch" }));
    EXPECT_EQ (result.sections[0].diceCell, juce::String ("fx$dice"));

    // A group's own palette index wins over its position.
    fx.groups[0].palette = 4;
    Result own;
    placeNode (own, fx, { 0, 0, 280, 116 });
    EXPECT_EQ (cell (own, "k1").palette, 4);
    EXPECT_EQ (own.groupHeaders[0].palette, 4);
    EXPECT_EQ (cell (own, "ch").palette, 1);
}

TEST (KitLayoutPlace, TitleBarRunsRightToLeft)
{
    auto node = Node::section ("s", "S", {});
    node.headerChoice = HeaderChoice { 0, "mode", { "A", "Long label" }, 0 };
    node.headerItems = { HeaderItem { "first", "One", false, 0 }, HeaderItem { "second", "Two", true, 0 } };
    node.measure();

    Result result;
    placeNode (result, node, { 100, 50, 400, 36 });

    // The choice is as wide as all its options together, each option being its label width plus 24
    // and at least 16.
    const auto choiceWidth = juce::jmax (labelWidth ("A") + 24.0f, 16.0f) + juce::jmax (labelWidth ("Long label") + 24.0f, 16.0f);
    // Items run leftward from the inner right edge, 500 - 12, less 22 kept for the dice button.
    auto r = 500.0f - 12.0f - 22.0f;
    // Every title-bar control is 20 high and 3 below the section top.
    EXPECT_RECT (cell (result, "mode").bounds, r - choiceWidth, 53, choiceWidth, 20);
    EXPECT_EQ (cell (result, "mode").kind, CellKind::HeaderChoice);

    // Successive items are 3 apart, and an item of width 0 takes its label width plus 14.
    r -= choiceWidth + 3.0f;
    const auto second = labelWidth ("Two") + 14.0f;
    EXPECT_RECT (cell (result, "second").bounds, r - second, 53, second, 20);
    EXPECT_EQ (cell (result, "second").kind, CellKind::HeaderChoice);

    r -= second + 3.0f;
    const auto first = labelWidth ("One") + 14.0f;
    EXPECT_RECT (cell (result, "first").bounds, r - first, 53, first, 20);
    // The item flagged true becomes a HeaderChoice cell, the one flagged false a Button.
    EXPECT_EQ (cell (result, "first").kind, CellKind::Button);

    // cellNames follows placement order, right to left.
    EXPECT_EQ (result.sections[0].cellNames, juce::StringArray ({ "mode", "second", "first" }));

    // Without dice the title bar starts at the inner right edge and no dice cell is made.
    node.dice = false;
    Result plain;
    placeNode (plain, node, { 100, 50, 400, 36 });
    EXPECT_EQ (plain.findCell ("s$dice"), nullptr);
    EXPECT_TRUE (plain.sections[0].diceCell.isEmpty());
    // Without dice the 22 reserved units go away, so mode ends at 500 - 12 = 488.
    EXPECT_NEAR (cell (plain, "mode").bounds.getRight(), 488.0f, 1.0e-3);
}

//==============================================================================
struct ControlCase
{
    const char* what;
    S size;
    CellKind kind;
    const char* caption;
    bool alignToKnob;
    // Expected control bounds; a caption is always at x 0, 64 wide and 14 high.
    Rect control;
    float captionY;          // NAN: no caption
};

TEST (KitLayoutPlace, ControlsInsideTheirCells)
{
    // One span-1 cell of knob size Small (64) in a row 64 wide at (0, 100).
    const ControlCase cases[] {
        { "knob fills", S::Large, CellKind::Knob, "", false, { 0, 100, 64, 104 }, NAN },
        { "full cell fills", S::Small, CellKind::FullCell, "", false, { 0, 100, 64, 76 }, NAN },
        { "combo box 26 high", S::Medium, CellKind::ComboBox, "", false, { 4, 132, 56, 26 }, NAN },
        { "toggle 24 high", S::Strip, CellKind::Toggle, "", false, { 4, 108, 56, 24 }, NAN },
        { "unassigned size", (S) 7, CellKind::Button, "", false, { 4, 108, 56, 24 }, NAN },
        { "caption moves it down", S::Medium, CellKind::ComboBox, "Time", false, { 4, 164, 56, 26 }, 150 },
        { "knob stays under its caption", S::Large, CellKind::Knob, "K", false, { 0, 100, 64, 104 }, 86 },
        { "aligned on a Large body", S::Large, CellKind::ComboBox, "", true, { 4, 121, 56, 26 }, NAN },
        { "aligned, caption above", S::Large, CellKind::ComboBox, "C", true, { 4, 121, 56, 26 }, 107 },
        { "aligned on a Small body", S::Small, CellKind::Toggle, "C", true, { 4, 108, 56, 24 }, 140 },
        { "aligned on a Medium body", S::Medium, CellKind::Choice, "C", true, { 4, 115, 56, 24 }, 101 },
        { "aligned in a Strip", S::Strip, CellKind::Choice, "C", true, { 4, 115, 56, 24 }, 101 },
    };

    // Unaligned knobs and full cells fill the cell at the row height; other controls are inset 4
    // on each side and centred, 26 high for combo boxes and 24 otherwise. A caption puts a combo
    // box at the row's bottom with the caption 14 above it, while a knob stays put and its caption
    // goes 14 above the cell, at 86. Aligned controls take the table's fixed positions; on Small
    // the caption lies under the control.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Result result;
        placeCellRow (result, CellRow (c.size, { { "x", 1, c.kind, c.caption, c.alignToKnob } }, S::Small),
                      0, 100, 64, false, 3);

        ASSERT_EQ (result.cells.size(), 1u);
        const auto& placed = result.cells[0];
        EXPECT_RECT (placed.bounds, c.control.getX(), c.control.getY(), c.control.getWidth(), c.control.getHeight());
        EXPECT_EQ (placed.rowSize, c.size);
        EXPECT_EQ (placed.kind, c.kind);
        // Every cell in the row takes the palette passed in, here 3.
        EXPECT_EQ (placed.palette, 3);

        if (std::isnan (c.captionY))
        {
            EXPECT_TRUE (result.captions.empty());
        }
        else
        {
            ASSERT_EQ (result.captions.size(), 1u);
            EXPECT_EQ (result.captions[0].text, juce::String (c.caption));
            EXPECT_RECT (result.captions[0].bounds, 0, c.captionY, 64, 14);
        }
    }
}

TEST (KitLayoutPlace, CentredRowsAndStretchedStrips)
{
    const std::vector<Cell> cells { { "a", 1, CellKind::Knob, {}, false }, { "b", 2, CellKind::Choice, {}, false } };

    Result centred;
    placeCellRow (centred, CellRow (S::Small, cells, S::Small), 10, 0, 300, false, -1);   // slack 108
    // Small rows centre their cells: 10 + 108 / 2 = 64. The choice spans 128 less insets of 4 and
    // is centred 26 down in the 76 row.
    EXPECT_RECT (centred.cells[0].bounds, 64, 0, 64, 76);
    EXPECT_RECT (centred.cells[1].bounds, 132, 26, 120, 24);

    Result compact;
    placeCellRow (compact, CellRow (S::Small, cells, S::Small), 10, 0, 300, true, -1);
    // Compact drops the row to 60, so the choice centres at (60 - 24) / 2 = 18.
    EXPECT_RECT (compact.cells[0].bounds, 64, 0, 64, 60);
    EXPECT_RECT (compact.cells[1].bounds, 132, 18, 120, 24);

    Result strip;
    placeCellRow (strip, CellRow (S::Strip, cells, S::Small), 10, 0, 300, false, -1);     // 36 per span
    // Strips stretch instead: 108 over 3 spans is 36 each, so a is 100 wide and b is 128 + 72 less
    // insets of 4.
    EXPECT_RECT (strip.cells[0].bounds, 10, 0, 100, 40);
    EXPECT_RECT (strip.cells[1].bounds, 114, 8, 192, 24);

    Result squeezed;
    placeCellRow (squeezed, CellRow (S::Strip, cells, S::Small), 10, 0, 150, false, -1);  // -14 per span
    // Negative slack shrinks the same way: -42 / 3 = -14 per span, so a is 50 and b is 100 less
    // insets.
    EXPECT_RECT (squeezed.cells[0].bounds, 10, 0, 50, 40);
    EXPECT_RECT (squeezed.cells[1].bounds, 64, 8, 92, 24);

    Result odd;                                                                           // unassigned: centred
    placeCellRow (odd, CellRow ((S) 5, cells, S::Small), 10, 0, 300, false, -1);
    // The unassigned class centres its cells and uses the 40-unit Strip height.
    EXPECT_RECT (odd.cells[0].bounds, 64, 0, 64, 40);
}

//==============================================================================
class KitLayoutPlaceComponents : public ::testing::Test
{
protected:
    TestProcessor processor;
    BareEditor editor { processor };
    juce::Component panel;
    juce::Slider child;

    // Builds a Result straight from hand-made cells, so place is tested without the solver.
    Result resultWith (std::vector<PlacedCell> cells)
    {
        Result r;
        r.cells = std::move (cells);
        return r;
    }
};

TEST_F (KitLayoutPlaceComponents, ScaledEdgesRoundHalvesToEven)
{
    const auto result = resultWith ({ { "delayTime", { 30, 700, 76, 26 }, S::Medium, CellKind::ComboBox, -1 } });
    juce::ComboBox box;
    editor.addAndMakeVisible (box);

    // At 1.25 each edge is scaled and rounded half to even: left 37.5 goes to 38, right 132.5 to
    // 132, bottom 907.5 to 908. Width 94 and height 33 come from the rounded edges.
    result.place (box, "delayTime", 1.25f);
    EXPECT_EQ (edges (box.getBounds()), (std::vector<int> { 38, 875, 94, 33 }));

    result.place (box, "delayTime", 1.0f);
    EXPECT_EQ (edges (box.getBounds()), (std::vector<int> { 30, 700, 76, 26 }));

    // Touching cells stay touching at any scale.
    const auto pair = resultWith ({ { "l", { 0.5f, 0, 10.3f, 10 }, S::Strip, CellKind::View, -1 },
                                    { "r", { 10.8f, 0, 7.7f, 10 }, S::Strip, CellKind::View, -1 } });
    juce::Component l, r;
    editor.addChildComponent (l);
    editor.addChildComponent (r);

    // l's right edge and r's left edge are both 10.8, so rounding edges rather than sizes keeps
    // them equal at every scale.
    for (auto s : { 0.6f, 1.0f, 1.3f, 1.77f, 2.5f })
    {
        pair.place (l, "l", s);
        pair.place (r, "r", s);
        EXPECT_EQ (l.getRight(), r.getX()) << s;
    }
}

TEST_F (KitLayoutPlaceComponents, UnknownNameGivesAnEmptyRectangleAtTheOrigin)
{
    juce::Component c;
    editor.addAndMakeVisible (c);
    c.setBounds (5, 6, 7, 8);
    resultWith ({}).place (c, "nothing", 1.0f);
    // An unknown name replaces the old bounds with an empty rectangle at 0, 0.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int>());
}

TEST_F (KitLayoutPlaceComponents, FirstCellOfTheNameWins)
{
    const auto result = resultWith ({ { "a", { 1, 2, 3, 4 }, S::Strip, CellKind::View, -1 },
                                      { "a", { 10, 20, 30, 40 }, S::Strip, CellKind::View, 2 } });
    editor.addAndMakeVisible (child);
    result.place (child, "a", 1.0f);
    // The bounds come from the first cell named a, even though the second carries the palette.
    EXPECT_EQ (edges (child.getBounds()), (std::vector<int> { 1, 2, 3, 4 }));

    // The colour comes from the first cell of that name that has a palette.
    EXPECT_EQ ((int) child.getProperties()["arcColour"], (int) qx::theme::paletteColour (2).getARGB());
}

TEST_F (KitLayoutPlaceComponents, BoundsGoIntoTheParentsCoordinates)
{
    const auto result = resultWith ({ { "k", { 100, 200, 50, 60 }, S::Small, CellKind::Knob, -1 } });

    editor.addAndMakeVisible (panel);
    panel.setBounds (40, 30, 500, 500);
    panel.addAndMakeVisible (child);
    result.place (child, "k", 2.0f);
    // At scale 2 the cell is (200, 400, 100, 120) in editor coordinates, and the panel's offset of
    // 40, 30 is subtracted for its child.
    EXPECT_EQ (edges (child.getBounds()), (std::vector<int> { 160, 370, 100, 120 }));

    // Outside any editor the rectangle is taken as it is.
    juce::Component loose;
    juce::Slider inner;
    loose.setBounds (40, 30, 500, 500);
    loose.addAndMakeVisible (inner);
    result.place (inner, "k", 2.0f);
    // Under a parent outside any editor the scaled rectangle is applied without conversion.
    EXPECT_EQ (edges (inner.getBounds()), (std::vector<int> { 200, 400, 100, 120 }));

    juce::Slider orphan;
    result.place (orphan, "k", 1.0f);
    // A component with no parent also takes the scaled rectangle as it is.
    EXPECT_EQ (edges (orphan.getBounds()), (std::vector<int> { 100, 200, 50, 60 }));
}

TEST_F (KitLayoutPlaceComponents, PaletteCellsColourTheKnobsSlider)
{
    const auto result = resultWith ({ { "coloured", { 0, 0, 64, 60 }, S::Small, CellKind::Knob, 1 },
                                      { "plain", { 0, 0, 64, 60 }, S::Small, CellKind::Knob, -1 } });

    // A knob widget: the slider is a direct child.
    juce::Component knobWidget;
    juce::Label caption;
    juce::Slider slider;
    knobWidget.addAndMakeVisible (caption);
    knobWidget.addAndMakeVisible (slider);
    editor.addAndMakeVisible (knobWidget);

    // The palette colour is written as the arcColour property on the widget's direct Slider child,
    // not on the widget itself.
    result.place (knobWidget, "coloured", 1.0f);
    ASSERT_TRUE (slider.getProperties().contains ("arcColour"));
    EXPECT_EQ ((juce::uint32) (int) slider.getProperties()["arcColour"], qx::theme::paletteColour (1).getARGB());
    EXPECT_FALSE (knobWidget.getProperties().contains ("arcColour"));

    // Cells without a palette leave an existing colour alone.
    slider.getProperties().set ("arcColour", 1234);
    // A palette of -1 leaves the property untouched.
    result.place (knobWidget, "plain", 1.0f);
    EXPECT_EQ ((int) slider.getProperties()["arcColour"], 1234);

    // A slider placed directly takes it on itself; a component without one gets nothing.
    result.place (child, "coloured", 1.0f);
    EXPECT_TRUE (child.getProperties().contains ("arcColour"));

    juce::Component bare;
    juce::Component grandParent;
    juce::Slider deep;
    grandParent.addAndMakeVisible (deep);
    bare.addAndMakeVisible (grandParent);
    // Only the component itself or a direct Slider child counts; a slider two levels down gets
    // nothing.
    result.place (bare, "coloured", 1.0f);
    EXPECT_FALSE (bare.getProperties().contains ("arcColour"));
    EXPECT_FALSE (deep.getProperties().contains ("arcColour"));
}

TEST (KitLayoutTag, ParameterIDAndCell)
{
    juce::Component a, b;
    // An empty cell name makes the layout cell fall back to the parameter ID.
    tagParameterView (a, "cutoff", {});
    tagParameterView (b, "shutterDiv", "shutterCell");

    EXPECT_EQ (a.getProperties()["qxParameterID"].toString(), juce::String ("cutoff"));
    EXPECT_EQ (a.getProperties()["qxLayoutCell"].toString(), juce::String ("cutoff"));
    EXPECT_EQ (b.getProperties()["qxParameterID"].toString(), juce::String ("shutterDiv"));
    EXPECT_EQ (b.getProperties()["qxLayoutCell"].toString(), juce::String ("shutterCell"));
}

} // namespace
