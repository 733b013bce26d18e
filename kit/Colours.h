#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qx::theme
{

/** The kit's constant colours as ARGB words, numbered in declaration order.

    Painters cite an entry by its number. The table holds plain words rather than
    juce::Colour objects because juce::Colour has no constexpr constructor: words
    need no run-time initialisation, so no static-initialisation order can hand a
    painter an unset (black) colour. Build the colour where it is read, with
    colour (n).

    Equal values are separate entries on purpose; slots marked "spare" are read by
    nothing.
*/
constexpr std::array<juce::uint32, 72> colourTable {
    0xff3a3a3d, //  0 raised-button and combo outline
    0xff1d1e22, //  1
    0xff15161a, //  2
    0xff0c0d10, //  3 background
    0xff1d1c1f, //  4
    0xffb0602c, //  5
    0xffe6a56e, //  6 warm highlight
    0xfff3e7d8, //  7 text
    0xff24252b, //  8
    0xffc9783f, //  9 accent
    0xffeccfa6, // 10
    0xffc9783f, // 11 spare
    0xff2a1d14, // 12
    0xff151417, // 13
    0xffa09689, // 14 muted text
    0xff000000, // 15 spare
    0xff2e2f35, // 16 outline
    0xff18191d, // 17
    0xff1c1d21, // 18
    0xff131418, // 19
    0xff0d1013, // 20
    0xff2b2c31, // 21
    0xffa29684, // 22
    0xffcbb89f, // 23
    0xffebd9c3, // 24
    0xff18191d, // 25 popup background
    0xff000000, // 26
    0xff000000, // 27 spare
    0xff17181c, // 28 panel
    0xff1c1d22, // 29
    0xff131417, // 30
    0xff4a4a4f, // 31
    0xff2d2e33, // 32
    0xff55504a, // 33
    0xff000000, // 34 spare
    0xff000000, // 35
    0xff24252b, // 36
    0xff0f1013, // 37 track
    0xff141519, // 38
    0xff111215, // 39
    0xff1a1b20, // 40
    0xffffffff, // 41
    0xff131418, // 42
    0xff2a2b31, // 43
    0xff24252b, // 44 control
    0xfff3e7d8, // 45
    0xffeaa964, // 46 amber
    0xffd2c08a, // 47 sand
    0xffa596d6, // 48 lavender
    0xffdc8a88, // 49 rose
    0xff000000, // 50 spare
    0xff79a8b8, // 51 steel
    0xff000000, // 52 spare
    0xffd4874b, // 53
    0xff0c0d10, // 54
    0xff3e3d3c, // 55
    0xffd9a679, // 56 logo mark
    0xff131417, // 57
    0xff000000, // 58 spare
    0xff8fb88d, // 59 green
    0xff000000, // 60
    0xff2a2b31, // 61
    0xff0b0c0f, // 62
    0xff1c1d22, // 63
    0xff6a5d50, // 64
    0xff1a1b1f, // 65
    0xff1d1e23, // 66
    0xff1c1510, // 67
    0xffd0bfa6, // 68 secondary text
    0xff2a2b31, // 69
    0xff6d665e, // 70 disabled text
    0xff363840  // 71
};

/** Entry n of the colour table as a colour. */
inline juce::Colour colour (int entry) noexcept
{
    jassert (entry >= 0 && entry < (int) colourTable.size());
    return juce::Colour (colourTable[(size_t) entry]);
}

// Named colours over the table.
inline juce::Colour background() noexcept     { return colour (3); }
inline juce::Colour panel() noexcept          { return colour (28); }
inline juce::Colour control() noexcept        { return colour (44); }
inline juce::Colour track() noexcept          { return colour (37); }
inline juce::Colour textSecondary() noexcept  { return colour (68); }
inline juce::Colour text() noexcept           { return colour (7); }

/** Number of colours in the section palette. */
constexpr int paletteSize = 6;

/** Table entries of the section colours, in palette order:
    lavender, steel, green, amber, rose, sand. */
constexpr std::array<int, paletteSize> paletteEntries { 48, 51, 59, 46, 49, 47 };

/** The section colour for any index, negative ones included: the palette repeats
    every six, so -1 is sand and 6 is lavender again. */
juce::Colour paletteColour (int index) noexcept;

} // namespace qx::theme
