#include "kit/FocusHome.h"

#include <algorithm>

namespace qx
{

namespace
{
class HomeTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit HomeTraverser (FocusHome& h) : home (h) {}

    // Asked for when focus goes to a part that takes no keys: the framework
    // would otherwise pick that part's first control, or the window's.
    juce::Component* getDefaultComponent (juce::Component*) override { return &home; }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        auto* next = KeyboardFocusTraverser::getNextComponent (current);
        return next == &home ? KeyboardFocusTraverser::getNextComponent (&home) : next;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        auto* previous = KeyboardFocusTraverser::getPreviousComponent (current);
        return previous == &home ? KeyboardFocusTraverser::getPreviousComponent (&home) : previous;
    }

    // Tab wraps round to the ends of this list.
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        auto all = KeyboardFocusTraverser::getAllComponents (parent);
        all.erase (std::remove (all.begin(), all.end(), &home), all.end());
        return all;
    }

private:
    FocusHome& home;
};
} // namespace

FocusHome::FocusHome()
{
    setWantsKeyboardFocus (true);

    // First in the order, ahead of every control: a host's window holding the
    // editor uses a traverser of its own when it comes to the front, and picks
    // the first component that wants the focus.
    setExplicitFocusOrder (1);

    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

FocusHome::~FocusHome()
{
    watch (nullptr);
}

void FocusHome::parentHierarchyChanged()
{
    watch (getParentComponent());
}

void FocusHome::watch (juce::Component* window)
{
    if (window == watched.getComponent())
        return;

    if (watched != nullptr)
        watched->removeMouseListener (&presses);

    watched = window;

    if (watched != nullptr)
        watched->addMouseListener (&presses, true);
}

// Runs after the pressed component's own mouseDown, so a knob's caption has
// already handed the focus to its knob.
void FocusHome::PressWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.originalComponent;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    const auto keptByControl = focused != nullptr && pressed != home.watched.getComponent()
                               && (focused == pressed || pressed->isParentOf (focused))
                               && focused->getWantsKeyboardFocus() && focused->getMouseClickGrabsKeyboardFocus();

    if (! keptByControl && focused != &home && home.isShowing())
        home.grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> FocusHome::createTraverser()
{
    return std::make_unique<HomeTraverser> (*this);
}

} // namespace qx
