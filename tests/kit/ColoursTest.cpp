/*
 * Pins the theme's colour table and palette. Each listed entry must hold its stored ARGB value
 * both in colourTable and through colour(). paletteColour must cycle through six colours for any
 * int, including negative and extreme ones.
 */
#include "kit/Colours.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace qx::theme;

TEST (KitColours, CitedEntriesHoldTheirValues)
{
    // Entries that are absent from rows, such as 11 and 15, are covered only by the size check.
    struct Row { int entry; juce::uint32 argb; };

    const Row rows[] {
        { 0, 0xff3a3a3d }, { 1, 0xff1d1e22 }, { 2, 0xff15161a }, { 3, 0xff0c0d10 }, { 4, 0xff1d1c1f },
        { 5, 0xffb0602c }, { 6, 0xffe6a56e }, { 7, 0xfff3e7d8 }, { 8, 0xff24252b }, { 9, 0xffc9783f },
        { 10, 0xffeccfa6 }, { 12, 0xff2a1d14 }, { 13, 0xff151417 }, { 14, 0xffa09689 }, { 16, 0xff2e2f35 },
        { 17, 0xff18191d }, { 18, 0xff1c1d21 }, { 19, 0xff131418 }, { 20, 0xff0d1013 }, { 21, 0xff2b2c31 },
        { 22, 0xffa29684 }, { 23, 0xffcbb89f }, { 24, 0xffebd9c3 }, { 25, 0xff18191d }, { 26, 0xff000000 },
        { 28, 0xff17181c }, { 29, 0xff1c1d22 }, { 30, 0xff131417 }, { 31, 0xff4a4a4f }, { 32, 0xff2d2e33 },
        { 33, 0xff55504a }, { 35, 0xff000000 }, { 36, 0xff24252b }, { 37, 0xff0f1013 }, { 38, 0xff141519 },
        { 39, 0xff111215 }, { 40, 0xff1a1b20 }, { 41, 0xffffffff }, { 42, 0xff131418 }, { 43, 0xff2a2b31 },
        { 44, 0xff24252b }, { 45, 0xfff3e7d8 }, { 46, 0xffeaa964 }, { 47, 0xffd2c08a }, { 48, 0xffa596d6 },
        { 49, 0xffdc8a88 }, { 51, 0xff79a8b8 }, { 53, 0xffd4874b }, { 54, 0xff0c0d10 }, { 55, 0xff3e3d3c },
        { 56, 0xffd9a679 }, { 57, 0xff131417 }, { 59, 0xff8fb88d }, { 60, 0xff000000 }, { 61, 0xff2a2b31 },
        { 62, 0xff0b0c0f }, { 63, 0xff1c1d22 }, { 64, 0xff6a5d50 }, { 65, 0xff1a1b1f }, { 66, 0xff1d1e23 },
        { 67, 0xff1c1510 }, { 68, 0xffd0bfa6 }, { 69, 0xff2a2b31 }, { 70, 0xff6d665e }, { 71, 0xff363840 },
    };

    // The table size is checked apart from the rows, because the rows skip some entries.
    EXPECT_EQ (colourTable.size(), 72u);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        EXPECT_EQ (colourTable[(size_t) row.entry], row.argb);
        EXPECT_EQ (colour (row.entry).getARGB(), row.argb);
    }
}

TEST (KitColours, PaletteCyclesForAnyIndex)
{
    struct Row { int index; juce::uint32 argb; };

    constexpr juce::uint32 lavender = 0xffa596d6, steel = 0xff79a8b8, green = 0xff8fb88d,
                           amber = 0xffeaa964, rose = 0xffdc8a88, sand = 0xffd2c08a;

    // Index 6 wraps to 0 and -1 wraps to 5, so any int i maps to the colour at i modulo 6 taken as
    // non-negative; e.g. -7 gives 5 (sand) and 13 gives 1 (steel).
    const Row rows[] {
        { 0, lavender }, { 1, steel }, { 2, green }, { 3, amber }, { 4, rose }, { 5, sand },
        { 6, lavender }, { -1, sand }, { -6, lavender }, { -7, sand }, { 13, steel },
        { std::numeric_limits<int>::max(), steel },   // 2147483647 = 6 k + 1
        { std::numeric_limits<int>::min(), rose },    // -2147483648 = 6 k - 2
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        // Comparing getARGB values checks the alpha as well as the colour.
        EXPECT_EQ (paletteColour (row.index).getARGB(), row.argb);
    }
}

} // namespace
