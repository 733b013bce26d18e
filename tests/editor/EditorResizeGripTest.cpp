/*
 * Tests the editor's only resize handle, a juce::ResizableCornerComponent child. At several widths
 * the tests check that exactly one such child exists, that it draws nothing itself, and that it
 * covers the three grip lines the help bar paints at the bottom-right. Dragging it, with its mouse
 * handlers called directly, must resize the editor within the constrainer's limits, keep the
 * 976:776 aspect, and keep the handle on the editor's bottom-right corner.
 */
#include "editor/OndelEditor.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/kit/WidgetTestSupport.h"

// The editor resizes by one grip, the one the help bar draws at its right end.
namespace
{
using editortest::EditorHarness;

// Only direct children are searched, so a handle nested deeper would not be counted.
std::vector<juce::ResizableCornerComponent*> cornerResizers (juce::Component& editor)
{
    std::vector<juce::ResizableCornerComponent*> found;

    for (auto* child : editor.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            found.push_back (corner);

    return found;
}

void setWidth (OndelEditor& editor, int width)
{
    // The height follows the design aspect, e.g. 586 gives 586 * 776 / 976 = 465.9, rounded to
    // 466.
    editor.setSize (width, juce::roundToInt (width * 776.0 / 976.0));
}

TEST (EditorResizeGrip, OnlyTheHelpBarsGripShowsAndTheHandleLiesOverAllOfIt)
{
    EditorHarness h;
    auto& editor = *h.editor;
    editor.setVisible (true);   // as a host shows it; hit tests need it
    // The editor's own resizableCorner pointer stays null, so the one handle found below is a
    // separate child.
    EXPECT_EQ (editor.resizableCorner, nullptr);

    for (const auto width : { 976, 586, 2440 })
    {
        SCOPED_TRACE (width);
        setWidth (editor, width);

        const auto resizers = cornerResizers (editor);
        ASSERT_EQ (resizers.size(), 1u);
        auto& grip = *resizers.front();
        EXPECT_TRUE (grip.isVisible());

        // The handle draws nothing: the picture is the same without it.
        const auto shown = editortest::render (editor);
        grip.setVisible (false);
        const auto hidden = editortest::render (editor);
        grip.setVisible (true);
        kittest::saveScreenshot (shown.getClippedImage (editor.getLocalBounds().removeFromBottom (60).removeFromRight (120)),
                                 "Editor_ResizeGrip_w" + juce::String (width));
        EXPECT_TRUE (kittest::differingArea (shown, hidden, 0).isEmpty())
            << "drawn by the handle: " << kittest::differingArea (shown, hidden, 0).toString();

        // The help bar's three grip lines show, and every point of them grabs the handle.
        const auto s = editor.getScale();
        const auto w = (float) editor.getWidth(), ht = (float) editor.getHeight();
        // A bar pixel 20 px from the right and 3 px from the bottom, scaled, serves as the
        // background the lines must stand out from.
        const auto barColour = shown.getPixelAt (juce::roundToInt (w - 20.0f * s), juce::roundToInt (ht - 3.0f * s));

        for (int i = 0; i < 3; ++i)
        {
            // Line offsets are 5, 9 and 13 px, scaled; at scale 1 the middle line runs diagonally
            // from (w - 9, h - 3) to (w - 3, h - 9).
            const auto o = (4.0f * (float) i + 5.0f) * s;
            const juce::Point<float> from (w - o, ht - 3.0f * s), to (w - 3.0f * s, ht - o);
            const auto middle = from + (to - from) / 2.0f;

            EXPECT_GT (shown.getPixelAt ((int) middle.x, (int) middle.y).getBrightness(), barColour.getBrightness() + 0.1f)
                << "line " << i;

            // Both ends and the midpoint of each line must hit-test to the handle.
            for (const auto& p : { from, middle, to })
                EXPECT_EQ (editor.getComponentAt (p.roundToInt()), &grip) << "line " << i << " at " << p.toString();
        }
    }

}

TEST (EditorResizeGrip, DraggingTheGripResizesWithinTheLimitsAtTheDesignAspect)
{
    EditorHarness h;
    auto& editor = *h.editor;
    const auto resizers = cornerResizers (editor);
    ASSERT_EQ (resizers.size(), 1u);
    juce::Component& grip = *resizers.front();   // its mouse handlers, as the framework calls them
    const auto* limits = editor.getConstrainer();

    struct Drag { float dx, dy; int expectedWidth; };
    // From 976, a drag of 122 gives 1098; the third drag ends at the maximum, so the last drag of
    // -488 landing at 1952 implies a maximum width of 2440.
    const Drag drags[] {
        { 122.0f, 97.0f, 1098 },
        { -3000.0f, -3000.0f, limits->getMinimumWidth() },
        { 5000.0f, 5000.0f, limits->getMaximumWidth() },
        { -488.0f, -388.0f, 1952 },
    };

    setWidth (editor, 976);

    for (const auto& drag : drags)
    {
        SCOPED_TRACE (juce::String (drag.dx) + ", " + juce::String (drag.dy));
        // The press starts 3 px inside the handle's bottom-right corner.
        const juce::Point<float> down (grip.getWidth() - 3.0f, grip.getHeight() - 3.0f);
        const auto to = down + juce::Point<float> (drag.dx, drag.dy);

        grip.mouseDown (widgettest::mouseEvent (grip, down, widgettest::plainButton(), 1, down));
        grip.mouseDrag (widgettest::mouseEvent (grip, to, widgettest::plainButton(), 1, down));
        grip.mouseUp (widgettest::mouseEvent (grip, to, {}, 1, down));

        EXPECT_EQ (editor.getWidth(), drag.expectedWidth);
        // The aspect must stay within 0.003 of 976 / 776 (about 1.2577), which allows for the
        // height being rounded.
        EXPECT_NEAR ((double) editor.getWidth() / (double) editor.getHeight(), 976.0 / 776.0, 0.003);

        // The handle follows the corner.
        EXPECT_EQ (grip.getRight(), editor.getWidth());
        EXPECT_EQ (grip.getBottom(), editor.getHeight());
    }
}

} // namespace
