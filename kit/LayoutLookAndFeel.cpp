/*
 * Makes the shared look-and-feel scale its button and combo-box text from the editor-written scale
 * field: 11.5 and 12 design units, so at scale 2 they are 23 and 24 pixels. Drawing and label
 * placement defer to the base.
 */
#include "kit/LayoutLookAndFeel.h"

#include "kit/Fonts.h"

namespace qx::layout
{

LookAndFeel::LookAndFeel (juce::Colour accentColour)
    : qx::LookAndFeel (accentColour)
{
}

LookAndFeel::~LookAndFeel() = default;

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Unlike the base, this ignores the button's height and width; a caption too wide for the
    // button is still made smaller by drawButtonText's fit check.
    return theme::makeFont (theme::uiTypeface(), 11.5f * scale, juce::Font::plain);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    qx::LookAndFeel::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return theme::makeFont (theme::uiTypeface(), 12.0f * scale, juce::Font::plain);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The base places the label and takes its font from our getComboBoxFont.
    qx::LookAndFeel::positionComboBoxText (box, label);
}

} // namespace qx::layout
