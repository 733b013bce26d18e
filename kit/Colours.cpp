/*
 * Maps any section index, negatives included, onto the repeating six-colour palette.
 */
#include "kit/Colours.h"

namespace qx::theme
{

juce::Colour paletteColour (int index) noexcept
{
    const auto slot = ((index % paletteSize) + paletteSize) % paletteSize;
    return colour (paletteEntries[(size_t) slot]);
}

} // namespace qx::theme
