/*
 * Paints the kit's buttons and rotary knobs and sets the palette and fonts that stock JUCE widgets
 * pick up from the look-and-feel. Button painting rests on three free helpers: ButtonShape turns
 * the connected-edge flags into rounded geometry, buttonStyleFor picks one of seven painting
 * styles, and buttonTextColour picks the caption colour. drawButtonBackground and drawButtonText
 * both consult these, so a button's fill, focus ring and caption agree on its state. Component
 * properties set elsewhere steer the choices: "lit" tints a button without toggling it,
 * "qxCompactChoice" tightens caption insets, and "qxKnobRole" picks the knob size. The constructor
 * sets the default typeface before applyColours, and getTypefaceForFont maps default-family fonts
 * onto the UI faces.
 */
#include "kit/LookAndFeel.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/HelpLine.h"
#include "kit/KnobRenderer.h"
#include "kit/ThemePainters.h"

namespace qx
{

using theme::colour;

namespace
{
    juce::Colour black() noexcept { return juce::Colour (0xff000000); }
    juce::Colour white() noexcept { return juce::Colour (0xffffffff); }

    // Disabled controls are painted at 45% opacity; drawButtonBackground multiplies this into most
    // of its fills and strokes.
    float enabledAlpha (const juce::Component& c) { return c.isEnabled() ? 1.0f : 0.45f; }

    // A missing "lit" property reads as false, so only components that set it are tinted.
    bool isLit (const juce::Component& c)
    {
        return (bool) c.getProperties().getWithDefault ("lit", false);
    }

    void strokeOnePixel (juce::Graphics& g, const juce::Path& p)
    {
        g.strokePath (p, juce::PathStrokeType (1.0f));
    }

    juce::Font uiFontAt (float height)
    {
        return theme::makeFont (theme::uiTypeface(), height, juce::Font::plain);
    }
}

//==============================================================================
ButtonShape::ButtonShape (const juce::Button& button)
    : left (button.isConnectedOnLeft()),
      right (button.isConnectedOnRight()),
      top (button.isConnectedOnTop()),
      bottom (button.isConnectedOnBottom()),
      connected (left || right || top || bottom)
{
    // One pixel of height is held back for the bottom edge; a free-standing button holds back one
    // more, where gradientStyle and the raised style paint their offset shadow copies.
    const auto h = (float) button.getHeight();
    const auto fullHeight = juce::jmax (h - 1.0f, 0.0f);
    // Example with h = 24: a connected segment gets corner 6 (0.3 × 24 = 7.2, capped at 6) and
    // bodyHeight 23; a lone button gets corner 12, which makes it a pill, and bodyHeight 22.
    corner = connected ? juce::jmin (0.3f * h, 6.0f) : h / 2.0f;
    bodyHeight = connected ? fullHeight : juce::jmax (fullHeight - 1.0f, 0.0f);
}

// A corner is rounded only when neither of its two edges is connected, so a button joined on its
// left keeps square left corners and butts flush against its neighbour.
juce::Path ButtonShape::operator() (float x, float y, float w, float h) const
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner, corner,
                           ! (left || top), ! (right || top),
                           ! (left || bottom), ! (right || bottom));
    return p;
}

// The order of the tests sets the priority. A dark placement wins over everything, then colours
// set on the button itself (isColourSpecified ignores the look-and-feel defaults), then the toggle
// state, the press and the connection. ownOff counts only while untoggled, so a toggled button
// that sets only buttonColourId falls through to a toggled style. A press gives the pressed
// gradient only to a free-standing button; a pressed segment stays a segment.
ButtonStyle buttonStyleFor (const juce::Button& button, bool isDown)
{
    const auto toggled = button.getToggleState();
    const auto lit = isLit (button);
    const auto connected = button.getConnectedEdgeFlags() != 0;

    if (theme::isOnDark (&button))
        return ButtonStyle::dark;

    const auto ownOn = button.isColourSpecified (juce::TextButton::buttonOnColourId) && (toggled || lit);
    const auto ownOff = button.isColourSpecified (juce::TextButton::buttonColourId) && ! toggled;

    if (ownOn || ownOff)                    return ButtonStyle::ownColours;
    if (toggled && ! button.isEnabled())    return ButtonStyle::toggledDisabled;
    if (toggled)                            return ButtonStyle::toggledGradient;
    if (isDown && ! connected)              return ButtonStyle::pressedGradient;
    if (connected)                          return ButtonStyle::segment;
    return ButtonStyle::raised;
}

// The priority is: explicit on or off text colours, then a colour chosen for contrast with the
// button's own on-fill (near-black when the fill's perceived brightness is above 0.55), then the
// dark-theme, toggled and plain defaults.
juce::Colour buttonTextColour (const juce::Button& button)
{
    const auto toggled = button.getToggleState();
    const auto dark = theme::isOnDark (&button);
    juce::Colour c;

    if (toggled && button.isColourSpecified (juce::TextButton::textColourOnId))
        c = button.findColour (juce::TextButton::textColourOnId);
    else if (! toggled && button.isColourSpecified (juce::TextButton::textColourOffId))
        c = button.findColour (juce::TextButton::textColourOffId);
    else if ((toggled || isLit (button)) && button.isColourSpecified (juce::TextButton::buttonOnColourId))
        c = button.findColour (juce::TextButton::buttonOnColourId).getPerceivedBrightness() > 0.55f
                ? juce::Colour (0xff111215) : colour (45);
    else if (dark)
        c = colour (45);
    else if (toggled)
        c = juce::Colour (0xff1c130c);   // dark text on the accent
    else
        c = colour (7);

    // A toggled button that is disabled keeps a readable, full-strength muted label.
    const auto keepsAlpha = toggled && ! dark;

    // On a light theme, a disabled toggled button switches to colour 14 and is exempt from the
    // halving below.
    if (toggled && ! button.isEnabled() && ! dark)
        c = colour (14);

    // Example: a disabled, untoggled button with no colours of its own gets colour 7 at half its
    // alpha.
    if (! button.isEnabled() && ! keepsAlpha)
        c = c.withMultipliedAlpha (0.5f);

    return c;
}

//==============================================================================
LookAndFeel::LookAndFeel (juce::Colour accentColour)
    : accent (accentColour)
{
    // The typeface is set before any font is made, so fonts built from the default sans-serif name
    // resolve to the UI face.
    setDefaultSansSerifTypeface (theme::uiTypeface());
    applyColours();
}

LookAndFeel::~LookAndFeel() = default;

// setColourScheme sets the base ids first; the setColour calls after it overwrite any ids the
// scheme also sets, so their order matters. A colour set on a component itself still overrides
// these.
void LookAndFeel::applyColours()
{
    setColourScheme ({ windowBackground, widgetBackground, menuBackground, outline,
                       text, colour (9), text, colour (66), text });

    // A fully transparent colour makes the slider text box and the combo-box background and
    // outline invisible.
    const juce::Colour transparent (0x00000000);

    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::DocumentWindow::textColourId, text);
    setColour (juce::Label::textColourId, colour (68));
    setColour (juce::Label::backgroundWhenEditingColourId, colour (44));
    setColour (juce::Label::textWhenEditingColourId, text);
    setColour (juce::Label::outlineWhenEditingColourId, colour (9));
    setColour (juce::Slider::rotarySliderFillColourId, colour (9));
    setColour (juce::Slider::rotarySliderOutlineColourId, colour (69));
    setColour (juce::Slider::trackColourId, colour (9));
    setColour (juce::Slider::backgroundColourId, colour (37));
    setColour (juce::Slider::thumbColourId, colour (44));
    setColour (juce::Slider::textBoxTextColourId, colour (68));
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, colour (9).withAlpha (0.35f));
    setColour (juce::TextButton::buttonColourId, colour (44));
    setColour (juce::TextButton::buttonOnColourId, colour (9));
    setColour (juce::TextButton::textColourOffId, colour (7));
    setColour (juce::TextButton::textColourOnId, colour (45));
    setColour (juce::ToggleButton::textColourId, colour (68));
    setColour (juce::ToggleButton::tickColourId, colour (9));
    setColour (juce::ToggleButton::tickDisabledColourId, colour (70));
    setColour (juce::ComboBox::backgroundColourId, transparent);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::textColourId, colour (7));
    setColour (juce::ComboBox::arrowColourId, colour (68));
    setColour (juce::ComboBox::buttonColourId, colour (44));
    setColour (juce::PopupMenu::backgroundColourId, colour (25));
    setColour (juce::PopupMenu::textColourId, colour (7));
    setColour (juce::PopupMenu::headerTextColourId, colour (14));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colour (9));
    setColour (juce::PopupMenu::highlightedTextColourId, colour (45));
    setColour (juce::TextEditor::backgroundColourId, colour (44));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, colour (32));
    setColour (juce::TextEditor::focusedOutlineColourId, colour (9));
    setColour (juce::TextEditor::highlightColourId, colour (9).withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, text);
    setColour (juce::AlertWindow::backgroundColourId, colour (28));
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, colour (32));
    setColour (juce::TooltipWindow::backgroundColourId, colour (42));
    setColour (juce::TooltipWindow::textColourId, colour (45));
    setColour (juce::TooltipWindow::outlineColourId, colour (62));
    setColour (juce::ScrollBar::thumbColourId, colour (64).withAlpha (0.6f));
    setColour (juce::ListBox::backgroundColourId, colour (28));
    setColour (juce::ListBox::outlineColourId, transparent);
    setColour (juce::TabbedButtonBar::tabTextColourId, colour (14));
    setColour (juce::TabbedButtonBar::frontTextColourId, text);
    setColour (juce::TabbedComponent::outlineColourId, colour (32));
    setColour (juce::GroupComponent::outlineColourId, colour (32));
    setColour (juce::GroupComponent::textColourId, colour (14));
}

// Only fonts of the default sans-serif family are redirected. Italic is tested before bold, so a
// bold italic font gets the italic face. Each face is used only if it is non-null; otherwise, and
// for any other family, the base lookup applies.
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        if (font.isItalic() && theme::uiTypefaceItalic() != nullptr)
            return theme::uiTypefaceItalic();

        if (font.isBold() && theme::uiTypefaceBold() != nullptr)
            return theme::uiTypefaceBold();

        if (theme::uiTypeface() != nullptr)
            return theme::uiTypeface();
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The size is 52% of the height, clamped to 9–13: a 24 px button gives 12.48, and heights
    // below about 17 px or above 25 px hit the limits. The text may use 86% of the width. Example:
    // size 12, avail 86 and a 120-wide text give 12 × 86 / 120 = 8.6. A result under 8 is held at
    // 8. A zero-width button keeps the unshrunk font.
    const auto size = juce::jlimit (9.0f, 13.0f, 0.52f * (float) buttonHeight);
    const auto font = uiFontAt (size);
    const auto avail = 0.86f * (float) button.getWidth();
    const auto tw = theme::textWidth (font, button.getButtonText());

    // Long texts shrink to fit the button, down to a floor that stays legible.
    if (avail > 0.0f && avail < tw)
        return uiFontAt (juce::jmax (size * avail / tw, 8.0f));

    return font;
}

void LookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // The caption is measured at a fixed 12.5, whatever font the button draws with. The width
    // becomes that measure, rounded, plus 36 px; the height is left as it was.
    const auto tw = theme::textWidth (uiFontAt (12.5f), button.getButtonText());
    button.setSize (juce::roundToInt (tw) + 36, button.getHeight());
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    // The bold face is passed together with the bold style flag.
    return theme::makeFont (theme::uiTypefaceBold(), 15.0f, juce::Font::bold);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()   { return uiFontAt (12.5f); }
juce::Font LookAndFeel::getAlertWindowFont()          { return uiFontAt (12.5f); }
juce::Font LookAndFeel::getPopupMenuFont()            { return uiFontAt (13.5f); }

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The same 52%-of-height rule as text buttons: a 20 px box gives 10.4.
    return uiFontAt (juce::jlimit (9.0f, 13.0f, 0.52f * (float) box.getHeight()));
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's own height is kept, but the family and any style set on the label are replaced
    // by the plain UI face.
    return uiFontAt (label.getFont().getHeight());
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                        const juce::Colour& backgroundColour,
                                        bool highlighted, bool down)
{
    // W and H are the bounds less one pixel, so shapes placed at half-pixel offsets stay inside
    // the component. B, from ButtonShape, is a pixel shorter than H on a free-standing button,
    // leaving room below for a shadow.
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto W = juce::jmax (w - 1.0f, 0.0f);
    const auto H = juce::jmax (h - 1.0f, 0.0f);
    const ButtonShape shape (button);
    const auto B = shape.bodyHeight;
    const auto a = enabledAlpha (button);
    const auto toggled = button.getToggleState();
    const auto lit = isLit (button);
    const auto style = buttonStyleFor (button, down);

    // rim sits half a pixel inside body and is one pixel smaller, so its one-pixel stroke lands
    // just within the filled edge.
    const auto body = shape (0.5f, 0.5f, W, B);
    const auto rim = shape (1.0f, 1.0f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (B - 1.0f, 0.0f));

    // Shared by the toggled and pressed gradients. A free-standing button first gets a faint copy
    // one pixel lower, then the vertical body gradient. Clipped to the body, a toggled button gets
    // a white sheen over its top half and a one-pixel top line; any other button gets a dark shade
    // over its top 4 px. The rim is stroked last.
    auto gradientStyle = [&] (juce::Colour topColour, juce::Colour bottomColour)
    {
        if (! shape.connected)
        {
            g.setColour (colour (41).withAlpha (0.07f * a));
            g.fillPath (shape (0.5f, 1.5f, W, B));
        }

        g.setGradientFill (juce::ColourGradient::vertical (topColour.withMultipliedAlpha (a), 0.5f,
                                                           bottomColour.withMultipliedAlpha (a), B + 0.5f));
        g.fillPath (body);

        {
            // The saved state restores the clip at the end of the block, so the rim stroke after
            // it is not confined to the body.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (body);

            if (toggled)
            {
                g.setGradientFill (juce::ColourGradient::vertical (white().withAlpha (0.22f * a), 0.5f,
                                                                   white().withAlpha (0.0f), 0.5f + B / 2.0f));
                g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, W, juce::jmax (B / 2.0f, 0.0f)));
                g.setColour (juce::Colour (0xfff3c08e).withAlpha (0.8f * a));
                g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, W, 1.0f));
            }
            else
            {
                g.setGradientFill (juce::ColourGradient::vertical (black().withAlpha (0.22f * a), 0.5f,
                                                                   black().withAlpha (0.0f), 4.5f));
                g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, W, 4.0f));
            }
        }

        g.setColour ((toggled ? colour (5).darker (0.25f) : colour (64)).withMultipliedAlpha (0.8f * a));
        strokeOnePixel (g, rim);
    };

    switch (style)
    {
        case ButtonStyle::dark:
        {
            // Since down is tested first, a pressed button only darkens and is never brightened as
            // well.
            auto fill = toggled ? colour (9) : colour (36);
            if (down)              fill = fill.darker (0.15f);
            else if (highlighted)  fill = fill.brighter (0.12f);

            g.setColour (fill.withMultipliedAlpha (a));
            g.fillPath (body);
            g.setColour (white().withAlpha (0.08f * a));
            strokeOnePixel (g, rim);
            return; // flat on dark: no focus ring
        }

        case ButtonStyle::ownColours:
        {
            // This recomputes buttonStyleFor's test. A toggled or lit button with buttonOnColourId
            // set uses that colour; lit without toggled shows it at alpha 0x73, 115/255 or about
            // 45%. Otherwise the given background is used, moved a quarter of the way toward
            // colour 9 when lit.
            const auto ownOn = button.isColourSpecified (juce::TextButton::buttonOnColourId) && (toggled || lit);
            auto fill = backgroundColour;

            if (ownOn)
            {
                fill = button.findColour (juce::TextButton::buttonOnColourId);

                if (lit && ! toggled)
                    fill = fill.withAlpha ((juce::uint8) 0x73);
            }
            else if (lit)
            {
                fill = fill.interpolatedWith (colour (9), 0.25f);
            }

            if (down)              fill = fill.darker (0.12f);
            else if (highlighted)  fill = fill.brighter (0.08f);

            g.setColour (fill.withMultipliedAlpha (a));
            g.fillPath (body);
            g.setColour (colour (35).withAlpha (0.576f * a));
            strokeOnePixel (g, rim);
            break;
        }

        case ButtonStyle::toggledDisabled:
        {
            // A connected button fills its whole bounds so it meets its neighbours; a lone one
            // uses its body. This style only arises when the button is disabled, and it is not
            // dimmed by enabledAlpha. The outline is inset by 0.75 px on every side.
            const auto r = shape.connected ? juce::Rectangle<float> (0.0f, 0.0f, w, h)
                                           : juce::Rectangle<float> (0.5f, 0.5f, W, B);
            g.setColour (colour (37).interpolatedWith (colour (9), 0.1f));
            g.fillPath (shape (r.getX(), r.getY(), r.getWidth(), r.getHeight()));
            g.setColour (colour (9).withAlpha ((juce::uint8) 0x73));
            strokeOnePixel (g, shape (r.getX() + 0.75f, r.getY() + 0.75f,
                                      juce::jmax (r.getWidth() - 1.5f, 0.0f),
                                      juce::jmax (r.getHeight() - 1.5f, 0.0f)));
            break;
        }

        case ButtonStyle::toggledGradient:
            // Hovering changes only the top stop of the toggled gradient.
            gradientStyle (juce::Colour (highlighted ? 0xffefc497 : 0xffe5b484), juce::Colour (0xff96552d));
            break;

        case ButtonStyle::pressedGradient:
            gradientStyle (colour (2), colour (63));
            break;

        case ButtonStyle::segment:
        {
            // Segments fill their full bounds, with no shadow and no reserved pixel. Lit and hover
            // can both apply. The inner shade falls from the top over 30% of the height, capped at
            // 5 px: h = 20 gives 5 px and h = 12 gives 3.6 px.
            auto fill = colour (37);
            if (lit)          fill = fill.interpolatedWith (colour (9), 0.25f);
            if (highlighted)  fill = fill.brighter (0.04f);

            g.setColour (fill.withMultipliedAlpha (a));
            g.fillPath (shape (0.0f, 0.0f, w, h));
            g.setColour (colour (32).withMultipliedAlpha (a));
            strokeOnePixel (g, shape (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f)));

            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (shape (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f)));
            g.setGradientFill (juce::ColourGradient::vertical (black().withAlpha (0.34f * a), 0.0f,
                                                               black().withAlpha (0.0f), juce::jmin (0.3f * h, 5.0f)));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
            break;
        }

        case ButtonStyle::raised:
        {
            // Two dark copies, offset down and right, are drawn before the body, so only their
            // lower edges show as a soft shadow.
            g.setColour (black().withAlpha (0.22f * a));
            g.fillPath (shape (1.1f, 2.3f, W, B));
            g.setColour (black().withAlpha (0.38f * a));
            g.fillPath (shape (0.8f, 1.4f, W, B));

            auto topColour = colour (61), bottomColour = colour (29);

            if (lit)
            {
                topColour = topColour.interpolatedWith (colour (6), 0.3f);
                bottomColour = bottomColour.interpolatedWith (colour (9), 0.3f);
            }

            if (highlighted)
            {
                topColour = topColour.brighter (0.03f);
                bottomColour = bottomColour.brighter (0.03f);
            }

            g.setGradientFill (juce::ColourGradient::vertical (topColour.withMultipliedAlpha (a), 0.5f,
                                                               bottomColour.withMultipliedAlpha (a), B + 0.5f));
            g.fillPath (body);

            g.setColour ((highlighted ? colour (64).withAlpha (0.7f) : colour (0)).withMultipliedAlpha (a));
            strokeOnePixel (g, rim);

            juce::Graphics::ScopedSaveState state (g);
            // A sheen fades over the top 45% of the body. It is clipped 1.5 px in, so it stays off
            // the rim.
            g.reduceClipRegion (shape (1.5f, 1.5f, juce::jmax (W - 2.0f, 0.0f), juce::jmax (B - 2.0f, 0.0f)));
            g.setGradientFill (juce::ColourGradient::vertical (white().withAlpha (0.1f * a), 0.5f,
                                                               white().withAlpha (0.0f), 0.5f + 0.45f * B));
            g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, W, B));
            break;
        }
    }

    // Every style except dark reaches this point, since dark returns early. The ring is drawn with
    // H rather than B, so on a free-standing button it also takes in the reserved bottom pixel.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (colour (9));
        g.strokePath (shape (0.5f, 0.5f, W, H), juce::PathStrokeType (theme::focusRingThickness));

        // A toggled body is filled in the ring's own colour: a ring inside it,
        // in the caption's colour, shows where Tab stands.
        if (toggled)
        {
            g.setColour (buttonTextColour (button).withMultipliedAlpha (a));
            g.strokePath (shape (2.5f, 2.5f, juce::jmax (W - 4.0f, 0.0f), juce::jmax (B - 4.0f, 0.0f)),
                          juce::PathStrokeType (theme::focusRingThickness));
        }
    }
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto w = button.getWidth(), h = button.getHeight();
    g.setColour (buttonTextColour (button));

    const auto trimmed = button.getButtonText().trim();

    // A caption of just < or > is stroked as a chevron instead of glyphs. Each arm spans e, which
    // is 16% of the shorter side; d flips the direction, and a press moves it down 1 px. Example:
    // a 25 × 25 button gives e = 4 and a stroke of max(1.28, 1.4) = 1.4.
    if (trimmed == "<" || trimmed == ">")
    {
        const auto e = 0.16f * (float) juce::jmin (w, h);
        const auto d = trimmed == "<" ? -1.0f : 1.0f;
        const auto cx = (float) w / 2.0f;
        const auto cy = (float) h / 2.0f + (down ? 1.0f : 0.0f);

        juce::Path chevron;
        chevron.startNewSubPath (cx - d * e / 2.0f, cy - e);
        chevron.lineTo (cx + d * e / 2.0f, cy);
        chevron.lineTo (cx - d * e / 2.0f, cy + e);
        g.strokePath (chevron, juce::PathStrokeType (juce::jmax (0.32f * e, 1.4f),
                                                     juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        return;
    }

    // A compact choice gets an inset of h / 12 (at least 1) and no horizontal squeeze. Any other
    // button gets min(h / 2, 8) and may be squeezed to 80% width. Example: h = 24 gives 2 for a
    // compact choice and 8 otherwise.
    const auto compact = (bool) button.getProperties().getWithDefault ("qxCompactChoice", false);
    const auto inset = compact ? juce::jmax (1, juce::roundToInt ((float) h / 12.0f)) : juce::jmin (h / 2, 8);
    auto textHeight = juce::jmax (0, h - 2);

    // Free-standing light-theme buttons lose one more pixel of text height: the pixel that
    // ButtonShape holds back below their body.
    if (button.getConnectedEdgeFlags() == 0 && ! theme::isOnDark (&button))
        textHeight = juce::jmax (0, textHeight - 1);

    const auto caption = theme::formatLabel (button.getButtonText());
    const auto room = juce::jmax (0, w - 2 * inset);
    const auto squeeze = compact ? 1.0f : 0.8f;
    // getTextButtonFont measured against 86% of the full width, before formatLabel changed the
    // text. This second check measures the formatted caption, with its squeeze, against the room
    // left between the insets.
    auto font = getTextButtonFont (button, h);

    // A text that would not fit even squeezed is drawn smaller rather than cut.
    const auto k = theme::fitFactor (squeeze * theme::textWidth (font, caption), (float) room);

    if (k < 1.0f)
        font = font.withHeight (font.getHeight() * k);

    g.setFont (font);
    // The text starts one pixel down, two while pressed, so the caption moves with the press; it
    // is drawn on one line at most.
    g.drawFittedText (caption, inset, 1 + (down ? 1 : 0), room, textHeight,
                      juce::Justification::centred, 1, squeeze);
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider& slider)
{
    // A missing property gives -1, which takes the fallback below. A knob with role 0, 1 or 2 is
    // drawn in the bounds it is given.
    auto role = (int) slider.getProperties().getWithDefault ("qxKnobRole", -1);
    auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();

    // A knob without a size role is drawn large, in the centred square.
    if (role < 0 || role > 2)
    {
        const auto side = juce::jmin (width, height);

        if (side < 8)
            return;

        // Example: a 60 × 40 area gives a 40 px square starting 10 px in from x. An area whose
        // shorter side is under 8 px is not drawn at all.
        bounds = { (float) x + (float) (width - side) / 2.0f, (float) y + (float) (height - side) / 2.0f,
                   (float) side, (float) side };
        role = 0;
    }

    drawKnob (g, bounds, readKnobState (slider, sliderPos, rotaryStartAngle, rotaryEndAngle), role);
}

} // namespace qx
