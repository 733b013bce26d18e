/*
 * Draws the kit's switch-style toggle, combo box, linear slider, slider value box, label and
 * popup-menu background, plus free helpers for a toggle's geometry, for whether a slider fills
 * from zero, and for the room a combo box keeps for its arrow. toggleLayout feeds
 * drawToggleButton, and comboBoxArrowSpace shares the hasArrow ratio test with drawComboBox, so
 * the text room and the drawn arrow agree on when an arrow exists. Disabled controls are mostly
 * shown by multiplying colours' alpha rather than by a separate palette. Colours come from the
 * theme palette by index, and light or dark treatments are chosen per control by theme::isOnDark.
 */
#include "kit/LookAndFeelControls.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/ThemePainters.h"

namespace qx
{

using theme::colour;

namespace
{
    juce::Colour black() noexcept { return juce::Colour (0xff000000); }

    // Alpha multiplier for the toggle and combo-box drawing; the slider and label code use 0.5 for
    // the same purpose.
    float enabledAlpha (const juce::Component& c) { return c.isEnabled() ? 1.0f : 0.45f; }

    // A box needs at least 2.4 times its height in width to get an arrow: at height 24 the limit
    // is 57.6, so width 58 qualifies and 57 does not.
    bool hasArrow (int width, int height) { return (float) width >= 2.4f * (float) height; }
}

//==============================================================================
ToggleLayout toggleLayout (const juce::ToggleButton& button)
{
    // Track height is 62% of the button height held to 8..14, and track width is 1.8 times that
    // but never more than the button width less 2; e.g. h = 22 gives th = 13.64 and, on a wide
    // button, tw = 24.55.
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto th = juce::jlimit (8.0f, 14.0f, 0.62f * h);
    const auto tw = juce::jmin (w - 2.0f, 1.8f * th);
    const auto r = th / 2.0f;
    // With text the track sits 2 from the left edge so the text can follow it; with no text it is
    // centred horizontally.
    const auto x = button.getButtonText().isNotEmpty() ? 2.0f : w / 2.0f - tw / 2.0f;
    const auto y = h / 2.0f - r;

    ToggleLayout l;
    l.track = { x, y, tw, th };
    l.corner = r;

    // The knob is a circle 3 smaller than the track height, centred on the track's right end-cap
    // when on and its left end-cap when off, which leaves 1.5 of track showing all round it.
    const auto k = th - 3.0f;
    const auto cx = button.getToggleState() ? x + tw - r : x + r;
    l.knob = { cx - k / 2.0f, h / 2.0f - k / 2.0f, k, k };

    // Text starts 9 beyond the track's width, measured from the button's left edge, and takes the
    // rest of the width, clamped at zero on narrow buttons.
    l.textArea = { juce::roundToInt (tw + 9.0f), 0,
                   juce::roundToInt (juce::jmax (w - (tw + 9.0f), 0.0f)), juce::roundToInt (h) };
    // Font height is 62% of the height but no more than 12.5 per 22 pixels of height (12.5 flat
    // below 22), then held to 9..30; e.g. h = 22 gives min(13.64, 12.5) = 12.5, h = 44 gives
    // min(27.28, 25) = 25, and h = 11 gives 6.82, raised to 9.
    l.textHeight = juce::jlimit (9.0f, 30.0f, juce::jmin (0.62f * h, 12.5f * juce::jmax (h / 22.0f, 1.0f)));
    return l;
}

bool sliderIsBipolar (const juce::Slider& slider)
{
    // An explicit "bipolar" property wins, so it can force either mode whatever the range;
    // otherwise only a range strictly spanning zero counts, so 0..1 and -1..0 are both unipolar.
    if (auto* flag = slider.getProperties().getVarPointer ("bipolar"))
        return (bool) *flag;

    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

int comboBoxArrowSpace (int width, int height, float detailScale)
{
    // Room is the height plus 2, capped at 20 design units times detailScale; e.g. a 100x24 box at
    // scale 1 reserves min(26, 20) = 20, while a 50x24 box fails the ratio test and reserves 0.
    return hasArrow (width, height) ? juce::jmin (height + 2, juce::roundToInt (20.0f * detailScale)) : 0;
}

//==============================================================================
void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // Layers go track fill, rim, knob shadow, knob, focus ring, text, each over the last; every
    // layer but the focus ring takes the enabled alpha.
    const auto l = toggleLayout (button);
    const auto a = enabledAlpha (button);
    const auto on = button.getToggleState();
    // A tickColourId set on the button replaces the palette colour used for the track when on.
    const auto onColour = button.isColourSpecified (juce::ToggleButton::tickColourId)
                              ? button.findColour (juce::ToggleButton::tickColourId)
                              : colour (9);
    const auto& t = l.track;
    const auto r = l.corner;

    g.setColour ((on ? onColour : colour (69)).withMultipliedAlpha (a));
    g.fillRoundedRectangle (t, r);

    // When on, the rim is a darker shade of the on colour; when off, it switches palette entry on
    // hover.
    const auto rim = on ? onColour.darker (0.35f) : (highlighted ? colour (64) : colour (55));
    g.setColour (rim.withMultipliedAlpha (a));
    // Inset by half a pixel so the 1-pixel stroke lands inside the track, with sizes clamped at
    // zero for degenerate tracks.
    g.drawRoundedRectangle ({ t.getX() + 0.5f, t.getY() + 0.5f,
                              juce::jmax (t.getWidth() - 1.0f, 0.0f), juce::jmax (t.getHeight() - 1.0f, 0.0f) },
                            r, 1.0f);

    // The knob offset 0.8 down acts as a shadow, and the gradient knob drawn next covers all of it
    // but the lower edge.
    g.setColour (colour (35).withAlpha (0.8f * a));
    g.fillEllipse (l.knob.translated (0.0f, 0.8f));
    g.setGradientFill (juce::ColourGradient::vertical (colour (21).withMultipliedAlpha (a), l.knob.getY(),
                                                       colour (39).withMultipliedAlpha (a), l.knob.getBottom()));
    g.fillEllipse (l.knob);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (colour (9));
        // The ring sits 2 outside the track with a corner 2 larger, so it stays concentric with
        // the rounded track.
        g.drawRoundedRectangle ({ t.getX() - 2.0f, t.getY() - 2.0f,
                                  juce::jmax (t.getWidth() + 4.0f, 0.0f), juce::jmax (t.getHeight() + 4.0f, 0.0f) },
                                r + 2.0f, 1.0f);
    }

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (a));
        // One line in the UI typeface at the layout's height, squeezed down to 80% width before it
        // is truncated.
        g.setFont (theme::makeFont (theme::uiTypeface(), l.textHeight, juce::Font::plain));
        g.drawFittedText (button.getButtonText(), l.textArea, juce::Justification::centredLeft, 1, 0.8f);
    }
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                int, int, int, int, juce::ComboBox& box)
{
    // The button-area arguments are ignored; the arrow's place is derived from the full width and
    // the detail scale instead.
    const auto w = (float) width, h = (float) height;
    const auto k = comboBoxDetailScale();
    // Corner is 30% of the height but at most 5 design units, so tall boxes keep small corners;
    // e.g. h = 24 at k = 1 gives min(7.2, 5) = 5.
    const auto cs = juce::jmin (0.3f * h, 5.0f * k);
    const auto a = enabledAlpha (box);
    const auto dark = theme::isOnDark (&box);
    const auto over = box.isMouseOver (true);

    // On a dark band the box is one flat fill; the pressed check comes first, so a pressed box
    // under the mouse brightens by 0.1, not 0.06.
    if (dark)
    {
        auto fill = colour (36);
        if (isButtonDown)  fill = fill.brighter (0.1f);
        else if (over)     fill = fill.brighter (0.06f);

        g.setColour (fill.withMultipliedAlpha (a));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, cs);
    }
    else
    {
        const auto c = juce::jmax (w - 1.0f, 0.0f);
        // The body is h - 2 tall, so the shadow drawn one pixel lower shows only as a one-pixel
        // strip below the body.
        const auto bodyHeight = juce::jmax (juce::jmax (h - 1.0f, 0.0f) - 1.0f, 0.0f);

        g.setColour (colour (35).withAlpha (0.32f * a));
        g.fillRoundedRectangle (0.5f, 1.5f, c, bodyHeight, cs);

        // Pressing swaps both gradient stops for a different pair of palette entries.
        const auto top = isButtonDown ? colour (30) : colour (8);
        const auto bottom = isButtonDown ? colour (65) : colour (17);
        g.setGradientFill (juce::ColourGradient::vertical (top.withMultipliedAlpha (a), 0.5f,
                                                           bottom.withMultipliedAlpha (a), bodyHeight + 0.5f));
        g.fillRoundedRectangle (0.5f, 0.5f, c, bodyHeight, cs);

        g.setColour ((over ? colour (64).withAlpha ((juce::uint8) 0xb2) : colour (0)).withMultipliedAlpha (a));
        // The outline is drawn one pixel inside the body's edge, with a different palette entry
        // while the mouse is over the box.
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (c - 1.0f, 0.0f), juce::jmax (bodyHeight - 1.0f, 0.0f), cs, 1.0f);
    }

    // Uses the same ratio test as comboBoxArrowSpace, so no arrow is drawn where
    // positionComboBoxText left no room for one.
    if (hasArrow (box.getWidth(), box.getHeight()))
    {
        g.setColour ((dark ? colour (45) : colour (68)).withMultipliedAlpha (a));
        // Chevron size is 30% of the height up to 8 design units, its centre placed its own size
        // plus 6 design units in from the right; e.g. 100x24 at k = 1 gives s = 7.2 and centre x =
        // 86.8, the V spanning 3.02 either side.
        const auto s = juce::jmin (0.3f * h, 8.0f * k);
        const auto bx = w - s - 6.0f * k;
        const auto cy = h / 2.0f;

        juce::Path arrow;
        arrow.startNewSubPath (bx - 0.42f * s, cy - 0.2f * s);
        arrow.lineTo (bx, cy + 0.22f * s);
        arrow.lineTo (bx + 0.42f * s, cy - 0.2f * s);

        // Thicker when drawn larger, never thinner than at the design size.
        g.strokePath (arrow, juce::PathStrokeType (1.25f * juce::jmax (k, 1.0f),
                                                   juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Passing true makes focus on a child, such as the box's text label, count too.
    if (box.hasKeyboardFocus (true))
    {
        g.setColour (colour (9));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cs, theme::focusRingThickness);
    }
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth(), h = box.getHeight();
    const auto k = comboBoxDetailScale();
    const auto arrow = comboBoxArrowSpace (w, h, k);
    // The inset is a tenth of the width up to 8 design units; e.g. w = 100, h = 24, k = 1: arrow
    // room 20, inset 8, so left-aligned text spans x 8..72 and centred text 18..82.
    const auto inset = juce::jmin (w / 10, juce::roundToInt (8.0f * k));
    const auto centred = box.getJustificationType().testFlags (juce::Justification::horizontallyCentred);

    // Centred text splits the arrow's room between both sides; other text leaves it on the right.
    label.setBounds (centred ? inset + arrow / 2 : inset, 0, w - 2 * inset - arrow, h);
    // Font and text colour are reset on each call, replacing whatever was set on the label before.
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, colour (45));

    // The border is cleared only when non-zero, so a repaint is asked for only when it actually
    // changes.
    if (label.getBorderSize() != juce::BorderSize<int> (0))
    {
        label.setBorderSize (juce::BorderSize<int> (0));
        label.repaint();
    }
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int xi, int yi, int wi, int hi,
                                    float pos, float minPos, float maxPos,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using S = juce::Slider;

    // Two- and three-thumb styles are drawn entirely by the base class.
    if (style == S::TwoValueHorizontal || style == S::TwoValueVertical
        || style == S::ThreeValueHorizontal || style == S::ThreeValueVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, xi, yi, wi, hi, pos, minPos, maxPos, style, slider);
        return;
    }

    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    // Only the value fill fades when disabled; background, track, thumb and outline keep full
    // alpha.
    const auto enabledFactor = slider.isEnabled() ? 1.0f : 0.5f;
    const auto ownTrack = slider.isColourSpecified (S::trackColourId);

    // Bar styles draw background, clipped value fill and outline, then return before the
    // track-and-thumb drawing.
    if (style == S::LinearBar || style == S::LinearBarVertical)
    {
        const auto dark = theme::isOnDark (&slider);
        g.setColour (dark ? colour (36) : colour (37));
        g.fillRoundedRectangle (x, y, w, h, 4.0f);

        // A horizontal bar fills from the left edge to pos; a vertical bar fills from pos down to
        // the bottom, since higher values sit at smaller y. Sizes clamp at zero when pos falls
        // outside.
        const auto value = style == S::LinearBar
                               ? juce::Rectangle<float> (juce::jmin (pos, x), y, juce::jmax (pos - x, 0.0f), h)
                               : juce::Rectangle<float> (x, pos, w, juce::jmax (y + h - pos, 0.0f));

        // A track colour set on the slider is used as is; the default palette colour is drawn at
        // reduced alpha.
        const auto fill = ownTrack ? slider.findColour (S::trackColourId)
                                   : colour (9).withAlpha ((juce::uint8) 0x8c);

        {
            // Fill the whole rounded bar but show it only up to the value, so the
            // rounded ends appear only where the value reaches them.
            juce::Graphics::ScopedSaveState state (g);
            // The clip is rounded to whole pixels, so the fill's visible end snaps to the pixel
            // nearest pos.
            g.reduceClipRegion (juce::Rectangle<int> (juce::roundToInt (value.getX()), juce::roundToInt (value.getY()),
                                                      juce::roundToInt (value.getWidth()), juce::roundToInt (value.getHeight())));
            g.setColour (fill.withMultipliedAlpha (enabledFactor));
            g.fillRoundedRectangle (x, y, w, h, 4.0f);
        }

        g.setColour (dark ? black().withAlpha (0.3f) : colour (32));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
        return;
    }

    const auto horizontal = slider.isHorizontal();
    // A 4-pixel track centred across the slider's thickness, running its full length.
    const auto track = horizontal ? juce::Rectangle<float> (x, y + h / 2.0f - 2.0f, w, 4.0f)
                                  : juce::Rectangle<float> (x + w / 2.0f - 2.0f, y, 4.0f, h);

    g.setColour (colour (69));
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (colour (60).withAlpha (0.25f));
    g.drawRoundedRectangle (track, 2.0f, 0.75f);

    float start;

    if (sliderIsBipolar (slider))
    {
        // Zero outside the range sits at the nearer end; clamping the value first gives
        // the same proportion without tripping the range's debug check.
        const auto zero = (float) slider.valueToProportionOfLength (juce::jlimit (slider.getMinimum(),
                                                                                  slider.getMaximum(), 0.0));
        // Proportions run up from the bottom for vertical sliders; e.g. on a linear -1..3 range
        // zero is at proportion 0.25, giving x + 0.25w horizontally, or 75 on a 100-high vertical
        // slider at y = 0.
        start = horizontal ? x + w * zero : (y + h) - h * zero;
    }
    else
    {
        // Unipolar sliders fill from the minimum end: the left edge, or the bottom when vertical.
        start = horizontal ? x : y + h;
    }

    // The fill spans from whichever of start and pos is smaller, so a negative bipolar value fills
    // from zero towards the minimum end.
    const auto span = std::abs (pos - start);
    const auto fillRect = horizontal ? juce::Rectangle<float> (juce::jmin (pos, start), track.getY(), span, 4.0f)
                                     : juce::Rectangle<float> (track.getX(), juce::jmin (pos, start), 4.0f, span);

    g.setColour ((ownTrack ? slider.findColour (S::trackColourId) : colour (9)).withMultipliedAlpha (enabledFactor));
    g.fillRoundedRectangle (fillRect, 2.0f);

    // The thumb is 9 long in the travel direction, centred on pos, and up to 16 across it,
    // shrinking to the slider's thickness when that is smaller.
    const auto thumb = horizontal
        ? juce::Rectangle<float> (pos - 4.5f, y + h / 2.0f - juce::jmin (h, 16.0f) / 2.0f, 9.0f, juce::jmin (h, 16.0f))
        : juce::Rectangle<float> (x + w / 2.0f - juce::jmin (w, 16.0f) / 2.0f, pos - 4.5f, juce::jmin (w, 16.0f), 9.0f);

    // A shadow offset 1 down, then the gradient body over it; the shadow offset is vertical even
    // for vertical sliders.
    g.setColour (colour (35).withAlpha ((juce::uint8) 0xb4));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.0f), 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (colour (21), thumb.getY(), colour (39), thumb.getBottom()));
    g.fillRoundedRectangle (thumb, 3.0f);

    g.setColour (slider.isMouseOverOrDragging() ? colour (64) : colour (33));
    g.drawRoundedRectangle ({ thumb.getX() + 0.5f, thumb.getY() + 0.5f,
                              juce::jmax (thumb.getWidth() - 1.0f, 0.0f), juce::jmax (thumb.getHeight() - 1.0f, 0.0f) },
                            3.0f, 1.0f);

    // Passing true also counts a focused child, such as the value box while it is edited.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (colour (9));
        g.drawRoundedRectangle (thumb.expanded (1.5f), 3.5f, 1.0f);
    }
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Keeps the base class's text box and changes only its font and colours: no outline or
    // background at rest, with an outline colour used while editing.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (theme::makeFont (theme::monoTypeface(), 12.5f, juce::Font::plain));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::outlineWhenEditingColourId, colour (9));
    return label;
}

//==============================================================================
void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto enabledFactor = label.isEnabled() ? 1.0f : 0.5f;
    // Both custom paths below draw into the label's bounds less its border.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr && ! label.isBeingEdited())
    {
        // A slider's value box reads in the mono face whatever font the label names.
        const auto font = theme::makeFont (theme::monoTypeface(), getLabelFont (label).getHeight(), juce::Font::plain);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (enabledFactor));
        g.setFont (font);
        // Allows as many lines of the mono font as fit the area, at least one; e.g. a 30-high area
        // with a 12.5 font allows 2.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
        return;
    }

    // On a dark band a label with no text colour of its own gets a palette text colour on one
    // line, and no background or outline is painted; edited labels and labels with their own
    // colour go to the base class.
    if (theme::isOnDark (&label) && ! label.isBeingEdited() && ! label.isColourSpecified (juce::Label::textColourId))
    {
        g.setColour (colour (45).withMultipliedAlpha (enabledFactor));
        g.setFont (getLabelFont (label));
        g.drawFittedText (label.getText(), area, label.getJustificationType(), 1,
                          label.getMinimumHorizontalScale());
        return;
    }

    juce::LookAndFeel_V4::drawLabel (g, label);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The background colour is looked up on this look-and-feel, then a 1-pixel border is drawn
    // inside the bounds.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (colour (32));
    g.drawRect (0, 0, width, height, 1);
}

} // namespace qx
