/*
 * Builds a row of buttons from labels and keeps their on states, a selected index and an optional
 * parameter binding in step. Every click goes through buttonClicked with the button's position. In
 * radio mode that click re-selects its index and, when the row is bound, sends it to the
 * parameter, while parameter changes come back through the attachment's callback into
 * setSelectedIndex.
 */
#include "kit/ChoiceButtons.h"

namespace qx
{

ChoiceButtons::ChoiceButtons (const juce::StringArray& labels, bool isToggleRow)
    : toggleMode (isToggleRow)
{
    const auto n = labels.size();

    for (int i = 0; i < n; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (labels[i]);
        button->setClickingTogglesState (true);
        button->getProperties().set ("qxCompactChoice", true);
        button->setMouseClickGrabsKeyboardFocus (false);   // Tab, not a click, gives it the keys

        // Joined edges make the row read as one control: only its ends are rounded.
        int edges = 0;
        if (i > 0)      edges |= juce::Button::ConnectedOnLeft;
        if (i < n - 1)  edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);

        button->onClick = [this, i] { buttonClicked (i); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // A radio row starts with its first button on; a toggle row starts with every button off while
    // selectedIndex keeps its default of 0.
    if (! toggleMode && ! buttons.empty())
        setSelectedIndex (0);
}

ChoiceButtons::~ChoiceButtons()
{
    // The attachment's callback reaches the buttons, so it goes first.
    attachment.reset();
}

juce::TextButton* ChoiceButtons::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) buttons.size()) ? buttons[(size_t) index].get() : nullptr;
}

void ChoiceButtons::setSelectedIndex (int index)
{
    selectedIndex = index;

    for (size_t j = 0; j < buttons.size(); ++j)
        buttons[j]->setToggleState ((int) j == index, juce::dontSendNotification);
}

void ChoiceButtons::attach (juce::RangedAudioParameter& parameter)
{
    attachment.reset();
    attachment = std::make_unique<juce::ParameterAttachment> (parameter,
                                                              [this] (float value)
                                                              {
                                                                  // The attachment hands over a float, and rounding
                                                                  // turns a value such as 1.9999 into index 2.
                                                                  setSelectedIndex (juce::roundToInt (value));
                                                              });
    attachment->sendInitialUpdate();
}

std::optional<int> ChoiceButtons::valueForParameter (const juce::String&)
{
    if (attachment != nullptr)
        return selectedIndex;

    return std::nullopt;
}

void ChoiceButtons::buttonClicked (int index)
{
    // A toggle row keeps the state the click left and reports it, leaving selectedIndex unchanged.
    if (! toggleMode)
    {
        // The click has already flipped the button; a radio row puts it back on.
        setSelectedIndex (index);

        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture ((float) index);
    }

    if (onChoice)
        onChoice (index, buttons[(size_t) index]->getToggleState());
}

void ChoiceButtons::resized()
{
    const auto n = (int) buttons.size();

    if (n == 0)
        return;

    const auto w = getWidth(), h = getHeight();
    // Each edge is rounded from its exact fraction of the width, so the widths always add up to w:
    // w = 100 and n = 3 give edges 0, 33, 67, 100 and widths 33, 34, 33.
    auto edge = [w, n] (int i) { return juce::roundToInt ((double) i * (double) w / (double) n); };

    for (int i = 0; i < n; ++i)
        buttons[(size_t) i]->setBounds (edge (i), 0, edge (i + 1) - edge (i), h);
}

} // namespace qx
