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

/** A text that is nothing but the decimal digits of a whole number an int
    holds, as joinNumbers-style writers make it; -1 for anything else (blanks,
    signs, points, exponents, hex, words, nothing). */
inline int parseWholeNumber (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    juce::int64 value = 0;

    if (p.isEmpty())
        return -1;

    for (; ! p.isEmpty(); ++p)
    {
        if (! p.isDigit())
            return -1;

        value = value * 10 + (juce::int64) (*p - '0');

        if (value > std::numeric_limits<int>::max())
            return -1;
    }

    return (int) value;
}

/** The text with the exponent of its leading number cut to six digits when it
    has more. The framework's number reader gathers an exponent in an int and
    overflows on ten digits; any exponent beyond six already reads as infinity
    or zero, so the number keeps its value. Saved states are outside input. */
inline juce::String withBoundedExponent (const juce::String& text)
{
    constexpr int maxExponentDigits = 6;
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    if (*p == '-' || *p == '+')
        ++p;

    bool digits = false, point = false;

    for (;; ++p)
    {
        if (p.isDigit())
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }

    if (! digits || (*p != 'e' && *p != 'E'))
        return text;

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto start = p;
    int count = 0;

    for (; p.isDigit(); ++p)
        ++count;

    if (count <= maxExponentDigits)
        return text;

    return juce::String (text.getCharPointer(), start) + juce::String::repeatedString ("9", maxExponentDigits)
         + juce::String (p);
}
} // namespace ondel
