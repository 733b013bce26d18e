/*
 * Checks how layout nodes measure themselves. Sections take their width from the widest cell row
 * at that row's knob width, and their height from a 36-unit title plus each row's height. Groups
 * stand side by side at the widest group's width, and rows and columns sum their children with
 * gaps of 8. Each case builds nodes through the section, row and column factories, calls measure,
 * and compares the width and height it leaves on the node. Later cases check growable flags,
 * factory defaults, that solving leaves the description unmeasured, and that row heights and knob
 * widths match the knob metrics.
 */
#include "kit/KnobRenderer.h"
#include "kit/layout/LayoutResult.h"

#include "tests/kit/LayoutTestSupport.h"

namespace
{
using namespace qx::layout;
using namespace layouttest;
using S = SizeClass;

// Builds a cell named "c" with the given span and kind, no caption and no knob alignment;
// measuring only needs the span, so every helper cell may share the name.
Cell cells (int span, CellKind kind = CellKind::Knob) { return { "c", span, kind, {}, false }; }

/** A section of one row of span-1 knobs. */
Node knobSection (int count, S size, S knobSize, const juce::String& headerPanel = {})
{
    std::vector<Cell> row;

    for (int i = 0; i < count; ++i)
        row.push_back (cells (1));

    // Each knob has span 1, so the section measures 24 plus count times the knob width of knobSize
    // across, and 36 plus the row height of size down, 48 more with a header panel.
    return Node::section ("s", "S", { CellRow (size, row, knobSize) }, headerPanel);
}

//==============================================================================
TEST (KitLayoutMeasure, SectionsFromTheirRows)
{
    // One expected measurement per case; what labels failures through SCOPED_TRACE.
    struct Row { const char* what; Node node; float width, height; };

    // Widths read as 24 plus the widest row's span times its knob width (Large 112, Medium and
    // Strip 84, Small 64, unassigned like Strip); heights as 36 plus each row's height (Large 104,
    // Medium 90, Small 76, Strip 40). Width follows knob size and height follows row size, as the
    // Small-row-Large-knob case shows. The mixed section is 24 + 10 x 64 = 664 by 36 + 40 + 76 =
    // 152, and the last case picks 3 x 112 = 336 over 5 x 64 = 320.
    std::vector<Row> rows {
        { "no rows", Node::section ("s", "S", {}), 24.0f, 36.0f },
        { "no rows, header panel", Node::section ("s", "S", {}, "curve"), 24.0f, 84.0f },
        { "Large row of two Large knobs", knobSection (2, S::Large, S::Large), 248.0f, 140.0f },
        { "same with a header panel", knobSection (2, S::Large, S::Large, "curve"), 248.0f, 188.0f },
        { "Medium row, Medium knobs", knobSection (3, S::Medium, S::Medium), 276.0f, 126.0f },
        { "Small row, Small knobs", knobSection (4, S::Small, S::Small), 280.0f, 112.0f },
        { "Strip row, Strip knob size", knobSection (2, S::Strip, S::Strip), 192.0f, 76.0f },
        { "size and knob size apart", knobSection (2, S::Small, S::Large), 248.0f, 112.0f },
        { "unassigned size class", knobSection (2, (S) 7, (S) 7), 192.0f, 76.0f },
        { "Strip of seven and Small of ten units",
          Node::section ("p", "P", {
              CellRow (S::Strip, { cells (1), cells (1), cells (1), cells (1), cells (1), cells (1), cells (1) }, S::Small),
              CellRow (S::Small, { cells (1), cells (2), cells (2), cells (1), cells (1), cells (1), cells (1), cells (1) }, S::Small) }),
          664.0f, 152.0f },
        { "span-0 cells add no width",
          Node::section ("z", "Z", { CellRow (S::Small, { cells (0), cells (0) }, S::Small) }), 24.0f, 112.0f },
        { "widest row wins, in its own knob size",
          Node::section ("w", "W", { CellRow (S::Strip, { cells (3) }, S::Large),
                                     CellRow (S::Strip, { cells (5) }, S::Small) }), 360.0f, 116.0f },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // measure writes width and height onto the node itself, which is why the loop takes each
        // case by reference and reads them back.
        row.node.measure();
        EXPECT_FLOAT_EQ (row.node.width, row.width);
        EXPECT_FLOAT_EQ (row.node.height, row.height);
    }
}

TEST (KitLayoutMeasure, GroupsStandSideBySideAndTheFirstSetsTheHeight)
{
    auto node = Node::section ("fx", "FX", {});
    node.rows = { CellRow (S::Large, { cells (9) }, S::Large) };   // ignored: the section has groups

    // Group fields as built here: key, title, rows, palette (-1 for none), header items and
    // accent.
    Group first { "g1", "One", { CellRow (S::Small, { cells (3) }, S::Small) }, -1, {}, false };
    Group second { "g2", "Two", { CellRow (S::Small, { cells (2) }, S::Small),
                                  CellRow (S::Small, { cells (2) }, S::Small) }, -1, {}, false };
    node.groups = { first, second };
    node.measure();

    // groupWidth is the widest group, 3 x 64 = 192, and every group takes it: 24 + 2 x 192 = 408.
    // The height 116 comes from the first group alone (36 title, 20 group header, a compact Small
    // row of 60), although the second group has two rows.
    EXPECT_FLOAT_EQ (node.groupWidth, 192.0f);
    EXPECT_FLOAT_EQ (node.width, 408.0f);
    EXPECT_FLOAT_EQ (node.height, 116.0f);

    // Group rows are compact when Small.
    struct Row { S size; float height; };
    // Each is 56 (36 title plus 20 group header) plus the row height; only Small shrinks, from 76
    // to its compact 60.
    const Row heights[] { { S::Large, 160.0f }, { S::Medium, 146.0f }, { S::Small, 116.0f }, { S::Strip, 96.0f } };

    for (const auto& row : heights)
    {
        auto one = Node::section ("g", "G", {});
        one.groups = { Group { "a", "A", { CellRow (row.size, { cells (1) }, S::Small) }, 0, {}, false } };
        one.measure();
        EXPECT_FLOAT_EQ (one.height, row.height) << (int) row.size;
    }
}

TEST (KitLayoutMeasure, RowsAndColumnsAddGapsBetweenChildren)
{
    const auto a = knobSection (1, S::Small, S::Small);       // 88 x 112
    const auto b = knobSection (2, S::Large, S::Large);       // 248 x 140
    const auto c = Node::section ("c", "C", {});              // 24 x 36

    struct Row { const char* what; Node node; float width, height; };

    // Gaps of 8 go only between children, so three children add 16 and one adds none; the other
    // axis takes the largest child. Nested: the column is max(88, 24) = 88 wide and 112 + 8 + 36 =
    // 156 high, and that 156 beats b's 140 for the row's height.
    std::vector<Row> rows {
        { "empty row", Node::row ({}), 0.0f, 0.0f },
        { "empty column", Node::column ({}), 0.0f, 0.0f },
        { "row of one", Node::row ({ b }), 248.0f, 140.0f },
        { "column of one", Node::column ({ b }), 248.0f, 140.0f },
        { "row of three", Node::row ({ a, b, c }), 88.0f + 248.0f + 24.0f + 16.0f, 140.0f },
        { "column of three", Node::column ({ a, b, c }), 248.0f, 112.0f + 140.0f + 36.0f + 16.0f },
        { "nested", Node::row ({ Node::column ({ a, c }), b }), 88.0f + 8.0f + 248.0f, 156.0f },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        row.node.measure();
        EXPECT_FLOAT_EQ (row.node.width, row.width);
        EXPECT_FLOAT_EQ (row.node.height, row.height);
    }
}

TEST (KitLayoutMeasure, ASectionIgnoresItsChildren)
{
    auto node = Node::section ("s", "S", {});
    // A section neither measures nor counts its children: it keeps its empty size, and the child's
    // width stays at its default 0.
    node.children = { knobSection (4, S::Large, S::Large) };
    node.measure();

    EXPECT_FLOAT_EQ (node.width, 24.0f);
    EXPECT_FLOAT_EQ (node.height, 36.0f);
    EXPECT_FLOAT_EQ (node.children.front().width, 0.0f);
}

TEST (KitLayoutMeasure, GrowableFlagsReachUpThroughTheTree)
{
    auto grower = knobSection (1, S::Small, S::Small);
    grower.growable = true;

    const auto plain = knobSection (1, S::Small, S::Small);

    // isGrowable is true when the node's own flag or that of any descendant, at any depth, is set.
    EXPECT_FALSE (Node::row ({ plain, Node::column ({ plain }) }).isGrowable());
    EXPECT_TRUE (Node::row ({ plain, Node::column ({ plain, grower }) }).isGrowable());
    EXPECT_TRUE (grower.isGrowable());

    auto flagged = Node::row ({});
    flagged.growable = true;
    EXPECT_TRUE (flagged.isGrowable());
}

TEST (KitLayoutMeasure, FactoriesStartFromTheDefaults)
{
    const auto s = knobSection (1, S::Small, S::Small, "panel");
    EXPECT_EQ (s.kind, NodeKind::Section);
    EXPECT_EQ (s.key, juce::String ("s"));
    EXPECT_EQ (s.headerPanel, juce::String ("panel"));
    // Factory-made sections show dice on and growable off, with no header choice, groups, children
    // or header items.
    EXPECT_TRUE (s.dice);
    EXPECT_FALSE (s.growable);
    EXPECT_FALSE (s.headerChoice.has_value());
    EXPECT_TRUE (s.groups.empty() && s.children.empty() && s.headerItems.empty());

    const auto r = Node::row ({ s, s });
    const auto c = Node::column ({ s });
    EXPECT_EQ (r.kind, NodeKind::Row);
    EXPECT_EQ (c.kind, NodeKind::Column);
    EXPECT_EQ (r.children.size(), 2u);
    EXPECT_TRUE (r.dice && ! r.growable);
}

TEST (KitLayoutMeasure, SolvingLeavesTheDescriptionUnmeasured)
{
    const auto spec = productSpec();
    const auto first = buildLayoutResult (spec);
    const auto second = buildLayoutResult (spec);

    // The spec's first band width and its sourceWidth stay at 0 after solving, and two solves
    // agree, so a solve does not depend on an earlier one.
    EXPECT_FLOAT_EQ (spec.bands[0].width, 0.0f);
    EXPECT_EQ (spec.sourceWidth, 0);
    EXPECT_EQ (first.width, second.width);
    EXPECT_EQ (first.height, second.height);
    EXPECT_EQ (first.cells.size(), second.cells.size());
}

TEST (KitLayoutMeasure, SizeClassesAreTheKnobCells)
{
    // A knob of role r fills a cell of size class r exactly.
    for (int role = 0; role < 3; ++role)
    {
        const auto m = qx::knobMetricsForRole (role);
        EXPECT_FLOAT_EQ (rowHeight ((S) role, false), m.cellHeight) << role;
        EXPECT_FLOAT_EQ ((float) knobWidth ((S) role), m.cellWidth) << role;
    }

    // Compact shrinks Small to 60; Strip rows are 40, and any value outside the named classes
    // falls back to Strip's 40 high and 84 wide, compact or not.
    EXPECT_FLOAT_EQ (rowHeight (S::Small, true), 60.0f);
    EXPECT_FLOAT_EQ (rowHeight (S::Strip, false), 40.0f);
    EXPECT_FLOAT_EQ (rowHeight ((S) 9, true), 40.0f);
    EXPECT_EQ (knobWidth (S::Strip), 84);
    EXPECT_EQ (knobWidth ((S) -1), 84);
}

} // namespace
