#pragma once

#include "editor/OndelEditor.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <memory>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

// Shared by the editor's tests: a processor with its editor (never put on the
// desktop), real audio files to load, and renders of the whole window.
namespace editortest
{

/** A processor and an editor on it, destroyed editor first as a host does. */
struct EditorHarness
{
    EditorHarness() : editor (std::make_unique<OndelEditor> (processor)) {}
    ~EditorHarness() { editor.reset(); }

    /** Delivers what the processor posted: re-analysis and change messages. */
    void deliver()
    {
        processor.handleUpdateNowIfNeeded();
        processor.sampleBroadcaster.dispatchPendingMessages();
    }

    /** Loads a file and lets the editor see the new record. */
    bool load (const juce::File& file)
    {
        const auto ok = processor.loadSampleFile (file);
        deliver();
        return ok;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);

        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;

        return *p;
    }

    float raw (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    OndelProcessor processor;
    std::unique_ptr<OndelEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (EditorHarness)
};

/** Something that sounds like a loop: noise bursts on every beat at 120 BPM,
    louder on the downbeats, in both channels. */
inline juce::AudioBuffer<float> makeBeatLoop (double seconds, double sampleRate)
{
    const auto n = (int) (seconds * sampleRate);
    const auto beat = (int) (sampleRate * 0.5);
    juce::AudioBuffer<float> audio (2, n);
    juce::Random random (7);

    for (int i = 0; i < n; ++i)
    {
        const auto inBeat = i % beat;
        const auto downbeat = (i / beat) % 4 == 0;
        const auto envelope = std::exp (-(float) inBeat / (float) (sampleRate * (downbeat ? 0.12 : 0.05)));
        const auto level = (downbeat ? 0.9f : 0.5f) * envelope;
        audio.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f));
        audio.setSample (1, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }

    return audio;
}

/** A 16-bit WAV of makeBeatLoop with exactly this file name, in a folder of its own. */
inline juce::File writeLoopFile (const juce::String& fileName, double seconds = 4.0, double sampleRate = 44100.0)
{
    auto file = fixtures::makeTempFile (fileName);
    EXPECT_TRUE (fixtures::writeAudioFile (file, makeBeatLoop (seconds, sampleRate), sampleRate)) << fileName;
    return file;
}

/** For tests that open windows on the desktop. Hosts, like standalone JUCE apps,
    keep X errors from ending the process; a bare Xvfb has no window manager, so
    some properties JUCE sets on a new window name atoms that do not exist, and
    Xlib's default handler would exit on them. */
inline void keepXErrorsFromEndingTheProcess()
{
   #if JUCE_LINUX
    [[maybe_unused]] static const auto errorsIgnored = []
    {
        using Handler = int (*) (void*, void*);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });

        return true;
    }();
   #endif
}

/** Opens a window on the desktop, a real one under Xvfb. */
inline void showOnDesktop (juce::Component& window)
{
    keepXErrorsFromEndingTheProcess();
    window.setVisible (true);
    window.addToDesktop (0);
}

/** A point of the editor's own background, between the sections, where a
    click lands on the editor itself. */
inline juce::Point<float> backgroundPoint (juce::Component& editor)
{
    for (int y = 4; y < editor.getHeight(); y += 4)
        for (int x = 4; x < editor.getWidth(); x += 4)
            if (editor.getComponentAt (x, y) == &editor)
                return { (float) x, (float) y };

    ADD_FAILURE() << "no background shows between the editor's parts";
    return {};
}

/** The whole editor painted at its current size into an opaque image. */
inline juce::Image render (juce::Component& c)
{
    return kittest::renderComponent (c, juce::Colours::magenta);
}

} // namespace editortest
