#pragma once

#include "kit/KnobRenderer.h"
#include "kit/KnobWithLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ondel
{

/** The editor's knob: the kit's knob with label, plus a disabled look in which
    the name and the value are drawn muted, the value on a small screen box.
    The knob owns the binding of its slider to its parameter. */
class Knob : public qx::KnobWithLabel
{
public:
    /** Role 1 until the editor applies the final role (and sets baseMetrics with it). */
    explicit Knob (const juce::String& caption);
    ~Knob() override;

    void paint (juce::Graphics& g) override;

    /** Where the disabled look puts the value box, in the knob's pixels, for a value text. */
    juce::Rectangle<float> getDisabledValueBox (const juce::String& valueText) const;

    /** The knob metrics of the knob's role, kept for the disabled drawing. */
    qx::KnobMetrics baseMetrics;

    /** The slider's binding to its parameter; empty when the parameter does not exist. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void paintDisabled (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace ondel
