#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx::theme
{

/** The embedded faces. Each is made on its getter's first call and kept until the
    framework shuts down; the first call after the framework starts again makes it
    anew, in the same slot. A face that could not be made is null. */
const juce::Typeface::Ptr& uiTypeface();        // Archivo Regular
const juce::Typeface::Ptr& uiTypefaceBold();    // Archivo Medium
const juce::Typeface::Ptr& uiTypefaceItalic();  // Archivo Italic
const juce::Typeface::Ptr& monoTypeface();      // JetBrains Mono Regular

/** The one way the kit makes a font. With a typeface, a font of that typeface at
    the given height (the style flags are ignored: the face carries its own style).
    With a null typeface, a font of the default family at that height and style.

    Never restyle the result (setStyleFlags, setBold, boldened...): in this
    framework version that drops the embedded typeface.
*/
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, int styleFlags);

/** A Sora font: weight 0 Light, 1 Regular, 2 Medium, 3 SemiBold (clamped). */
juce::Font fontForWeight (float height, int weight);

/** Archivo Medium when bold, else Archivo Regular. */
juce::Font uiFont (float height, bool bold);

/** JetBrains Mono Medium when bold, else JetBrains Mono Regular. */
juce::Font monoFont (float height, bool bold);

/** A face's family and style, named alike on every platform ("Archivo", "Medium"). */
struct FaceName
{
    juce::String family, style;
};

/** The family and style of a face. Windows names a face made from font data by
    its full name ("Archivo Medium") and gives it no style: there the style is
    the full name's last word. Elsewhere the face's own names. */
FaceName faceNameOf (const juce::Typeface& face);

/** The one way the kit measures a single line of text. */
float textWidth (const juce::Font& font, const juce::String& text);

/** By how much text of the given width must shrink to take no more than room:
    1 when it fits, else a little under room / width (0 without room). A line's
    width grows in proportion to the font height, so a height scaled by this
    factor fits the text into the room. */
float fitFactor (float width, float room);

} // namespace qx::theme
