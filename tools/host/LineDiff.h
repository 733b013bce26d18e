#pragma once

#include <juce_core/juce_core.h>

namespace ondel::host
{

/** The lines of a text file without line ends or trailing blank lines. */
juce::StringArray readLines (const juce::File& file);

/** The XML as indented text without its header, one line per element. */
juce::StringArray xmlToLines (const juce::XmlElement& xml);

/** The lines that differ, in order, through a longest common subsequence:
    "- expected line N: ..." for a line only in expected, "+ actual line N: ..."
    for one only in actual. Empty when both are equal.
*/
juce::StringArray diffLines (const juce::StringArray& expected, const juce::StringArray& actual);

} // namespace ondel::host
