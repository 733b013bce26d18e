#pragma once

#include "kit/layout/LayoutResult.h"

#include <functional>

namespace qx::layout
{

/** Paints what the layout placed but no component draws: a titled card per
    section, grooves between group headers standing side by side, the group
    header panels and the captions above controls. `scale` is pixels per design
    unit. `isActive` picks the group headers drawn in their active style; an
    empty function means all of them. */
void paintLayoutSections (const Result& result, juce::Graphics& g, float scale,
                          const std::function<bool (const GroupHeader&)>& isActive);

} // namespace qx::layout
