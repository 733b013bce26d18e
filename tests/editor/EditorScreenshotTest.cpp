/*
 * Renders the whole editor at scales 1 and 1.5 and saves each render as a screenshot. The first
 * test renders an empty editor; the second first loads a loop, selects and activates slices, sets
 * a playhead and lights an effect toggle. checkRender runs on each render: no pixel may still show
 * the magenta backdrop, and each control and view must draw visible content inside its bounds.
 * countDetail measures that content by comparing each pixel of a region with the region's mean
 * colour.
 */
#include "editor/KnobView.h"
#include "editor/OndelEditor.h"
#include "kit/Colours.h"

#include "tests/editor/EditorTestSupport.h"

namespace
{
using editortest::EditorHarness;

/** Pixels of the region that differ clearly from its average colour. */
int countDetail (const juce::Image& image, juce::Rectangle<int> area)
{
    // First pass: sum each channel over the area, with n counting its pixels, to get the mean
    // colour.
    double r = 0, g = 0, b = 0;
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++n)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed(); g += c.getGreen(); b += c.getBlue();
        }

    // Each channel mean is truncated by the cast to uint8, e.g. reds summing to 1000 over 3 pixels
    // give 333.
    const juce::Colour mean ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
    int detail = 0;

    // Second pass: count pixels more than 40 from the mean under colourDistance, so a flat fill of
    // a single colour scores 0 however large the area.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            detail += kittest::colourDistance (image.getPixelAt (x, y), mean) > 40 ? 1 : 0;

    return detail;
}

void checkRender (OndelEditor& editor, const juce::Image& image)
{
    // ASSERT ends checkRender here on a size mismatch, since the pixel loops below walk the
    // image's own size.
    ASSERT_EQ (image.getWidth(), editor.getWidth());
    ASSERT_EQ (image.getHeight(), editor.getHeight());

    // Nothing left unpainted: the magenta under the editor never shows.
    int magenta = 0;

    // Checks one pixel in each 3 by 3 block; a pixel within 30 of magenta counts as unpainted
    // backdrop.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            magenta += kittest::colourDistance (image.getPixelAt (x, y), juce::Colours::magenta) < 30 ? 1 : 0;

    EXPECT_EQ (magenta, 0);

    // Every control, view and dice button draws something inside its bounds.
    for (const auto& [id, control] : editor.getControls())
        EXPECT_GT (countDetail (image, control->getBounds()), 0) << id;

    // The five views are listed by hand, and their names label any failure.
    for (auto* view : std::initializer_list<juce::Component*> { &editor.getSourceBar(), &editor.getWaveform(), &editor.getPads(),
                                                                &editor.getAmpCurve(), &editor.getDelayCurve() })
        EXPECT_GT (countDetail (image, view->getBounds()), 0) << view->getName();
}

TEST (EditorScreenshot, EmptyEditorAtTwoScales)
{
    EditorHarness h;

    for (auto s : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (s);
        // 976 by 776 is the design size, so scale 1.5 gives 1464 by 1164.
        h.editor->setSize (juce::roundToInt (976.0f * s), juce::roundToInt (776.0f * s));
        // One tick pushes the processor's state into the views before the paint.
        h.editor->timerCallback();
        const auto image = editortest::render (*h.editor);
        checkRender (*h.editor, image);
        // juce::String (s, 1) keeps one decimal place, so names end in x1.0 and x1.5.
        kittest::saveScreenshot (image, "Editor_Empty_x" + juce::String (s, 1));
    }
}

TEST (EditorScreenshot, LoadedSampleWithSelectionActivityAndLitToggle)
{
    EditorHarness h;
    // sliceMode at 1.0 is the end of its range, transient mode, which enables the sensitivity knob
    // checked below; sliceCount index 3 is 32 slices.
    h.parameter ("sliceMode").setValueNotifyingHost (1.0f);
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (3.0f));
    h.parameter ("pitch").setValueNotifyingHost (0.62f);
    h.parameter ("shutter").setValueNotifyingHost (1.0f);
    h.processor.hostBpm.store (124.0);
    // The loop file is written fresh, then two slices are swapped and the posted messages
    // delivered, so the editor holds the swapped record before any tick.
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("amen_break_124.wav", 7.74)));
    h.processor.swapSlices (0, 3);
    h.deliver();

    // These atomics are what timerCallback reads: the selected slice, two active slices, the
    // playhead fraction and the held light of effect toggle 5.
    h.processor.selectedSlice.store (5);
    h.processor.sliceActive[5].store (true);
    h.processor.sliceActive[9].store (true);
    h.processor.playhead.store (0.37f);
    h.processor.forcedFxShown[5].store (true);

    for (auto s : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (s);
        h.editor->setSize (juce::roundToInt (976.0f * s), juce::roundToInt (776.0f * s));
        h.editor->timerCallback();
        ASSERT_TRUE (h.editor->getControl ("sensitivity")->isEnabled());
        const auto image = editortest::render (*h.editor);
        checkRender (*h.editor, image);
        kittest::saveScreenshot (image, "Editor_Loaded_x" + juce::String (s, 1));
    }
}

} // namespace
