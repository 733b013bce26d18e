#pragma once

#include "tests/editor/EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editortest
{

/** A real window on the desktop holding the editor as a host's window holds
    it through the framework's VST3 wrapper: the editor is a child of an opaque
    top-level component that comes to the front, and asks for the keyboard
    focus, on every mouse press inside it. */
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setOpaque (true);
        setBroughtToFrontOnMouseClick (true);
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        showOnDesktop (*this);
    }

    ~HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

} // namespace editortest
