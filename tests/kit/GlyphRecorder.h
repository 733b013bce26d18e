#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

// What a paint really puts on screen as text: a software renderer that notes
// every glyph it draws, with its ink box and the clip in force, so a test can
// tell whether a text was drawn whole and inside the space it was given.
namespace kittest
{

struct DrawnGlyph
{
    int glyph = 0;
    juce::Typeface::Ptr face;
    juce::Rectangle<float> ink;     // in the painted component's coordinates
    juce::Rectangle<float> clip;    // likewise
    float height = 0.0f;            // of the font, in the component's pixels
};

class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        juce::Path outline;

        if (auto face = font.getTypefacePtr())
        {
            face->getOutlineForGlyph (glyphNumber, outline);

            // The glyph's outline placed as this call places it, in the painted component's coordinates.
            const auto toGlyph = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                     .followedBy (t);
            glyphs.push_back ({ glyphNumber, face,
                                outline.getBoundsTransformed (toGlyph.followedBy (userToComponent())),
                                getClipBounds().toFloat().transformedBy (userToComponent()),
                                font.getHeight() });
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<DrawnGlyph> glyphs;

private:
    /** Painting a component and its children only moves the origin, so user
        space is the painted component's space shifted by the current offset. */
    juce::AffineTransform userToComponent()
    {
        return juce::AffineTransform::translation (stack->transform.offset.toFloat());
    }
};

/** Paints a component and its children as a window would, noting the glyphs. */
inline std::vector<DrawnGlyph> paintGlyphs (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    GlyphRecorder recorder (image);

    {
        juce::Graphics g (recorder);
        c.paintEntireComponent (g, true);
    }

    return recorder.glyphs;
}

/** The drawn glyphs read back as text, without white space, for faces that
    drew them; a glyph of none of the given characters reads as '?'. */
inline juce::String readGlyphs (const std::vector<DrawnGlyph>& glyphs, const juce::String& characters)
{
    std::map<juce::Typeface*, juce::Typeface::Ptr> faces;

    for (const auto& drawn : glyphs)
        faces.emplace (drawn.face.get(), drawn.face);

    std::map<std::pair<juce::Typeface*, int>, juce::juce_wchar> names;

    for (const auto& [key, face] : faces)
        for (auto p = characters.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            juce::Array<int> ids;
            juce::Array<float> offsets;
            juce::Font (face).getGlyphPositions (juce::String::charToString (c), ids, offsets);

            if (! ids.isEmpty())
                names.emplace (std::make_pair (key, ids.getFirst()), c);
        }

    juce::String text;

    for (const auto& drawn : glyphs)
    {
        const auto found = names.find ({ drawn.face.get(), drawn.glyph });
        text << juce::String::charToString (found != names.end() ? found->second : (juce::juce_wchar) '?');
    }

    return text;
}

} // namespace kittest
