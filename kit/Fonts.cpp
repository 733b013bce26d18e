#include "kit/Fonts.h"

#include "BinaryData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace qx::theme
{

namespace
{
   #if JUCE_WINDOWS
    /*  A font's height is the sum of two of its vertical metrics, and platforms pick
        different pairs: FreeType the hhea ascender and descender, GDI the OS/2
        usWinAscent and usWinDescent. Archivo's and Sora's Windows pair is the taller
        one, so the same font height drew their glyphs smaller on Windows. This face
        serves the system's glyphs and advances rescaled to the hhea pair, and that
        pair's ascent, so text is sized and placed as elsewhere.
    */
    class HheaMetricsTypeface final : public juce::Typeface
    {
    public:
        HheaMetricsTypeface (juce::Typeface::Ptr systemFace, float scaleToHhea, float hheaAscent)
            : Typeface (systemFace->getName(), systemFace->getStyle()),
              face (std::move (systemFace)), scale (scaleToHhea), ascent (hheaAscent)
        {
        }

        float getAscent() const override                { return ascent; }
        float getDescent() const override               { return 1.0f - ascent; }
        float getHeightToPointsFactor() const override  { return face->getHeightToPointsFactor() * scale; }
        float getStringWidth (const juce::String& text) override  { return face->getStringWidth (text) * scale; }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            const auto first = xOffsets.size();
            face->getGlyphPositions (text, glyphs, xOffsets);

            for (auto i = first; i < xOffsets.size(); ++i)
                xOffsets.getReference (i) *= scale;
        }

        bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
        {
            juce::Path glyph;

            if (! face->getOutlineForGlyph (glyphNumber, glyph))
                return false;

            path.addPath (glyph, juce::AffineTransform::scale (scale));
            return true;
        }

    private:
        juce::Typeface::Ptr face;
        float scale, ascent;
    };

    // The face rescaled to the hhea height, as FreeType measures it; the face itself if its tables are unreadable.
    juce::Typeface::Ptr withHheaMetrics (juce::Typeface::Ptr face, const char* data, int size)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        const auto u16 = [&] (int at) { return (int) juce::ByteOrder::bigEndianShort (bytes + at); };
        const auto s16 = [&] (int at) { return (int) (juce::int16) u16 (at); };

        const auto table = [&] (const char* tag, int length) -> int
        {
            for (int i = 0, n = size >= 12 ? u16 (4) : 0; i < n && 28 + 16 * i <= size; ++i)
            {
                const auto entry = 12 + 16 * i;
                const auto offset = (int) juce::ByteOrder::bigEndianInt (bytes + entry + 8);

                if (std::memcmp (bytes + entry, tag, 4) == 0 && offset >= 0 && offset <= size - length)
                    return offset;
            }

            return -1;
        };

        const auto hhea = table ("hhea", 10), os2 = table ("OS/2", 78);

        if (face == nullptr || hhea < 0 || os2 < 0)
            return face;

        const auto ascender = s16 (hhea + 4), hheaHeight = ascender - s16 (hhea + 6);
        const auto gdiHeight = u16 (os2 + 74) + u16 (os2 + 76);

        // Either pair may be left zero for another to stand in; then keep the face as it is.
        if (hheaHeight <= 0 || gdiHeight <= 0 || gdiHeight == hheaHeight)
            return face;

        return new HheaMetricsTypeface (face, (float) gdiHeight / (float) hheaHeight, (float) ascender / (float) hheaHeight);
    }
   #endif

    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // Some platforms hand back a nameless, glyphless face for bytes they cannot
        // read; treat that like no face at all so callers fall back to the default family.
        if (face != nullptr && face->getName().isEmpty())
            return {};

       #if JUCE_WINDOWS
        face = withHheaMetrics (face, data, size);
       #endif

        return face;
    }

    /*  The faces are kept in function-local statics, but released when the framework
        shuts down. Left to static destruction they would outlive the framework's leak
        detectors and its glyph caches, and debug builds would report their glyphs as
        leaked at every exit. A plug-in host may shut the framework down when the last
        instance closes and start it again for the next one while the module stays
        loaded, so a released group is made again on its next use.
    */
    struct FaceSource
    {
        const char* data;
        int size;
    };

    class ReleasableFaces
    {
    public:
        virtual ~ReleasableFaces() = default;
        virtual void release() = 0;
    };

    struct FaceRegistry
    {
        juce::CriticalSection lock;
        std::vector<ReleasableFaces*> made;
    };

    FaceRegistry& faceRegistry()
    {
        static FaceRegistry registry;
        return registry;
    }

    struct ReleaseFacesAtShutdown : private juce::DeletedAtShutdown
    {
        ~ReleaseFacesAtShutdown() override
        {
            auto& registry = faceRegistry();
            const juce::ScopedLock sl (registry.lock);

            for (auto* faces : registry.made)
                faces->release();

            registry.made.clear();
        }
    };

    // A group of faces made together, in order, on first use after start-up.
    template <size_t numFaces>
    class FaceGroup final : private ReleasableFaces
    {
    public:
        explicit FaceGroup (const FaceSource (&sourcesToUse)[numFaces])
        {
            std::copy (std::begin (sourcesToUse), std::end (sourcesToUse), sources.begin());
            faceRegistry();   // constructed first, so it outlives this group
        }

        // The slot stays the same across restarts; only the face in it is renewed.
        const juce::Typeface::Ptr& operator[] (size_t index)
        {
            if (! made.load (std::memory_order_acquire))
                make();

            return faces[index];
        }

    private:
        void make()
        {
            auto& registry = faceRegistry();
            const juce::ScopedLock sl (registry.lock);

            if (made.load (std::memory_order_relaxed))
                return;

            for (size_t i = 0; i < numFaces; ++i)
                faces[i] = loadTypeface (sources[i].data, sources[i].size);

            if (registry.made.empty())
                new ReleaseFacesAtShutdown();   // owned by the framework's shutdown list

            registry.made.push_back (this);
            made.store (true, std::memory_order_release);
        }

        void release() override
        {
            made.store (false, std::memory_order_relaxed);

            for (auto& face : faces)
                face = nullptr;
        }

        std::array<FaceSource, numFaces> sources;
        std::array<juce::Typeface::Ptr, numFaces> faces;
        std::atomic<bool> made { false };
    };

    using EmbeddedFace = FaceGroup<1>;

    const juce::Typeface::Ptr& monoTypefaceMedium()
    {
        static EmbeddedFace f ({ { BinaryData::JetBrainsMonoMedium_ttf, BinaryData::JetBrainsMonoMedium_ttfSize } });
        return f[0];
    }

    // Made together, in weight order.
    const juce::Typeface::Ptr& soraFace (int weight)
    {
        static FaceGroup<4> faces ({
            { BinaryData::SoraLight_ttf,    BinaryData::SoraLight_ttfSize },
            { BinaryData::SoraRegular_ttf,  BinaryData::SoraRegular_ttfSize },
            { BinaryData::SoraMedium_ttf,   BinaryData::SoraMedium_ttfSize },
            { BinaryData::SoraSemiBold_ttf, BinaryData::SoraSemiBold_ttfSize }
        });
        return faces[(size_t) juce::jlimit (0, 3, weight)];
    }
}

const juce::Typeface::Ptr& uiTypeface()
{
    static EmbeddedFace f ({ { BinaryData::ArchivoRegular_ttf, BinaryData::ArchivoRegular_ttfSize } });
    return f[0];
}

const juce::Typeface::Ptr& uiTypefaceBold()
{
    static EmbeddedFace f ({ { BinaryData::ArchivoMedium_ttf, BinaryData::ArchivoMedium_ttfSize } });
    return f[0];
}

const juce::Typeface::Ptr& uiTypefaceItalic()
{
    static EmbeddedFace f ({ { BinaryData::ArchivoItalic_ttf, BinaryData::ArchivoItalic_ttfSize } });
    return f[0];
}

const juce::Typeface::Ptr& monoTypeface()
{
    static EmbeddedFace f ({ { BinaryData::JetBrainsMonoRegular_ttf, BinaryData::JetBrainsMonoRegular_ttfSize } });
    return f[0];
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, int styleFlags)
{
    if (typeface != nullptr)
    {
        juce::Font font (typeface);
        font.setHeight (height);
        return font;
    }

    return juce::Font (height, styleFlags);
}

juce::Font fontForWeight (float height, int weight)
{
    const auto& face = soraFace (weight);

    if (face == nullptr)
        return juce::Font (height, juce::Font::plain);

    return makeFont (face, height, juce::Font::plain);
}

juce::Font uiFont (float height, bool bold)
{
    return bold ? makeFont (uiTypefaceBold(), height, juce::Font::bold)
                : makeFont (uiTypeface(), height, juce::Font::plain);
}

juce::Font monoFont (float height, bool bold)
{
    return bold ? makeFont (monoTypefaceMedium(), height, juce::Font::bold)
                : makeFont (monoTypeface(), height, juce::Font::plain);
}

FaceName faceNameOf (const juce::Typeface& face)
{
   #if JUCE_WINDOWS
    const auto name = face.getName();

    if (face.getStyle().isEmpty() && name.containsChar (' '))
        return { name.upToLastOccurrenceOf (" ", false, false), name.fromLastOccurrenceOf (" ", false, false) };
   #endif

    return { face.getName(), face.getStyle() };
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

float fitFactor (float width, float room)
{
    if (width <= room)
        return 1.0f;

    // Just under the exact ratio, so that rounding never leaves the text a hair too wide.
    return room > 0.0f ? 0.999f * room / width : 0.0f;
}

} // namespace qx::theme
