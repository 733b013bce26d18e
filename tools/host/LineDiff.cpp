/*
 * Turns text files and XML into line lists and reports their differences, using a
 * longest-common-subsequence table to choose which lines count as removed or added.
 */
#include "LineDiff.h"

#include <vector>

namespace ondel::host
{

juce::StringArray readLines (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);

    for (auto& line : lines)
        line = line.trimCharactersAtEnd ("\r");

    // Whitespace-only lines at the end are dropped, so a missing or extra final newline does not
    // count as a difference.
    while (! lines.isEmpty() && lines[lines.size() - 1].trim().isEmpty())
        lines.remove (lines.size() - 1);

    return lines;
}

juce::StringArray xmlToLines (const juce::XmlElement& xml)
{
    return juce::StringArray::fromLines (xml.toString (juce::XmlElement::TextFormat().withoutHeader()));
}

juce::StringArray diffLines (const juce::StringArray& expected, const juce::StringArray& actual)
{
    const auto n = (size_t) expected.size();
    const auto m = (size_t) actual.size();

    // common[i][j]: length of the longest common subsequence of expected[i..] and actual[j..].
    std::vector<std::vector<int>> common (n + 1, std::vector<int> (m + 1, 0));

    // The table is filled from the end backwards; the decrement in the test walks i from n-1 down
    // to 0 without an unsigned wrap.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[(int) i] == actual[(int) j] ? common[i + 1][j + 1] + 1
                                                                : juce::jmax (common[i + 1][j], common[i][j + 1]);

    juce::StringArray differences;
    size_t i = 0, j = 0;

    while (i < n || j < m)
    {
        if (i < n && j < m && expected[(int) i] == actual[(int) j])
        {
            ++i;
            ++j;
        }
        else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1]))
        {
            differences.add ("- expected line " + juce::String ((int) i + 1) + ": " + expected[(int) i]);
            ++i;
        }
        else
        {
            differences.add ("+ actual line " + juce::String ((int) j + 1) + ": " + actual[(int) j]);
            ++j;
        }
    }

    return differences;
}

} // namespace ondel::host
