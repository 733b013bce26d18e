#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx
{

namespace layout
{
    /** A kit view bound to a parameter, which can report the parameter's value
        as it shows it (the section randomiser asks). */
    class ParameterView
    {
    public:
        virtual ~ParameterView() = default;

        /** The shown value of the parameter, or nothing when the view is not bound. */
        virtual std::optional<int> valueForParameter (const juce::String& parameterID) = 0;
    };
}

/** A row of joined text buttons, one per label.

    In radio mode exactly one button is on and the row can be bound to a choice
    parameter; in toggle mode each button switches on and off by itself.
*/
class ChoiceButtons : public juce::Component,
                      public layout::ParameterView
{
public:
    ChoiceButtons (const juce::StringArray& labels, bool toggleMode);
    ~ChoiceButtons() override;

    /** Turns button `index` on and every other one off, without notification;
        an index outside the row turns every button off. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept           { return selectedIndex; }

    /** Binds the row to a parameter (replacing any earlier binding) and shows
        its current value at once. A click sets it as one complete gesture. */
    void attach (juce::RangedAudioParameter& parameter);

    /** The selected index while the row is bound to a parameter. */
    std::optional<int> valueForParameter (const juce::String& parameterID) override;

    bool isToggleMode() const noexcept              { return toggleMode; }
    int getNumButtons() const noexcept              { return (int) buttons.size(); }
    juce::TextButton* getButton (int index) const;

    void resized() override;

    /** Called after every click, with the button's index and its state after the click. */
    std::function<void (int index, bool isOn)> onChoice;

private:
    void buttonClicked (int index);

    const bool toggleMode;
    int selectedIndex = 0;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};

} // namespace qx
