#include "kit/Fonts.h"

#include "BinaryData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace qx::theme
{

namespace
{
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // Some platforms hand back a nameless, glyphless face for bytes they cannot
        // read; treat that like no face at all so callers fall back to the default family.
        if (face != nullptr && face->getName().isEmpty())
            return {};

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

} // namespace qx::theme
