#include "editor/OndelEditor.h"
#include "kit/KnobWithLabel.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/HostWindow.h"
#include "tests/editor/PeerInput.h"
#include "tests/support/MessageLoop.h"

#include <functional>

// Keyboard focus in the whole window: a control has it only when the user
// gave it to one (a knob by a click or drag, any stop by Tab), so Return and
// space reach the host instead of a button nobody chose; every stop of the
// Tab order either shows plainly that it has the focus, or takes neither
// Return nor space.
namespace
{
using editortest::EditorHarness;

/** Pixels at least this far apart in some channel tell apart at a glance. */
constexpr int visibleChannelStep = 40;

/** A focus mark is a ring or an outline: dozens of pixels, never one or two. */
constexpr int visibleMarkPixels = 40;

/** The ring inside the smallest selected choice button at the smallest size. */
constexpr int visibleInnerMarkPixels = 20;

/** Within area when given: the help line, elsewhere in the window, changes
    with the focus too. */
int visiblyDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
{
    area = area.isEmpty() ? a.getBounds() : area.getIntersection (a.getBounds());
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += kittest::colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) >= visibleChannelStep ? 1 : 0;

    return n;
}

/** Calls `visit` on every component inside `parent`, parents before their children. */
void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

bool anyMenuOpen (juce::Component& window)
{
    bool open = false;
    forEachDescendant (window, [&] (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            open = open || box->isPopupActive();
    });
    return open;
}

/** What a key could change: parameters, vary ranges, the sample, selection, page, dialog, menus. */
struct EditorState
{
    explicit EditorState (EditorHarness& h)
    {
        for (auto* p : h.processor.getParameters())
            values.push_back (p->getValue());

        for (const auto& amount : h.processor.vary.amounts)
            varyAmounts.push_back (amount.load());

        if (const auto& s = h.processor.sampleData)
        {
            record = s.get();
            path = s->path;
            order = s->order;
        }

        selectedSlice = h.processor.selectedSlice.load();
        page = h.editor->getPads().page;
        dialogOpen = h.editor->getFileChooser() != nullptr;
        menuOpen = anyMenuOpen (*h.editor);
    }

    bool operator== (const EditorState& o) const
    {
        return values == o.values && varyAmounts == o.varyAmounts && record == o.record && path == o.path
            && order == o.order && selectedSlice == o.selectedSlice && page == o.page && dialogOpen == o.dialogOpen
            && menuOpen == o.menuOpen;
    }

    std::vector<float> values, varyAmounts;
    const void* record = nullptr;
    juce::String path;
    std::vector<int> order;
    int selectedSlice = 0, page = 0;
    bool dialogOpen = false, menuOpen = false;
};

/** A name for a stop: the parameter it belongs to, and its own name or text. */
juce::String describe (juce::Component& c, juce::Component& window)
{
    juce::String id;

    for (auto* k = &c; k != nullptr && k != &window && id.isEmpty(); k = k->getParentComponent())
        id = k->getProperties()["qxParameterID"].toString();

    auto own = c.getName();

    if (auto* b = dynamic_cast<juce::Button*> (&c))
        if (b->getButtonText().isNotEmpty() && b->getButtonText() != own)
            own = (own.isEmpty() ? "" : own + " ") + "\"" + b->getButtonText() + "\"";

    return (id.isNotEmpty() && id != own ? id + " " : juce::String()) + own;
}

/** One row of the contact sheet: a stop without and with the focus, side by side, enlarged. */
juce::Image sheetRow (const juce::Image& plain, const juce::Image& focused, juce::Rectangle<int> area)
{
    constexpr int zoom = 2;
    const auto crop = area.expanded (4).getIntersection (plain.getBounds());
    auto row = kittest::blankImage (2 * crop.getWidth() * zoom + zoom * 4, crop.getHeight() * zoom, juce::Colours::black);
    juce::Graphics g (row);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (plain.getClippedImage (crop), { 0.0f, 0.0f, (float) crop.getWidth() * zoom, (float) row.getHeight() });
    g.drawImage (focused.getClippedImage (crop), { (float) (crop.getWidth() + 4) * zoom, 0.0f,
                                                   (float) crop.getWidth() * zoom, (float) row.getHeight() });
    return row;
}

juce::Image stack (const std::vector<juce::Image>& rows)
{
    int w = 1, h = 0;

    for (const auto& r : rows)
    {
        w = juce::jmax (w, r.getWidth());
        h += r.getHeight() + 6;
    }

    auto sheet = kittest::blankImage (w, juce::jmax (h, 1), juce::Colours::dimgrey);
    juce::Graphics g (sheet);

    auto y = 0;

    for (const auto& r : rows)
    {
        g.drawImageAt (r, 0, y);
        y += r.getHeight() + 6;
    }

    return sheet;
}

/** Tabs once round the window from its first focusable component, checking every stop. */
void walkTabOrder (EditorHarness& h, const juce::String& sheetName)
{
    auto& e = *h.editor;
    auto& peer = *e.getPeer();
    const auto all = e.createKeyboardFocusTraverser()->getAllComponents (&e);   // the window's own order
    ASSERT_GT (all.size(), 10u);

    auto* first = all.front();
    first->grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), first);

    std::vector<juce::Component*> visited;
    std::vector<juce::Image> rows;
    juce::StringArray order;

    for (auto* c = first; visited.size() <= all.size(); c = juce::Component::getCurrentlyFocusedComponent())
    {
        ASSERT_NE (c, nullptr) << "Tab left the window after " << order.joinIntoString (", ");

        if (! visited.empty() && c == first)
            break;

        visited.push_back (c);
        const auto name = describe (*c, e);
        SCOPED_TRACE (name);

        const auto focused = editortest::render (e);
        c->giveAwayKeyboardFocus();
        const auto plain = editortest::render (e);
        c->grabKeyboardFocus();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), c);

        const auto marked = visiblyDifferentPixels (focused, plain);
        const auto area = e.getLocalArea (c, c->getLocalBounds());
        rows.push_back (sheetRow (plain, focused, area));
        order.add (name + " (" + juce::String (marked) + ")");

        // A selected button's body has the ring's own colour: its mark must
        // show inside the body, not only where the ring leaves it.
        if (auto* button = dynamic_cast<juce::Button*> (c); button != nullptr && button->getToggleState())
        {
            EXPECT_GE (visiblyDifferentPixels (focused, plain, area.reduced (2)), visibleInnerMarkPixels)
                << name << ", selected, shows its focus only at its rim";
        }

        if (marked < visibleMarkPixels)
        {
            // No mark to see: the keys that press buttons must do nothing here.
            const EditorState before (h);
            peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            peer.handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
            messageloop::deliverPosted();   // a button's click from Return comes as a message
            EXPECT_TRUE (EditorState (h) == before) << "Return or space acted on " << name
                                                   << ", whose focus shows in " << marked << " pixels";
        }

        ASSERT_TRUE (peer.handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey)));
    }

    // Contact sheets of the stops in Tab order, a dozen to a sheet.
    for (size_t i = 0; i < rows.size(); i += 12)
        kittest::saveScreenshot (stack ({ rows.begin() + (long) i, rows.begin() + (long) juce::jmin (i + 12, rows.size()) }),
                                 sheetName + "-" + juce::String ((int) i / 12 + 1));

    // The walk went round every focusable component once and came back.
    EXPECT_EQ (visited, all) << "the stops, with their marked pixels: " << order.joinIntoString (", ");
}

TEST (EditorFocus, EveryStopOfTheTabOrderShowsItsFocusOrIgnoresReturnAndSpace)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("tab order.wav", 2.0)));
    editortest::showOnDesktop (*h.editor);

    // At the design size and at the smallest the window can be made.
    for (const auto& [width, height] : { std::pair { 976, 776 }, std::pair { 586, 466 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        h.editor->setSize (width, height);
        walkTabOrder (h, "editor-focus-tab-order-" + juce::String (width));
    }
}

//==============================================================================
/** The editor with a sample in a real window: alone on the desktop, or inside
    a host's window as the VST3 wrapper puts it. */
struct FocusScene
{
    explicit FocusScene (bool inHostWindow)
    {
        EXPECT_TRUE (h.load (editortest::writeLoopFile ("focus.wav", 2.0)));

        if (inHostWindow)
            host = std::make_unique<editortest::HostWindow> (*h.editor);
        else
            editortest::showOnDesktop (*h.editor);
    }

    OndelEditor& editor()              { return *h.editor; }
    juce::Component& window()          { return *editor().getTopLevelComponent(); }
    juce::ComponentPeer& peer()        { return *window().getPeer(); }

    juce::Slider& knob (const juce::String& id)
    {
        return dynamic_cast<qx::KnobWithLabel&> (*editor().getControl (id)).slider;
    }

    /** The window's Tab order, as Tab walks it. */
    std::vector<juce::Component*> stops()
    {
        return editor().createKeyboardFocusTraverser()->getAllComponents (&editor());
    }

    bool isStop (juce::Component* c)
    {
        const auto all = stops();
        return c != nullptr && std::find (all.begin(), all.end(), c) != all.end();
    }

    void clickCentre (juce::Component& c)      { editortest::click (c, c.getLocalBounds().getCentre().toFloat()); }

    void dragUp (juce::Component& c)
    {
        const auto from = c.getLocalBounds().getCentre().toFloat();
        editortest::pressAlong (c, { from, from.translated (0.0f, -10.0f), from.translated (0.0f, -20.0f) });
    }

    EditorHarness h;
    std::unique_ptr<editortest::HostWindow> host;   // goes first, leaving the editor to the harness
};

/** The window now and with the focus taken off everything (then put back),
    and how many pixels tell the two apart: the focus mark. */
struct FocusMark
{
    explicit FocusMark (FocusScene& s)
    {
        juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
        now = editortest::render (s.editor());
        juce::Component::unfocusAllComponents();
        plain = editortest::render (s.editor());

        if (focused != nullptr)
            focused->grabKeyboardFocus();

        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused.getComponent());
        pixels = visiblyDifferentPixels (now, plain);
    }

    juce::Image now, plain;
    int pixels = 0;
};

/** A row of the contact sheet with what happened written beside it. */
juce::Image labelled (const juce::Image& row, const juce::String& text)
{
    constexpr int textWidth = 440;
    auto out = kittest::blankImage (row.getWidth() + textWidth, juce::jmax (row.getHeight(), 24), juce::Colours::black);
    juce::Graphics g (out);
    g.drawImageAt (row, 0, 0);
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawFittedText (text, row.getWidth() + 12, 0, textWidth - 16, out.getHeight(), juce::Justification::centredLeft, 3);
    return out;
}

/** Return and space in the window: neither is used, so the host gets them,
    and neither changes anything (no dialog, no value, no page). */
void expectReturnAndSpaceReachTheHost (FocusScene& s)
{
    const EditorState before (s.h);
    EXPECT_FALSE (editortest::press (s.window(), juce::KeyPress (juce::KeyPress::returnKey))) << "Return was used";
    EXPECT_FALSE (editortest::press (s.window(), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '))) << "space was used";
    messageloop::deliverPosted();   // a button's click from Return comes as a message
    EXPECT_TRUE (EditorState (s.h) == before) << "Return or space changed something";
}

enum class Then
{
    noControlFocused,    // no control has the focus, none shows a mark
    knobTakesArrows,     // the knob has the focus, shows it, and the up arrow turns it
    firstStopFocused,    // Tab's first stop has the focus and shows it
    lastStopFocused      // Tab's last stop has the focus and shows it
};

struct FocusCase
{
    const char* what;
    std::function<void (FocusScene&)> act;
    Then then;
    const char* knob = "";
    const char* pressed = "";   // the control the case presses, shown on the sheet while nothing has the focus
};

void gainFocus (FocusScene& s)           { s.peer().handleFocusGain(); }
void clickBackground (FocusScene& s)     { editortest::click (s.editor(), editortest::backgroundPoint (s.editor())); }
void clickWaveform (FocusScene& s)       { s.clickCentre (s.editor().getWaveform()); }
void clickInfoText (FocusScene& s)       { s.clickCentre (*s.editor().getSourceBar().getWidget ("info")); }
void clickGlide (FocusScene& s)          { s.clickCentre (s.knob ("glide")); }
/** A control by its parameter, or a widget of the source bar by its item. */
juce::Component& control (FocusScene& s, const juce::String& id)
{
    auto* c = s.editor().getControl (id);
    c = c != nullptr ? c : s.editor().getSourceBar().getWidget (id);
    EXPECT_NE (c, nullptr) << "no control " << id;
    return c != nullptr ? *c : s.editor();
}

void clickRandom (FocusScene& s)         { s.clickCentre (control (s, "random")); }
void clickSync (FocusScene& s)           { s.clickCentre (control (s, "sync")); }

/** Lets a menu the click opened (it opens a moment later) come up, then closes it. */
void closeMenus()
{
    messageloop::deliverPosted();
    juce::PopupMenu::dismissAllActiveMenus();
    messageloop::deliverPosted();
}

void clickDelayTime (FocusScene& s)
{
    s.clickCentre (control (s, "delayTime"));
    EXPECT_TRUE (anyMenuOpen (s.editor())) << "the click opened no menu";
    closeMenus();
}

void clickPadC1 (FocusScene& s)
{
    auto& pads = s.editor().getPads();
    editortest::click (pads, pads.getPadBounds (0).getCentre());   // the lowest pad, note 36
}

void clickGainCaption (FocusScene& s)
{
    auto& cell = *s.editor().getControl ("gain");
    auto& caption = dynamic_cast<qx::KnobWithLabel&> (cell).label;   // holds no mouse: the press goes to the cell
    editortest::click (cell, caption.getBounds().getCentre().toFloat());
}

void pressTab (FocusScene& s, bool shift)
{
    const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
    EXPECT_TRUE (editortest::press (s.window(), juce::KeyPress (juce::KeyPress::tabKey, mods, 0)));
}

const FocusCase focusCases[] {
    { "the window gains the focus", gainFocus, Then::noControlFocused },
    { "a click on the background", clickBackground, Then::noControlFocused },
    { "a click on the waveform", clickWaveform, Then::noControlFocused },
    { "a click on pad C1", clickPadC1, Then::noControlFocused },
    { "a click on the sample's info text", clickInfoText, Then::noControlFocused },
    { "Glide clicked, then a click on the background", [] (FocusScene& s) { clickGlide (s); clickBackground (s); }, Then::noControlFocused },
    { "Glide clicked, then a click on the waveform", [] (FocusScene& s) { clickGlide (s); clickWaveform (s); }, Then::noControlFocused },
    { "Glide clicked, then a click on pad C1", [] (FocusScene& s) { clickGlide (s); clickPadC1 (s); }, Then::noControlFocused },
    { "the window loses and regains the focus after a click on the waveform",
      [] (FocusScene& s) { clickWaveform (s); s.peer().handleFocusLoss(); s.peer().handleFocusGain(); }, Then::noControlFocused },
    { "a drag on Pitch", [] (FocusScene& s) { s.dragUp (s.knob ("pitch")); }, Then::knobTakesArrows, "pitch" },
    { "a drag on Gain", [] (FocusScene& s) { s.dragUp (s.knob ("gain")); }, Then::knobTakesArrows, "gain" },
    { "a click on Gain", [] (FocusScene& s) { s.clickCentre (s.knob ("gain")); }, Then::knobTakesArrows, "gain" },
    { "a click on Gain's caption", clickGainCaption, Then::knobTakesArrows, "gain" },
    { "Glide clicked, then a drag on Pitch", [] (FocusScene& s) { clickGlide (s); s.dragUp (s.knob ("pitch")); }, Then::knobTakesArrows, "pitch" },
    { "a click on Random", clickRandom, Then::noControlFocused, "", "random" },
    { "a click on the Sync switch", clickSync, Then::noControlFocused, "", "sync" },
    { "a click on the delay Time menu, then the menu closed", clickDelayTime, Then::noControlFocused, "", "delayTime" },
    { "Random chosen by Tab, then clicked",
      [] (FocusScene& s) { control (s, "random").grabKeyboardFocus(); clickRandom (s); }, Then::noControlFocused, "", "random" },
    { "Glide clicked, then a click on the Sync switch", [] (FocusScene& s) { clickGlide (s); clickSync (s); },
      Then::noControlFocused, "", "sync" },
    { "a click on Random, then Tab", [] (FocusScene& s) { clickRandom (s); pressTab (s, false); }, Then::firstStopFocused },
    { "the window gains the focus, then Tab", [] (FocusScene& s) { gainFocus (s); pressTab (s, false); }, Then::firstStopFocused },
    { "a click on the waveform, then shift-Tab", [] (FocusScene& s) { clickWaveform (s); pressTab (s, true); }, Then::lastStopFocused },
};

/** Checks what the case leaves, and adds to the sheet the focused stop (or
    the pressed control, or "Load", where focus nobody chose used to go)
    without and with the focus. */
void check (FocusScene& s, const FocusCase& c, std::vector<juce::Image>& sheet)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto focusedName = focused != nullptr ? describe (*focused, s.editor()) : juce::String ("nothing");
    const auto onStop = s.isStop (focused);
    auto* shown = onStop ? focused : &control (s, *c.pressed != 0 ? c.pressed : "load");
    const auto addToSheet = [&] (const FocusMark& mark)
    {
        const auto area = s.editor().getLocalArea (shown, shown->getLocalBounds());
        sheet.push_back (labelled (sheetRow (mark.plain, mark.now, area),
                                   juce::String (c.what) + ": " + (onStop ? focusedName : "no control") + " has the focus"));
    };

    switch (c.then)
    {
        case Then::noControlFocused:
        {
            EXPECT_FALSE (s.isStop (focused)) << focusedName << " has the focus";
            expectReturnAndSpaceReachTheHost (s);
            const FocusMark mark (s);
            EXPECT_LT (mark.pixels, visibleMarkPixels);
            addToSheet (mark);
            break;
        }

        case Then::knobTakesArrows:
        {
            auto& knob = s.knob (c.knob);
            EXPECT_EQ (focused, &knob) << focusedName << " has the focus";
            expectReturnAndSpaceReachTheHost (s);
            const FocusMark mark (s);
            EXPECT_GE (mark.pixels, visibleMarkPixels);
            addToSheet (mark);

            const auto value = knob.getValue();
            EXPECT_TRUE (editortest::press (s.window(), juce::KeyPress (juce::KeyPress::upKey)));
            EXPECT_GT (knob.getValue(), value) << "the up arrow left the knob where it was";
            break;
        }

        case Then::firstStopFocused:
        case Then::lastStopFocused:
        {
            const auto all = s.stops();
            ASSERT_FALSE (all.empty());
            auto* expected = c.then == Then::firstStopFocused ? all.front() : all.back();
            EXPECT_EQ (focused, expected) << focusedName << " has the focus, not " << describe (*expected, s.editor());
            const FocusMark mark (s);
            EXPECT_GE (mark.pixels, visibleMarkPixels);
            addToSheet (mark);
            break;
        }
    }
}

TEST (EditorFocus, OnlyTheKnobsTheUserTouchesAndTabTakeTheFocusFromAClickOrTheWindow)
{
    for (const auto inHostWindow : { false, true })
    {
        std::vector<juce::Image> sheet;

        for (const auto& c : focusCases)
        {
            SCOPED_TRACE (juce::String (c.what) + (inHostWindow ? ", in a host's window" : ", the editor alone on the desktop"));
            FocusScene s (inHostWindow);
            ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
            c.act (s);
            check (s, c, sheet);
        }

        kittest::saveScreenshot (stack (sheet), inHostWindow ? "editor-focus-after-input-host-window" : "editor-focus-after-input");
    }
}
//==============================================================================
/** Every button and menu of the window, in the order of its tree. The pad
    grid's own buttons, which turn the page and take no keys at all, are left
    out, as are the pads (the cases above click one). */
std::vector<juce::Component*> buttonsAndMenus (OndelEditor& e)
{
    std::vector<juce::Component*> found;
    forEachDescendant (e, [&] (juce::Component& c)
    {
        if ((dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
            && ! e.getPads().isParentOf (&c))
            found.push_back (&c);
    });
    return found;
}

/** Who had the focus when a button or menu was clicked. */
enum class Before
{
    nobody,          // the window as it opened
    itselfByTab,     // the control itself, chosen by Tab
    knobByClick      // a knob the user clicked
};

TEST (EditorFocus, AClickOnAButtonOrMenuLeavesNoControlTheFocusAndReturnAndSpaceDoNothing)
{
    const auto count = [] { FocusScene s (false); return buttonsAndMenus (s.editor()).size(); }();
    ASSERT_GT (count, 30u);
    juce::StringArray pressedAgain;
    int clicked = 0;

    for (const auto inHostWindow : { false, true })
    {
        for (size_t i = 0; i < count; ++i)
        {
            FocusScene s (inHostWindow);
            auto& control = *buttonsAndMenus (s.editor())[i];
            const auto name = describe (control, s.editor());
            SCOPED_TRACE (name + (inHostWindow ? ", in a host's window" : ", the editor alone on the desktop"));

            // Load is the one control whose click opens a window of its own (the
            // file dialog); Clean is a button of the same kind, and is clicked.
            if (control.getName() == "load")
                continue;

            clicked += inHostWindow ? 0 : 1;

            // Still a Tab stop: the keys reach it when the user asks.
            EXPECT_TRUE (s.isStop (&control)) << "Tab passes " << name << " by";

            for (const auto before : { Before::nobody, Before::itselfByTab, Before::knobByClick })
            {
                SCOPED_TRACE (before == Before::nobody ? "nothing focused before" :
                              before == Before::itselfByTab ? "the control chosen by Tab before" : "Glide clicked before");

                if (before == Before::itselfByTab)
                    control.grabKeyboardFocus();
                else if (before == Before::knobByClick)
                    clickGlide (s);

                ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent() == nullptr, before == Before::nobody);

                // A menu's middle is its text, a child; its arrow end is the box
                // itself (a case above clicks the middle).
                const auto bounds = control.getLocalBounds().toFloat();
                const auto at = dynamic_cast<juce::ComboBox*> (&control) != nullptr
                                    ? juce::Point { bounds.getRight() - 2.0f, bounds.getCentreY() }
                                    : bounds.getCentre();
                auto* hit = s.window().getComponentAt (s.window().getLocalPoint (&control, at).roundToInt());
                ASSERT_TRUE (hit == &control || control.isParentOf (hit)) << "the click would land elsewhere";
                editortest::click (control, at);
                closeMenus();

                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                EXPECT_FALSE (s.isStop (focused)) << (focused != nullptr ? describe (*focused, s.editor()) : juce::String())
                                                   << " has the focus after the click";

                const EditorState state (s.h);
                const auto returnUsed = editortest::press (s.window(), juce::KeyPress (juce::KeyPress::returnKey));
                const auto spaceUsed = editortest::press (s.window(), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
                messageloop::deliverPosted();   // a button's click from Return comes as a message, a menu opens later
                const auto changed = ! (EditorState (s.h) == state);
                EXPECT_FALSE (returnUsed || spaceUsed || changed) << "Return " << (returnUsed ? "was" : "was not") << " used, space "
                                                                   << (spaceUsed ? "was" : "was not") << ", and they "
                                                                   << (changed ? "changed something" : "changed nothing");
                if (changed)
                    pressedAgain.addIfNotAlreadyThere (name);

                closeMenus();
            }
        }
    }

    EXPECT_TRUE (pressedAgain.isEmpty()) << "Return or space pressed " << pressedAgain.size() << " of " << clicked
                                         << " buttons and menus again after a click: " << pressedAgain.joinIntoString (", ");
}
} // namespace
