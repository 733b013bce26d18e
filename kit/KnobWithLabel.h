#pragma once

#include "kit/KnobRenderer.h"
#include "kit/VarySlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

/** A knob cell: a vary slider with its caption above the value readout, laid
    out from the knob metrics of its size role. The caption is drawn by the
    cell; `label` only holds its text. */
class KnobWithLabel : public juce::Component,
                      public juce::Slider::Listener
{
public:
    explicit KnobWithLabel (const juce::String& caption);
    ~KnobWithLabel() override;

    /** Sizes the knob for role 0 (large), 1 (medium) or 2 (small). */
    void setRole (int role);
    const KnobMetrics& getMetrics() const noexcept   { return metrics; }

    /** What the value row shows now: the vary range while it is being edited
        (or while Alt is held over a varied knob), else the slider's value text. */
    juce::String getValueText();

    /** Whether the cell is too short for the value row, so caption and value
        share the caption row. */
    bool usesCompactForm() const;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The caption's font at a height, made smaller where the caption would not
        fit a cell of that width at scale s. */
    static juce::Font captionFont (const juce::String& caption, float height, float width, float s);

    /** A press on the caption or the readout gives the knob the keys, as one on the dial does. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    VarySlider slider;
    juce::Label label;

private:
    void paintCompact (juce::Graphics&, float s, const juce::String& valueText);

    KnobMetrics metrics;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWithLabel)
};

} // namespace qx
