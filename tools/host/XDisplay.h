#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondel::host
{

// The X server as the commands that show an editor use it (Linux only).

/** Keeps the process alive through X errors. The framework installs its own
    handler only in an application, and Xlib's default one ends the process; a
    bare X server with no window manager has no WM_STATE atom, which the
    framework's windows ask for. */
void ignoreXErrors();

/** What the screen shows over a component's window (the plug-in's child
    window included), or a null image. */
juce::Image grabScreen (juce::Component& window);

/** How many colours an image holds, read every fourth pixel: a window the
    plug-in never painted shows one or two. */
int countColours (const juce::Image& image);

/** Moves the server's pointer to a point of the screen and clicks the first
    button there, through the XTest extension on a connection of its own: the
    server hands the press and the release to whichever client's window lies
    under the pointer, as it does a user's click. */
juce::Result clickOnScreen (juce::Point<int> point);

} // namespace ondel::host
