#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx::theme
{

/** Painters shared by the kit and the editor. Geometry is in the component's
    pixels; `scale` is the editor's pixels per design unit. None keeps state. */

/** Sora Light with wide tracking, for the maker wordmark. */
juce::Font wordmarkFont (float height);

/** Sora SemiBold with tracking, for headings and section titles. */
juce::Font headingFont (float height);

/** Whether the component lies inside the dark band that its nearest ancestor
    carrying "qxDarkTop" declares at its top (the component's own property is
    not consulted). */
bool isOnDark (const juce::Component* component);

/** A stroke width in whole logical pixels, never thinner than one physical pixel. */
float snapStroke (juce::Graphics& g, float width);

/** Where the header band puts its pieces; the tagline and the wordmark drop out
    on narrow editors. */
struct ProductHeaderLayout
{
    juce::Font nameFont;
    juce::Rectangle<float> nameBox;

    bool showsTagline = false;
    juce::Font taglineFont;
    juce::Rectangle<float> tick, taglineBox;

    bool showsWordmark = false;           // else the logo mark alone
    juce::Rectangle<float> brandBox;      // wordmark area, or logo-mark area
};

/** The stroke of the accent outline that shows a control's keyboard focus. */
constexpr float focusRingThickness = 1.2f;

/** Design widths from which the header shows the tagline and the full wordmark. */
constexpr float headerTaglineWidth = 900.0f;
constexpr float headerWordmarkWidth = 680.0f;

ProductHeaderLayout layoutProductHeader (juce::Rectangle<float> area, float scale);

void drawProductHeader (juce::Graphics& g, juce::Rectangle<float> area, float scale);
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
void drawBrandWordmark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour textColour);

void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                       juce::Colour colour, bool active, const juce::String& title,
                       const juce::Font& font, float scale);

/** The font drawSectionTitle uses: a heading font that shrinks to fit the area,
    but never below a 9-unit heading. */
juce::Font sectionTitleFont (float areaWidth, const juce::String& title, float scale);

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area,
                       const juce::String& title, float scale);

void drawRaisedCard (juce::Graphics& g, juce::Rectangle<float> bounds,
                     const juce::String& title, float scale);

/** Inset dark panel: style 0 is the small value box, any other style the large screen. */
void drawScreenPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float scale, int style);

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                     float size, float strength);

void drawGlowLine (juce::Graphics& g, float x, float top, float bottom,
                   juce::Colour colour, float width, float alpha);

} // namespace qx::theme
