/*
 * Tests qx::SourceBar, a row component that builds one child widget per SourceItem, picks the
 * widget by the item's CellKind and names it by the item's id. The tests cover the widget each
 * kind produces and its help properties, and the row geometry at several heights, where 40 pixels
 * is scale 1, 50 is 1.25 and 80 is 2. They also check how button clicks and menu and choice
 * changes reach onAction and onChoice keyed by id, how setItemText updates widgets, and how file
 * drags are routed by widget bounds and shown with a hover outline. Callbacks are plain members
 * assigned after construction and may be left unset.
 */
#include "kit/ChoiceButtons.h"
#include "kit/Colours.h"
#include "kit/IconButton.h"
#include "kit/SourceBar.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/LayoutTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace
{
using qx::layout::CellKind;
using qx::layout::SourceItem;
using layouttest::click;
using layouttest::edges;

// The product's own items, shared with the layout tests so that the geometry checked here follows
// the real spec.
std::vector<SourceItem> productItems()
{
    return layouttest::productSpec().sourceItems;
}

std::vector<SourceItem> everyKind()
{
    // One item of every kind, plus edge cases: a ComboBox with no choices, IconButtons whose text
    // picks the icon, and a Knob. The last field is the badge palette index, which is -1 where
    // unused.
    return {
        { "load", "LOAD", CellKind::Button, 64.0f, 60, {}, -1 },
        { "info", "Drop an audio file", CellKind::View, 0.0f, 200, {}, -1 },
        { "gap", "", CellKind::Spacer, 10.0f, 0, {}, -1 },
        { "tag", "Slot", CellKind::Badge, 40.0f, 0, {}, 4 },
        { "pick", "Pick", CellKind::ComboBox, 80.0f, 0, { "One", "Two" }, -1 },
        { "bare", "BARE", CellKind::ComboBox, 40.0f, 0, {}, -1 },
        { "mode", "Mode", CellKind::Choice, 90.0f, 0, { "A", "B", "C" }, -1 },
        { "flags", "Flags", CellKind::CompactChoice, 60.0f, 0, { "X", "Y" }, -1 },
        { "dice", "dice", CellKind::IconButton, 24.0f, 0, {}, -1 },
        { "clear", "close", CellKind::IconButton, 24.0f, 0, {}, -1 },
        { "open", "folder", CellKind::IconButton, 24.0f, 0, {}, -1 },
        { "add", "random", CellKind::IconButton, 24.0f, 0, {}, -1 },
        { "knobby", "K", CellKind::Knob, 30.0f, 0, {}, -1 },
    };
}

// Help strings are read from component properties; a missing key reads as an empty string, so the
// test also checks that the key is present.
juce::String helpName (juce::Component* c)   { return c->getProperties()["qxHelpName"].toString(); }
juce::String helpText (juce::Component* c)   { return c->getProperties()["qxHelpText"].toString(); }

//==============================================================================
TEST (KitSourceBar, OneWidgetPerItemByKind)
{
    qx::SourceBar bar (everyKind());
    ASSERT_EQ (bar.getItems().size(), 13u);

    // Expected widget class for each row; none marks the spacer, which gets no component.
    enum class Widget { textButton, label, none, comboBox, radioRow, toggleRow, icon };
    struct Row { const char* id; Widget widget; int icon; const char* helpName; const char* helpText; };
    // Button, Knob and a ComboBox without choices become TextButtons; View and Badge become
    // Labels; Choice becomes a radio ChoiceButtons and CompactChoice a toggle one. Icon items take
    // their icon from their text. Only dice and close get their own help name and text, while the
    // others use their text as help name.
    const Row rows[] {
        { "load", Widget::textButton, -1, "LOAD", "" },
        { "info", Widget::label, -1, "Drop an audio file", "" },
        { "gap", Widget::none, -1, "", "" },
        { "tag", Widget::label, -1, "Slot", "" },
        { "pick", Widget::comboBox, -1, "Pick", "" },
        { "bare", Widget::textButton, -1, "BARE", "" },
        { "mode", Widget::radioRow, -1, "Mode", "" },
        { "flags", Widget::toggleRow, -1, "Flags", "" },
        { "dice", Widget::icon, qx::IconButton::dice, "Random source", "A random sample for this slot; the parameters stay" },
        { "clear", Widget::icon, qx::IconButton::close, "Empty", "Empty this slot: no sample, silence" },
        { "open", Widget::icon, qx::IconButton::folder, "folder", "" },
        { "add", Widget::icon, qx::IconButton::plus, "random", "" },
        { "knobby", Widget::textButton, -1, "K", "" },
    };

    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* w = bar.getWidget (i);
        // Lookup by index and lookup by id must agree. The spacer keeps its index slot but returns
        // nullptr, so indices follow items, not widgets.
        EXPECT_EQ (w, bar.getWidget (row.id));

        if (row.widget == Widget::none)
        {
            EXPECT_EQ (w, nullptr);
            continue;
        }

        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->getName(), juce::String (row.id));
        EXPECT_EQ (w->getParentComponent(), &bar);
        EXPECT_TRUE (w->isVisible());
        EXPECT_EQ (helpName (w), juce::String (row.helpName));
        EXPECT_EQ (helpText (w), juce::String (row.helpText));
        EXPECT_TRUE (w->getProperties().contains ("qxHelpText"));

        switch (row.widget)
        {
            case Widget::textButton:
                ASSERT_NE (dynamic_cast<juce::TextButton*> (w), nullptr);
                EXPECT_EQ (dynamic_cast<juce::TextButton*> (w)->getButtonText(), bar.getItems()[(size_t) i].text);
                break;
            case Widget::label:
                ASSERT_NE (dynamic_cast<juce::Label*> (w), nullptr);
                EXPECT_EQ (dynamic_cast<juce::Label*> (w)->getText(), bar.getItems()[(size_t) i].text);
                break;
            case Widget::comboBox:
                ASSERT_NE (dynamic_cast<juce::ComboBox*> (w), nullptr);
                break;
            case Widget::radioRow:
            case Widget::toggleRow:
            {
                auto* r = dynamic_cast<qx::ChoiceButtons*> (w);
                ASSERT_NE (r, nullptr);
                EXPECT_EQ (r->isToggleMode(), row.widget == Widget::toggleRow);
                EXPECT_EQ (r->getNumButtons(), bar.getItems()[(size_t) i].choices.size());
                break;
            }
            case Widget::icon:
                ASSERT_NE (dynamic_cast<qx::IconButton*> (w), nullptr);
                EXPECT_EQ (dynamic_cast<qx::IconButton*> (w)->icon, row.icon);
                break;
            case Widget::none:
                break;
        }
    }

    // The info and tag labels ignore the mouse, so clicks fall through to the bar; the drop test
    // shows that a point over info still targets it by its bounds.
    auto* info = dynamic_cast<juce::Label*> (bar.getWidget ("info"));
    EXPECT_EQ (info->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    bool self = true, children = true;
    info->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    auto* tag = dynamic_cast<juce::Label*> (bar.getWidget ("tag"));
    EXPECT_EQ (tag->getJustificationType(), juce::Justification (juce::Justification::centred));
    tag->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    auto* pick = dynamic_cast<juce::ComboBox*> (bar.getWidget ("pick"));
    // Choices get ids from 1, so id 0 means nothing is selected and the item text shows as the
    // placeholder.
    EXPECT_EQ (pick->getNumItems(), 2);
    EXPECT_EQ (pick->getItemId (0), 1);
    EXPECT_EQ (pick->getItemText (1), juce::String ("Two"));
    EXPECT_EQ (pick->getSelectedId(), 0);
    EXPECT_EQ (pick->getTextWhenNothingSelected(), juce::String ("Pick"));

    // An unknown id, index -1 and index 13 (one past the last of the 13 items) all return nullptr.
    EXPECT_EQ (bar.getWidget ("none"), nullptr);
    EXPECT_EQ (bar.getWidget (-1), nullptr);
    EXPECT_EQ (bar.getWidget (13), nullptr);
}

TEST (KitSourceBar, BadgesTakeTheirSectionColourWithDarkText)
{
    // The badge background depends on the palette index: -1 gives the same colour as 0, and 7 the
    // same as 1. The text colour stays fixed whatever the palette.
    struct Row { int palette; juce::uint32 background; };
    const Row rows[] {
        { 4, 0xffdc8a88 }, { -1, 0xffa596d6 }, { 0, 0xffa596d6 }, { 1, 0xff79a8b8 },
        { 2, 0xff8fb88d }, { 3, 0xffeaa964 }, { 5, 0xffd2c08a }, { 7, 0xff79a8b8 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.palette);
        qx::SourceBar bar ({ { "b", "B", CellKind::Badge, 40.0f, 0, {}, row.palette } });
        auto* label = dynamic_cast<juce::Label*> (bar.getWidget ("b"));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId).getARGB(), row.background);
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff111215u);
    }
}

//==============================================================================
struct GeometryCase { const char* id; std::vector<int> bounds; };

TEST (KitSourceBar, ProductItemsAtScaleOne)
{
    qx::SourceBar bar (productItems());
    // Height 40 is scale 1, with an 8-unit margin, 24-unit widgets and 4-unit gaps. Info takes
    // what is left: 952 - 16 of margin - 16 in four gaps - 224 for load, clear, clean and random =
    // 696.
    bar.setSize (952, 40);

    const GeometryCase cases[] {
        { "load", { 8, 8, 64, 24 } }, { "info", { 76, 8, 696, 24 } }, { "clear", { 776, 8, 24, 24 } },
        { "clean", { 804, 8, 64, 24 } }, { "random", { 872, 8, 72, 24 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (edges (bar.getWidget (c.id)->getBounds()), c.bounds) << c.id;

    // Random's right edge sits exactly at the width minus the margin, so no rounding slack is left
    // at the end of the row.
    EXPECT_EQ (bar.getWidget ("random")->getRight(), 952 - 8);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::Label*> (bar.getWidget ("info"))->getFont().getHeight(), 12.0f);
}

TEST (KitSourceBar, ProductItemsAtScaleOneAndAQuarter)
{
    qx::SourceBar bar (productItems());
    // Height 50 is scale 1.25, so each edge is the scale-1 value times 1.25, for example info's
    // width 696 → 870 and the font 12 → 15.
    bar.setSize (1190, 50);

    const GeometryCase cases[] {
        { "load", { 10, 10, 80, 30 } }, { "info", { 95, 10, 870, 30 } }, { "clear", { 970, 10, 30, 30 } },
        { "clean", { 1005, 10, 80, 30 } }, { "random", { 1090, 10, 90, 30 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (edges (bar.getWidget (c.id)->getBounds()), c.bounds) << c.id;

    EXPECT_FLOAT_EQ (dynamic_cast<juce::Label*> (bar.getWidget ("info"))->getFont().getHeight(), 15.0f);
}

TEST (KitSourceBar, BadgesSpacersAndSharedFlexibleWidth)
{
    // The spacer has zero width, so like the View and the Button it shares the flexible space,
    // while the badge keeps its fixed 30 units.
    qx::SourceBar bar ({
        { "a", "A", CellKind::View, 0.0f, 50, {}, -1 },
        { "s", "", CellKind::Spacer, 0.0f, 0, {}, -1 },
        { "b", "B", CellKind::Badge, 30.0f, 0, {}, 1 },
        { "c", "C", CellKind::Button, 0.0f, 0, {}, -1 },
    });
    bar.setSize (412, 80);                               // f = 2: 206 units wide

    // fixed 12 + 30 = 42; each flexible item (206 - 16 - 42) / 3 units wide.
    const auto flex = (206.0f - 16.0f - 42.0f) / 3.0f;
    auto x = 8.0f;
    // Item a starts at the 8-unit margin, which is 16 pixels. Its expected width is its rounded
    // right edge minus its left edge, matching the bar's pixel rounding: (8 + 49.33) × 2 = 114.67
    // → 115, and 115 - 16 = 99.
    EXPECT_EQ (edges (bar.getWidget ("a")->getBounds()),
               (std::vector<int> { 16, 16, juce::roundToInt ((x + flex) * 2) - 16, 48 }));
    // Skips a and the spacer, each of which is one flexible width plus a 4-unit gap.
    x += 2 * (flex + 4);
    // The badge is 16 units tall and centred in the 24-unit row: top 8 + 4 = 12 units, which is 24
    // pixels, with a height of 32 pixels.
    EXPECT_EQ (edges (bar.getWidget ("b")->getBounds()),
               (std::vector<int> { juce::roundToInt (x * 2), 24, juce::roundToInt ((x + 30) * 2) - juce::roundToInt (x * 2), 32 }));
    EXPECT_FLOAT_EQ (dynamic_cast<juce::Label*> (bar.getWidget ("b"))->getFont().getHeight(), 21.0f);
    EXPECT_EQ (bar.getWidget ("c")->getRight(), 412 - 16);

    // Too short to lay out: nothing moves.
    const auto before = bar.getWidget ("a")->getBounds();
    bar.setSize (412, 0);
    EXPECT_EQ (bar.getWidget ("a")->getBounds(), before);
}

//==============================================================================
TEST (KitSourceBar, ClicksAndChoicesAreReportedByItemID)
{
    qx::SourceBar bar (everyKind());
    juce::StringArray actions;
    std::vector<std::pair<juce::String, int>> choices;

    // Nothing set: clicks go nowhere.
    click (*dynamic_cast<juce::Button*> (bar.getWidget ("load")));

    // Every button-like widget reports its item id, whatever its kind: text button, a ComboBox
    // without choices, Knob or icon.
    bar.onAction = [&] (const juce::String& id) { actions.add (id); };
    bar.onChoice = [&] (const juce::String& id, int index) { choices.emplace_back (id, index); };

    for (const auto* id : { "load", "clear", "bare", "knobby", "add" })
        click (*dynamic_cast<juce::Button*> (bar.getWidget (id)));

    EXPECT_EQ (actions, juce::StringArray ({ "load", "clear", "bare", "knobby", "add" }));

    auto* pick = dynamic_cast<juce::ComboBox*> (bar.getWidget ("pick"));
    // ComboBox ids arrive as zero-based indices, id 1 as 0 and id 2 as 1; synchronous notification
    // delivers them before the check.
    pick->setSelectedId (1, juce::sendNotificationSync);
    pick->setSelectedId (2, juce::sendNotificationSync);

    auto* mode = dynamic_cast<qx::ChoiceButtons*> (bar.getWidget ("mode"));
    // Mode's third button reports index 2 on each click.
    click (*mode->getButton (2));
    click (*mode->getButton (2));                        // the selected one again still reports

    auto* flags = dynamic_cast<qx::ChoiceButtons*> (bar.getWidget ("flags"));
    click (*flags->getButton (1));
    click (*flags->getButton (1));                       // off again: the state is not passed on

    const std::vector<std::pair<juce::String, int>> expected {
        { "pick", 0 }, { "pick", 1 }, { "mode", 2 }, { "mode", 2 }, { "flags", 1 }, { "flags", 1 },
    };
    EXPECT_EQ (choices, expected);
    // Only five actions were recorded, so the click made before onAction was set left no trace.
    EXPECT_EQ (actions.size(), 5);
}

/** The bar's buttons and menus, those inside choice rows included. */
void collectButtonsAndMenus (juce::Component& parent, std::vector<juce::Component*>& found)
{
    // Recurses into every child so that buttons inside ChoiceButtons rows are found too; labels
    // such as info and tag are not collected.
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            found.push_back (child);

        collectButtonsAndMenus (*child, found);
    }
}

// Return and space press what has the keys: a click must not hand them to a
// button or menu, or they would press it again; Tab still does.
TEST (KitSourceBar, EveryButtonAndMenuTakesTheKeysFromTabButNotFromAClick)
{
    qx::SourceBar bar (everyKind());
    std::vector<juce::Component*> found;
    collectButtonsAndMenus (bar, found);
    ASSERT_EQ (found.size(), 13u);   // load, pick, bare, knobby, three in mode, two in flags, four icons

    for (auto* c : found)
    {
        auto* button = dynamic_cast<juce::Button*> (c);
        SCOPED_TRACE (c->getName() + " " + (button != nullptr ? button->getButtonText() : juce::String()));
        // Each one takes focus from Tab, but a mouse click does not move the focus to it.
        EXPECT_TRUE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }
}

TEST (KitSourceBar, ItemTextsReplaceButtonLabelAndComboBoxTexts)
{
    qx::SourceBar bar (everyKind());
    int choices = 0;
    bar.onChoice = [&] (const juce::String&, int) { ++choices; };

    // setItemText changes a button's label and a label's text, and for a ComboBox it selects the
    // item with that text.
    bar.setItemText ("load", "OPEN");
    bar.setItemText ("info", "loop.wav  120 BPM");
    bar.setItemText ("pick", "Two");
    bar.setItemText ("clear", "x");
    // A spacer has no widget and nobody is no item, so both calls are ignored.
    bar.setItemText ("gap", "ignored");
    bar.setItemText ("nobody", "ignored");

    EXPECT_EQ (dynamic_cast<juce::Button*> (bar.getWidget ("load"))->getButtonText(), juce::String ("OPEN"));
    EXPECT_EQ (dynamic_cast<juce::Label*> (bar.getWidget ("info"))->getText(), juce::String ("loop.wav  120 BPM"));
    EXPECT_EQ (dynamic_cast<juce::Button*> (bar.getWidget ("clear"))->getButtonText(), juce::String ("x"));

    auto* pick = dynamic_cast<juce::ComboBox*> (bar.getWidget ("pick"));
    EXPECT_EQ (pick->getSelectedId(), 2);
    // Text that matches no item clears the selection to id 0 and shows the text as typed.
    bar.setItemText ("pick", "Three");
    EXPECT_EQ (pick->getSelectedId(), 0);
    EXPECT_EQ (pick->getText(), juce::String ("Three"));

    // Flushes posted messages so that an asynchronous onChoice would have been counted.
    messageloop::deliverPosted();
    EXPECT_EQ (choices, 0);                              // set without notification
}

//==============================================================================
TEST (KitSourceBar, DropsReportTheItemUnderThePoint)
{
    qx::SourceBar bar (productItems());
    bar.setSize (952, 40);

    std::vector<std::pair<juce::StringArray, juce::String>> drops;
    const juce::StringArray files { "/tmp/a.wav", "/tmp/b.wav" };

    // Without onFilesDropped the drop is dropped silently.
    bar.filesDropped (files, 400, 20);                   // no callback: ignored
    EXPECT_TRUE (drops.empty());

    bar.onFilesDropped = [&] (const juce::StringArray& f, const juce::String& target) { drops.emplace_back (f, target); };

    struct Row { int x, y; const char* target; };
    // Bounds are half-open: at scale 1 load covers x 8..71 and y 8..31, so (71, 31) hits it and x
    // 72 falls in the 4-unit gap, while random ends before 944. A point over no widget is still
    // reported, with an empty target.
    const Row rows[] {
        { 400, 20, "info" },      // a label, although it lets clicks through
        { 8, 8, "load" },         // the top-left pixel of a widget
        { 71, 31, "load" },
        { 72, 20, "" },           // the gap between load and info
        { 74, 20, "" },
        { 4, 20, "" },            // the bar's margin
        { 400, 7, "" },           // above the widgets
        { 400, 32, "" },          // below them
        { 943, 20, "random" },
        { 944, 20, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.x) + ", " + juce::String (row.y));
        drops.clear();
        bar.filesDropped (files, row.x, row.y);
        ASSERT_EQ (drops.size(), 1u);
        EXPECT_EQ (drops[0].first, files);
        EXPECT_EQ (drops[0].second, juce::String (row.target));
    }
}

TEST (KitSourceBar, InterestInDragsAndTheHoverOutline)
{
    qx::SourceBar bar (productItems());
    const juce::StringArray files { "/tmp/a.wav" };

    // With neither onFilesDropped nor canAcceptFiles set, the bar shows no interest; with only
    // onFilesDropped set, it accepts anything; once canAcceptFiles is set, its result alone
    // decides.
    EXPECT_FALSE (bar.isInterestedInFileDrag (files));

    bar.onFilesDropped = [] (const juce::StringArray&, const juce::String&) {};
    EXPECT_TRUE (bar.isInterestedInFileDrag (files));

    bar.canAcceptFiles = [] (const juce::StringArray& f) { return f[0].endsWith (".wav"); };
    EXPECT_TRUE (bar.isInterestedInFileDrag (files));
    EXPECT_FALSE (bar.isInterestedInFileDrag ({ "/tmp/a.txt" }));

    bar.onFilesDropped = nullptr;
    EXPECT_TRUE (bar.isInterestedInFileDrag (files));    // the predicate decides alone

    // Width 952 makes x 476 the top middle, and (1, 40) is the left edge at mid-height; the centre
    // pixel (476, 40) must not change.
    bar.setSize (952, 80);
    const auto idle = kittest::renderComponent (bar);

    bar.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (bar.isDragOver());
    const auto hovering = kittest::renderComponent (bar);

    // A lavender outline 1.5 f thick, 1 f inside the edge: rows 1 and 2 at f = 2.
    EXPECT_COLOUR_NEAR (hovering.getPixelAt (476, 2), qx::theme::colour (48), 3);
    EXPECT_COLOUR_NEAR (hovering.getPixelAt (1, 40), qx::theme::colour (48), 3);
    EXPECT_GT (kittest::colourDistance (idle.getPixelAt (476, 2), qx::theme::colour (48)), 40);
    EXPECT_COLOUR_NEAR (hovering.getPixelAt (476, 40), idle.getPixelAt (476, 40), 1);

    // fileDragExit clears the hover state, which removes the outline.
    bar.fileDragExit (files);
    EXPECT_FALSE (bar.isDragOver());
    bar.fileDragEnter (files, 10, 10);
    bar.filesDropped (files, 10, 10);                    // without a callback, only the outline goes
    EXPECT_FALSE (bar.isDragOver());

    const auto after = kittest::renderComponent (bar);
    EXPECT_COLOUR_NEAR (after.getPixelAt (476, 2), idle.getPixelAt (476, 2), 1);
}

} // namespace
