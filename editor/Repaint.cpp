// The framework's X11 window system and its Xlib bindings (only where X11 is).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/Repaint.h"

namespace ondel
{

void repaintExactly (juce::Component& component, juce::Rectangle<int> area)
{
    area = area.getIntersection (component.getLocalBounds());

    if (area.isEmpty())
        return;

    component.repaint (area);

    if (area.getRight() < component.getWidth())
        component.repaint (component.getWidth() - 1, area.getY(), 1, 1);
}

bool isWindowViewable (const juce::Component& component)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = peer != nullptr ? (::Window) peer->getNativeHandle() : (::Window) 0;

    if (window != 0 && windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        // IsViewable: mapped, and so is every ancestor up to the root. That
        // covers a minimised window too (the window manager unmaps it), so
        // one round trip answers what isShowing() would ask the server for
        // once more (the minimised state) and more.
        XWindowAttributes attributes {};
        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (windowSystem->getDisplay(), window, &attributes) != 0)
            return attributes.map_state == IsViewable;
    }
   #endif

    return component.isShowing();
}

} // namespace ondel
