#include "kit/Fonts.h"

#include "BinaryData.h"

#include <array>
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
        shuts down (for a plug-in: when its module is unloaded). Left to static
        destruction they would outlive the framework's leak detectors and its glyph
        caches, and debug builds would report their glyphs as leaked at every exit.
    */
    struct FaceRegistry
    {
        juce::CriticalSection lock;
        std::vector<juce::Typeface::Ptr*> slots;
        bool released = false;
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

            for (auto* slot : registry.slots)
                *slot = nullptr;

            registry.slots.clear();
            registry.released = true;
        }
    };

    void releaseAtShutdown (juce::Typeface::Ptr& slot)
    {
        auto& registry = faceRegistry();
        const juce::ScopedLock sl (registry.lock);

        if (registry.released)
            return;

        if (registry.slots.empty())
            new ReleaseFacesAtShutdown();   // owned by the framework's shutdown list

        registry.slots.push_back (&slot);
    }

    struct EmbeddedFace
    {
        EmbeddedFace (const char* data, int size)
            : face (loadTypeface (data, size))
        {
            releaseAtShutdown (face);
        }

        juce::Typeface::Ptr face;
    };

    const juce::Typeface::Ptr& monoTypefaceMedium()
    {
        static EmbeddedFace f (BinaryData::JetBrainsMonoMedium_ttf, BinaryData::JetBrainsMonoMedium_ttfSize);
        return f.face;
    }

    // Made together on the first call, in weight order.
    using SoraFaces = std::array<EmbeddedFace, 4>;

    const SoraFaces& soraFaces()
    {
        static SoraFaces faces {{
            { BinaryData::SoraLight_ttf,    BinaryData::SoraLight_ttfSize },
            { BinaryData::SoraRegular_ttf,  BinaryData::SoraRegular_ttfSize },
            { BinaryData::SoraMedium_ttf,   BinaryData::SoraMedium_ttfSize },
            { BinaryData::SoraSemiBold_ttf, BinaryData::SoraSemiBold_ttfSize }
        }};
        return faces;
    }
}

const juce::Typeface::Ptr& uiTypeface()
{
    static EmbeddedFace f (BinaryData::ArchivoRegular_ttf, BinaryData::ArchivoRegular_ttfSize);
    return f.face;
}

const juce::Typeface::Ptr& uiTypefaceBold()
{
    static EmbeddedFace f (BinaryData::ArchivoMedium_ttf, BinaryData::ArchivoMedium_ttfSize);
    return f.face;
}

const juce::Typeface::Ptr& uiTypefaceItalic()
{
    static EmbeddedFace f (BinaryData::ArchivoItalic_ttf, BinaryData::ArchivoItalic_ttfSize);
    return f.face;
}

const juce::Typeface::Ptr& monoTypeface()
{
    static EmbeddedFace f (BinaryData::JetBrainsMonoRegular_ttf, BinaryData::JetBrainsMonoRegular_ttfSize);
    return f.face;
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
    const auto& face = soraFaces()[(size_t) juce::jlimit (0, 3, weight)].face;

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

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

} // namespace qx::theme
