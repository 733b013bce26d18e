#include "editor/OndelEditor.h"

#include "tests/editor/EditorTestSupport.h"

#include <cstring>

// What the 33 ms poll asks a window to repaint while slices play: only what
// changed, painted exactly as a whole repaint would, and nothing while the
// window is minimised. The window is a component whose peer, instead of a
// platform window, records the requested regions and paints them into one
// image, as a window's repaint manager does.
namespace
{
using editortest::EditorHarness;

class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    void repaint (const juce::Rectangle<int>& area) override { dirty.add (area.getIntersection (bounds.withZeroOrigin())); }

    void performAnyPendingRepaintsNow() override
    {
        if (window.getWidth() != bounds.getWidth() || window.getHeight() != bounds.getHeight())
            window = kittest::blankImage (bounds.getWidth(), bounds.getHeight(), juce::Colours::magenta);

        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, dirty);
        handlePaint (context);
        dirty.clear();
    }

    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override                  { return bounds; }
    void setMinimised (bool m) override                               { minimised = m; }
    bool isMinimised() const override                                 { return minimised; }

    void* getNativeHandle() const override                            { return nullptr; }
    void setVisible (bool) override                                   {}
    void setTitle (const juce::String&) override                      {}
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    juce::Point<float> localToGlobal (juce::Point<float> p) override  { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override  { return p - bounds.getPosition().toFloat(); }
    void setFullScreen (bool) override                                {}
    bool isFullScreen() const override                                { return false; }
    void setIcon (const juce::Image&) override                        {}
    bool contains (juce::Point<int> p, bool) const override           { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override         { return {}; }
    juce::BorderSize<int> getFrameSize() const override               { return {}; }
    bool setAlwaysOnTop (bool) override                               { return false; }
    void toFront (bool) override                                      {}
    void toBehind (juce::ComponentPeer*) override                     {}
    bool isFocused() const override                                   { return false; }
    void grabFocus() override                                         {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void setAlpha (float) override                                    {}
    juce::StringArray getAvailableRenderingEngines() override         { return { "Software Renderer" }; }

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;
    juce::Image window;
    bool minimised = false;
};

struct RecordingWindow : juce::Component
{
    explicit RecordingWindow (OndelEditor& editor)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordingWindow() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new RecordingPeer (*this, styleFlags); }

    RecordingPeer& peer() { return *dynamic_cast<RecordingPeer*> (getPeer()); }
};

void play (EditorHarness& h, float position, std::initializer_list<int> active)
{
    for (auto& flag : h.processor.sliceActive)
        flag.store (false);

    for (auto slice : active)
        h.processor.sliceActive[(size_t) slice].store (true);

    h.processor.playhead.store (position);
    h.editor->timerCallback();
}

/** Whether two images of one size hold the same pixels, bit for bit. */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

juce::int64 areaOf (const juce::RectangleList<int>& region)
{
    juce::int64 area = 0;

    for (const auto& r : region)
        area += (juce::int64) r.getWidth() * r.getHeight();

    return area;
}

TEST (EditorRepaint, PlayingRepaintsOnlyWhatChangedAndPaintsItAsAWholeRepaint)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("repaint_120bpm.wav")));
    h.processor.swapSlices (0, 3);
    h.deliver();
    h.processor.selectedSlice.store (1);

    for (auto s : { 0.6f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (s);
        h.editor->setSize (juce::roundToInt (976.0f * s), juce::roundToInt (776.0f * s));
        RecordingWindow window (*h.editor);
        auto& peer = window.peer();

        play (h, 0.2f, { 2 });
        peer.performAnyPendingRepaintsNow();
        ASSERT_TRUE (samePixels (peer.window, editortest::render (*h.editor)));

        // The line moves, slice 2 stops and slice 5 starts.
        play (h, 0.61f, { 5 });
        // Besides the pad grid, only the strips of the old and new line and the two ticks.
        auto dirty = peer.dirty;
        dirty.subtract (h.editor->getPads().getBounds());
        EXPECT_GT (areaOf (dirty), 0);
        EXPECT_LT (areaOf (dirty), (juce::int64) h.editor->getWidth() * h.editor->getHeight() / 100);

        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, editortest::render (*h.editor)));

        // The line leaving the view clears it, and nothing changing repaints nothing.
        play (h, -1.0f, {});
        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, editortest::render (*h.editor)));
        play (h, -1.0f, {});
        EXPECT_TRUE (peer.dirty.isEmpty());
    }
}

TEST (EditorRepaint, NothingWhileTheWindowIsMinimisedButTheValuesAreTakenOver)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("minimised_120bpm.wav")));
    RecordingWindow window (*h.editor);
    auto& peer = window.peer();
    play (h, 0.2f, { 2 });
    peer.performAnyPendingRepaintsNow();

    peer.setMinimised (true);
    ASSERT_FALSE (h.editor->isShowing());

    h.processor.selectedSlice.store (4);
    h.processor.forcedFxShown[2].store (true);
    play (h, 0.7f, { 4, 6 });
    EXPECT_TRUE (peer.dirty.isEmpty()) << peer.dirty.getBounds().toString();

    EXPECT_EQ (h.editor->getWaveform().selectedSlice, 4);
    EXPECT_EQ (h.editor->getPads().selectedSlice, 4);
    EXPECT_FLOAT_EQ (h.editor->getWaveform().playPosition, 0.7f);
    EXPECT_TRUE ((bool) h.editor->getFxButton (2)->getProperties()["lit"]);
}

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
