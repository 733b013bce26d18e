#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "HostedParameters.h"
#include "PluginHost.h"
#include "XDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <functional>

namespace ondel::host
{
namespace
{

// The editor's design size, and the centre of the performance section's "Half"
// toggle in it (editor/EditorLayout.cpp places it at 354, 367, 47 x 22): a click
// there switches the instance's "Half Time" on or off.
constexpr int designWidth = 976;
const juce::Point<int> toggleCentre { 377, 378 };
const juce::String toggleParameter { "Half Time" };
const juce::String toggleName { "Half" };

// Waiting ends as soon as what is waited for happens; this only bounds a
// machine too loaded to manage in time.
constexpr double patienceSeconds = 30.0;

// The backdrop and the labels alone give hundreds.
constexpr int fewestColours = 64;

/** Runs the message loop, which also serves the file descriptors the plug-in
    registered with the host's run loop, until the condition holds or the time
    is up. */
bool runMessagesUntil (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** One instance with its editor in a top-level window of the host's, as a DAW
    opens a plug-in's window. */
class EditorWindow
{
public:
    EditorWindow (juce::String nameToUse, juce::AudioPluginInstance& instanceToUse)
        : name (std::move (nameToUse)), instance (instanceToUse)
    {
    }

    ~EditorWindow()   { close(); }

    juce::Result open (juce::Point<int> topLeft)
    {
        toggle = HostedParameters (instance).findByName (toggleParameter);

        if (toggle == nullptr)
            return juce::Result::fail ("the plug-in has no \"" + toggleParameter + "\" parameter");

        editor.reset (instance.createEditor());

        if (editor == nullptr)
            return juce::Result::fail ("the plug-in made no editor");

        window.setOpaque (true);
        window.setTopLeftPosition (topLeft);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        window.addAndMakeVisible (*editor);
        return juce::Result::ok();
    }

    /** Waits until the plug-in has painted its window: from then on it takes input. */
    juce::Result waitUntilPainted()
    {
        int colours = 0;

        if (runMessagesUntil ([&] { return (colours = countColours (grabScreen (window))) >= fewestColours; }, patienceSeconds))
            return juce::Result::ok();

        return juce::Result::fail ("the " + name + " editor's window shows " + juce::String (colours)
                                   + " colours: the plug-in painted nothing into it");
    }

    /** Clicks the toggle through the X server and waits until the instance's
        parameter follows; what follows the word "after" describes the moment. */
    juce::Result clickToggle (const juce::String& moment)
    {
        // A host may open the editor at another scale; its aspect stays.
        const auto scale = (float) editor->getWidth() / (float) designWidth;
        const auto point = window.getScreenPosition() + (toggleCentre.toFloat() * scale).roundToInt();
        const auto before = toggle->getValue();
        const auto clicked = clickOnScreen (point);

        if (clicked.failed())
            return clicked;

        if (! runMessagesUntil ([&] { return std::abs (toggle->getValue() - before) > 0.5f; }, patienceSeconds))
            return juce::Result::fail ("after " + moment + ", a click on the " + name + " editor's \"" + toggleName
                                       + "\" toggle (screen " + point.toString() + ") left \"" + toggleParameter
                                       + "\" at " + juce::String (before) + " for " + juce::String (patienceSeconds, 0)
                                       + " s: the editor takes no input");

        printLine ("after " + moment + ": a click in the " + name + " editor set \"" + toggleParameter + "\" from "
                   + juce::String (before) + " to " + juce::String (toggle->getValue()));
        return juce::Result::ok();
    }

    /** As a DAW closes a plug-in's window: the editor goes, then the window. */
    void close()
    {
        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }

        window.removeFromDesktop();
    }

    int getWidth() const   { return window.getWidth(); }

    const juce::String name;

private:
    juce::AudioPluginInstance& instance;
    juce::AudioProcessorParameter* toggle = nullptr;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

} // namespace

int runTwoEditors (const juce::StringArray& words)
{
    Arguments arguments;
    auto result = Arguments::parse (words, { "close" }, {}, arguments);

    if (result.failed())
        return reportUsageError ("two-editors: " + result.getErrorMessage());

    const auto closing = arguments.getValue ("close", "first");

    if (arguments.getNumPositional() != 1 || (closing != "first" && closing != "second"))
        return reportUsageError ("two-editors needs the bundle: OndelHost two-editors <bundle.vst3> [--close first|second]");

    const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (screen == nullptr)
        return reportFailure ("two-editors needs a display (run it under xvfb-run)");

    ignoreXErrors();

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> first, second;
    result = host.openAndCreateInstance (arguments.getPositional (0), 48000.0, 512, first);

    if (result.wasOk())
        result = host.createInstance (48000.0, 512, second);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    {
        EditorWindow windows[] { { "first", *first }, { "second", *second } };
        auto& closed = closing == "first" ? windows[0] : windows[1];
        auto& kept = closing == "first" ? windows[1] : windows[0];

        // Side by side, so that neither window covers the other's toggle.
        result = windows[0].open ({ 0, 0 });

        if (result.wasOk())
            result = windows[1].open ({ windows[0].getWidth() + 16, 0 });

        if (result.wasOk() && screen->totalArea.getWidth() < 2 * windows[0].getWidth() + 16)
            result = juce::Result::fail ("the screen (" + screen->totalArea.toString() + ") cannot hold both editors "
                                         "side by side: run it under xvfb-run -s \"-screen 0 2048x1024x24\"");

        for (auto& window : windows)
            if (result.wasOk())
                result = window.waitUntilPainted();

        // Both take input while both are open: the click lands on the toggle.
        for (auto& window : windows)
            if (result.wasOk())
                result = window.clickToggle ("both editors opened");

        if (result.wasOk())
        {
            closed.close();
            printLine ("closed the " + closed.name + " editor");
            result = kept.clickToggle ("the " + closed.name + " editor closed");
        }
    }

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLine ("the " + juce::String (closing == "first" ? "second" : "first") + " editor still takes input");
    return exitSuccess;
}

} // namespace ondel::host

#else

namespace ondel::host
{
int runTwoEditors (const juce::StringArray&)
{
    return reportFailure ("two-editors clicks through the X server and runs on Linux only");
}
} // namespace ondel::host

#endif
