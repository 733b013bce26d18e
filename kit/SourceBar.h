#pragma once

#include "kit/layout/LayoutDescription.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qx
{

/** The strip of source-slot widgets under an editor's header: one widget per
    item (text button, icon button, label, badge, combo box or choice row),
    laid out for a design height of 40. Clicks and choices are reported by item
    ID, and files dropped on the bar by the item they landed on. */
class SourceBar : public juce::Component,
                  public juce::FileDragAndDropTarget
{
public:
    explicit SourceBar (std::vector<layout::SourceItem> items);
    ~SourceBar() override;

    /** Writes the text of the first item with this ID (a button's caption, a
        label's text, a combo box's text); an unknown ID changes nothing. */
    void setItemText (const juce::String& itemID, const juce::String& text);

    const std::vector<layout::SourceItem>& getItems() const noexcept   { return items; }

    /** The widget of item i in item order; null for a Spacer or outside the list. */
    juce::Component* getWidget (int index) const;

    /** The widget of the first item with this ID, or null. */
    juce::Component* getWidget (const juce::String& itemID) const;

    bool isDragOver() const noexcept                                   { return dragOver; }

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::function<void (const juce::String& itemID)> onAction;
    std::function<void (const juce::String& itemID, int index)> onChoice;
    std::function<bool (const juce::StringArray& files)> canAcceptFiles;
    std::function<void (const juce::StringArray& files, const juce::String& targetItemID)> onFilesDropped;

    static constexpr float designHeight = 40.0f;

private:
    std::unique_ptr<juce::Component> makeWidget (const layout::SourceItem& item);

    std::vector<layout::SourceItem> items;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceBar)
};

} // namespace qx
