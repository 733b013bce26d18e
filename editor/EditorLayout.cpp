/*
 * Describes the editor's controls as nested rows and columns of sections, and solves that
 * description into placed cells. The performance section is then placed again by hand from a
 * table. buildEditorLayout solves makeEditorSpec's description first. It then finds the
 * performance section and overwrites the x and width of its cells from performanceColumns. It also
 * sets the y and height of the two stacked speed toggles and moves two captions to their columns.
 * Every other section, and every y and height not named here, keeps the solver's values.
 */
#include "editor/EditorLayout.h"

namespace ondel
{

namespace
{
    using namespace qx::layout;
    using S = SizeClass;

    // Knobs and toggles take one unit of span; a choice takes the span it is given and shows an
    // optional caption over itself.
    Cell knob (const char* id)                              { return { id, 1, CellKind::Knob, {}, false }; }
    Cell toggle (const char* id)                            { return { id, 1, CellKind::Toggle, {}, false }; }
    Cell choice (const char* id, int span, const char* caption = "") { return { id, span, CellKind::Choice, caption, false }; }

    /** Inner left edge of a section: its x plus the card's padding. */
    constexpr float sectionInset = 12.0f;

    // dx is measured from the section's inner left edge (section x plus sectionInset), and width
    // replaces the cell's solved width; both are in the same unscaled units as the solved bounds.
    struct ColumnPlacement
    {
        const char* cell;
        float dx, width;
    };

    // The performance section's columns: tape stop (toggle over the stop-time
    // knob, half and double time stacked beside it), shutter, gate with its
    // duty knob, grain over three narrow knobs, and vinyl.
    constexpr ColumnPlacement performanceColumns[] {
        { "tapeStop", 4.0f, 80.0f },     { "tapeTime", 0.0f, 64.0f },
        { "halfTime", 65.0f, 47.0f },    { "doubleTime", 65.0f, 47.0f },
        { "shutter", 123.0f, 106.0f },   { "shutterDiv", 116.0f, 120.0f },
        { "gateFx", 247.0f, 107.0f },    { "gateDiv", 242.0f, 118.0f },
        { "gateDuty", 360.0f, 64.0f },   { "grain", 467.0f, 90.0f },
        { "grainSize", 426.0f, 57.0f },  { "grainSpray", 484.0f, 57.0f },
        { "grainMix", 542.0f, 57.0f },   { "vinyl", 609.0f, 48.0f },
        { "vinylAmount", 600.0f, 63.0f },
    };

    // Every cell with this name gets the new y and height and keeps its solved x and width; a name
    // that matches nothing changes nothing.
    void setVertical (Result& result, const juce::String& cellName, float y, float height)
    {
        for (auto& cell : result.cells)
            if (cell.name == cellName)
                cell.bounds = { cell.bounds.getX(), y, cell.bounds.getWidth(), height };
    }

    // Captions are found by their displayed text, not by a cell name, so "Shutter" and "Gate" here
    // must equal the captions given to the shutterDiv and gateDiv choices.
    void placeCaption (Result& result, const juce::String& text, float x, float width)
    {
        for (auto& caption : result.captions)
            if (caption.text == text)
                caption.bounds = { x, caption.bounds.getY(), width, caption.bounds.getHeight() };
    }
}

// The info item starts with the drop prompt; the editor later replaces its text through the item
// id "info".
std::vector<SourceItem> makeSourceItems()
{
    return {
        { "load", "LOAD", CellKind::Button, 64.0f, 60, {}, -1 },
        { "info", "Drop an audio file", CellKind::View, 0.0f, 200, {}, -1 },
        { "clear", "close", CellKind::IconButton, 24.0f, 60, {}, -1 },
        { "clean", "CLEAN", CellKind::Button, 64.0f, 60, {}, -1 },
        { "random", "RANDOM", CellKind::Button, 72.0f, 60, {}, -1 },
    };
}

// The band nests a column: its top row holds play and performance, and its lower row holds colour
// over delay, then options over filter beside slice, then amp over output.
Spec makeEditorSpec()
{
    auto play = Node::section ("play", "Play", {
        CellRow (S::Large, { knob ("pitch"), knob ("glide") }, S::Large) });

    auto performance = Node::section ("performance", "Performance", {
        CellRow (S::Strip, { toggle ("tapeStop"), toggle ("halfTime"), toggle ("doubleTime"), toggle ("shutter"),
                             toggle ("gateFx"), toggle ("grain"), toggle ("vinyl") }, S::Small),
        CellRow (S::Small, { knob ("tapeTime"), choice ("shutterDiv", 2, "Shutter"), choice ("gateDiv", 2, "Gate"),
                             knob ("gateDuty"), knob ("grainSize"), knob ("grainSpray"), knob ("grainMix"),
                             knob ("vinylAmount") }, S::Small) });

    auto colour = Node::section ("colour", "Color", {
        CellRow (S::Small, { knob ("bits"), knob ("downsample"), knob ("drive"), knob ("width") }, S::Small) });

    auto delay = Node::section ("delay", "Delay", {
        CellRow (S::Medium, { { "delayTime", 1, CellKind::ComboBox, "Time", false },
                              knob ("delayFeedback"), knob ("delayMix") }, S::Medium) },
        "delay-curve");

    auto options = Node::section ("options", "Options", {
        CellRow (S::Strip, { choice ("playMode", 3), toggle ("keys") }, S::Medium),
        CellRow (S::Strip, { toggle ("sync"), toggle ("loop"), toggle ("mono"), toggle ("reverse") }, S::Medium) });

    auto filter = Node::section ("filter", "Filter", {
        CellRow (S::Small, { knob ("cutoff"), knob ("resonance"), knob ("lfoRate"), knob ("lfoDepth") }, S::Small),
        CellRow (S::Strip, { choice ("filterType", 2, "Type") }, S::Small) });

    auto slice = Node::section ("slice", "Slice", {
        CellRow (S::Small, { choice ("sliceCount", 2, "Count"), knob ("sensitivity") }, S::Small),
        CellRow (S::Strip, { choice ("sliceMode", 2, "Mode") }, S::Small) });

    auto amp = Node::section ("amp", "Amp", {
        CellRow (S::Small, { knob ("attack"), knob ("release") }, S::Small) },
        "amp-curve");

    auto output = Node::section ("output", "Output", {
        CellRow (S::Medium, { knob ("gain") }, S::Medium) });

    auto band = Node::row ({
        Node::column ({
            Node::row ({ play, performance }),
            Node::row ({
                Node::row ({
                    Node::column ({ colour, delay }),
                    Node::column ({ options, Node::row ({ filter, slice }) }) }),
                Node::column ({ amp, output }) }) }) });

    Spec spec;
    spec.title = "Ondel";
    spec.bands = { band };
    spec.wideLeft = false;
    spec.wideRight = false;
    spec.sourceWidth = 0;
    spec.workHeight = 180;
    spec.sourceItems = makeSourceItems();
    spec.panels = { { 0, "wave", 0.0f, false, 0 }, { 3, "pads", 0.0f, true, 0 } };
    return spec;
}

// The width is clamped at zero, so a negative table width gives an empty cell rather than inverted
// bounds.
void placePerformanceCell (Result& result, float baseX, const juce::String& cellName, float dx, float width)
{
    for (auto& cell : result.cells)
        if (cell.name == cellName)
            cell.bounds = { baseX + dx, cell.bounds.getY(), juce::jmax (width, 0.0f), cell.bounds.getHeight() };
}

Result buildEditorLayout()
{
    auto result = buildLayoutResult (makeEditorSpec());

    // Without a section keyed "performance", the solved layout is returned untouched.
    const PlacedSection* performance = nullptr;

    for (const auto& section : result.sections)
    {
        if (section.key == "performance")
        {
            // This pointer into result.sections stays valid, because only cells and captions are
            // changed from here on, never the sections vector.
            performance = &section;
            break;
        }
    }

    if (performance == nullptr)
        return result;

    // For a section at x = 300, baseX is 312, so "shutter" (dx 123, width 106) lands at x = 435
    // with width 106.
    const auto baseX = performance->bounds.getX() + sectionInset;
    const auto sectionY = performance->bounds.getY();

    for (const auto& column : performanceColumns)
        placePerformanceCell (result, baseX, column.cell, column.dx, column.width);

    // Half and double time stack beside the stop-time knob, in the second row.
    setVertical (result, "halfTime", sectionY + 83.0f, 22.0f);
    // doubleTime sits 28 units below halfTime: halfTime's 22-unit height plus a gap of 6.
    setVertical (result, "doubleTime", sectionY + 111.0f, 22.0f);

    // Each caption follows its choice cell: the same dx and width as shutterDiv (116, 120) and
    // gateDiv (242, 118).
    placeCaption (result, "Shutter", baseX + 116.0f, 120.0f);
    placeCaption (result, "Gate", baseX + 242.0f, 118.0f);

    return result;
}

} // namespace ondel
