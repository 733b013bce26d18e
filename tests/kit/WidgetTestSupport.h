/*
 * Supplies helpers for widget tests: a click that also delivers posted messages, modifier sets for
 * left-button drags with alt or alt-shift, a synthetic mouse event built on the main mouse source,
 * a listener that counts what a host would see of one parameter, and a processor shell that only
 * owns parameters. ParameterHost::add hands each parameter to the processor and returns a typed
 * reference, so a HostView can attach to it and count value changes and gesture begins and ends
 * while a widget moves it. A HostView registers itself in its constructor and unregisters in its
 * destructor, so it must be destroyed before the parameter it listens to.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

// Helpers for the kit's widget tests: clicks, synthetic mouse events, and a
// processor that owns a few parameters and records what a host would see.
namespace widgettest
{

/** Clicks a button the way the framework does, and lets the click arrive. */
inline void click (juce::Button& button)
{
    // triggerClick posts the click instead of handling it at once, so the pending messages are
    // delivered here before the test checks what the click did.
    button.triggerClick();
    messageloop::deliverPosted();
}

// Each set includes leftButtonModifier, so a handler that asks whether the left button is held, as
// a drag does, sees it held.
inline juce::ModifierKeys alt()          { return juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier); }
inline juce::ModifierKeys altShift()     { return juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier); }
inline juce::ModifierKeys plainButton()  { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

/** A mouse event on a component at a position (its own coordinates). */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position,
                                    juce::ModifierKeys mods, int clicks = 1,
                                    juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    // The event and mouse-down times are both now, and the event counts as dragged exactly when
    // position differs from downPosition; with the default downPosition of (0, 0), any event away
    // from the origin counts as a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &c, &c, now, downPosition, now, clicks, position != downPosition);
}

/** What a host sees of one parameter: values and gestures. */
struct HostView : public juce::AudioProcessorParameter::Listener
{
    explicit HostView (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~HostView() override                                                   { parameter.removeListener (this); }

    // Every value notification is counted whatever the new value; the parameter index and the
    // value are ignored.
    void parameterValueChanged (int, float) override       { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override
    {
        // Increments gestureBegins when starting is true and gestureEnds otherwise, so a balanced
        // drag leaves the two counts equal.
        ++(starting ? gestureBegins : gestureEnds);
    }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0, gestureBegins = 0, gestureEnds = 0;
};

/** A processor with nothing but parameters, so they can take gestures. */
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost() = default;

    template <typename P, typename... Args>
    P& add (Args&&... args)
    {
        // addParameter takes ownership of the released pointer, and the caller gets a reference
        // typed as P that stays valid as long as this ParameterHost lives.
        auto p = std::make_unique<P> (std::forward<Args> (args)...);
        auto& ref = *p;
        addParameter (p.release());
        return ref;
    }

    const juce::String getName() const override                         { return "ParameterHost"; }
    void prepareToPlay (double, int) override                           {}
    void releaseResources() override                                    {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override                        { return 0.0; }
    bool acceptsMidi() const override                                   { return false; }
    bool producesMidi() const override                                  { return false; }
    juce::AudioProcessorEditor* createEditor() override                 { return nullptr; }
    bool hasEditor() const override                                     { return false; }
    // One program with no name and no state: these host-facing members are stubs.
    int getNumPrograms() override                                       { return 1; }
    int getCurrentProgram() override                                    { return 0; }
    void setCurrentProgram (int) override                               {}
    const juce::String getProgramName (int) override                    { return {}; }
    void changeProgramName (int, const juce::String&) override          {}
    void getStateInformation (juce::MemoryBlock&) override              {}
    void setStateInformation (const void*, int) override                {}
};

} // namespace widgettest
