#pragma once

#include "kit/Colours.h"

/** The product's named colours, over the kit's colour table.

    Functions rather than constants, like the kit's named colours: juce::Colour has
    no constexpr constructor, and a function cannot be read before it is set.
*/
namespace ondel::colours
{
inline juce::Colour background() noexcept  { return qx::theme::background(); }
inline juce::Colour panel() noexcept       { return qx::theme::panel(); }
inline juce::Colour control() noexcept     { return qx::theme::control(); }
inline juce::Colour outline() noexcept     { return qx::theme::colour (16); }
inline juce::Colour text() noexcept        { return qx::theme::colour (7); }
inline juce::Colour textMuted() noexcept   { return qx::theme::colour (14); }
inline juce::Colour amber() noexcept       { return qx::theme::colour (46); }
inline juce::Colour lavender() noexcept    { return qx::theme::colour (48); }
inline juce::Colour steel() noexcept       { return qx::theme::colour (51); }
} // namespace ondel::colours
