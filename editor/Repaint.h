#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondel
{

/** Repaints an area of a component so that its pixels come out as a repaint
    of the whole component paints them. The software renderer cuts the shapes
    it fills at the right edge of the bounds of the region it paints, and a
    shape cut there loses a 256th of its last column (its left, top and
    bottom edges come out exact). One pixel more at the component's right
    edge, in the area's top row, puts that edge where a whole repaint has it. */
void repaintExactly (juce::Component& component, juce::Rectangle<int> area);

/** Whether anything painted into the component's window can be seen: the
    component and its parents are visible and, under X11, the window and all
    its ancestors are mapped (a window manager unmaps a minimised window);
    elsewhere the framework's isShowing(). A host hides an embedded editor by
    unmapping its own window, which isShowing() does not notice. Message
    thread only; under X11 it costs one round trip to the server. */
bool isWindowViewable (const juce::Component& component);

} // namespace ondel
