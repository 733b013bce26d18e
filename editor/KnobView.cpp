#include "editor/KnobView.h"

#include "editor/Colours.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

namespace ondel
{

namespace
{
    juce::Font valueFont (float s)  { return qx::theme::makeFont (qx::theme::monoTypeface(), 11.0f * s, juce::Font::plain); }

    /** The widest the value box may grow in a knob w pixels wide. */
    float widestValueBox (float w, float s)  { return w - 4.0f * s; }

    /** The value font, smaller where the text would not fit the widest box. */
    juce::Font valueFontFor (const juce::String& text, float w, float s)
    {
        const auto room = widestValueBox (w, s) - 2.0f * qx::valueTextInset * s;
        const auto k = qx::theme::fitFactor (qx::theme::textWidth (valueFont (s), text), room);
        return qx::theme::makeFont (qx::theme::monoTypeface(), 11.0f * s * k, juce::Font::plain);
    }
}

Knob::Knob (const juce::String& caption)
    : qx::KnobWithLabel (caption),
      baseMetrics (qx::knobMetricsForRole (1))
{
}

Knob::~Knob()
{
    // The binding goes before the slider it binds.
    attachment.reset();
}

void Knob::paint (juce::Graphics& g)
{
    if (isEnabled())
    {
        qx::KnobWithLabel::paint (g);
        return;
    }

    paintDisabled (g);
}

juce::Rectangle<float> Knob::getDisabledValueBox (const juce::String& valueText) const
{
    const auto w = (float) getWidth();
    const auto s = w / baseMetrics.cellWidth;
    const auto tw = qx::theme::textWidth (valueFontFor (valueText, w, s), valueText);
    const juce::Rectangle<float> row (0.0f, s * baseMetrics.valueTop, w, s * baseMetrics.valueHeight);

    return row.withSizeKeepingCentre (juce::jmin (juce::jmax (tw + 10.0f * s, 44.0f * s), widestValueBox (w, s)),
                                      row.getHeight());
}

void Knob::paintDisabled (juce::Graphics& g)
{
    // The slider child draws itself; the renderer dims it while disabled.
    const auto s = (float) getWidth() / baseMetrics.cellWidth;

    g.setColour (colours::textMuted());
    g.setFont (captionFont (label.getText(), juce::jmax (12.0f * s, 10.3f), (float) label.getWidth(), s));
    g.drawText (label.getText(), label.getBounds(), juce::Justification::centred, false);

    const auto text = slider.getTextFromValue (slider.getValue());
    const auto box = getDisabledValueBox (text);

    qx::theme::drawScreenPanel (g, box, s, 0);

    g.setColour (colours::textMuted());
    g.setFont (valueFontFor (text, (float) getWidth(), s));
    g.drawText (text, box, juce::Justification::centred, false);
}

} // namespace ondel
