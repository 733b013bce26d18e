#include "kit/VarySlider.h"

namespace qx
{

VarySlider::VarySlider() = default;

VarySlider::~VarySlider()
{
    // The poll reads through the callbacks, so it stops before they go.
    stopTimer();
    rangeGetter = nullptr;
    rangeSetter = nullptr;
    changeNotify = nullptr;
    liveGetter = nullptr;
}

void VarySlider::repaintWithParent()
{
    repaint();

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void VarySlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() && isBound() && isEnabled())
    {
        varying = true;
        startRange = rangeGetter();
        startY = e.position.y;
        repaint();
        return;
    }

    juce::Slider::mouseDown (e);
}

void VarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! varying)
    {
        juce::Slider::mouseDrag (e);   // ignores the drag while disabled
        return;
    }

    const auto speed = e.mods.isShiftDown() ? fineDragFactor : 1.0f;
    const auto r = juce::jlimit (0.0f, maxRange, startRange + (startY - e.position.y) / dragPixelsPerUnit * speed);

    rangeSetter (r);
    getProperties().set ("qxVaryRange", (double) r);
    repaintWithParent();
}

void VarySlider::mouseUp (const juce::MouseEvent& e)
{
    if (! varying)
    {
        juce::Slider::mouseUp (e);
        return;
    }

    varying = false;

    if (changeNotify)
        changeNotify();

    repaintWithParent();
}

void VarySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Like the drag, clearing needs an enabled knob.
    if (e.mods.isAltDown() && isBound() && isEnabled())
    {
        rangeSetter (0.0f);
        getProperties().set ("qxVaryRange", 0.0);

        if (changeNotify)
            changeNotify();

        repaint();
        return;
    }

    juce::Slider::mouseDoubleClick (e);
}

void VarySlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    juce::Slider::modifierKeysChanged (mods);

    // Alt over a bound knob switches the cell's readout to the vary range,
    // so the keys changing under a resting mouse redraw it as well.
    if (isBound() && isMouseOverOrDragging())
        repaintWithParent();
}

void VarySlider::timerCallback()
{
    if (! isBound())
        return;

    const auto range = (double) rangeGetter();
    const auto live = liveGetter ? (double) liveGetter() : 0.0;
    auto& props = getProperties();

    // A quiet knob costs no repaint. NaN compares unequal, so it is stored.
    const auto changed = range != (double) props.getWithDefault ("qxVaryRange", 0.0)
                      || live != (double) props.getWithDefault ("qxVaryLive", 0.0);

    if (! changed)
        return;

    props.set ("qxVaryRange", range);
    props.set ("qxVaryLive", live);
    repaint();
}

//==============================================================================
void vary::bind (VarySlider& slider, Model& model, const juce::String& parameterID, std::function<void()> onChange)
{
    const auto index = model.indexOfParameter (parameterID);

    if (index < 0)
        return;

    const auto inTable = index < Model::maxSlots;

    slider.rangeGetter = [&model, index, inTable]
    {
        return inTable ? model.amounts[index].load() : 0.0f;
    };

    slider.rangeSetter = [&model, index, inTable] (float r)
    {
        // The list may have been rebuilt since: switches and choices have no parameter in their slot.
        if (! inTable || index >= model.getNumSlots() || model.parameters[(size_t) index] == nullptr)
            return;

        const auto previous = model.amounts[index].exchange (juce::jlimit (0.0f, VarySlider::maxRange, r));
        const auto stored = model.amounts[index].load();

        if ((previous > 0.0f) != (stored > 0.0f))
            model.updateActiveCount();
    };

    slider.changeNotify = [onChange]
    {
        if (onChange)
            onChange();
    };

    slider.liveGetter = [&model, index, inTable]
    {
        return inTable ? model.latestOffsets[index].load() : 0.0f;
    };

    slider.startTimer (VarySlider::pollIntervalMs);
}

} // namespace qx
