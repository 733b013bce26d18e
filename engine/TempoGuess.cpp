#include "engine/TempoGuess.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

namespace ondel
{
namespace
{
    /** The first number of the pattern's first group, scanning left to right,
        that is a plausible tempo; 0 when there is none. */
    double findTempo (const std::string& text, const std::regex& pattern)
    {
        auto start = text.cbegin();
        std::smatch match;

        // Each retry is a fresh search from where the last match ended, so "^"
        // matches there too.
        while (std::regex_search (start, text.cend(), match, pattern))
        {
            const auto value = std::stod (match[1].str());

            if (value >= tempo::minimumFromName && value <= tempo::maximumFromName)
                return value;

            start = match[0].second;
        }

        return 0.0;
    }

    double tempoFromLength (int numSamples, double sampleRate)
    {
        const auto seconds = (double) numSamples / std::max (sampleRate, 1.0);
        auto best = tempo::fallback;
        auto bestDistance = -1.0;

        for (auto bars : { 1, 2, 4, 8, 16, 32 })
        {
            const auto candidate = (double) bars * 4.0 * 60.0 / seconds;

            if (! (candidate >= tempo::minimumFromLength && candidate <= tempo::maximumFromLength))
                continue;

            const auto distance = std::abs (std::log2 (candidate / tempo::preferredFromLength));

            // Strictly closer only: of two equally close tempi, fewer bars win.
            if (bestDistance < 0.0 || distance < bestDistance)
            {
                best = candidate;
                bestDistance = distance;
            }
        }

        return best;
    }
} // namespace

double guessTempoFromFileName (const juce::String& fileName, int numSamples, double sampleRate)
{
    // Two or three digits next to "bpm", before or after it, then two or
    // three digits standing free; the extension's dot ends a number.
    static const std::regex beforeBpm (R"((\d{2,3})\s*_?bpm)", std::regex::ECMAScript);
    static const std::regex afterBpm (R"(bpm\s*_?(\d{2,3}))", std::regex::ECMAScript);
    static const std::regex freeStanding (R"((?:^|[_\-\s])(\d{2,3})(?=[_\-\s.]|$))", std::regex::ECMAScript);

    const auto text = fileName.toLowerCase().toStdString();

    for (const auto* pattern : { &beforeBpm, &afterBpm, &freeStanding })
        if (const auto found = findTempo (text, *pattern); found > 0.0)
            return found;

    return tempoFromLength (numSamples, sampleRate);
}
} // namespace ondel
