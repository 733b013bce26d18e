/*
 * Checks the embedded typefaces behind the theme's font getters: each loads under the right family
 * and style, is built once and shared across heights, and clamps its weight. FontFile reads an
 * embedded resource's own OpenType tables, so the final test can compare the framework's ascent,
 * cap height and advance widths at 100 px with the face's numbers scaled by its hhea line height.
 * faceRows ties each getter to its expected names and resource, and every per-face test loops over
 * it.
 */
#include "kit/Fonts.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using namespace qx::theme;

// One getter under test: a label for SCOPED_TRACE, a call that yields its face, and what that face
// must report.
struct FaceRow
{
    const char* what;
    // A std::function so getters that return a Font and getters that return a Typeface can share
    // one table.
    std::function<juce::Typeface::Ptr()> face;
    const char* family;
    const char* style;
    const char* resource;   // the embedded file
};

// The order of rows only matters for trace output; the uniqueness test requires that no two rows
// yield the same face.
const FaceRow faceRows[] {
    { "uiTypeface",       [] { return uiTypeface(); },                              "Archivo",        "Regular",  "ArchivoRegular_ttf" },
    { "uiTypefaceBold",   [] { return uiTypefaceBold(); },                          "Archivo",        "Medium",   "ArchivoMedium_ttf" },
    { "uiTypefaceItalic", [] { return uiTypefaceItalic(); },                        "Archivo",        "Italic",   "ArchivoItalic_ttf" },
    { "monoTypeface",     [] { return monoTypeface(); },                            "JetBrains Mono", "Regular",  "JetBrainsMonoRegular_ttf" },
    { "monoFont bold",    [] { return monoFont (12.0f, true).getTypefacePtr(); },   "JetBrains Mono", "Medium",   "JetBrainsMonoMedium_ttf" },
    { "fontForWeight 0",  [] { return fontForWeight (12.0f, 0).getTypefacePtr(); }, "Sora",           "Light",    "SoraLight_ttf" },
    { "fontForWeight 1",  [] { return fontForWeight (12.0f, 1).getTypefacePtr(); }, "Sora",           "Regular",  "SoraRegular_ttf" },
    { "fontForWeight 2",  [] { return fontForWeight (12.0f, 2).getTypefacePtr(); }, "Sora",           "Medium",   "SoraMedium_ttf" },
    { "fontForWeight 3",  [] { return fontForWeight (12.0f, 3).getTypefacePtr(); }, "Sora",           "SemiBold", "SoraSemiBold_ttf" },
};

// What a face's own tables say about its size, read from the embedded file.
class FontFile
{
public:
    // getNamedResource writes the byte count into size, so size must stay declared before bytes;
    // otherwise its default of 0 would run after the call and overwrite it.
    explicit FontFile (const char* resource)
        : bytes (reinterpret_cast<const juce::uint8*> (BinaryData::getNamedResource (resource, size)))
    {
    }

    // table returns -1 for a missing tag, and a real table cannot start at offset 0 (the file
    // header is there), so > 0 means the tag was found.
    bool isValid() const  { return bytes != nullptr && table ("hhea") > 0 && table ("OS/2") > 0; }

    // The line height FreeType normalises a face by: hhea ascender minus descender.
    int lineHeight() const         { return s16 (table ("hhea") + 4) - s16 (table ("hhea") + 6); }
    // Font units, not pixels; the caller scales by height / lineHeight().
    int ascender() const           { return s16 (table ("hhea") + 4); }
    // Read from the OS/2 table rather than measured, so the test compares the framework's outline
    // of an H against the face's declared value.
    int capHeight() const          { return s16 (table ("OS/2") + 88); }

    // Sums the hmtx advances of each UTF-32 character's glyph, with no kerning, which is what
    // textWidth should match at zero extra kerning.
    int advanceOf (const juce::String& text) const
    {
        // numMetrics comes from hhea; glyphs at or past it have no entry of their own and take the
        // last advance, hence the std::min below.
        const auto hmtx = table ("hmtx"), numMetrics = u16 (table ("hhea") + 34);
        int total = 0;

        // Each hmtx entry is 4 bytes (advance, then side bearing), so entry n starts at hmtx + 4n.
        for (auto c : text)
            total += u16 (hmtx + 4 * std::min (glyphFor ((int) c), numMetrics - 1));

        return total;
    }

private:
    // OpenType stores every field big-endian, whatever the host order.
    int u16 (int at) const  { return (int) juce::ByteOrder::bigEndianShort (bytes + at); }
    // The cast through int16 sign-extends, so a descender such as 0xFF00 reads as -256.
    int s16 (int at) const  { return (int) (juce::int16) u16 (at); }

    // Walks the table directory: the table count sits at byte 4, and 16-byte records start at byte
    // 12, each a 4-character tag, a checksum and then the table's offset.
    int table (const char* tag) const
    {
        for (int i = 0; i < u16 (4); ++i)
            if (juce::String (reinterpret_cast<const char*> (bytes + 12 + 16 * i), 4) == tag)
                return (int) juce::ByteOrder::bigEndianInt (bytes + 12 + 16 * i + 8);

        // The -1 makes isValid fail and would make any later reads land at the wrong place.
        return -1;
    }

    // Through the Windows Unicode cmap, format 4.
    int glyphFor (int c) const
    {
        // Only a platform 3, encoding 1 subtable is used; a face without one maps every character
        // to glyph 0.
        const auto cmap = table ("cmap");

        for (int i = 0; i < u16 (cmap + 2); ++i)
        {
            const auto record = cmap + 4 + 8 * i;

            if (u16 (record) != 3 || u16 (record + 2) != 1)
                continue;

            // The record holds the subtable's offset from the start of cmap, not from the file.
            const auto sub = cmap + (int) juce::ByteOrder::bigEndianInt (bytes + record + 4);
            // The field is twice the segment count, so it is both the byte length of each parallel
            // array and the bound of a loop stepping 2 bytes.
            const auto segments2 = u16 (sub + 6);
            // The end codes are followed by a 2-byte pad before the start codes; the deltas and
            // range offsets follow at the same stride.
            const auto ends = sub + 14, starts = ends + segments2 + 2, deltas = starts + segments2, ranges = deltas + segments2;

            for (int s = 0; s < segments2; s += 2)
            {
                // Segments are sorted by end code, so the first segment whose end is at or above c
                // is the only one that can hold it.
                if (c > u16 (ends + s))
                    continue;

                // c falls in the gap before that segment, which maps to the missing glyph.
                if (c < u16 (starts + s))
                    return 0;

                const auto range = u16 (ranges + s);
                // A nonzero range offset counts from the range-offset word itself, so the glyph
                // index array is indexed relative to ranges + s.
                const auto glyph = range == 0 ? c : u16 (ranges + s + range + 2 * (c - u16 (starts + s)));
                // The delta is added modulo 65536, so a negative delta stored as an unsigned
                // 16-bit value wraps correctly.
                return glyph == 0 ? 0 : (glyph + u16 (deltas + s)) & 0xffff;
            }
        }

        return 0;
    }

    // Filled in by getNamedResource and never read afterwards.
    int size = 0;
    const juce::uint8* bytes;
};

// A face with the right names but unread outlines would pass the name checks alone, hence the
// outline check on "A".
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

// Comparing raw pointers: two calls to one getter must hand out the same object, and no two rows
// may alias one face.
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

    // Fonts of different heights share one Typeface object; only the height differs.
    EXPECT_EQ (fontForWeight (10.0f, 2).getTypefacePtr(), fontForWeight (30.0f, 2).getTypefacePtr());
    EXPECT_EQ (monoFont (10.0f, true).getTypefacePtr(), monoFont (14.0f, true).getTypefacePtr());
}

// Weights below 0 give Light and above 3 give SemiBold, and clamping the weight leaves the
// requested height alone.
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

// With a face given, the style flags are dropped rather than synthesised, so the font reports
// neither italic nor a different family.
TEST (KitFonts, MakeFontWithAFaceIgnoresStyleFlags)
{
    const auto font = makeFont (uiTypeface(), 10.0f, juce::Font::bold | juce::Font::italic);
    EXPECT_EQ (font.getTypefacePtr(), uiTypeface());
    EXPECT_FLOAT_EQ (font.getHeight(), 10.0f);
    EXPECT_EQ (faceNameOf (*font.getTypefacePtr()).family, "Archivo");
    EXPECT_FALSE (font.isItalic());
}

// A null face falls back to the default sans-serif name and does keep the bold flag.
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

// Width must scale linearly with height, within 1 percent, for the face's measurements to be
// reused at other sizes.
TEST (KitFonts, TextWidthGrowsWithHeightAndKerning)
{
    const juce::String text ("Gate Duty");
    const auto w10 = textWidth (uiFont (10.0f, false), text);
    const auto w20 = textWidth (uiFont (20.0f, false), text);
    EXPECT_GT (w10, 0.0f);
    EXPECT_NEAR (w20, 2.0f * w10, 0.01f * w10);

    auto tracked = uiFont (10.0f, false);
    tracked.setExtraKerningFactor (0.2f);
    // Extra kerning adds factor times height per character: 0.2 × 10 × 9 characters in "Gate Duty"
    // = 18 px over the plain width.
    EXPECT_NEAR (textWidth (tracked, text), w10 + 0.2f * 10.0f * (float) text.length(), 0.01f);
    EXPECT_FLOAT_EQ (textWidth (uiFont (10.0f, false), {}), 0.0f);
}

TEST (KitFonts, EveryFaceHasTheSizeItsHheaMetricsGiveOnEveryPlatform)
{
    // A font's height is the face's hhea line height, as FreeType has it; Windows' own
    // measure is the taller OS/2 pair for some faces. An H spans the cap height, a line
    // its glyphs' advances. Above the framework's vertical hinting sizes, so exact.
    constexpr auto height = 100.0f;
    const juce::String text ("Gate Duty 48%");

    for (const auto& row : faceRows)
    {
        SCOPED_TRACE (row.what);
        const FontFile file (row.resource);
        ASSERT_TRUE (file.isValid());
        // Pixels per font unit; for example, a line height of 2000 units gives 0.05 px per unit at
        // 100 px.
        const auto unitsToPixels = height / (float) file.lineHeight();
        const auto font = makeFont (row.face(), height, juce::Font::plain);

        // Checks that the framework normalises by hhea rather than by the OS/2 metrics, which
        // would give a different ascent.
        EXPECT_NEAR (font.getAscent(), (float) file.ascender() * unitsToPixels, 0.01f);

        juce::GlyphArrangement capital;
        capital.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        capital.getGlyph (0).createPath (outline);
        EXPECT_NEAR (outline.getBounds().getHeight(), (float) file.capHeight() * unitsToPixels, 0.01f);

        // advanceOf has no kerning, so textWidth and the glyph line must both equal plain summed
        // advances.
        const auto width = (float) file.advanceOf (text) * unitsToPixels;
        EXPECT_NEAR (textWidth (font, text), width, 0.01f);

        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        // The bounding box includes trailing white space, so it spans the full advance rather than
        // just the ink.
        EXPECT_NEAR (line.getBoundingBox (0, -1, true).getWidth(), width, 0.01f);
    }
}

} // namespace
