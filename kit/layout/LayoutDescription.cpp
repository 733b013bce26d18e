/*
 * Measures a tree of layout nodes in design units. The factories build sections, rows and columns.
 * measure() then works bottom-up: a row sums its children's widths plus gaps and takes the tallest
 * height, and a column does the reverse. A section's size comes from its rows of knob cells, or
 * from side-by-side groups when it has any. isGrowable reports whether a node or any descendant
 * may take extra space.
 */
#include "kit/layout/LayoutDescription.h"

namespace qx::layout
{

namespace
{
    constexpr float gap = 8.0f;              // between the children of a Row or Column
    constexpr float titleBarAndMargin = 36.0f;
    constexpr float headerPanelHeight = 48.0f;
    constexpr float groupHeaderLine = 20.0f;
    constexpr float sectionPadding = 24.0f;

    /** The widest row, as span units times knob width, summed in integers per row. */
    float widestRow (const std::vector<CellRow>& rows)
    {
        float widest = 0.0f;

        for (const auto& row : rows)
        {
            int spans = 0;

            for (const auto& cell : row.cells)
                spans += cell.span;

            widest = juce::jmax (widest, (float) (spans * knobWidth (row.knobSize)));
        }

        return widest;
    }

    float gaps (size_t count)
    {
        // Three children get 16 units of gap, and zero or one child gets none.
        return count > 1 ? gap * (float) (count - 1) : 0.0f;
    }
}

float rowHeight (SizeClass size, bool inGroup) noexcept
{
    switch (size)
    {
        case SizeClass::Large:   return 104.0f;
        case SizeClass::Medium:  return 90.0f;
        // Small rows are shorter inside a group, where a group header line takes space.
        case SizeClass::Small:   return inGroup ? 60.0f : 76.0f;
        case SizeClass::Strip:   break;
    }

    // Strip rows come here and get 40.
    return 40.0f;
}

int knobWidth (SizeClass knobSize) noexcept
{
    switch (knobSize)
    {
        case SizeClass::Large:   return 112;
        case SizeClass::Small:   return 64;
        case SizeClass::Medium:
        case SizeClass::Strip:   break;
    }

    // Medium and Strip knobs share the 84 width.
    return 84;
}

CellRow::CellRow (SizeClass rowSize, std::vector<Cell> rowCells, SizeClass rowKnobSize)
    : size (rowSize), cells (std::move (rowCells)), knobSize (rowKnobSize)
{
}

//==============================================================================
Node Node::section (const juce::String& key, const juce::String& title,
                    std::vector<CellRow> rows, const juce::String& headerPanel)
{
    Node node;
    node.kind = NodeKind::Section;
    node.key = key;
    node.title = title;
    node.rows = std::move (rows);
    node.headerPanel = headerPanel;
    return node;
}

Node Node::row (std::vector<Node> children)
{
    Node node;
    node.kind = NodeKind::Row;
    node.children = std::move (children);
    return node;
}

Node Node::column (std::vector<Node> children)
{
    Node node;
    node.kind = NodeKind::Column;
    node.children = std::move (children);
    return node;
}

// Recursive, so one call on the root sizes the whole tree. It must run before any width or height
// is read.
void Node::measure()
{
    switch (kind)
    {
        case NodeKind::Row:
        {
            // Children 200 and 300 wide give 8 + 200 + 300 = 508.
            width = gaps (children.size());
            height = 0.0f;

            for (auto& child : children)
            {
                child.measure();
                width += child.width;
                height = juce::jmax (height, child.height);
            }

            return;
        }

        case NodeKind::Column:
        {
            width = 0.0f;
            height = gaps (children.size());

            for (auto& child : children)
            {
                child.measure();
                width = juce::jmax (width, child.width);
                height += child.height;
            }

            return;
        }

        case NodeKind::Section:
            break;
    }

    // Sections have 36 units above their content, plus 48 when a header panel is named.
    const auto top = titleBarAndMargin + (headerPanel.isNotEmpty() ? headerPanelHeight : 0.0f);
    float contentWidth = 0.0f;
    height = top;

    if (groups.empty())
    {
        contentWidth = widestRow (rows);

        for (const auto& row : rows)
            height += rowHeight (row.size, false);
    }
    else
    {
        // In this branch the section's own rows are ignored.
        groupWidth = 0.0f;

        for (const auto& group : groups)
            groupWidth = juce::jmax (groupWidth, widestRow (group.rows));

        // Every group gets the widest group's width. Two groups with a widest of 256 give 512, and
        // 536 after padding.
        contentWidth = groupWidth * (float) groups.size();

        // Groups stand side by side: the first one's rows set the height.
        height += groupHeaderLine;

        // groups is known to be non-empty here, so front() is valid.
        for (const auto& row : groups.front().rows)
            height += rowHeight (row.size, true);
    }

    // The padding is added to the width only, not to the height.
    width = contentWidth + sectionPadding;
}

bool Node::isGrowable() const
{
    // A node is growable if its own flag is set, or if any descendant's is.
    if (growable)
        return true;

    for (const auto& child : children)
        if (child.isGrowable())
            return true;

    return false;
}

} // namespace qx::layout
