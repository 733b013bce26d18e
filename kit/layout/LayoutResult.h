#pragma once

#include "kit/layout/LayoutDescription.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qx::layout
{

/** A section as placed: the rectangle it was given and the cells placed in it. */
struct PlacedSection
{
    juce::String key;
    juce::String title;
    juce::Rectangle<float> bounds;
    float naturalHeight = 0.0f;
    juce::StringArray cellNames;     // every cell placed for the section but its dice cell
    juce::String diceCell;           // empty when the section has none
};

struct PlacedCell
{
    juce::String name;
    juce::Rectangle<float> bounds;
    SizeClass rowSize = SizeClass::Strip;   // Strip for the cells the engine makes itself
    CellKind kind = CellKind::View;
    int palette = -1;                       // section-palette index; only group rows carry one
};

struct GroupHeader
{
    juce::String key;
    juce::String title;
    juce::Rectangle<float> bounds;   // the badge
    int palette = 0;
    bool accent = false;
};

struct Caption
{
    juce::String text;
    juce::Rectangle<float> bounds;   // 14 high
};

/** A solved layout in design units. Cells are found by exact name, first match.
    Names the engine makes itself: "$source", "$work", a section key followed by
    "$dice", and a panel name followed by "/" and a sub-cell index. */
struct Result
{
    int width = 0, height = 0;       // design size, multiples of 8
    std::vector<PlacedSection> sections;
    std::vector<PlacedCell> cells;
    juce::StringArray diagnostics;   // warnings about the description; nothing shows them
    std::vector<GroupHeader> groupHeaders;
    std::vector<Caption> captions;

    /** Gives the component the bounds of the named cell at this scale (editor
        pixels per design unit), converted into its parent's coordinates when
        the editor is a more distant ancestor, and the cell's section colour as
        "arcColour" on its slider. An unknown name gives an empty rectangle. */
    void place (juce::Component& component, const juce::String& cellName, float scale) const;

    /** The first cell with this name, or null. */
    const PlacedCell* findCell (const juce::String& cellName) const;
};

/** Measures and places a description. Never fails: problems become diagnostics. */
Result buildLayoutResult (Spec spec);

/** Places a measured node and everything below it into the rectangle. */
void placeNode (Result& result, const Node& node, juce::Rectangle<float> bounds);

/** Places one row's cells from (x, y) across the width; compact rows are those of groups. */
void placeCellRow (Result& result, const CellRow& row, float x, float y, float width,
                   bool compact, int palette);

/** Marks a control as bound to a parameter, positioned by the named cell (the
    parameter ID when the cell name is empty), for the section dice. */
void tagParameterView (juce::Component& component, const juce::String& parameterID,
                       const juce::String& cellName);

} // namespace qx::layout
