#pragma once

#include "tests/kit/WidgetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Mouse and keys sent to the peer of a component's window, as the windowing
// system sends them, so that the framework's own hit testing and keyboard
// focus handling run on them.
namespace editortest
{

/** Sends the pointer through the path, the left button held from the first
    point to the last (a press and release where the path is one point). */
inline void pressAlong (juce::Component& c, std::initializer_list<juce::Point<float>> path)
{
    auto* window = c.getTopLevelComponent();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&c, at), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    send (*path.begin(), {});

    for (const auto& at : path)
        send (at, widgettest::plainButton());

    send (*std::prev (path.end()), {});
}

/** A press and release of the left button at a point of a component. */
inline void click (juce::Component& c, juce::Point<float> at)
{
    pressAlong (c, { at });
}

/** A key pressed in the window, with whether any component used it. */
inline bool press (juce::Component& c, const juce::KeyPress& key)
{
    auto* peer = c.getPeer();
    EXPECT_NE (peer, nullptr);
    return peer != nullptr && peer->handleKeyPress (key);
}

} // namespace editortest
