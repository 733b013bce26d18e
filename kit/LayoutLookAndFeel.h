#pragma once

#include "kit/LookAndFeel.h"

namespace qx::layout
{

/** The look-and-feel of editors built from a layout description: button and
    combo-box fonts follow the editor's scale, whatever the control's height. */
class LookAndFeel : public qx::LookAndFeel
{
public:
    explicit LookAndFeel (juce::Colour accent);
    ~LookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The owning editor's pixels per design unit; the editor writes it when resized. */
    float scale = 1.0f;

protected:
    float comboBoxDetailScale() const override   { return scale; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace qx::layout
