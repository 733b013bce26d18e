#include "editor/PadGrid.h"

#include "editor/Colours.h"
#include "editor/Repaint.h"
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/ThemePainters.h"

#include <utility>

namespace ondel
{

namespace
{
constexpr int padsPerPage = 16;
constexpr int firstPadNote = 36;
constexpr int dragThreshold = 9;   // pixels of travel before a drag can swap

const juce::Colour accent { 0xffd08a52 };

juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}
} // namespace

PadGrid::PadGrid()
{
    // The page buttons take no keys, so that Return never turns the page;
    // a click on them, as on a pad, leaves no control with the focus.
    for (auto* button : { &prevButton, &nextButton })
        button->setWantsKeyboardFocus (false);

    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    prevButton.onClick = [this] { showPreviousPage(); };
    nextButton.onClick = [this] { showNextPage(); };
    updatePageButtons();
}

PadGrid::~PadGrid()
{
    abandonPress();
}

//==============================================================================
int PadGrid::getNumSlices() const noexcept
{
    return sample != nullptr ? sample->getNumSlices() : 0;
}

int PadGrid::getNumPages() const noexcept
{
    if (sample == nullptr)
        return 1;

    return juce::jmax (1, (getNumSlices() + padsPerPage - 1) / padsPerPage);
}

void PadGrid::setPage (int newPage)
{
    page = juce::jlimit (0, getNumPages() - 1, newPage);
    updatePageButtons();
    repaint();
}

void PadGrid::updatePageButtons()
{
    prevButton.setEnabled (page > 0);
    nextButton.setEnabled (page < getNumPages() - 1);
}

void PadGrid::showPreviousPage()  { setPage (page - 1); }
void PadGrid::showNextPage()      { setPage (page + 1); }

void PadGrid::setScale (float newScale)
{
    scale = newScale;
    resized();
}

//==============================================================================
void PadGrid::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto b = juce::roundToInt (24.0f * scale);

    const auto bw = juce::jmin (w, b);
    const auto bh = juce::jmin (h, b);
    prevButton.setBounds (0, 0, bw, bh);

    const auto bn = juce::jmin (w - bw, b);
    nextButton.setBounds (w - bn, 0, bn, bh);

    padArea = { 0, bh, w, h - bh };
}

juce::Rectangle<float> PadGrid::getPadBounds (int cell) const noexcept
{
    const auto area = padArea.toFloat();
    const auto cw = area.getWidth() / 4.0f;
    const auto ch = area.getHeight() / 4.0f;
    const auto s = scale;

    // Rows count from the bottom, so the lowest note sits bottom left.
    const auto cellX = area.getX() + (float) (cell % 4) * cw;
    const auto cellY = area.getY() + (float) (3 - cell / 4) * ch;

    return { cellX + 3.5f * s, cellY + 3.5f * s,
             juce::jmax (cw - 7.0f * s, 0.0f), juce::jmax (ch - 7.0f * s, 0.0f) };
}

juce::Rectangle<int> PadGrid::getPadRepaintArea (int cell) const noexcept
{
    // A pixel more each way for the edges the physical scale rounds outwards.
    return getPadBounds (cell).getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

void PadGrid::repaintSlices (juce::uint64 slices)
{
    const auto n = getNumSlices();

    for (int cell = 0; cell < padsPerPage; ++cell)
    {
        const auto index = cell + padsPerPage * page;

        if (index >= n || (size_t) index >= sample->order.size())
            break;

        const auto slice = sample->order[(size_t) index];

        if (juce::isPositiveAndBelow (slice, 64) && (slices & ((juce::uint64) 1 << slice)) != 0)
            repaintExactly (*this, getPadRepaintArea (cell));
    }
}

int PadGrid::padAtPoint (juce::Point<float> point) const noexcept
{
    const auto n = getNumSlices();

    for (int cell = 0; cell < padsPerPage; ++cell)
    {
        const auto index = cell + padsPerPage * page;

        if (getPadBounds (cell).contains (point) && sample != nullptr && index < n)
            return index;
    }

    return -1;
}

//==============================================================================
void PadGrid::paint (juce::Graphics& g)
{
    const auto s = scale;
    const auto n = getNumSlices();

    qx::theme::drawScreenPanel (g, padArea.toFloat(), s, 1);

    const auto labelFont = qx::theme::makeFont (qx::theme::monoTypeface(), 10.5f * s, juce::Font::plain);
    const auto rim = qx::theme::colour (68);
    const auto highlight = qx::theme::colour (9).withAlpha (0.85f);

    for (int cell = 0; cell < padsPerPage; ++cell)
    {
        const auto index = cell + padsPerPage * page;
        const auto r = getPadBounds (cell);

        // A pad whose shadow and edges are outside the area being repainted
        // would change none of its pixels (the shadow reaches 3.6 px below).
        if (! g.clipRegionIntersects (r.expanded (4.0f * s + 1.0f).getSmallestIntegerContainer()))
            continue;

        const auto hasSlice = index < n;

        int slice = -1;
        auto active = false;

        if (hasSlice)
        {
            jassert ((size_t) index < sample->order.size());
            slice = sample->order[(size_t) index];
            active = isActive ? isActive (slice) : false;
        }

        qx::theme::drawSoftShadow (g, r, 5.0f * s, s, 0.65f);

        g.setGradientFill (juce::ColourGradient::vertical (qx::theme::colour (61).interpolatedWith (accent, active ? 0.18f : 0.0f), r.getY(),
                                                           qx::theme::colour (29), r.getBottom()));
        g.fillRoundedRectangle (r, 5.0f * s);

        g.setGradientFill (juce::ColourGradient::vertical (rim.withAlpha (0.25f), r.getY(),
                                                           rim.withAlpha (0.04f), r.getBottom()));
        g.drawRoundedRectangle (r.reduced (0.5f * s), 5.0f * s, s);

        if (hasSlice)
        {
            if (slice == selectedSlice || index == dragTarget)
            {
                g.setColour (highlight);
                g.drawRoundedRectangle (r.reduced (0.5f * s), 5.0f * s, s);
            }

            // In the top-left corner: a two-digit slice number at the top right
            // reaches past the middle of a pad of the editor's size.
            const juce::Point<float> dot (r.getX() + 7.0f * s, r.getY() + 7.0f * s);
            juce::Colour dotColour;

            if (active)
            {
                g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.72f), dot.x, dot.y,
                                                         accent.withAlpha (0.0f), dot.x + 7.0f * s, dot.y, true));
                g.fillEllipse (juce::Rectangle<float> (14.0f * s, 14.0f * s).withCentre (dot));
                dotColour = accent.interpolatedWith (qx::theme::colour (7), 0.5f);
            }
            else
            {
                dotColour = qx::theme::colour (14).withAlpha (0.55f);
            }

            g.setColour (dotColour);
            g.fillEllipse (juce::Rectangle<float> (3.0f * s, 3.0f * s).withCentre (dot));
        }

        const auto label = r.reduced (6.0f * s, 4.0f * s);
        g.setColour (qx::theme::colour (active ? 7 : 14));
        g.setFont (labelFont);
        g.drawText (noteName (index + firstPadNote), label, juce::Justification::bottomLeft, true);

        // A pad that no longer plays its own slice names the one it plays.
        if (hasSlice && slice != index)
            g.drawText ("S" + juce::String (slice + 1), label, juce::Justification::topRight, true);
    }

    if (sample != nullptr && n > padsPerPage)
    {
        g.setColour (colours::textMuted());
        g.setFont (qx::theme::uiFont (10.5f * s, false));
        g.drawText (juce::String (page + 1) + "/" + juce::String (getNumPages()),
                    juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), juce::roundToInt (24.0f * s))),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
void PadGrid::mouseDown (const juce::MouseEvent& e)
{
    // A press whose mouse-up never came (another touch, a lost pointer grab)
    // would otherwise leave its note sounding with nothing left to end it.
    releasePress();

    pressedPad = padAtPoint (e.position);

    if (pressedPad >= 0 && onPadDown)
        onPadDown (pressedPad);

    repaint();
}

void PadGrid::mouseDrag (const juce::MouseEvent& e)
{
    const auto target = e.getDistanceFromDragStart() < dragThreshold ? -1 : padAtPoint (e.position);
    dragTarget = target == pressedPad ? -1 : target;
    repaint();
}

void PadGrid::mouseUp (const juce::MouseEvent& e)
{
    if (pressedPad >= 0)
    {
        // The release always comes first, so the note ends before the slices move.
        if (onPadUp)
            onPadUp (pressedPad);

        const auto target = padAtPoint (e.position);

        if (e.getDistanceFromDragStart() >= dragThreshold && target >= 0 && target != pressedPad && onSwap)
            onSwap (pressedPad, target);
    }

    pressedPad = -1;
    dragTarget = -1;
    repaint();
}

void PadGrid::releasePress()
{
    if (pressedPad < 0)
        return;

    const auto pad = std::exchange (pressedPad, -1);
    dragTarget = -1;

    if (onPadUp)
        onPadUp (pad);

    repaint();
}

void PadGrid::abandonPress()
{
    if (pressedPad >= 0)
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging() && source.getComponentUnderMouse() == this)
                juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();

    releasePress();
}

void PadGrid::visibilityChanged()
{
    // A hidden grid can be held no longer: its mouse-up may go elsewhere.
    if (! isVisible())
        releasePress();
}

void PadGrid::parentHierarchyChanged()
{
    // Taken out of its window: the window's mouse-up cannot reach it.
    if (getPeer() == nullptr)
        releasePress();
}

} // namespace ondel
