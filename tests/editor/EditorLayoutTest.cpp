/*
 * Tests the editor layout from ondel::buildEditorLayout: its solved size and sections, the widget
 * kind of each parameter's cell, and the hand-placed columns of the performance section. It also
 * compares shutter and gate captions and outside cells against the plain solve from
 * buildLayoutResult (ondel::makeEditorSpec()), and checks placePerformanceCell on a hand-built
 * Result. The helpers find cells, sections and captions by name and turn rectangles into x, y,
 * width, height vectors, so a failing comparison prints all four numbers at once.
 */
#include "editor/EditorLayout.h"
#include "engine/ParameterIds.h"


#include <gtest/gtest.h>

namespace
{
using namespace qx::layout;

// The order is x, y, width, height, matching the literal vectors the tests compare against.
std::vector<float> edgesOf (const juce::Rectangle<float>& r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

// A missing name records a non-fatal failure and returns a default PlacedCell, so the test goes on
// checking instead of dereferencing null.
const PlacedCell& cell (const Result& r, const juce::String& name)
{
    // Static, so the reference handed back outlives the call.
    static const PlacedCell none;
    auto* c = r.findCell (name);

    if (c == nullptr)
        ADD_FAILURE() << "no cell " << name;

    return c != nullptr ? *c : none;
}

// Returns the first section whose key matches, or nullptr; most callers ASSERT_NE on the result
// before using it.
const PlacedSection* section (const Result& r, const juce::String& key)
{
    for (const auto& s : r.sections)
        if (s.key == key)
            return &s;

    return nullptr;
}

// Matches on the caption's exact text and returns the first hit, or nullptr.
const Caption* caption (const Result& r, const juce::String& text)
{
    for (const auto& c : r.captions)
        if (c.text == text)
            return &c;

    return nullptr;
}

// Counts every cell with the name, which catches duplicates that a single lookup through findCell
// would not show.
int countCells (const Result& r, const juce::String& name)
{
    int n = 0;

    for (const auto& c : r.cells)
        n += c.name == name ? 1 : 0;

    return n;
}

//==============================================================================
TEST (EditorLayout, SolvesToTheDesignSizeWithoutDiagnostics)
{
    const auto r = ondel::buildEditorLayout();

    EXPECT_EQ (r.width, 976);
    EXPECT_EQ (r.height, 776);
    EXPECT_TRUE (r.diagnostics.isEmpty()) << r.diagnostics.joinIntoString ("; ");
    EXPECT_EQ (r.sections.size(), 9u);

    // The first section seeds the band, and each later one grows it to the rectangle enclosing all
    // nine.
    juce::Rectangle<float> band;

    for (const auto& s : r.sections)
        band = band.isEmpty() ? s.bounds : band.getUnion (s.bounds);

    // 952 is 976 minus a 12 px margin on each side, the same margin that puts the waveform at x 12
    // and ends the pads at 784 + 180 = 964.
    EXPECT_EQ (band.getWidth(), 952.0f);
    EXPECT_EQ (band.getHeight(), 454.0f);
}

TEST (EditorLayout, SourceItemsAreTheFiveOfTheBar)
{
    const auto items = ondel::makeSourceItems();
    ASSERT_EQ (items.size(), 5u);

    const juce::StringArray ids { "load", "info", "clear", "clean", "random" };
    const juce::StringArray texts { "LOAD", "Drop an audio file", "close", "CLEAN", "RANDOM" };
    const CellKind kinds[] { CellKind::Button, CellKind::View, CellKind::IconButton, CellKind::Button, CellKind::Button };
    // The info view has a width of 0 here, with a minimum width of 200.
    const float widths[] { 64.0f, 0.0f, 24.0f, 64.0f, 72.0f };
    const int minWidths[] { 60, 200, 60, 60, 60 };

    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (items[i].id, ids[(int) i]);
        EXPECT_EQ (items[i].text, texts[(int) i]);
        EXPECT_EQ (items[i].kind, kinds[i]);
        EXPECT_EQ (items[i].width, widths[i]);
        EXPECT_EQ (items[i].minWidth, minWidths[i]);
        EXPECT_TRUE (items[i].choices.isEmpty());
        EXPECT_EQ (items[i].palette, -1);
    }
}

TEST (EditorLayout, EveryParameterHasExactlyOneCellOfItsWidgetKind)
{
    const auto r = ondel::buildEditorLayout();

    const juce::StringArray comboBoxes { "delayTime" };
    const juce::StringArray choices { "sliceCount", "sliceMode", "filterType", "playMode", "shutterDiv", "gateDiv" };
    const juce::StringArray toggles { "sync", "loop", "keys", "mono", "reverse", "tapeStop", "halfTime",
                                      "doubleTime", "shutter", "gateFx", "grain", "vinyl" };

    const juce::StringArray all { "sliceMode", "sliceCount", "sensitivity", "playMode", "sync", "loop", "keys", "mono",
                                  "pitch", "glide", "reverse", "attack", "release", "filterType", "cutoff", "resonance",
                                  "lfoRate", "lfoDepth", "bits", "downsample", "delayTime", "delayFeedback", "delayMix",
                                  "gain", "tapeStop", "tapeTime", "halfTime", "doubleTime", "shutter", "shutterDiv",
                                  "gateFx", "gateDiv", "gateDuty", "grain", "grainSize", "grainSpray", "grainMix",
                                  "vinyl", "vinylAmount", "drive", "width" };
    // Pins the list length so that an id dropped from the list cannot quietly shrink the check.
    ASSERT_EQ (all.size(), 41);

    for (const auto& id : all)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (countCells (r, id), 1);

        // The kind lists are checked in order (combo box, then choice, then toggle), and any id in
        // none of them must be a knob.
        const auto expected = comboBoxes.contains (id) ? CellKind::ComboBox
                            : choices.contains (id)    ? CellKind::Choice
                            : toggles.contains (id)    ? CellKind::Toggle
                                                       : CellKind::Knob;
        EXPECT_EQ (cell (r, id).kind, expected);
    }
}

TEST (EditorLayout, PerformanceSectionIsHandPlacedInColumns)
{
    const auto r = ondel::buildEditorLayout();
    const auto* performance = section (r, "performance");
    ASSERT_NE (performance, nullptr);
    // The inner left edge is 277 + 12 = 289 and the inner right edge is 277 + 687 - 12 = 952.
    EXPECT_EQ (edgesOf (performance->bounds), (std::vector<float> { 277, 284, 687, 152 }));

    // x and width relative to the inner left edge 289.
    struct Expected { const char* name; float x, width; };
    // These x values are absolute window coordinates, not offsets.
    const Expected placed[] {
        { "tapeStop", 293, 80 }, { "tapeTime", 289, 64 }, { "halfTime", 354, 47 }, { "doubleTime", 354, 47 },
        { "shutter", 412, 106 }, { "shutterDiv", 405, 120 }, { "gateFx", 536, 107 }, { "gateDiv", 531, 118 },
        { "gateDuty", 649, 64 }, { "grain", 756, 90 }, { "grainSize", 715, 57 }, { "grainSpray", 773, 57 },
        { "grainMix", 831, 57 }, { "vinyl", 898, 48 }, { "vinylAmount", 889, 63 },
    };

    for (const auto& e : placed)
    {
        SCOPED_TRACE (e.name);
        EXPECT_EQ (cell (r, e.name).bounds.getX(), e.x);
        EXPECT_EQ (cell (r, e.name).bounds.getWidth(), e.width);
    }

    // halfTime and doubleTime share the column at x 354 and are stacked 22 px high, with tops 28
    // px apart (367 and 395).
    EXPECT_EQ (edgesOf (cell (r, "halfTime").bounds), (std::vector<float> { 354, 367, 47, 22 }));
    EXPECT_EQ (edgesOf (cell (r, "doubleTime").bounds), (std::vector<float> { 354, 395, 47, 22 }));

    // The five effect toggles sit on one row at y 316, each 24 px high.
    for (auto* name : { "tapeStop", "shutter", "gateFx", "grain", "vinyl" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (cell (r, name).bounds.getY(), 316.0f);
        EXPECT_EQ (cell (r, name).bounds.getHeight(), 24.0f);
    }

    // The last column ends at the section's inner right edge.
    EXPECT_EQ (cell (r, "vinylAmount").bounds.getRight(), performance->bounds.getRight() - 12.0f);
}

TEST (EditorLayout, OnlyTheShutterAndGateCaptionsMove)
{
    const auto adjusted = ondel::buildEditorLayout();
    // This is the raw solve of the same spec, without the performance adjustments that
    // buildEditorLayout applies.
    const auto solved = buildLayoutResult (ondel::makeEditorSpec());

    const auto* shutter = caption (adjusted, "Shutter");
    const auto* gate = caption (adjusted, "Gate");
    ASSERT_NE (shutter, nullptr);
    ASSERT_NE (gate, nullptr);
    // Each moved caption spans its division cell: Shutter runs 405 to 525, like shutterDiv (405 +
    // 120), and Gate runs 531 to 649, like gateDiv (531 + 118).
    EXPECT_EQ (shutter->bounds.getX(), 405.0f);
    EXPECT_EQ (shutter->bounds.getRight(), 525.0f);
    EXPECT_EQ (gate->bounds.getX(), 531.0f);
    EXPECT_EQ (gate->bounds.getRight(), 649.0f);
    // Only the horizontal extent moves; the caption keeps its solved y.
    EXPECT_EQ (shutter->bounds.getY(), caption (solved, "Shutter")->bounds.getY());

    for (auto* text : { "Time", "Type", "Count", "Mode" })
    {
        SCOPED_TRACE (text);
        ASSERT_NE (caption (adjusted, text), nullptr);
        EXPECT_EQ (caption (adjusted, text)->bounds, caption (solved, text)->bounds);
    }

    // Cells outside the performance section stay as solved.
    for (auto* name : { "pitch", "cutoff", "gain", "delayTime", "wave", "pads", "$source" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (cell (adjusted, name).bounds, cell (solved, name).bounds);
    }
}

TEST (EditorLayout, WorkAreaHoldsTheWaveformAndTheSquarePads)
{
    const auto r = ondel::buildEditorLayout();

    // The waveform spans 12 to 776, leaving an 8 px gap before the 180 px square pad grid at 784,
    // and it shares the grid's height.
    EXPECT_EQ (cell (r, "wave").bounds.getX(), 12.0f);
    EXPECT_EQ (cell (r, "wave").bounds.getWidth(), 764.0f);
    EXPECT_EQ (cell (r, "pads").bounds.getX(), 784.0f);
    EXPECT_EQ (cell (r, "pads").bounds.getWidth(), 180.0f);
    EXPECT_EQ (cell (r, "pads").bounds.getHeight(), 180.0f);
    EXPECT_EQ (cell (r, "wave").bounds.getHeight(), 180.0f);
}

TEST (EditorLayout, SectionsHaveDiceCellsAndTwoHaveHeaderPanels)
{
    const auto r = ondel::buildEditorLayout();
    const juce::StringArray keys { "play", "performance", "colour", "delay", "options", "filter", "slice", "amp", "output" };
    const juce::StringArray titles { "Play", "Performance", "Color", "Delay", "Options", "Filter", "Slice", "Amp", "Output" };

    for (int i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE (keys[i]);
        const auto* s = section (r, keys[i]);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->title, titles[i]);
        // Each dice cell is named after its section key plus "$dice", e.g. "play$dice".
        EXPECT_EQ (s->diceCell, keys[i] + "$dice");
        EXPECT_NE (r.findCell (keys[i] + "$dice"), nullptr);
    }

    // The two header panels are View cells 48 px high, listed among their sections' cells.
    for (auto* name : { "delay-curve", "amp-curve" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (cell (r, name).kind, CellKind::View);
        EXPECT_EQ (cell (r, name).bounds.getHeight(), 48.0f);
    }

    EXPECT_TRUE (section (r, "delay")->cellNames.contains ("delay-curve"));
    EXPECT_TRUE (section (r, "amp")->cellNames.contains ("amp-curve"));
}

TEST (EditorLayout, PlacingACellLeavesItsVerticalExtent)
{
    Result r;
    // Two cells share the name "a" so the test can check that every match is moved, not just the
    // first.
    r.cells.push_back ({ "a", { 10, 20, 30, 40 } });
    r.cells.push_back ({ "b", { 1, 2, 3, 4 } });
    r.cells.push_back ({ "a", { 50, 60, 70, 80 } });

    // With an origin of 100, an x offset of 5 and a width of -3, each "a" cell lands at x 105 and
    // ends with width 0; y and height stay, and "b" is untouched.
    ondel::placePerformanceCell (r, 100.0f, "a", 5.0f, -3.0f);

    EXPECT_EQ (edgesOf (r.cells[0].bounds), (std::vector<float> { 105, 20, 0, 40 }));
    EXPECT_EQ (edgesOf (r.cells[1].bounds), (std::vector<float> { 1, 2, 3, 4 }));
    EXPECT_EQ (edgesOf (r.cells[2].bounds), (std::vector<float> { 105, 60, 0, 80 }));
}

} // namespace
