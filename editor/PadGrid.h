#pragma once

#include "engine/SampleData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondel
{

/** Sixteen pads, one per position of the slice order, in pages of sixteen.

    Pad index (position) = cell + 16 * page; cell 0 is the bottom-left pad, cell
    15 the top-right. Presses, releases and drag-to-swap are only reported
    through the callbacks; the editor owns the record and the selection and
    writes them directly.
*/
class PadGrid : public juce::Component
{
public:
    PadGrid();
    ~PadGrid() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** max(1, ceil(slices / 16)) with a record, 1 without. */
    int getNumPages() const noexcept;

    /** Moves to a page, clamped to the pages that exist, and repaints. */
    void setPage (int newPage);
    void updatePageButtons();
    void showPreviousPage();
    void showNextPage();

    /** Stores the scale and lays the grid out again; does not repaint. */
    void setScale (float newScale);

    /** The pad index under a point, or -1 for gaps, the outside and pads
        without a slice. */
    int padAtPoint (juce::Point<float> point) const noexcept;

    /** The pad rectangle of cell 0..15 on the current layout. */
    juce::Rectangle<float> getPadBounds (int cell) const noexcept;

    /** What changes when the pad in cell 0..15 lights up or goes dark: the
        pad, and a pixel each way for rounding at the physical scale. */
    juce::Rectangle<int> getPadRepaintArea (int cell) const noexcept;

    /** Repaints the pads of the current page that play one of the slices
        whose bits are set. */
    void repaintSlices (juce::uint64 slices);

    /** Ends a press whose mouse-up will not come (the grid goes, is hidden or
        taken out of its window, or a new press starts first): the release is
        reported as a mouse-up would report it, without a swap. Nothing
        happens without a press. */
    void releasePress();

    /** releasePress for a grid that goes with its press held. Its mouse-up
        then reaches no one, and the framework would take the pointer's next
        click, in whatever window, for the end of this press: the mouse
        buttons are let go of as well, as the pointer's next event finds them. */
    void abandonPress();

    /** The record's slice count, 0 without a record. */
    int getNumSlices() const noexcept;

    std::function<void (int pad)> onPadDown;
    std::function<void (int pad)> onPadUp;
    std::function<void (int pressedPad, int targetPad)> onSwap;

    /** Asked with a slice number while painting; empty answers false. */
    std::function<bool (int slice)> isActive;

    std::shared_ptr<SampleData> sample;

    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };

    juce::Rectangle<int> padArea;
    float scale = 1.0f;
    int page = 0;
    int selectedSlice = 0;
    int pressedPad = -1;
    int dragTarget = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGrid)
};

} // namespace ondel
