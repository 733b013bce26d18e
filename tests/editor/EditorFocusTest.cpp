#include "editor/OndelEditor.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessageLoop.h"

// Keyboard focus in the whole window: every stop of the Tab order either
// shows plainly that it has the focus, or takes neither Return nor space.
namespace
{
using editortest::EditorHarness;

/** Pixels at least this far apart in some channel tell apart at a glance. */
constexpr int visibleChannelStep = 40;

/** A focus mark is a ring or an outline: dozens of pixels, never one or two. */
constexpr int visibleMarkPixels = 40;

int visiblyDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += kittest::colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) >= visibleChannelStep ? 1 : 0;

    return n;
}

/** What a key could change: parameters, vary ranges, the sample, selection, page, dialog. */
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
    }

    bool operator== (const EditorState& o) const
    {
        return values == o.values && varyAmounts == o.varyAmounts && record == o.record && path == o.path
            && order == o.order && selectedSlice == o.selectedSlice && page == o.page && dialogOpen == o.dialogOpen;
    }

    std::vector<float> values, varyAmounts;
    const void* record = nullptr;
    juce::String path;
    std::vector<int> order;
    int selectedSlice = 0, page = 0;
    bool dialogOpen = false;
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
        rows.push_back (sheetRow (plain, focused, e.getLocalArea (c, c->getLocalBounds())));
        order.add (name + " (" + juce::String (marked) + ")");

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
} // namespace
