/*
 * A component cell that holds a rotary slider and paints the knob's caption and value readout
 * under it. Layout comes from the KnobMetrics of a size role, scaled by the cell's width over the
 * metric cell width. The child label only carries the caption text and is never shown; paint draws
 * the caption and the readout itself. It switches to a one-row compact form when the cell is too
 * short for the value row. The cell listens to the slider's value and mouse events and repaints on
 * each, because what it paints depends on them.
 */
#include "kit/KnobWithLabel.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"

namespace qx
{

using theme::colour;

namespace
{
    juce::Font uiFontAt (float height)
    {
        return theme::makeFont (theme::uiTypeface(), height, juce::Font::plain);
    }

    /** Design units kept clear at each side of a caption, so that the captions
        of neighbouring knobs never run together. */
    constexpr float captionMargin = 2.0f;

    float captionRoom (float width, float s)
    {
        // At width 84 and s = 1 this leaves 80.
        return width - 2.0f * captionMargin * s;
    }
}

juce::Font KnobWithLabel::captionFont (const juce::String& caption, float height, float width, float s)
{
    // The caption keeps a legible floor while the knob shrinks; where that no
    // longer fits the cell, it shrinks further rather than being cut.
    const auto k = theme::fitFactor (theme::textWidth (uiFontAt (height), caption), captionRoom (width, s));
    return uiFontAt (height * k);
}

KnobWithLabel::KnobWithLabel (const juce::String& caption)
    : metrics (knobMetricsForRole (0))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No built-in text box, because the cell paints its own readout.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setName (caption);
    label.setText (caption, juce::dontSendNotification);
    // Added hidden by addChildComponent; paint reads the caption from it.
    label.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (slider);
    addChildComponent (label);

    slider.addListener (this);
    // false limits the listener to the slider's own events, so its presses reach mouseDown below
    // with the slider as eventComponent.
    slider.addMouseListener (this, false);

    // The cell hands its presses to the knob (mouseDown) rather than to the window.
    setMouseClickGrabsKeyboardFocus (false);

    setRole (1);
}

KnobWithLabel::~KnobWithLabel()
{
    // Both listeners are removed before the member slider is destroyed.
    slider.removeMouseListener (this);
    slider.removeListener (this);
}

void KnobWithLabel::setRole (int role)
{
    metrics = knobMetricsForRole (role);
    // The role is stored on the slider as "qxKnobRole", where code holding only the slider can
    // read it.
    slider.getProperties().set ("qxKnobRole", role);
    // The knob last clicked or dragged takes the keys, so the arrows go on moving it.
    slider.setWantsKeyboardFocus (true);
    slider.setMouseClickGrabsKeyboardFocus (true);
    slider.setRepaintsOnMouseActivity (true);
    slider.repaint();
    // Called directly because a role change alters the layout without changing the cell's size.
    resized();
    repaint();
}

juce::String KnobWithLabel::getValueText()
{
    // The vary text shows while the slider reports varying, or while it is hovered or dragged,
    // bound, with a positive range and Alt held; the modifier is read in real time rather than
    // from an event.
    const auto showsVary = slider.isVarying()
                        || (slider.isMouseOverOrDragging()
                            && slider.isBound()
                            && slider.rangeGetter() > 0.0f
                            && juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown());

    if (showsVary)
        return juce::String (juce::CharPointer_UTF8 ("Vary \xc2\xb1"))
             + juce::String (juce::roundToInt (slider.rangeGetter() * 100.0f)) + " %";

    return slider.getTextFromValue (slider.getValue());
}

bool KnobWithLabel::usesCompactForm() const
{
    const auto s = (float) getWidth() / metrics.cellWidth;
    const auto h = (float) getHeight();

    // Compact when the role has no value row, or when a known height falls short of the value
    // row's bottom less half a pixel. For role 1 at s = 1 that bottom is 87, so heights under 86.5
    // are compact; a height of 0 never is.
    return metrics.valueHeight <= 0.0f
        || (h > 0.0f && h < (metrics.valueTop + metrics.valueHeight) * s - 0.5f);
}

void KnobWithLabel::resized()
{
    const auto width = (float) getWidth();
    const auto s = width / metrics.cellWidth;
    const auto d = juce::roundToInt (s * metrics.diameter);

    // Centred from the unrounded diameter, so rounding d does not shift the centre.
    slider.setBounds (juce::roundToInt ((width - s * metrics.diameter) / 2.0f),
                      juce::roundToInt (s * metrics.knobTop), d, d);
    label.setBounds (0, juce::roundToInt (s * metrics.labelTop),
                     getWidth(), juce::roundToInt (s * metrics.labelHeight));
}

void KnobWithLabel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto s = w / metrics.cellWidth;
    const auto valueText = getValueText();

    if (usesCompactForm())
    {
        paintCompact (g, s, valueText);
        return;
    }

    // Caption height 12 s, floored at 10.3; its box is at least 1.2 times that and centred on the
    // label row.
    const auto f = juce::jmax (12.0f * s, 10.3f);
    const auto H = juce::jmax (1.2f * f, s * metrics.labelHeight);

    g.setColour (slider.isEnabled() ? colour (68) : colour (70));
    g.setFont (captionFont (label.getText(), f, w, s));
    g.drawText (label.getText(),
                juce::Rectangle<float> (0.0f, s * metrics.labelTop + (s * metrics.labelHeight - H) / 2.0f, w, H),
                juce::Justification::centred, true);

    // The readout takes the value row of the metrics.
    drawValueText (g, { 0.0f, s * metrics.valueTop, w, s * metrics.valueHeight }, s, slider, valueText);
}

void KnobWithLabel::paintCompact (juce::Graphics& g, float s, const juce::String& valueText)
{
    const auto w = (float) getWidth();
    const auto f = juce::jmax (11.0f * s, 10.3f);
    const auto H = juce::jmax (1.2f * f, s * metrics.labelHeight);
    const auto y = s * metrics.labelTop + (s * metrics.labelHeight - H) / 2.0f;

    // One row: the caption, or the value while the knob is under the mouse.
    if (! slider.isMouseOverOrDragging())
    {
        g.setColour (slider.isEnabled() ? colour (68).withAlpha (0.8f) : colour (70));
        g.setFont (captionFont (label.getText(), f, w, s));
        g.drawText (label.getText(), juce::Rectangle<float> (0.0f, y, w, H), juce::Justification::centred, true);
        return;
    }

    const auto parts = splitValueText (valueText);
    const auto hasUnit = parts.unit.isNotEmpty();
    // The value gets the same room as a caption, with a unit height of 11 s, floored at 10.
    const auto fitted = fitValueText (parts, f, juce::jmax (11.0f * s, 10.0f), juce::jmax (2.0f * s, 1.5f), captionRoom (w, s));
    const auto& numberFont = fitted.numberFont;
    const auto& unitFont = fitted.unitFont;
    const auto gap = fitted.gap;
    const auto numberWidth = fitted.numberWidth;
    const auto unitWidth = fitted.unitWidth;
    const auto X = w / 2.0f - fitted.width() / 2.0f;

    // The start-of-range colour is tested before the pressed one, so a pressed knob at its minimum
    // keeps it.
    if (slider.valueToProportionOfLength (slider.getValue()) < 0.002)
        g.setColour (colour (14));
    else if (slider.isMouseButtonDown())
        g.setColour (colour (5));
    else
        g.setColour (colour (24));

    g.setFont (numberFont);
    g.drawText (parts.number, juce::Rectangle<float> (X, y, numberWidth + 1.0f, H),
                juce::Justification::centredLeft, false);

    if (hasUnit)
    {
        g.setColour (colour (14));
        g.setFont (unitFont);
        g.drawText (parts.unit,
                    juce::Rectangle<float> (X + numberWidth + gap, y + (numberFont.getAscent() - unitFont.getAscent()) / 2.0f,
                                            unitWidth + 1.0f, H),
                    juce::Justification::centredLeft, false);
    }
}

// Each of these repaints because hover, press and value all change what the cell paints.
void KnobWithLabel::mouseEnter (const juce::MouseEvent&)          { repaint(); }
void KnobWithLabel::mouseExit (const juce::MouseEvent&)           { repaint(); }
void KnobWithLabel::mouseUp (const juce::MouseEvent&)             { repaint(); }
void KnobWithLabel::sliderValueChanged (juce::Slider*)            { repaint(); }
void KnobWithLabel::sliderDragStarted (juce::Slider*)             { repaint(); }
void KnobWithLabel::sliderDragEnded (juce::Slider*)               { repaint(); }

void KnobWithLabel::mouseDown (const juce::MouseEvent& e)
{
    // The dial's own presses come here too, as a listener's; the dial takes the keys itself.
    if (e.eventComponent == this)
        slider.grabKeyboardFocus();
}

} // namespace qx
