#pragma once

#include "kit/layout/LayoutResult.h"

#include <vector>

namespace ondel
{

/** The five items of the editor's source bar: load, the info line, clear,
    clean and random. */
std::vector<qx::layout::SourceItem> makeSourceItems();

/** The editor's layout description: the title, the source bar, the work area
    with the waveform and the square pad grid, and one band of nine sections. */
qx::layout::Spec makeEditorSpec();

/** Moves every placed cell of this name to x = baseX + dx with the given width
    (at least 0); y and height stay as solved. */
void placePerformanceCell (qx::layout::Result& result, float baseX, const juce::String& cellName,
                           float dx, float width);

/** The solved description with the performance section hand-placed in columns,
    which the row model cannot express. */
qx::layout::Result buildEditorLayout();

} // namespace ondel
