#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

/** Where a switch-style toggle button puts its track, knob and text. */
struct ToggleLayout
{
    juce::Rectangle<float> track;
    float corner = 0.0f;
    juce::Rectangle<float> knob;
    juce::Rectangle<int> textArea;
    float textHeight = 0.0f;   // font height of the text
};

ToggleLayout toggleLayout (const juce::ToggleButton& button);

/** Whether a slider fills from its zero point: the "bipolar" property when the
    slider has one, else whether its range spans zero. */
bool sliderIsBipolar (const juce::Slider& slider);

/** Width a combo box keeps free for its arrow (none on boxes too narrow for one),
    its fixed sizes drawn at the given pixels per design unit. */
int comboBoxArrowSpace (int width, int height, float detailScale = 1.0f);

} // namespace qx
