#pragma once

#include "kit/FocusHome.h"
#include "kit/HelpLine.h"
#include "kit/layout/LayoutEditor.h"
#include "kit/layout/ResizeGrip.h"
#include "kit/layout/SectionDice.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qx
{

/** Base of an editor built from a solved layout: owns the layout, the help
    line and one dice button per section, and resizes between 0.6 and 2.5 times
    its design size at a fixed aspect ratio, by the host or by the grip drawn
    at the right end of the help bar.

    A derived editor builds and tags its controls, then calls initialiseShell();
    its resized() places the help bar and the dice buttons.

    A control gets the keyboard focus only when the user gives it one (Tab,
    or a click or drag on a knob); focus that comes to the window by itself,
    and any other press in it, leave the controls without it, so Return and
    space reach the host. */
class EditorShell : public juce::AudioProcessorEditor,
                    public layout::Editor
{
public:
    EditorShell (juce::AudioProcessor& processor, juce::String editorTitle, layout::Result solvedLayout);
    ~EditorShell() override;

    const layout::Result& getLayoutResult() const override;
    void invoke (const std::function<void()>& function) override;

    /** Keeps the keyboard focus that no one gave a control at the window's
        home, and leaves the home out of the Tab order. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Rolls the listed parameters, in the processor's order: continuous ones
        move by up to 30 % of their range, choices change now and then (3 in 10),
        switches flip now and then (3 in 20). Each change is one host gesture. */
    void randomiseSection (const juce::String& sectionKey, const juce::StringArray& parameterIDs);

    static constexpr float minimumScale = 0.6f;
    static constexpr float maximumScale = 2.5f;

protected:
    /** Call at the end of the derived constructor, once every control exists and
        carries its layout tag: makes the dice and sets the design size. */
    void initialiseShell();

    SectionDice::Filter randomFilter { diceExclusionFilter };
    SectionDice::Overrides diceOverrides;
    SectionDice sectionDice;
    juce::Random random;
    juce::String title;
    layout::Result layout;
    HelpBar helpBar;
    ResizeGrip resizeGrip { *this, getConstrainer(), helpBar };

private:
    FocusHome focusHome;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorShell)
};

} // namespace qx
