#pragma once

#include "engine/VaryModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qx
{

/** A rotary slider that also edits its parameter's vary range: Alt-drag sets
    the range, Alt-double-click clears it (both only while enabled). Once bound,
    it polls the range and the latest random offset into its "qxVaryRange" and
    "qxVaryLive" properties, which the knob renderer draws. */
class VarySlider : public juce::Slider,
                   public juce::Timer
{
public:
    VarySlider();
    ~VarySlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    void timerCallback() override;

    /** Whether the slider edits a vary range (both range callbacks are set). */
    bool isBound() const noexcept       { return rangeGetter != nullptr && rangeSetter != nullptr; }

    /** Whether a vary drag is under way. */
    bool isVarying() const noexcept     { return varying; }

    // Set by vary::bind; all empty until then.
    std::function<float()> rangeGetter;
    std::function<void (float)> rangeSetter;
    std::function<void()> changeNotify;     // a vary gesture ended
    std::function<float()> liveGetter;      // latest offset, -1..1

    static constexpr int pollIntervalMs = 66;
    static constexpr float dragPixelsPerUnit = 400.0f;   // so the 0.5 maximum is 200 px away
    static constexpr float fineDragFactor = 0.2f;        // with Shift
    static constexpr float maxRange = 0.5f;

private:
    void repaintWithParent();

    bool varying = false;
    float startRange = 0.0f;
    float startY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarySlider)
};

namespace vary
{
    /** Connects a vary slider to the model's slot of a parameter and starts its
        poll. An ID without a slot (switches, choices, unknown IDs) leaves the
        slider unbound. `onChange` is called when a vary gesture ends. */
    void bind (VarySlider& slider, Model& model, const juce::String& parameterID, std::function<void()> onChange);
}

} // namespace qx
