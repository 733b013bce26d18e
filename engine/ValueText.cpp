/*
 * Turns parameter values into the texts shown for them: each function picks a unit, a scale and a
 * number of decimals, and all but stringFromBits hand the result to formatValue for rounding and
 * the suffix. None of them uses its length argument.
 */
#include "engine/ValueText.h"

#include <cmath>

namespace ondel::text
{
juce::String formatValue (float value, int decimals, const juce::String& suffix)
{
    // nearbyint rounds in the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives "2", 3.5 gives "4".
    if (decimals == 0)
        return juce::String ((juce::int64) std::nearbyint ((double) value)) + suffix;

    return juce::String ((double) value, decimals) + suffix;
}

juce::String stringFromPercent (float value, int)
{
    return formatValue (value * 100.0f, 0, "%");
}

juce::String stringFromSemitones (float value, int)
{
    // Only values above zero get a plus sign; negatives bring their own minus, and zero reads "0.0
    // st".
    return (value > 0.0f ? "+" : "") + formatValue (value, 1, " st");
}

juce::String stringFromMilliseconds (float value, int)
{
    // Whole milliseconds below one second, seconds with two decimals from there: 1500 gives "1.50
    // s".
    if (value < 1000.0f)
        return formatValue (value, 0, " ms");

    return formatValue (value / 1000.0f, 2, " s");
}

juce::String stringFromHertz (float value, int)
{
    // Two decimals below 10 Hz, whole hertz up to 1 kHz, kilohertz with one decimal above: 4.5
    // gives "4.50 Hz", 2500 gives "2.5 kHz".
    if (value < 1000.0f)
        return formatValue (value, value < 10.0f ? 2 : 0, " Hz");

    return formatValue (value / 1000.0f, 1, " kHz");
}

juce::String stringFromPlain (float value, int)
{
    return formatValue (value, 2, "");
}

juce::String stringFromBits (int value, int)
{
    return value < 16 ? juce::String (value) + " bit" : juce::String ("OFF");
}

juce::String stringFromFactor (float value, int)
{
    // Factors up to 1.01 count as no change.
    if (value <= 1.01f)
        return "OFF";

    return formatValue (value, 1, "x");
}

juce::String stringFromDecibels (float value, int)
{
    return formatValue (value, 1, " dB");
}
} // namespace ondel::text
