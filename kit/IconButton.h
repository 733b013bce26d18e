#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

/** A round button that draws one of the kit's vector glyphs. Off a dark
    background, and when big enough, it sits on a raised pill. */
class IconButton : public juce::Button
{
public:
    enum Icon
    {
        curvedArrowLeft = 0,
        curvedArrowRight,
        chevronUp,
        chevronDown,
        chevronLeft,
        chevronRight,
        disk,
        dice,
        infoMark,
        power,
        folder,
        plus,
        close
    };

    static constexpr int numIcons = 13;

    explicit IconButton (const juce::String& name);
    ~IconButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Which glyph to draw (a value of Icon); others draw no glyph. */
    int icon = curvedArrowLeft;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

/** Where an icon button of this size draws its glyph, and whether it gets a pill. */
struct IconButtonGeometry
{
    float edge = 0.0f;                   // e, the side of the centred square
    juce::Rectangle<float> square;       // the centred square
    bool pill = false;
    juce::Rectangle<float> glyphBox;     // L, T and S x S
};

IconButtonGeometry iconButtonGeometry (float width, float height, bool onDark, bool down);

/** The glyph paths of an icon in a glyph box; stroked parts and filled parts. */
struct IconGlyph
{
    juce::Path stroked;
    juce::Path filled;
    juce::Path thinStroked;              // the disk's outlined box, 0.8 of the stroke
};

IconGlyph makeIconGlyph (int icon, juce::Rectangle<float> glyphBox, float strokeThickness);

/** The glyph's stroke thickness for a button whose centred square has side e. */
float iconStrokeThickness (float edge);

} // namespace qx
