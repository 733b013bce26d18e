#pragma once

#include "kit/layout/LayoutResult.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// Shared by the layout, shell, dice and source-bar tests: a bare processor to
// hang editors and parameters on, the product's layout description, and a way
// to click a button and let the click arrive.
namespace layouttest
{
using namespace qx::layout;

/** A processor that does nothing but own the parameters a test adds. */
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor() = default;

    juce::AudioParameterFloat& addFloat (const juce::String& id, juce::NormalisableRange<float> range, float value)
    {
        auto* p = new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, range, value,
                                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                                     [] (float v, int) { return juce::String (v, 2); }));
        addParameter (p);
        return *p;
    }

    juce::AudioParameterChoice& addChoice (const juce::String& id, const juce::StringArray& choices, int index)
    {
        auto* p = new juce::AudioParameterChoice (juce::ParameterID { id, 1 }, id, choices, index);
        addParameter (p);
        return *p;
    }

    juce::AudioParameterBool& addBool (const juce::String& id, bool value)
    {
        auto* p = new juce::AudioParameterBool (juce::ParameterID { id, 1 }, id, value);
        addParameter (p);
        return *p;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() == id)
                    return *ranged;

        ADD_FAILURE() << "no parameter " << id;
        return *dynamic_cast<juce::RangedAudioParameter*> (getParameters().getFirst());
    }

    const juce::String getName() const override                           { return "Test"; }
    void prepareToPlay (double, int) override                             {}
    void releaseResources() override                                      {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override                          { return 0.0; }
    bool acceptsMidi() const override                                     { return false; }
    bool producesMidi() const override                                    { return false; }
    juce::AudioProcessorEditor* createEditor() override                   { return nullptr; }
    bool hasEditor() const override                                       { return false; }
    int getNumPrograms() override                                         { return 1; }
    int getCurrentProgram() override                                      { return 0; }
    void setCurrentProgram (int) override                                 {}
    const juce::String getProgramName (int) override                      { return {}; }
    void changeProgramName (int, const juce::String&) override            {}
    void getStateInformation (juce::MemoryBlock&) override                {}
    void setStateInformation (const void*, int) override                  {}
};

/** An editor with nothing in it, for placing components under. */
class BareEditor : public juce::AudioProcessorEditor
{
public:
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (1000, 1000); }
};

inline Cell knob (const char* id, int span = 1)                 { return { id, span, CellKind::Knob, {}, false }; }
inline Cell toggle (const char* id, int span = 1)               { return { id, span, CellKind::Toggle, {}, false }; }
inline Cell choice (const char* id, int span, const char* cap)  { return { id, span, CellKind::Choice, cap, false }; }

/** The product editor's description: five source items, a work area with a
    flexible waveform and a square pad grid, and one band of nine sections. */
inline Spec productSpec()
{
    using S = SizeClass;

    auto play = Node::section ("play", "Play", { CellRow (S::Large, { knob ("pitch"), knob ("glide") }, S::Large) });

    auto performance = Node::section ("performance", "Performance", {
        CellRow (S::Strip, { toggle ("tapeStop"), toggle ("halfTime"), toggle ("doubleTime"), toggle ("shutter"),
                             toggle ("gateFx"), toggle ("grain"), toggle ("vinyl") }, S::Small),
        CellRow (S::Small, { knob ("tapeTime"), choice ("shutterDiv", 2, "Shutter"), choice ("gateDiv", 2, "Gate"),
                             knob ("gateDuty"), knob ("grainSize"), knob ("grainSpray"), knob ("grainMix"),
                             knob ("vinylAmount") }, S::Small) });

    auto colour = Node::section ("colour", "Color", {
        CellRow (S::Small, { knob ("bits"), knob ("downsample"), knob ("drive"), knob ("width") }, S::Small) });

    auto delay = Node::section ("delay", "Delay", {
        CellRow (S::Medium, { { "delayTime", 1, CellKind::ComboBox, "Time", false },
                              knob ("delayFeedback"), knob ("delayMix") }, S::Medium) }, "delay-curve");

    auto options = Node::section ("options", "Options", {
        CellRow (S::Strip, { { "playMode", 3, CellKind::Choice, {}, false }, toggle ("keys") }, S::Medium),
        CellRow (S::Strip, { toggle ("sync"), toggle ("loop"), toggle ("mono"), toggle ("reverse") }, S::Medium) });

    auto filter = Node::section ("filter", "Filter", {
        CellRow (S::Small, { knob ("cutoff"), knob ("resonance"), knob ("lfoRate"), knob ("lfoDepth") }, S::Small),
        CellRow (S::Strip, { choice ("filterType", 2, "Type") }, S::Small) });

    auto slice = Node::section ("slice", "Slice", {
        CellRow (S::Small, { choice ("sliceCount", 2, "Count"), knob ("sensitivity") }, S::Small),
        CellRow (S::Strip, { choice ("sliceMode", 2, "Mode") }, S::Small) });

    auto amp = Node::section ("amp", "Amp", {
        CellRow (S::Small, { knob ("attack"), knob ("release") }, S::Small) }, "amp-curve");

    auto output = Node::section ("output", "Output", { CellRow (S::Medium, { knob ("gain") }, S::Medium) });

    auto band = Node::row ({
        Node::column ({
            Node::row ({ play, performance }),
            Node::row ({
                Node::row ({
                    Node::column ({ colour, delay }),
                    Node::column ({ options, Node::row ({ filter, slice }) }) }),
                Node::column ({ amp, output }) }) }) });

    Spec spec;
    spec.title = "Ondel";
    spec.bands = { band };
    spec.workHeight = 180;
    spec.sourceItems = {
        { "load", "LOAD", CellKind::Button, 64.0f, 60, {}, -1 },
        { "info", "Drop an audio file", CellKind::View, 0.0f, 200, {}, -1 },
        { "clear", "close", CellKind::IconButton, 24.0f, 60, {}, -1 },
        { "clean", "CLEAN", CellKind::Button, 64.0f, 60, {}, -1 },
        { "random", "RANDOM", CellKind::Button, 72.0f, 60, {}, -1 },
    };
    spec.panels = { { 0, "wave", 0.0f, false, 0 }, { 3, "pads", 0.0f, true, 0 } };
    return spec;
}

/** Clicks a button the way the framework does for a programmatic click (the
    click arrives as a message) and lets the message loop deliver it. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

inline std::vector<float> edges (juce::Rectangle<float> r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

inline std::vector<int> edges (juce::Rectangle<int> r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

} // namespace layouttest
