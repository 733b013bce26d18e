#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace qx::layout
{

/** What an editor hands the layout engine: sections of cell rows arranged by
    Row and Column nodes into bands, plus an optional source bar and work area.
    All sizes are design units. Every type is a plain value: copies are deep. */

enum class NodeKind : int
{
    Section = 0,
    Row = 1,
    Column = 2
};

/** Chooses a cell row's height (its `size`) and the width of one span unit of
    its cells (its `knobSize`). Large, Medium and Small match knob roles 0, 1, 2.
    A Strip row stretches its cells to the row's width; any other value is
    sized like Strip but centred. */
enum class SizeClass : int
{
    Large = 0,
    Medium = 1,
    Small = 2,
    Strip = 3
};

/** The kind of widget a cell stands for; the engine only uses it to size the
    control inside its cell. 8 and 10 are unassigned. */
enum class CellKind : int
{
    Knob = 0,
    ComboBox = 1,
    Toggle = 2,
    Button = 3,
    View = 4,
    Choice = 5,
    CompactChoice = 6,
    Badge = 7,
    HeaderChoice = 9,
    Spacer = 11,
    FullCell = 12,
    IconButton = 13
};

/** Row height of a size class; rows inside a group are more compact when Small. */
float rowHeight (SizeClass size, bool inGroup) noexcept;

/** Width of one span unit for a row's knob size. */
int knobWidth (SizeClass knobSize) noexcept;

//==============================================================================
struct Cell
{
    juce::String id;                 // parameter ID or name; names the placed cell
    int span = 1;                    // width in span units of the row's knob size
    CellKind kind = CellKind::Knob;
    juce::String caption;            // shown in a 14-unit line above the control
    bool alignToKnob = false;        // centre a non-knob control on the row's knob body
};

struct CellRow
{
    CellRow (SizeClass rowSize, std::vector<Cell> rowCells, SizeClass rowKnobSize);

    SizeClass size;
    std::vector<Cell> cells;
    SizeClass knobSize;
};

/** A small item in a title bar. */
struct HeaderItem
{
    juce::String id;
    juce::String label;              // a section header item is as wide as its label
    bool highlighted = false;        // placed as HeaderChoice instead of Button
    int size = 0;                    // a group header item is a square of this side
};

/** A titled sub-column of a section; groups stand side by side in equal widths. */
struct Group
{
    juce::String key;                // names the group's badge cell
    juce::String title;
    std::vector<CellRow> rows;
    int palette = -1;                // negative: the group's position in the section
    std::vector<HeaderItem> headerItems;
    bool accent = false;
};

/** A strip of choice labels in a section's title bar. */
struct HeaderChoice
{
    int tag = 0;
    juce::String id;
    juce::StringArray labels;
    int index = 0;
};

//==============================================================================
struct Node
{
    NodeKind kind = NodeKind::Section;
    juce::String key;
    juce::String title;
    juce::String headerPanel;        // a 48-unit View cell under the title bar
    std::vector<CellRow> rows;       // ignored when there are groups
    std::vector<Group> groups;
    std::vector<HeaderItem> headerItems;
    std::vector<Node> children;      // of a Row or Column
    bool growable = false;
    bool dice = true;
    float width = 0.0f, height = 0.0f;  // natural size, written by measure()
    float groupWidth = 0.0f;            // widest group row, written by measure()
    std::optional<HeaderChoice> headerChoice;

    static Node section (const juce::String& key, const juce::String& title,
                         std::vector<CellRow> rows, const juce::String& headerPanel = {});
    static Node row (std::vector<Node> children);
    static Node column (std::vector<Node> children);

    /** Writes the natural size of this node and of every node below it. */
    void measure();

    /** Whether this node or any node below it is growable. */
    bool isGrowable() const;
};

//==============================================================================
/** A panel of the work area, the wide strip under the source bar. */
struct Panel
{
    int tag = 0;
    juce::String name;
    float width = 0.0f;              // 0 or less: flexible
    bool square = false;             // as wide as the work area is high
    int subCells = 0;                // stacked sub-cells named name + "/" + index
};

/** One slot of the source bar. */
struct SourceItem
{
    juce::String id;
    juce::String text;
    CellKind kind = CellKind::Button;
    float width = 0.0f;              // 0 or less: flexible
    int minWidth = 0;                // what a flexible item counts in the natural width
    juce::StringArray choices;
    int palette = -1;
};

struct Spec
{
    juce::String title;
    std::vector<Node> bands;
    bool wideLeft = false;
    bool wideRight = false;
    int sourceWidth = 0;             // 0: no source bar; replaced when there are items
    int workHeight = 0;              // 0: no work area
    std::vector<SourceItem> sourceItems;
    std::vector<Panel> panels;
};

} // namespace qx::layout
