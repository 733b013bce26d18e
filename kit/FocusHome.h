#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qx
{

/** Where a window's keyboard focus rests while the user has given it to no
    control.

    Focus that nobody chose (the window coming to the front or gaining the
    focus, a click on a part that takes no keys) goes by the framework to the
    first control that wants it, where Return and space would then press a
    button the user never picked, and take those keys from the host. A window
    that holds a home as a child, and answers createKeyboardFocusTraverser()
    with the home's traverser, keeps such focus here instead.

    A press anywhere in the window (the parent that holds the home) brings
    the focus home too, unless the press gave it to a control that takes the
    focus on a click (a knob, for the arrow keys): a button, switch or menu
    pressed with the mouse keeps no focus, nor does a control Tab chose
    before, so Return and space never press it again.

    The home is no Tab stop of its own: Tab from it enters the first control,
    shift-Tab the last, and the walk round the controls passes it by. It draws
    nothing, takes no clicks and uses no keys, so they go on to the window and
    from there to the host. */
class FocusHome : public juce::Component
{
public:
    FocusHome();
    ~FocusHome() override;

    /** The window's Tab order without the home, in which every focus the
        framework would hand to a control of its own accord comes here. */
    std::unique_ptr<juce::ComponentTraverser> createTraverser();

    void parentHierarchyChanged() override;

private:
    struct PressWatcher : juce::MouseListener
    {
        explicit PressWatcher (FocusHome& h) : home (h) {}
        void mouseDown (const juce::MouseEvent&) override;
        FocusHome& home;
    };

    void watch (juce::Component* window);

    PressWatcher presses { *this };
    juce::Component::SafePointer<juce::Component> watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusHome)
};

} // namespace qx
