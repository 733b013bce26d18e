// Runs in a process of its own: a plug-in host may shut the framework down when
// the last instance closes and start it again for the next, with the module
// still loaded. The main test runner keeps one framework lifetime for its whole run.

#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace
{
using namespace qx::theme;

// Each row is one way of reaching a typeface: a label for the failure trace, a call that fetches
// the face given the look-and-feel, and the family and style names that face must report.
struct FaceRow
{
    const char* what;
    std::function<juce::Typeface::Ptr (qx::LookAndFeel&)> face;
    const char* family;
    const char* style;
};

// Asks for the framework's default sans-serif family by name, so the look-and-feel rows check
// which face getTypefaceForFont returns for it; those rows expect Archivo.
juce::Font defaultFamily (int styleFlags)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, styleFlags);
}

// seen[i] is paired with faceRows[i], and both lifetimes walk this same array in the same order.
const FaceRow faceRows[] {
    { "uiTypeface",         [] (auto&) { return uiTypeface(); },                              "Archivo",        "Regular" },
    { "uiTypefaceBold",     [] (auto&) { return uiTypefaceBold(); },                          "Archivo",        "Medium" },
    { "uiTypefaceItalic",   [] (auto&) { return uiTypefaceItalic(); },                        "Archivo",        "Italic" },
    { "monoTypeface",       [] (auto&) { return monoTypeface(); },                            "JetBrains Mono", "Regular" },
    { "monoFont bold",      [] (auto&) { return monoFont (12.0f, true).getTypefacePtr(); },   "JetBrains Mono", "Medium" },
    { "fontForWeight 0",    [] (auto&) { return fontForWeight (12.0f, 0).getTypefacePtr(); }, "Sora",           "Light" },
    { "fontForWeight 3",    [] (auto&) { return fontForWeight (12.0f, 3).getTypefacePtr(); }, "Sora",           "SemiBold" },
    { "look-and-feel, default family",
      [] (auto& lnf) { return lnf.getTypefaceForFont (defaultFamily (juce::Font::plain)); },  "Archivo",        "Regular" },
    { "look-and-feel, default family bold",
      [] (auto& lnf) { return lnf.getTypefaceForFont (defaultFamily (juce::Font::bold)); },   "Archivo",        "Medium" },
    { "installed look-and-feel, plain font",
      [] (auto& lnf)
      {
          // Installs the look-and-feel and clears the typeface cache so a plain Font resolves its
          // face through it, then uninstalls it and clears again so no face cached in this
          // lifetime carries over into the next.
          juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
          juce::Typeface::clearTypefaceCache();
          const auto face = juce::Font (14.0f).getTypefacePtr();
          juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
          juce::Typeface::clearTypefaceCache();
          return face;
      },                                                                                      "Archivo",        "Regular" },
};

struct FaceSeen
{
    juce::String family, style, outline;
    float width = 0.0f;
};

// What one framework lifetime draws with: each face's names, a glyph's outline and a text width.
std::vector<FaceSeen> facesOfOneLifetime()
{
    // Each call starts and shuts down a whole framework lifetime, so calling it twice reproduces a
    // host that restarts the framework while the module stays loaded.
    const juce::ScopedJuceInitialiser_GUI gui;
    qx::LookAndFeel lnf (juce::Colour (0xffeaa964));
    std::vector<FaceSeen> seen;

    for (const auto& row : faceRows)
    {
        FaceSeen s;

        // A null face leaves the row with empty names, no outline and zero width, so the test then
        // fails on its family and outline.
        if (const auto face = row.face (lnf))
        {
            s.family = faceNameOf (*face).family;
            s.style = faceNameOf (*face).style;

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            face->getGlyphPositions ("g", glyphs, offsets);
            juce::Path glyph;

            // The outline is kept only when "g" maps to exactly one glyph and that glyph yields a
            // path; otherwise it stays empty and fails the first-lifetime check.
            if (glyphs.size() == 1 && face->getOutlineForGlyph (glyphs[0], glyph))
                s.outline = glyph.toString();

            s.width = textWidth (juce::Font (face).withHeight (20.0f), "Gate Duty");
        }

        seen.push_back (s);
    }

    return seen;
}

TEST (KitFontsRestart, EmbeddedFacesServeAgainAfterTheFrameworkRestarts)
{
    // The second lifetime must match the first field for field: the same names, an identical
    // outline string and the same text width.
    const auto first = facesOfOneLifetime();
    const auto second = facesOfOneLifetime();

    for (size_t i = 0; i < std::size (faceRows); ++i)
    {
        const auto& row = faceRows[i];
        SCOPED_TRACE (row.what);

        EXPECT_EQ (first[i].family, row.family);
        EXPECT_EQ (first[i].style, row.style);
        EXPECT_TRUE (first[i].outline.isNotEmpty());

        EXPECT_EQ (second[i].family, first[i].family);
        EXPECT_EQ (second[i].style, first[i].style);
        EXPECT_TRUE (second[i].outline == first[i].outline) << "the glyph outline differs";
        EXPECT_FLOAT_EQ (second[i].width, first[i].width);
    }
}

} // namespace
