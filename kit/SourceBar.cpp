/*
 * Builds a horizontal bar of widgets from a list of source items, keeping one entry in widgets per
 * item so both vectors share indices, with a null entry for spacers. Each widget's callback
 * captures its item ID and forwards clicks to onAction and choices to onChoice, each only when
 * set. resized lays items out in design units scaled by height over designHeight: fixed-width
 * items first, flexible ones sharing what remains. File drags light a rim through dragOver, and a
 * drop is reported with the ID of the widget under the drop point, or an empty ID.
 */
#include "kit/SourceBar.h"

#include "kit/ChoiceButtons.h"
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/HelpLine.h"
#include "kit/IconButton.h"
#include "kit/ThemePainters.h"

#include <cmath>

namespace qx
{

namespace
{
    using layout::CellKind;

    // Both in design units, scaled with the bar's height.
    constexpr float margin = 8.0f;
    constexpr float itemGap = 4.0f;

    // Any unknown icon name falls back to the plus icon.
    int iconFor (const juce::String& name)
    {
        if (name == "dice")    return IconButton::dice;
        if (name == "close")   return IconButton::close;
        if (name == "folder")  return IconButton::folder;
        return IconButton::plus;
    }

    /** Dark text on light badges: perceived brightness from weighted squares. */
    juce::Colour badgeTextColour (juce::Colour background)
    {
        const auto r = background.getFloatRed(), g = background.getFloatGreen(), b = background.getFloatBlue();
        // Brightness above 0.55 picks near-black text; e.g. yellow (1, 1, 0) gives sqrt(0.932) ≈
        // 0.97 and dark text, pure blue gives sqrt(0.068) ≈ 0.26 and light text.
        const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
        return brightness > 0.55f ? juce::Colour (0xff111215) : theme::colour (45);
    }
}

SourceBar::SourceBar (std::vector<layout::SourceItem> newItems)
    : items (std::move (newItems))
{
    // Each widget is named by its item ID and given help text; two icon names get fixed help, any
    // other item uses its text as the help title.
    for (const auto& item : items)
    {
        auto widget = makeWidget (item);

        if (widget != nullptr)
        {
            widget->setName (item.id);

            if (item.kind == CellKind::IconButton && item.text == "dice")
                setHelp (*widget, "Random source", "A random sample for this slot; the parameters stay");
            else if (item.kind == CellKind::IconButton && item.text == "close")
                setHelp (*widget, "Empty", "Empty this slot: no sample, silence");
            else
                setHelp (*widget, item.text, {});

            addAndMakeVisible (*widget);
        }

        // Pushed even when null, so that widgets stays index-aligned with items, which getWidget,
        // resized and filesDropped rely on.
        widgets.push_back (std::move (widget));
    }
}

SourceBar::~SourceBar() = default;

std::unique_ptr<juce::Component> SourceBar::makeWidget (const layout::SourceItem& item)
{
    // Copied so each callback captures the ID by value rather than referring back to the item.
    const auto id = item.id;

    switch (item.kind)
    {
        case CellKind::Spacer:
            return {};

        case CellKind::ComboBox:
        {
            // A combo box with no choices leaves the switch and becomes a plain text button.
            if (item.choices.isEmpty())
                break;

            auto box = std::make_unique<juce::ComboBox>();
            // Item IDs start at 1 because ComboBox reserves 0 for no selection; the callback
            // subtracts 1 to report a zero-based index, so a cleared box reports -1.
            box->addItemList (item.choices, 1);
            box->setTextWhenNothingSelected (item.text);
            box->setMouseClickGrabsKeyboardFocus (false);   // Return would open the menu again
            box->onChange = [this, id, b = box.get()]
            {
                if (onChoice)
                    onChoice (id, b->getSelectedId() - 1);
            };
            return box;
        }

        case CellKind::Choice:
        case CellKind::CompactChoice:
        {
            auto row = std::make_unique<ChoiceButtons> (item.choices, item.kind == CellKind::CompactChoice);
            // The row's second argument is dropped; only the index is forwarded.
            row->onChoice = [this, id] (int index, bool)
            {
                if (onChoice)
                    onChoice (id, index);
            };
            return row;
        }

        case CellKind::View:
        case CellKind::Badge:
        {
            auto label = std::make_unique<juce::Label>();
            label->setText (item.text, juce::dontSendNotification);

            if (item.kind == CellKind::Badge)
            {
                // A negative palette value is clamped to index 0.
                const auto background = theme::paletteColour (juce::jmax (item.palette, 0));
                label->setJustificationType (juce::Justification::centred);
                label->setColour (juce::Label::backgroundColourId, background);
                label->setColour (juce::Label::textColourId, badgeTextColour (background));
            }
            else
            {
                label->setJustificationType (juce::Justification::centredLeft);
            }

            // Drops are found by geometry, so labels can let the mouse through.
            label->setInterceptsMouseClicks (false, false);
            return label;
        }

        case CellKind::IconButton:
        {
            auto button = std::make_unique<IconButton> (id);
            button->icon = iconFor (item.text);
            button->onClick = [this, id]
            {
                if (onAction)
                    onAction (id);
            };
            return button;
        }

        // These kinds get no widget of their own here and, like an empty combo box, fall through
        // to a text button showing the item text.
        case CellKind::Knob:
        case CellKind::Toggle:
        case CellKind::Button:
        case CellKind::HeaderChoice:
        case CellKind::FullCell:
            break;
    }

    auto button = std::make_unique<juce::TextButton> (item.text);
    button->setMouseClickGrabsKeyboardFocus (false);   // Return would press it again
    button->onClick = [this, id]
    {
        if (onAction)
            onAction (id);
    };
    return button;
}

juce::Component* SourceBar::getWidget (int index) const
{
    // Negative and out-of-range indices return null.
    return juce::isPositiveAndBelow (index, (int) widgets.size()) ? widgets[(size_t) index].get() : nullptr;
}

juce::Component* SourceBar::getWidget (const juce::String& itemID) const
{
    // Linear search, so with duplicate IDs the first item wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == itemID)
            return widgets[i].get();

    return nullptr;
}

void SourceBar::setItemText (const juce::String& itemID, const juce::String& text)
{
    auto* widget = getWidget (itemID);

    // Tried as Button, then Label, then ComboBox; a null widget or one of none of these types is
    // left unchanged.
    if (auto* button = dynamic_cast<juce::Button*> (widget))
        button->setButtonText (text);
    else if (auto* label = dynamic_cast<juce::Label*> (widget))
        label->setText (text, juce::dontSendNotification);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (widget))
        box->setText (text, juce::dontSendNotification);
}

//==============================================================================
void SourceBar::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // No layout until the bar has height, which also keeps the scale f from being zero.
    if (h < 1.0f || items.empty())
        return;

    // Positions are worked out in design units and multiplied by f only when setting bounds; e.g.
    // width 400 at height 40 (f = 1) with three items, one 100 wide, gives fixed = 2 * 4 + 100 =
    // 108 and flexWidth = (400 - 16 - 108) / 2 = 138.
    const auto f = h / designHeight;
    float fixed = itemGap * (float) juce::jmax ((int) items.size() - 1, 0);
    int flexible = 0;

    for (const auto& item : items)
    {
        // Items with width 0 or less count as flexible and share the leftover width equally.
        if (item.width > 0.0f)
            fixed += item.width;
        else
            ++flexible;
    }

    // With no flexible item the divisor is 1 only to avoid dividing by zero; flexWidth is then
    // never used.
    const auto flexWidth = (w / f - 2.0f * margin - fixed) / (float) juce::jmax (flexible, 1);
    auto x = margin;

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const auto iw = item.width > 0.0f ? item.width : flexWidth;

        if (auto* widget = widgets[i].get())
        {
            const auto badge = item.kind == CellKind::Badge;
            // Widgets are centred vertically in the 40-unit design height: badges 16 units tall,
            // all others 24, so at f = 1 a normal widget sits at y = 8.
            const auto wh = badge ? 16.0f : 24.0f;
            // Both edges are rounded from design x and the width taken as their difference, so
            // rounding errors don't accumulate across neighbours.
            const auto left = juce::roundToInt (x * f);
            widget->setBounds (left, juce::roundToInt ((designHeight - wh) / 2.0f * f),
                               juce::roundToInt ((x + iw) * f) - left, juce::roundToInt (wh * f));

            // Label fonts are rebuilt on each resize so their text scales with the bar: 10.5 units
            // for badges, 12 otherwise.
            if (auto* label = dynamic_cast<juce::Label*> (widget))
                label->setFont (theme::makeFont (theme::uiTypeface(), (badge ? 10.5f : 12.0f) * f, juce::Font::plain));
        }

        // x advances for null entries too, so spacers still take their width.
        x += iw + itemGap;
    }
}

void SourceBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto f = h / designHeight;

    // The card gets no title and is drawn at the bar's scale.
    theme::drawRaisedCard (g, { 0.0f, 0.0f, w, h }, {}, f);

    if (dragOver)
    {
        g.setColour (theme::colour (48));
        // The drag rim sits 1 unit inside the edge, with a 4-unit corner and a 1.5-unit stroke.
        g.drawRoundedRectangle ({ f, f, juce::jmax (w - 2.0f * f, 0.0f), juce::jmax (h - 2.0f * f, 0.0f) },
                                4.0f * f, 1.5f * f);
    }
}

//==============================================================================
bool SourceBar::isInterestedInFileDrag (const juce::StringArray& files)
{
    // canAcceptFiles decides when set; otherwise any drag is accepted exactly when onFilesDropped
    // is set.
    if (canAcceptFiles)
        return canAcceptFiles (files);

    return static_cast<bool> (onFilesDropped);
}

void SourceBar::fileDragEnter (const juce::StringArray&, int, int)
{
    // Only the flag and a repaint; paint draws the rim from it.
    dragOver = true;
    repaint();
}

void SourceBar::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void SourceBar::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Cleared first, so the repaint at the end removes the rim.
    dragOver = false;
    juce::String target;

    for (size_t i = 0; i < items.size(); ++i)
    {
        // Drop coordinates and widget bounds are both in the bar's coordinates; the first widget
        // containing the point wins, and a gap, margin or spacer leaves the target empty.
        if (auto* widget = widgets[i].get(); widget != nullptr && widget->getBounds().contains (x, y))
        {
            target = items[i].id;
            break;
        }
    }

    // Called even with an empty target ID.
    if (onFilesDropped)
        onFilesDropped (files, target);

    repaint();
}

} // namespace qx
