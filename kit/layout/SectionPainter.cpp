/*
 * Paints the parts of a layout result that no component draws, in four passes over the result:
 * each section's raised card and upper-case title, then the grooves between group headers on one
 * row of a section, then the header panels, then the captions. The order matters, because cards go
 * first and everything after paints over them. Geometry stays in design units until it is
 * multiplied by the scale at drawing time.
 */
#include "kit/layout/SectionPainter.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

#include <algorithm>
#include <cmath>

namespace qx::layout
{

namespace
{
    // Scales position and size alike: (10, 20, 30, 40) at scale 2 becomes (20, 40, 60, 80).
    juce::Rectangle<float> scaled (juce::Rectangle<float> r, float s)
    {
        return { r.getX() * s, r.getY() * s, r.getWidth() * s, r.getHeight() * s };
    }

    // The bounds are half-open, so a centre lying on a shared edge belongs to only one of two
    // adjacent sections.
    bool centreInside (juce::Rectangle<float> r, juce::Rectangle<float> area)
    {
        const auto c = r.getCentre();
        return c.x >= area.getX() && c.x < area.getRight()
            && c.y >= area.getY() && c.y < area.getBottom();
    }

    void paintCard (juce::Graphics& g, const PlacedSection& section, float s)
    {
        const auto& b = section.bounds;
        theme::drawRaisedCard (g, scaled (b, s), {}, s);

        // Leaves 12 units of padding on each side, and a dice cell takes another 22. A section 200
        // wide gives a title 176 wide, or 154 with dice. jmax keeps narrow sections from going
        // negative.
        auto titleWidth = juce::jmax (0.0f, b.getWidth() - 24.0f);

        if (section.diceCell.isNotEmpty())
            titleWidth = juce::jmax (0.0f, titleWidth - 22.0f);

        const juce::Rectangle<float> area { (b.getX() + 12.0f) * s, b.getY() * s, titleWidth * s, 24.0f * s };

        g.setColour (theme::colour (23));
        g.setFont (theme::sectionTitleFont (area.getWidth(), section.title, s));
        g.drawText (section.title.toUpperCase(), area, juce::Justification::centredLeft, false);
    }

    /** The group header's badge joined with every cell of its palette inside the section. */
    juce::Rectangle<float> groupArea (const Result& result, juce::Rectangle<float> header,
                                      juce::Rectangle<float> sectionBounds)
    {
        // Headers are matched by exact bounds equality. When none matches, the palette stays -1
        // and only the badge is returned.
        int palette = -1;

        for (const auto& gh : result.groupHeaders)
        {
            if (gh.bounds == header)
            {
                palette = gh.palette;
                break;
            }
        }

        auto area = header;

        if (palette < 0)
            return area;

        // The centre test skips cells of the same palette that sit in another section.
        for (const auto& cell : result.cells)
            if (cell.palette == palette && centreInside (cell.bounds, sectionBounds))
                area = area.getUnion (cell.bounds);

        return area;
    }

    void paintDividers (juce::Graphics& g, const Result& result, const PlacedSection& section, float s)
    {
        const auto& sb = section.bounds;
        std::vector<juce::Rectangle<float>> headers;

        for (const auto& gh : result.groupHeaders)
            if (centreInside (gh.bounds, sb))
                headers.push_back (gh.bounds);

        // The sort is stable, so headers with equal x keep their order from the result.
        std::stable_sort (headers.begin(), headers.end(),
                          [] (const auto& a, const auto& b) { return a.getX() < b.getX(); });

        for (size_t i = 1; i < headers.size(); ++i)
        {
            const auto& left = headers[i - 1];
            const auto& right = headers[i];

            // Only x-neighbours whose tops lie within 1 unit of each other count as one row and
            // get a groove.
            if (std::abs (left.getY() - right.getY()) > 1.0f)
                continue;

            // The default position is halfway between the badges: a left badge ending at 100 and a
            // right one starting at 120 give 110.
            auto x = (left.getRight() + right.getX()) / 2.0f;

            // Between the groups' contents when they leave a gap, else between the badges.
            const auto leftArea = groupArea (result, left, sb);
            const auto rightArea = groupArea (result, right, sb);

            if (rightArea.getX() > leftArea.getRight())
                x = (leftArea.getRight() + rightArea.getX()) / 2.0f;

            // Rounded to a whole device pixel so the groove lands on pixel boundaries.
            const auto xs = std::round (x * s);
            // The groove runs from 14 units below the right badge to 22 above the section's
            // bottom. h clamps to 0 when the section is too short for it.
            const auto top = (right.getBottom() + 14.0f) * s;
            const auto bottom = (sb.getBottom() - 22.0f) * s;
            const auto w = juce::jmax (0.75f * s, 1.0f);
            const auto h = juce::jmax (0.0f, bottom - top);

            // A half-alpha dark strip with a faint light strip one scaled unit to its right.
            g.setColour (theme::colour (32).withAlpha ((juce::uint8) 0x80));
            g.fillRect (juce::Rectangle<float> (xs - 0.5f * s, top, w, h));
            g.setColour (theme::colour (41).withAlpha ((juce::uint8) 0x0f));
            g.fillRect (juce::Rectangle<float> (xs + 0.5f * s, top, w, h));
        }
    }
}

void paintLayoutSections (const Result& result, juce::Graphics& g, float s,
                          const std::function<bool (const GroupHeader&)>& isActive)
{
    for (const auto& section : result.sections)
        paintCard (g, section, s);

    for (const auto& section : result.sections)
        paintDividers (g, result, section, s);

    for (const auto& gh : result.groupHeaders)
    {
        // An empty function draws every header in its active style.
        const auto active = ! isActive || isActive (gh);
        // Accent headers pass 8 scaled units here instead of 5.
        theme::drawSectionPanel (g, scaled (gh.bounds, s), (gh.accent ? 8.0f : 5.0f) * s,
                                 theme::paletteColour (gh.palette), active, gh.title,
                                 theme::uiFont (12.0f * s, true), s);
    }

    g.setColour (theme::colour (68));
    g.setFont (theme::uiFont (12.0f * s, false));

    for (const auto& caption : result.captions)
        g.drawText (caption.text, scaled (caption.bounds, s), juce::Justification::centred, false);
}

} // namespace qx::layout
