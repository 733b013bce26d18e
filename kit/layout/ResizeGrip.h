#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

/** The handle that resizes an editor by its bottom-right corner. It draws
    nothing of its own: the help bar under it draws the grip that shows. It
    sits in the editor's corner and is as high as the help bar (never smaller
    than the framework's own corner), so the whole drawn grip can be dragged
    at every size. */
class ResizeGrip : public juce::ResizableCornerComponent
{
public:
    ResizeGrip (juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer,
                const juce::Component& helpBar);
    ~ResizeGrip() override;

    void paint (juce::Graphics&) override;
    void parentSizeChanged() override;

    /** The framework's corner resizer is this big. */
    static constexpr int minimumSide = 18;

private:
    const juce::Component& bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeGrip)
};

} // namespace qx
