#include "editor/OndelEditor.h"

#include "tests/editor/EditorTestSupport.h"

namespace
{
using editortest::EditorHarness;

TEST (EditorRepaint, TheBackgroundIsDrawnOncePerPixelSize)
{
    EditorHarness h;
    auto& e = *h.editor;

    editortest::render (e);
    editortest::render (e);
    EXPECT_EQ (e.getBackgroundBuildCount(), 1);

    kittest::renderComponent (e, juce::Colours::magenta, 2.0f);
    e.setSize (1464, 1164);
    editortest::render (e);
    editortest::render (e);
    EXPECT_EQ (e.getBackgroundBuildCount(), 3);
}

} // namespace
