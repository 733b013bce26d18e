#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qx
{

/** Design sizes of a knob cell for a size role, in design pixels. */
struct KnobMetrics
{
    float diameter;
    float cellWidth;
    float cellHeight;
    float knobTop;       // top of the knob square
    float labelTop;
    float labelHeight;   // caption row
    float valueTop;
    float valueHeight;   // value row
};

/** Role 0 is the large knob, 1 the medium, 2 the small one; any other role is a large one. */
KnobMetrics knobMetricsForRole (int role);

/** What a knob is drawn from, read from its slider at each paint. */
struct KnobState
{
    float valuePosition = 0.0f;       // 0..1
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    float originPosition = 0.0f;      // where the value arc starts
    float defaultPosition = 0.0f;     // the double-click value's position

    bool enabled = true;
    bool hovered = false;
    bool active = false;              // a mouse button is down on it
    bool focused = false;
    bool atDefault = false;

    float varyRange = 0.0f;           // 0..0.5
    float varyLive = 0.0f;            // -1..1

    std::optional<juce::Colour> arcColour;
};

KnobState readKnobState (const juce::Slider& slider, float valuePosition, float startAngle, float endAngle);

/** Paints a knob in the bounds' centred square: ticks, default dot, track, value
    arc, vary band, body, pointer and focus ring. */
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, const KnobState& state, int role);

/** An arc between two angles (0 up, clockwise), with butt ends. */
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness,
                float fromAngle, float toAngle, juce::Colour colour);

/** An arc of width x factor between two angles given in either order; nothing
    when they (almost) coincide. */
void strokeArcBetween (juce::Graphics& g, juce::Point<float> centre, float radius, float width,
                       float angleA, float angleB, juce::Colour colour, float factor);

/** A value text split at its last space into number and unit ("12.5 dB"). A
    text without a space after its first character is all number. */
struct ValueTextParts
{
    juce::String number;
    juce::String unit;
};

ValueTextParts splitValueText (const juce::String& text);

/** A value text's number and unit as drawn: their fonts, the gap between
    them and their widths. */
struct ValueTextFonts
{
    float numberHeight = 0.0f;
    juce::Font numberFont;
    juce::Font unitFont;
    float gap = 0.0f;
    float numberWidth = 0.0f;
    float unitWidth = 0.0f;

    float width() const noexcept { return numberWidth + gap + unitWidth; }
};

/** The number (the mono face), the unit (the UI face) and the gap at their
    given sizes; where the whole would be wider than room, they shrink
    together so that it fits. The gap is left out when there is no unit. */
ValueTextFonts fitValueText (const ValueTextParts& parts, float numberHeight, float unitHeight, float gap, float room);

/** The value readout under a knob: a pill holding the number and its unit.
    A text too wide for the widest pill the area allows is drawn smaller. */
void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, float scale,
                    const juce::Slider& slider, const juce::String& text);

/** Design units kept clear between a value text and the ends of its pill. */
constexpr float valueTextInset = 2.0f;

} // namespace qx
