#include "editor/OndelEditor.h"
#include "kit/KnobWithLabel.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/RecordingWindow.h"
#include "tests/kit/WidgetTestSupport.h"

#include <cstring>

// What the 33 ms poll asks a window to repaint while slices play: only what
// changed, painted exactly as a whole repaint would, and nothing while the
// window is minimised or its host has unmapped it.
namespace
{
using editortest::EditorHarness;
using editortest::RecordingPeer;
using editortest::RecordingWindow;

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

/** The part of a region inside a component of the window. */
juce::RectangleList<int> partIn (const juce::RectangleList<int>& region, const juce::Component& c)
{
    auto part = region;
    part.clipTo (c.getBounds());
    return part;
}

TEST (EditorRepaint, PlayingRepaintsOnlyWhatChangedAndPaintsItAsAWholeRepaint)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("repaint_120bpm.wav")));
    h.processor.swapSlices (0, 3);
    h.deliver();
    h.processor.selectedSlice.store (1);

    // Window sizes and physical pixel scales, fractional ones among them; at
    // 0.6 and 1.5 the waveform starts halfway into a physical pixel.
    const struct { float size, scale; bool waveformOnWholePixels; } cases[] {
        { 0.6f, 1.0f, true }, { 1.0f, 1.0f, true }, { 1.5f, 1.0f, true }, { 1.0f, 1.25f, true },
        { 1.0f, 1.5f, true }, { 0.6f, 1.5f, false }, { 1.0f, 2.0f, true } };

    for (auto [size, scale, waveformOnWholePixels] : cases)
    {
        SCOPED_TRACE (juce::String (size) + " " + juce::String (scale));
        h.editor->setSize (juce::roundToInt (976.0f * size), juce::roundToInt (776.0f * size));
        RecordingWindow window (*h.editor, scale);
        auto& peer = window.peer();
        const auto& pads = h.editor->getPads();

        play (h, 0.2f, { 2 });
        peer.performAnyPendingRepaintsNow();
        ASSERT_TRUE (samePixels (peer.window, kittest::renderComponent (*h.editor, juce::Colours::magenta, scale)));
        EXPECT_EQ (h.editor->getWaveform().isBarLayerPixelAligned(), waveformOnWholePixels);

        // The line moves, slice 2 stops and slice 5 starts: outside the pad
        // grid only the strips of the old and new line and the two ticks
        // (rows of the waveform off whole pixels), inside it the two pads.
        play (h, 0.61f, { 5 });
        auto outside = peer.dirty;
        outside.subtract (pads.getBounds());
        EXPECT_GT (areaOf (outside), 0);
        EXPECT_LT (areaOf (outside), waveformOnWholePixels ? (juce::int64) h.editor->getWidth() * h.editor->getHeight() / 100
                                                           : (juce::int64) h.editor->getWaveform().getWidth() * h.editor->getWaveform().getHeight());
        EXPECT_LT (areaOf (partIn (peer.dirty, pads)), (juce::int64) pads.getWidth() * pads.getHeight() / 6);

        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, kittest::renderComponent (*h.editor, juce::Colours::magenta, scale)));

        // Pads in the first and the last column (slices 0 and 3 swapped places).
        play (h, 0.9f, { 0, 3, 7 });
        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, kittest::renderComponent (*h.editor, juce::Colours::magenta, scale)));

        // The line leaving the view clears it, and nothing changing repaints nothing.
        play (h, -1.0f, {});
        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, kittest::renderComponent (*h.editor, juce::Colours::magenta, scale)));
        play (h, -1.0f, {});
        EXPECT_TRUE (peer.dirty.isEmpty());
    }
}

TEST (EditorRepaint, ASliceStartingOrStoppingRepaintsItsPadAndAPixel)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("one_pad_120bpm.wav")));
    h.processor.swapSlices (0, 3);
    h.deliver();
    RecordingWindow window (*h.editor);
    auto& peer = window.peer();
    const auto& pads = h.editor->getPads();
    play (h, -1.0f, {});
    peer.performAnyPendingRepaintsNow();

    // A slice and the cell of the pad that plays it.
    for (auto [slice, cell] : { std::pair { 5, 5 }, std::pair { 0, 3 }, std::pair { 3, 0 }, std::pair { 14, 14 } })
    {
        SCOPED_TRACE (slice);
        const auto pad = pads.getPadBounds (cell).getSmallestIntegerContainer() + pads.getPosition();

        for (auto active : { true, false })
        {
            play (h, -1.0f, active ? std::initializer_list<int> { slice } : std::initializer_list<int> {});
            const auto part = partIn (peer.dirty, pads);

            EXPECT_TRUE (part.containsRectangle (pad)) << part.getBounds().toString();
            EXPECT_LE (areaOf (part), (juce::int64) (pad.getWidth() + 2) * (pad.getHeight() + 2) + 1);
            peer.performAnyPendingRepaintsNow();
        }
    }
}

#if JUCE_LINUX
/** A connection of the test's own to the X server, for a host's window with
    a child in it, as a host embeds an editor; Xlib is loaded at run time. */
struct HostWindows
{
    HostWindows()
    {
        if (x11 == nullptr || (display = call<void* (*) (const char*)> ("XOpenDisplay") (nullptr)) == nullptr)
            return;

        const auto root = call<unsigned long (*) (void*)> ("XDefaultRootWindow") (display);
        const auto create = call<unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)> ("XCreateSimpleWindow");
        host = create (display, root, 0, 0, 400, 300, 0, 0, 0);
        child = create (display, host, 0, 0, 400, 300, 0, 0, 0);
        map (child, true);
        map (host, true);
    }

    ~HostWindows()
    {
        if (display != nullptr)
        {
            call<int (*) (void*, unsigned long)> ("XDestroyWindow") (display, host);
            call<int (*) (void*)> ("XCloseDisplay") (display);
        }
    }

    /** Maps or unmaps a window, and waits until the server has done it. */
    void map (unsigned long window, bool shouldBeMapped)
    {
        call<int (*) (void*, unsigned long)> (shouldBeMapped ? "XMapWindow" : "XUnmapWindow") (display, window);
        call<int (*) (void*, int)> ("XSync") (display, 0);
    }

    template <typename Function>
    Function call (const char* name) { return reinterpret_cast<Function> (dlsym (x11, name)); }

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    void* display = nullptr;
    unsigned long host = 0, child = 0;
};
#endif

TEST (EditorRepaint, NothingWhileTheWindowIsMinimisedOrItsHostUnmappedButTheValuesAreTakenOver)
{
    for (auto unmapped : { false, true })
    {
        SCOPED_TRACE (unmapped ? "host unmapped" : "minimised");
        EditorHarness h;
        ASSERT_TRUE (h.load (editortest::writeLoopFile ("hidden_120bpm.wav")));
        RecordingWindow window (*h.editor);
        auto& peer = window.peer();

       #if JUCE_LINUX
        HostWindows x;

        if (unmapped)
        {
            ASSERT_NE (x.display, nullptr) << "no X display";
            peer.nativeHandle = (void*) x.child;
        }
       #else
        if (unmapped)
            continue;
       #endif

        play (h, 0.2f, { 2 });
        peer.performAnyPendingRepaintsNow();

        // Shown, a change asks for a repaint.
        play (h, 0.3f, { 2 });
        EXPECT_FALSE (peer.dirty.isEmpty());
        peer.performAnyPendingRepaintsNow();

        if (unmapped)
        {
           #if JUCE_LINUX
            x.map (x.host, false);
           #endif
            ASSERT_TRUE (h.editor->isShowing());   // the framework does not notice
        }
        else
        {
            peer.setMinimised (true);
            ASSERT_FALSE (h.editor->isShowing());
        }

        h.processor.selectedSlice.store (4);
        h.processor.forcedFxShown[2].store (true);
        play (h, 0.7f, { 4, 6 });
        EXPECT_TRUE (peer.dirty.isEmpty()) << peer.dirty.getBounds().toString();

        EXPECT_EQ (h.editor->getWaveform().selectedSlice, 4);
        EXPECT_EQ (h.editor->getPads().selectedSlice, 4);
        EXPECT_FLOAT_EQ (h.editor->getWaveform().playPosition, 0.7f);
        EXPECT_TRUE ((bool) h.editor->getFxButton (2)->getProperties()["lit"]);
    }
}

TEST (EditorRepaint, AHeldPadIsReleasedOnceTheHostUnmapsTheWindow)
{
   #if JUCE_LINUX
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("held_120bpm.wav")));
    RecordingWindow window (*h.editor);
    HostWindows x;
    ASSERT_NE (x.display, nullptr) << "no X display";
    window.peer().nativeHandle = (void*) x.child;

    auto& pads = h.editor->getPads();
    const auto at = pads.getPadBounds (2).getCentre();
    pads.mouseDown (widgettest::mouseEvent (pads, at, widgettest::plainButton(), 1, at));

    // Shown, the press holds from tick to tick.
    h.editor->timerCallback();
    EXPECT_EQ (pads.pressedPad, 2);
    EXPECT_TRUE (h.processor.keyboardState.isNoteOn (1, 38));

    // Unmapped, its mouse-up goes to whatever window is under the pointer.
    x.map (x.host, false);
    ASSERT_TRUE (h.editor->isShowing());
    h.editor->timerCallback();
    EXPECT_EQ (pads.pressedPad, -1);
    EXPECT_EQ (h.editor->getPadNote (2), -1);
    EXPECT_FALSE (h.processor.keyboardState.isNoteOn (1, 38));
   #else
    GTEST_SKIP() << "the host's windows here are X windows";
   #endif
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

TEST (EditorRepaint, AltOverARestingVariedKnobSwitchesItsReadoutOnScreen)
{
    EditorHarness h;
    auto& knob = dynamic_cast<qx::KnobWithLabel&> (*h.editor->getControl ("cutoff"));
    knob.slider.rangeSetter (0.25f);
    knob.slider.timerCallback();
    const auto valueText = knob.slider.getTextFromValue (knob.slider.getValue());

    RecordingWindow window (*h.editor);
    auto& peer = window.peer();

    // The mouse comes to rest on the knob and stays there.
    const auto onKnob = h.editor->getLocalPoint (&knob.slider, knob.slider.getLocalBounds().getCentre()).toFloat();
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onKnob, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    ASSERT_TRUE (knob.slider.isMouseOverOrDragging());
    peer.performAnyPendingRepaintsNow();
    const auto showingValue = peer.window.createCopy();

    // The keys change as the windowing system reports them, the mouse still.
    const RecordingPeer::ReportedModifierKeys keys;
    const struct { juce::ModifierKeys keys; juce::String readout, shot; } steps[] {
        { juce::ModifierKeys (juce::ModifierKeys::altModifier), juce::String (juce::CharPointer_UTF8 ("Vary \xc2\xb1" "25 %")), "alt" },
        { juce::ModifierKeys(), valueText, "released" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.readout);
        juce::ModifierKeys::currentModifiers = step.keys;
        peer.handleModifierKeysChange();
        EXPECT_EQ (knob.getValueText(), step.readout);

        peer.performAnyPendingRepaintsNow();
        EXPECT_TRUE (samePixels (peer.window, editortest::render (*h.editor)));
        EXPECT_EQ (samePixels (peer.window, showingValue), step.readout == valueText);
        kittest::saveScreenshot (peer.window.getClippedImage (knob.getBounds()), "editor-knob-readout-" + step.shot);
    }
}

} // namespace
