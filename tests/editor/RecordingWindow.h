#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

// A window for a component whose peer, instead of a platform window, records
// the regions asked to be repainted and paints them into one image, as the
// Linux peer's repaint manager does: requests in physical pixels, each grown
// to the pixels it touches at the window's scale. The image starts magenta,
// so whatever nothing painted shows.
namespace editortest
{

class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    void repaint (const juce::Rectangle<int>& area) override
    {
        const auto logical = area.getIntersection (bounds.withZeroOrigin());
        dirty.add (logical);
        physicalDirty.add ((logical.toFloat() * scale).getSmallestIntegerContainer());
    }

    void performAnyPendingRepaintsNow() override
    {
        paintedPixels = 0;

        for (const auto& r : physicalDirty)
            paintedPixels += (juce::int64) r.getWidth() * r.getHeight();

        const auto w = juce::roundToInt ((float) bounds.getWidth() * scale);
        const auto h = juce::roundToInt ((float) bounds.getHeight() * scale);

        if (window.getWidth() != w || window.getHeight() != h)
        {
            window = juce::Image (juce::Image::ARGB, w, h, true);
            window.clear (window.getBounds(), juce::Colours::magenta);
        }

        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, physicalDirty);
        context.addTransform (juce::AffineTransform::scale (scale));
        handlePaint (context);
        dirty.clear();
        physicalDirty.clear();
    }

    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override                  { return bounds; }
    void setMinimised (bool m) override                               { minimised = m; }
    bool isMinimised() const override                                 { return minimised; }

    void* getNativeHandle() const override                            { return nativeHandle; }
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

    /** While it lives, asking for the modifier keys "in real time" answers with
        the keys a test put in juce::ModifierKeys::currentModifiers, as the Linux
        peer does; the Windows one would read the real keyboard instead. */
    struct ReportedModifierKeys
    {
        ReportedModifierKeys()
            : saved (std::exchange (getNativeRealtimeModifiers, [] { return juce::ModifierKeys::currentModifiers; }))
        {
        }

        ~ReportedModifierKeys()
        {
            getNativeRealtimeModifiers = saved;
            juce::ModifierKeys::currentModifiers = {};
        }

        std::function<juce::ModifierKeys()> saved;
    };

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty, physicalDirty;   // logical and physical pixels
    juce::Image window;
    juce::int64 paintedPixels = 0;   // by the last performAnyPendingRepaintsNow
    float scale = 1.0f;
    bool minimised = false;
    void* nativeHandle = nullptr;   // an X window of the test's own, where it needs one
};

struct RecordingWindow : juce::Component
{
    explicit RecordingWindow (juce::Component& editor, float physicalScale = 1.0f)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        addToDesktop (0);
        peer().scale = physicalScale;
        setVisible (true);
    }

    ~RecordingWindow() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new RecordingPeer (*this, styleFlags); }

    RecordingPeer& peer() { return *dynamic_cast<RecordingPeer*> (getPeer()); }
};

} // namespace editortest
