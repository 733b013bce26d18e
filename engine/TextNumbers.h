#pragma once

#include <juce_core/juce_core.h>

namespace ondel
{
/** atoi's reading of a text (leading blanks, a sign, digits up to the first
    other character, 0 without digits), but saturating instead of overflowing:
    saved states are outside input. */
inline int parseLeadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
        value = juce::jmin (value * 10 + (juce::int64) (*p - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

    value = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}
} // namespace ondel
