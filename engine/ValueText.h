#pragma once

#include <juce_core/juce_core.h>

// The texts a host and the editor show for parameter values.
namespace ondel::text
{
/** The value with a fixed number of decimals (0 rounds half to even), then the suffix. */
juce::String formatValue (float value, int decimals, const juce::String& suffix);

juce::String stringFromPercent (float value, int maxLength = 0);
juce::String stringFromSemitones (float value, int maxLength = 0);
juce::String stringFromMilliseconds (float value, int maxLength = 0);
juce::String stringFromHertz (float value, int maxLength = 0);
juce::String stringFromPlain (float value, int maxLength = 0);
juce::String stringFromBits (int value, int maxLength = 0);
juce::String stringFromFactor (float value, int maxLength = 0);
juce::String stringFromDecibels (float value, int maxLength = 0);
} // namespace ondel::text
