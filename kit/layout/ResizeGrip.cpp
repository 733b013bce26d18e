#include "kit/layout/ResizeGrip.h"

namespace qx
{

ResizeGrip::ResizeGrip (juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer,
                        const juce::Component& helpBar)
    : juce::ResizableCornerComponent (&editor, editorConstrainer),
      bar (helpBar)
{
    setAlwaysOnTop (true);
}

ResizeGrip::~ResizeGrip() = default;

void ResizeGrip::paint (juce::Graphics&)
{
}

void ResizeGrip::parentSizeChanged()
{
    // The owner places the help bar in its resized(), which runs before this.
    if (auto* editor = getParentComponent())
    {
        const auto side = juce::jmax (bar.getHeight(), minimumSide);
        setBounds (editor->getWidth() - side, editor->getHeight() - side, side, side);
    }
}

} // namespace qx
