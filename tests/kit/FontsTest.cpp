#include "kit/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using namespace qx::theme;

struct FaceRow
{
    const char* what;
    std::function<juce::Typeface::Ptr()> face;
    const char* family;
    const char* style;
};

const FaceRow faceRows[] {
    { "uiTypeface",         [] { return uiTypeface(); },                             "Archivo",        "Regular" },
    { "uiTypefaceBold",     [] { return uiTypefaceBold(); },                         "Archivo",        "Medium" },
    { "uiTypefaceItalic",   [] { return uiTypefaceItalic(); },                       "Archivo",        "Italic" },
    { "monoTypeface",       [] { return monoTypeface(); },                           "JetBrains Mono", "Regular" },
    { "monoFont bold",      [] { return monoFont (12.0f, true).getTypefacePtr(); },  "JetBrains Mono", "Medium" },
    { "fontForWeight 0",    [] { return fontForWeight (12.0f, 0).getTypefacePtr(); }, "Sora",          "Light" },
    { "fontForWeight 1",    [] { return fontForWeight (12.0f, 1).getTypefacePtr(); }, "Sora",          "Regular" },
    { "fontForWeight 2",    [] { return fontForWeight (12.0f, 2).getTypefacePtr(); }, "Sora",          "Medium" },
    { "fontForWeight 3",    [] { return fontForWeight (12.0f, 3).getTypefacePtr(); }, "Sora",          "SemiBold" },
};

TEST (KitFonts, EveryEmbeddedFaceLoadsWithItsFamilyAndStyle)
{
    for (const auto& row : faceRows)
    {
        SCOPED_TRACE (row.what);
        const auto face = row.face();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (faceNameOf (*face).family, juce::String (row.family));
        EXPECT_EQ (faceNameOf (*face).style, juce::String (row.style));

        // A real face has outlines: a glyph with no shape means the bytes were not read.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions ("A", glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path glyph;
        EXPECT_TRUE (face->getOutlineForGlyph (glyphs[0], glyph));
        EXPECT_FALSE (glyph.isEmpty());
    }
}

TEST (KitFonts, EachFaceIsMadeOnceAndServesFontsOfEveryHeight)
{
    std::vector<juce::Typeface*> seen;

    for (const auto& row : faceRows)
    {
        SCOPED_TRACE (row.what);
        const auto face = row.face();
        EXPECT_EQ (row.face(), face);
        EXPECT_EQ (std::count (seen.begin(), seen.end(), face.get()), 0) << "two getters share a face";
        seen.push_back (face.get());
    }

    EXPECT_EQ (fontForWeight (10.0f, 2).getTypefacePtr(), fontForWeight (30.0f, 2).getTypefacePtr());
    EXPECT_EQ (monoFont (10.0f, true).getTypefacePtr(), monoFont (14.0f, true).getTypefacePtr());
}

TEST (KitFonts, FontForWeightClampsTheWeight)
{
    EXPECT_EQ (fontForWeight (12.0f, -5).getTypefacePtr(), fontForWeight (12.0f, 0).getTypefacePtr());
    EXPECT_EQ (fontForWeight (12.0f, 9).getTypefacePtr(), fontForWeight (12.0f, 3).getTypefacePtr());
    EXPECT_EQ (faceNameOf (*fontForWeight (12.0f, -5).getTypefacePtr()).style, "Light");
    EXPECT_EQ (faceNameOf (*fontForWeight (12.0f, 9).getTypefacePtr()).style, "SemiBold");
    EXPECT_FLOAT_EQ (fontForWeight (7.5f, 9).getHeight(), 7.5f);
}

TEST (KitFonts, UiAndMonoFontsPickTheirFaceAndKeepTheHeight)
{
    const auto plain = uiFont (12.5f, false);
    EXPECT_FLOAT_EQ (plain.getHeight(), 12.5f);
    EXPECT_EQ (plain.getTypefacePtr(), uiTypeface());

    EXPECT_EQ (uiFont (12.5f, true).getTypefacePtr(), uiTypefaceBold());
    EXPECT_EQ (monoFont (11.0f, false).getTypefacePtr(), monoTypeface());
    EXPECT_NE (monoFont (11.0f, true).getTypefacePtr(), monoTypeface());
    EXPECT_FLOAT_EQ (monoFont (11.0f, true).getHeight(), 11.0f);
}

TEST (KitFonts, MakeFontWithAFaceIgnoresStyleFlags)
{
    const auto font = makeFont (uiTypeface(), 10.0f, juce::Font::bold | juce::Font::italic);
    EXPECT_EQ (font.getTypefacePtr(), uiTypeface());
    EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
    EXPECT_EQ (faceNameOf (*font.getTypefacePtr()).family, "Archivo");
    EXPECT_FALSE (font.isItalic());
}

TEST (KitFonts, MakeFontWithoutAFaceGivesTheDefaultFamily)
{
    const auto font = makeFont (nullptr, 10.0f, juce::Font::bold);
    EXPECT_TRUE (font.isBold());
    EXPECT_FALSE (font.isItalic());
    EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (KitFonts, KerningKeepsTheEmbeddedFace)
{
    // Tracking is how the header fonts are made; it must not fall back to the system face.
    auto font = fontForWeight (14.0f, 0);
    font.setExtraKerningFactor (0.3f);
    EXPECT_EQ (font.getTypefacePtr(), fontForWeight (14.0f, 0).getTypefacePtr());
}

TEST (KitFonts, TextWidthGrowsWithHeightAndKerning)
{
    const juce::String text ("Gate Duty");
    const auto w10 = textWidth (uiFont (10.0f, false), text);
    const auto w20 = textWidth (uiFont (20.0f, false), text);
    EXPECT_GT (w10, 0.0f);
    EXPECT_NEAR (w20, 2.0f * w10, 0.01f * w10);

    auto tracked = uiFont (10.0f, false);
    tracked.setExtraKerningFactor (0.2f);
    EXPECT_NEAR (textWidth (tracked, text), w10 + 0.2f * 10.0f * (float) text.length(), 0.01f);
    EXPECT_FLOAT_EQ (textWidth (uiFont (10.0f, false), {}), 0.0f);
}

} // namespace
