/*
 * Turns a layout description into a solved Result in design units. buildLayoutResult measures
 * every band and sizes the editor to the widest of the source bar, the title estimate and the
 * bands, rounding width and height up to multiples of 8. It then places the source bar, the work
 * area and the bands from top to bottom. Placement recurses through placeNode, which splits a
 * Row's width or a Column's height among its children and hands each Section to placeSection,
 * which places its rows or groups and then its title bar. Every step appends to the one Result, so
 * call order fixes cell order and therefore which duplicate name findCell returns first.
 */
#include "kit/layout/LayoutResult.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace qx::layout
{

namespace
{
    constexpr float edge = 12.0f;            // editor margin and section inset
    constexpr float bandGap = 8.0f;
    constexpr float sourceTop = 48.0f;
    constexpr float sourceHeight = 40.0f;
    constexpr float sourceItemGap = 4.0f;
    constexpr float sourcePadding = 16.0f;   // 8 inside each end of the bar
    constexpr float panelGap = 8.0f;
    constexpr float subCellGap = 4.0f;
    constexpr float titleBar = 24.0f;
    constexpr float headerPanelHeight = 48.0f;
    constexpr float groupHeaderLine = 20.0f;
    constexpr float diceSide = 18.0f;
    constexpr float captionHeight = 14.0f;
    // checkBandBalance reports a child of a Row band whose natural height is more than this below
    // the band's measured height.
    constexpr float maxBandImbalance = 48.0f;
    // placeSection reports a section that is given more than this height beyond its natural
    // height.
    constexpr float maxVerticalSlack = 48.01f;

    juce::Font labelFont()
    {
        return theme::makeFont (theme::uiTypeface(), 10.5f, juce::Font::plain);
    }

    float labelWidth (const juce::String& text)
    {
        return theme::textWidth (labelFont(), text);
    }

    void addCell (Result& result, const juce::String& name, juce::Rectangle<float> bounds,
                  CellKind kind, SizeClass rowSize = SizeClass::Strip, int palette = -1)
    {
        result.cells.push_back ({ name, bounds, rowSize, kind, palette });
    }

    // Rounds up to the next multiple of 8: 100 gives 104, 96 stays 96 and 0 stays 0.
    float roundedDesign (float value)
    {
        return 8.0f * std::ceil (value / 8.0f);
    }

    /** How wide the header must be for the title, from a per-character estimate. */
    float headerWidth (const Spec& spec)
    {
        const juce::String narrow (" il.,:;'|!");
        float units = 0.0f;

        // Uppercase letters and digits count 0.66, characters in narrow count 0.3, and anything
        // else counts 0.54. For example, "EQ 2" counts 0.66 + 0.66 + 0.3 + 0.66 = 2.28.
        for (auto c : spec.title.toUpperCase())
        {
            if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                units += 0.66f;
            else if (narrow.containsChar (c))
                units += 0.3f;
            else
                units += 0.54f;
        }

        // The units are scaled by the 13-unit size and fixed amounts are added. For 2.28 units the
        // title is 2.28 * 13 * 1.08 + 46 ≈ 78.0. The fixed side widths are chosen by wideLeft and
        // wideRight.
        const auto titleWidth = units * 13.0f * 1.08f + 12.0f + 6.0f + 28.0f;
        return (spec.wideLeft ? 198.0f : 120.0f) + titleWidth + 8.0f + 8.0f + (spec.wideRight ? 190.0f : 40.0f);
    }

    void checkBandBalance (Result& result, const Node& band)
    {
        // Only a Row's children stand side by side and share the band's height, so a Column or
        // Section band is not checked.
        if (band.kind != NodeKind::Row)
            return;

        for (const auto& child : band.children)
            if (child.height < band.height - maxBandImbalance)
                result.diagnostics.add ("Unbalanced band: " + child.key + " " + juce::String ((double) child.height)
                                        + " of " + juce::String ((double) band.height));
    }

    // Lays the 40-unit source bar under the top strip, inset by edge on both sides. It returns the
    // y where the next block starts, one band gap below the bar.
    float placeSourceBar (Result& result, const Spec& spec)
    {
        const auto w = (float) result.width;
        addCell (result, "$source", { edge, sourceTop, w - 2.0f * edge, sourceHeight }, CellKind::View);

        const auto& items = spec.sourceItems;
        // The fixed total starts with the gaps between items and then adds every item with a
        // positive width. The remainder is split equally among the flexible items.
        float fixed = items.empty() ? 0.0f : sourceItemGap * (float) (items.size() - 1);
        int flexible = 0;

        for (const auto& item : items)
        {
            if (item.width > 0.0f)
                fixed += item.width;
            else
                ++flexible;
        }

        // jmax keeps the divisor at 1 when every item is fixed. For example, on a 400-wide editor
        // with items of width 100, 0 and 0: fixed = 4 * 2 + 100 = 108, so each flexible item gets
        // (400 - 24 - 16 - 108) / 2 = 126.
        const auto flexWidth = (w - 2.0f * edge - sourcePadding - fixed) / (float) juce::jmax (1, flexible);
        auto x = edge + sourcePadding / 2.0f;

        for (const auto& item : items)
        {
            const auto iw = item.width > 0.0f ? item.width : flexWidth;

            // A Spacer still advances x by its width but gets no cell. A Badge is 16 high and any
            // other item is 24 high, centred vertically in the bar.
            if (item.kind != CellKind::Spacer)
            {
                const auto h = item.kind == CellKind::Badge ? 16.0f : 24.0f;
                addCell (result, item.id, { x, sourceTop + (sourceHeight - h) / 2.0f, iw, h }, item.kind);
            }

            x += iw + sourceItemGap;
        }

        return sourceTop + sourceHeight + bandGap;
    }

    // Lays out the work area at y. Its height is workHeight plus the extra left over from rounding
    // the editor height, so the area absorbs that remainder.
    float placeWorkArea (Result& result, const Spec& spec, float y, float extra)
    {
        const auto w = (float) result.width;
        const auto height = (float) spec.workHeight + extra;
        addCell (result, "$work", { edge, y, w - 2.0f * edge, height }, CellKind::View);

        const auto& panels = spec.panels;
        float fixed = panels.empty() ? 0.0f : panelGap * (float) (panels.size() - 1);
        int flexible = 0;

        for (const auto& panel : panels)
        {
            // A square panel counts the area's height as its width, so its width depends on extra
            // as well.
            if (panel.square)
                fixed += height;
            else if (panel.width > 0.0f)
                fixed += panel.width;
            else
                ++flexible;
        }

        if (fixed > w - 2.0f * edge)
            result.diagnostics.add ("Workspace narrower than its fixed parts");

        // For example, on a 500-wide editor with a 100-high area and three panels (one square, one
        // 120 wide, one flexible): fixed = 100 + 120 + 8 * 2 = 236, so the flexible panel gets 500
        // - 24 - 236 = 240.
        const auto flexWidth = (w - 2.0f * edge - fixed) / (float) juce::jmax (1, flexible);
        auto x = edge;

        for (const auto& panel : panels)
        {
            const auto pw = panel.square ? height : (panel.width > 0.0f ? panel.width : flexWidth);
            addCell (result, panel.name, { x, y, pw, height }, CellKind::View);

            if (panel.subCells > 0)
            {
                const auto n = (float) panel.subCells;
                // Sub-cells stack down the panel with 4-unit gaps between them. For example, 3
                // sub-cells in a 100-high panel are each (100 - 8) / 3 ≈ 30.67 high.
                const auto h = (height - subCellGap * (n - 1.0f)) / n;

                for (int j = 0; j < panel.subCells; ++j)
                    addCell (result, panel.name + "/" + juce::String (j),
                             { x, y + (float) j * (h + subCellGap), pw, h }, CellKind::View);
            }

            x += pw + panelGap;
        }

        return y + height + bandGap;
    }

    //==========================================================================
    void placeRow (Result& result, const Node& node, juce::Rectangle<float> b)
    {
        const auto& children = node.children;

        if (children.empty())
            return;

        bool growMode = false;

        // If any child is growable, only growable children share the slack and the others keep
        // their natural width. If none is growable, every child shares.
        for (const auto& child : children)
            growMode = growMode || child.isGrowable();

        std::vector<bool> sharing;
        float total = 0.0f;
        int sharers = 0;

        for (const auto& child : children)
        {
            const auto shares = ! growMode || child.isGrowable();
            sharing.push_back (shares);

            if (shares)
            {
                total += child.width;
                ++sharers;
            }
        }

        // Slack can be negative when the rectangle is narrower than the row's natural width; the
        // sharing children then shrink.
        const auto slack = b.getWidth() - node.width;
        std::vector<float> share (children.size(), 0.0f);
        float given = 0.0f;
        int seen = 0;

        for (size_t i = 0; i < children.size(); ++i)
        {
            if (! sharing[i])
                continue;

            // Every sharer but the last gets its proportional share rounded to a whole unit. The
            // last gets the exact remainder, so the shares always sum to slack. For example, slack
            // 10 over three equal widths gives 3, 3 and 4.
            if (++seen == sharers)
            {
                share[i] = slack - given;   // the last one takes what rounding left
                break;
            }

            // Children of no width share equally rather than dividing by zero.
            const auto portion = total > 0.0f ? slack * children[i].width / total : slack / (float) sharers;
            share[i] = (float) juce::roundToInt (portion);
            given += share[i];
        }

        auto x = b.getX();

        // Children that do not share have share 0 and are placed at their natural width.
        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto w = children[i].width + share[i];
            placeNode (result, children[i], { x, b.getY(), w, b.getHeight() });
            x += w + bandGap;
        }
    }

    // Unlike placeRow, growable is ignored here: the height slack is split equally among all
    // children. Each share is rounded to a whole unit and the last child takes the remainder, so
    // slack 10 over 3 children gives 3, 3 and 4.
    void placeColumn (Result& result, const Node& node, juce::Rectangle<float> b)
    {
        const auto& children = node.children;

        if (children.empty())
            return;

        const auto slack = b.getHeight() - node.height;
        const auto n = (float) children.size();
        float given = 0.0f;
        auto y = b.getY();

        for (size_t i = 0; i < children.size(); ++i)
        {
            float share;

            if (i + 1 == children.size())
            {
                share = slack - given;
            }
            else
            {
                share = std::floor (slack / n + 0.5f);
                given += share;
            }

            const auto h = children[i].height + share;
            placeNode (result, children[i], { b.getX(), y, b.getWidth(), h });
            y += h + bandGap;
        }
    }

    // Splits the section's inner width equally among the groups, one sub-column each. placeSection
    // calls this only when groups is not empty, so the division has a non-zero divisor.
    void placeGroups (Result& result, const Node& node, float x, float y, float w, float gap)
    {
        const auto groupWidth = (w - 2.0f * edge) / (float) node.groups.size();

        for (size_t k = 0; k < node.groups.size(); ++k)
        {
            const auto& group = node.groups[k];
            const auto gx = x + edge + (float) k * groupWidth;
            // A group with a negative palette takes its position in the section, so the first
            // three groups default to palettes 0, 1 and 2.
            const auto palette = group.palette >= 0 ? group.palette : (int) k;

            float itemsWidth = 0.0f;

            for (const auto& item : group.headerItems)
                itemsWidth += (float) item.size + 2.0f;

            // The badge cell is named by the group key. It spans the group width less a 4-unit
            // inset on each side and less room for the header items, which take their size plus 2
            // each.
            const juce::Rectangle<float> badge { gx + 4.0f, y + 2.0f, groupWidth - 8.0f - itemsWidth, 16.0f };
            addCell (result, group.key, badge, CellKind::Badge);
            result.groupHeaders.push_back ({ group.key, group.title, badge, palette, group.accent });

            auto ix = badge.getRight() + 2.0f;

            for (const auto& item : group.headerItems)
            {
                const auto side = (float) item.size;
                // Header items are square Button cells of their size, centred in the 20-unit
                // header line to the right of the badge.
                addCell (result, item.id, { ix, y + (groupHeaderLine - side) / 2.0f, side, side }, CellKind::Button);
                ix += side + 2.0f;
            }

            auto rowY = y + groupHeaderLine;

            for (const auto& row : group.rows)
            {
                // Group rows use the compact height. Each row gets half of the gap above it, and
                // the full gap is added to rowY after it.
                placeCellRow (result, row, gx, rowY + gap / 2.0f, groupWidth, true, palette);
                rowY += rowHeight (row.size, true) + gap;
            }
        }
    }

    // Fills the title bar from the right edge leftwards, 3 units below the section top. The dice
    // button comes first, then the header choice strip, then the header items. The items are
    // walked in reverse so that they end up in declared order from left to right.
    void placeTitleBar (Result& result, const Node& node, juce::Rectangle<float> b, PlacedSection& placed)
    {
        const auto y = b.getY() + 3.0f;
        auto r = b.getRight() - edge;

        if (node.dice)
        {
            placed.diceCell = node.key + "$dice";
            addCell (result, placed.diceCell, { r - diceSide, y, diceSide, diceSide }, CellKind::Button);
            r -= diceSide + 4.0f;
        }

        if (node.headerChoice.has_value())
        {
            float w = 0.0f;

            for (const auto& label : node.headerChoice->labels)
                w += juce::jmax (labelWidth (label) + 24.0f, 16.0f);

            addCell (result, node.headerChoice->id, { r - w, y, w, 20.0f }, CellKind::HeaderChoice);
            r -= w + 3.0f;
        }

        for (auto it = node.headerItems.rbegin(); it != node.headerItems.rend(); ++it)
        {
            const auto w = labelWidth (it->label) + 14.0f;
            addCell (result, it->id, { r - w, y, w, 20.0f },
                     it->highlighted ? CellKind::HeaderChoice : CellKind::Button);
            r -= w + 3.0f;
        }
    }

    void placeSection (Result& result, const Node& node, juce::Rectangle<float> b)
    {
        // The section is recorded by index before its cells are placed. firstCell marks where its
        // cells begin in result.cells.
        const auto sectionIndex = result.sections.size();
        result.sections.push_back ({ node.key, node.title, b, node.height, {}, {} });
        const auto firstCell = result.cells.size();

        const auto slack = b.getHeight() - node.height;

        if (slack > maxVerticalSlack)
            result.diagnostics.add (node.key + ": vertical slack >" + "48");

        // With groups, the row count comes from the first group only. The slack is shared as a gap
        // per row; for example, slack 30 over 3 rows gives a gap of 10, with 5 above and 5 below
        // each row. Negative slack gives a gap of 0.
        const auto numRows = node.groups.empty() ? node.rows.size() : node.groups.front().rows.size();
        const auto gap = numRows > 0 ? juce::jmax (slack, 0.0f) / (float) numRows : 0.0f;

        const auto x = b.getX(), w = b.getWidth();
        auto y = b.getY() + titleBar;

        // The header panel pushes the rows down by 48 units. Its height is not part of the slack
        // computed above.
        if (node.headerPanel.isNotEmpty())
        {
            addCell (result, node.headerPanel, { x + edge, y, w - 2.0f * edge, headerPanelHeight }, CellKind::View);
            y += headerPanelHeight;
        }

        if (node.groups.empty())
        {
            for (const auto& row : node.rows)
            {
                placeCellRow (result, row, x + edge, y + gap / 2.0f, w - 2.0f * edge, false, -1);
                y += rowHeight (row.size, false) + gap;
            }
        }
        else
        {
            placeGroups (result, node, x, y, w, gap);
        }

        auto& placed = result.sections[sectionIndex];
        placeTitleBar (result, node, b, placed);

        // Every cell appended since firstCell is listed except the dice cell. This includes the
        // header panel, the badges, the header items and the header choice.
        for (auto i = firstCell; i < result.cells.size(); ++i)
        {
            const auto& name = result.cells[i].name;

            if (placed.diceCell.isEmpty() || name != placed.diceCell)
                placed.cellNames.add (name);
        }
    }
}

//==============================================================================
Result buildLayoutResult (Spec spec)
{
    Result result;

    // When there are source items, sourceWidth is replaced by their natural width: 16 of padding,
    // the gaps, fixed widths, and minWidth for flexible items. For example, items 100, flexible
    // with minWidth 60 and flexible with minWidth 40 give 16 + 8 + 200 = 224.
    if (! spec.sourceItems.empty())
    {
        float natural = sourcePadding + sourceItemGap * (float) (spec.sourceItems.size() - 1);

        for (const auto& item : spec.sourceItems)
            natural += item.width > 0.0f ? item.width : (float) item.minWidth;

        spec.sourceWidth = (int) std::ceil (natural);
    }

    float bandsHeight = 0.0f, widestBand = 0.0f;

    for (auto& band : spec.bands)
    {
        // measure writes the sizes that placement reads, so it must run before any placeNode call.
        band.measure();
        bandsHeight += band.height;
        widestBand = juce::jmax (widestBand, band.width);
        checkBandBalance (result, band);
    }

    result.width = (int) roundedDesign (juce::jmax ((float) spec.sourceWidth + 2.0f * edge,
                                                    headerWidth (spec),
                                                    widestBand + 2.0f * edge));

    const auto numBands = (float) spec.bands.size();
    // The height is the bands, the gaps between them and a fixed 86. It adds 48 with a source bar,
    // and the work height plus a gap with a work area.
    const auto rawHeight = bandGap * juce::jmax (0.0f, numBands - 1.0f) + bandsHeight + 86.0f
                         + (spec.sourceWidth != 0 ? 48.0f : 0.0f)
                         + (spec.workHeight != 0 ? (float) spec.workHeight + bandGap : 0.0f);
    result.height = (int) roundedDesign (rawHeight);
    // extra is the amount added by rounding up to a multiple of 8. It goes to the work area if
    // there is one, otherwise to the first band.
    const auto extra = (float) result.height - rawHeight;

    // Without a source bar, the first block starts where the bar would have started.
    auto y = spec.sourceWidth != 0 ? placeSourceBar (result, spec) : sourceTop;

    if (spec.workHeight != 0)
        y = placeWorkArea (result, spec, y, extra);

    for (size_t i = 0; i < spec.bands.size(); ++i)
    {
        const auto& band = spec.bands[i];
        const auto h = band.height + (i == 0 && spec.workHeight == 0 ? extra : 0.0f);
        placeNode (result, band, { edge, y, (float) result.width - 2.0f * edge, h });
        y += h + bandGap;
    }

    return result;
}

// Dispatches on the node kind; Row and Column recurse back here for each child.
void placeNode (Result& result, const Node& node, juce::Rectangle<float> bounds)
{
    switch (node.kind)
    {
        case NodeKind::Row:      placeRow (result, node, bounds); break;
        case NodeKind::Column:   placeColumn (result, node, bounds); break;
        case NodeKind::Section:  placeSection (result, node, bounds); break;
    }
}

// Each cell is span times the knob width wide. A Strip row adds the slack to its cells in
// proportion to their span so they fill the width. Any other row keeps natural widths and centres
// the run. For example, width 300, knob width 50 and spans 1 and 2 leave slack 150. A Strip row
// gives widths 100 and 200; any other row starts at x + 75.
void placeCellRow (Result& result, const CellRow& row, float x, float y, float width,
                   bool compact, int palette)
{
    const auto kw = (float) knobWidth (row.knobSize);
    int spans = 0;

    for (const auto& cell : row.cells)
        spans += cell.span;

    const auto slack = width - (float) spans * kw;
    const auto strip = row.size == SizeClass::Strip;
    const auto rh = rowHeight (row.size, compact);

    // The knob body a non-knob control can centre on, and its label line.
    const auto body  = row.size == SizeClass::Large ? 60.0f : (row.size == SizeClass::Small ? 34.0f : 46.0f);
    const auto off   = row.size == SizeClass::Small ? 3.0f : 4.0f;
    const auto label = row.size == SizeClass::Large ? 67.0f : (row.size == SizeClass::Small ? 40.0f : 53.0f);

    auto cellX = strip ? x : x + slack / 2.0f;

    for (const auto& cell : row.cells)
    {
        auto w = (float) cell.span * kw;

        // A strip of only span-0 cells gets no stretch instead of a division by zero.
        if (strip && spans != 0)
            w += (float) cell.span * slack / (float) spans;

        // Knob and FullCell controls fill the whole cell. Other controls are 24 high (26 for
        // ComboBox), inset 4 on each side and centred vertically.
        const auto fills = cell.kind == CellKind::Knob || cell.kind == CellKind::FullCell;
        juce::Rectangle<float> control;

        if (fills)
        {
            control = { cellX, y, w, rh };
        }
        else
        {
            const auto h = cell.kind == CellKind::ComboBox ? 26.0f : 24.0f;
            control = { cellX + 4.0f, y + (rh - h) / 2.0f, w - 8.0f, h };
        }

        // The control is centred on the knob body's midpoint. For example, in a Large row that is
        // y + 4 + 30, so a 24-high control starts at y + 22.
        if (cell.alignToKnob && cell.kind != CellKind::Knob)
            control.setY (y + off + body / 2.0f - control.getHeight() / 2.0f);

        if (cell.caption.isNotEmpty())
        {
            // A captioned control that neither fills nor aligns drops to the bottom of the row to
            // leave room for the 14-unit caption above it.
            if (! cell.alignToKnob && ! fills)
                control.setY (y + rh - control.getHeight());

            auto captionY = control.getY() - captionHeight;

            // If an aligned control's caption would start above the row, it moves to the knob
            // label line instead.
            if (cell.alignToKnob && captionY < y)
                captionY = y + label;

            result.captions.push_back ({ cell.caption, { cellX, captionY, w, captionHeight } });
        }

        addCell (result, cell.id, control, cell.kind, row.size, palette);
        cellX += w;
    }
}

//==============================================================================
const PlacedCell* Result::findCell (const juce::String& cellName) const
{
    // Linear search by exact name; the first match wins, so earlier-placed cells shadow later ones
    // with the same name.
    for (const auto& cell : cells)
        if (cell.name == cellName)
            return &cell;

    return nullptr;
}

void Result::place (juce::Component& component, const juce::String& cellName, float scale) const
{
    juce::Rectangle<int> area;

    // Rounding both edges keeps touching cells touching at any scale.
    if (auto* cell = findCell (cellName))
    {
        const auto& b = cell->bounds;
        // For example, at scale 1.5 a cell from x 10.4 to 20.4 maps to left round(15.6) = 16 and
        // right round(30.6) = 31, so its width is 15.
        const auto left = juce::roundToInt (b.getX() * scale);
        const auto top = juce::roundToInt (b.getY() * scale);
        area = { left, top,
                 juce::roundToInt (b.getRight() * scale) - left,
                 juce::roundToInt (b.getBottom() * scale) - top };
    }

    // Only the first cell with the name is checked, and only a palette of 0 or more colours
    // anything. The slider is looked for on the component itself and then among its direct
    // children.
    for (const auto& cell : cells)
    {
        if (cell.name != cellName || cell.palette < 0)
            continue;

        auto* slider = dynamic_cast<juce::Slider*> (&component);

        for (int i = 0; slider == nullptr && i < component.getNumChildComponents(); ++i)
            slider = dynamic_cast<juce::Slider*> (component.getChildComponent (i));

        if (slider != nullptr)
            slider->getProperties().set ("arcColour", (int) theme::paletteColour (cell.palette).getARGB());

        break;
    }

    // Cell bounds are in editor coordinates. When the component's parent is not the editor, they
    // are converted into the parent's space.
    auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>();
    auto* parent = component.getParentComponent();

    if (editor == nullptr || editor == parent)
        component.setBounds (area);
    else
        component.setBounds (parent->getLocalArea (editor, area));
}

// These two properties are what SectionDice reads to match controls to a section's cell names.
void tagParameterView (juce::Component& component, const juce::String& parameterID,
                       const juce::String& cellName)
{
    auto& properties = component.getProperties();
    properties.set ("qxParameterID", parameterID);
    properties.set ("qxLayoutCell", cellName.isNotEmpty() ? cellName : parameterID);
}

} // namespace qx::layout
