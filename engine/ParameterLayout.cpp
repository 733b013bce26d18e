/*
 * Builds the parameter layout: 41 parameters, added in the order a host lists them, each through a
 * helper that fixes the ID's version hint. Float parameters are given a text formatter from
 * ondel::text. Skewed ranges put a chosen value at normalised 0.5. Several defaults match neutral
 * settings of the output chain, such as a fully open filter and no bit or sample-rate reduction.
 */
#include "engine/OndelProcessor.h"
#include "engine/ValueText.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using ValueToText = std::function<juce::String (float, int)>;

// Every parameter shares this version hint.
constexpr int versionHint = 1;

/** A range whose centre value sits at normalised 0.5 (the framework's
    skew-for-centre rule, in single precision). */
juce::NormalisableRange<float> makeCentredRange (float start, float end, float centre)
{
    // With 20..20000 and a centre of 1000, the skew is log 0.5 / log (980/19980), about 0.23, so
    // normalised 0.5 maps to 1000 Hz.
    juce::NormalisableRange<float> range { start, end };
    range.setSkewForCentre (centre);
    return range;
}

juce::NormalisableRange<float> makeLinearRange (float start, float end, float interval = 0.0f)
{
    // An interval of 0 leaves the range continuous; pitch uses 0.01, giving steps of a hundredth
    // of a semitone.
    return { start, end, interval };
}

void addFloatParameter (Layout& layout, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue, ValueToText toText)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (toText))));
}

void addBoolParameter (Layout& layout, const juce::String& id, const juce::String& name)
{
    // Every switch starts off.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, false));
}

void addChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint },
                                                              name, items, defaultIndex));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OndelProcessor::createLayout()
{
    namespace ids = ondel::ids;
    namespace choices = ondel::choices;
    using namespace ondel::text;

    // Each is wrapped once as a std::function so one kind can be handed to many parameters; each
    // call copies it.
    const ValueToText percent = [] (float v, int n) { return stringFromPercent (v, n); };
    const ValueToText semitones = [] (float v, int n) { return stringFromSemitones (v, n); };
    const ValueToText milliseconds = [] (float v, int n) { return stringFromMilliseconds (v, n); };
    const ValueToText hertz = [] (float v, int n) { return stringFromHertz (v, n); };
    const ValueToText plain = [] (float v, int n) { return stringFromPlain (v, n); };
    const ValueToText factor = [] (float v, int n) { return stringFromFactor (v, n); };
    const ValueToText decibels = [] (float v, int n) { return stringFromDecibels (v, n); };

    Layout layout;

    addChoiceParameter (layout, ids::sliceMode, "Slice Mode", choices::sliceMode, 0);
    // Index 2 is "16" slices.
    addChoiceParameter (layout, ids::sliceCount, "Slices", choices::sliceCount, 2);
    addFloatParameter (layout, ids::sensitivity, "Sensitivity", makeLinearRange (0.0f, 1.0f), 0.5f, percent);
    addChoiceParameter (layout, ids::playMode, "Play Mode", choices::playMode, 0);
    addBoolParameter (layout, ids::sync, "Sync");
    addBoolParameter (layout, ids::loop, "Loop");
    addBoolParameter (layout, ids::keys, "Keys Mode");
    addBoolParameter (layout, ids::mono, "Mono");
    addFloatParameter (layout, ids::pitch, "Pitch", makeLinearRange (-24.0f, 24.0f, 0.01f), 0.0f, semitones);
    addFloatParameter (layout, ids::glide, "Glide", makeCentredRange (0.0f, 2000.0f, 200.0f), 0.0f, milliseconds);
    addBoolParameter (layout, ids::reverse, "Reverse");
    addFloatParameter (layout, ids::attack, "Attack", makeCentredRange (0.0f, 2000.0f, 100.0f), 1.0f, milliseconds);
    addFloatParameter (layout, ids::release, "Release", makeCentredRange (1.0f, 5000.0f, 300.0f), 20.0f, milliseconds);
    addChoiceParameter (layout, ids::filterType, "Filter Type", choices::filterType, 0);
    // Defaults to the top of the range, a fully open low-pass; OutputChain still clamps it to at
    // most 0.45 of the sample rate.
    addFloatParameter (layout, ids::cutoff, "Cutoff", makeCentredRange (20.0f, 20000.0f, 1000.0f), 20000.0f, hertz);
    // The floor of 0.5 stays above zero, which TptFilter::setResonance asserts; the default is
    // about 1/√2.
    addFloatParameter (layout, ids::resonance, "Resonance", makeCentredRange (0.5f, 8.0f, 1.5f), 0.707f, plain);
    addFloatParameter (layout, ids::lfoRate, "LFO Rate", makeCentredRange (0.05f, 20.0f, 2.0f), 1.0f, hertz);
    // Depth 0 makes the sweep factor exactly 1, so the cutoff is not modulated.
    addFloatParameter (layout, ids::lfoDepth, "LFO Depth", makeLinearRange (0.0f, 1.0f), 0.0f, percent);
    // An integer parameter with its own int formatter; the default of 16 turns bit reduction off
    // in OutputChain.
    layout.add (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { ids::bits, versionHint }, "Bits", 1, 16, 16,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (
            [] (int v, int n) { return stringFromBits (v, n); })));
    // The default of 1 takes a new sample every sample, so there is no rate reduction.
    addFloatParameter (layout, ids::downsample, "Downsample", makeCentredRange (1.0f, 40.0f, 6.0f), 1.0f, factor);
    // Index 3 is "1/4", one beat, matching the OutputChainParams::delayBeats default.
    addChoiceParameter (layout, ids::delayTime, "Delay Time", choices::delayTime, 3);
    // Capped at 0.95: the one-pole damping never raises the level, so the loop's gain stays below
    // 1 and echoes die away.
    addFloatParameter (layout, ids::delayFeedback, "Delay Feedback", makeLinearRange (0.0f, 0.95f), 0.35f, percent);
    // At 0 no echo is heard, though OutputChain still writes the delay line every sample.
    addFloatParameter (layout, ids::delayMix, "Delay Mix", makeLinearRange (0.0f, 1.0f), 0.0f, percent);
    // Steps of 0.1 dB from -24 to +12.
    addFloatParameter (layout, ids::gain, "Gain", makeLinearRange (-24.0f, 12.0f, 0.1f), 0.0f, decibels);
    addBoolParameter (layout, ids::tapeStop, "Tape Stop");
    addFloatParameter (layout, ids::tapeTime, "Tape Stop Time", makeCentredRange (50.0f, 3000.0f, 600.0f), 600.0f, milliseconds);
    addBoolParameter (layout, ids::halfTime, "Half Time");
    addBoolParameter (layout, ids::doubleTime, "Double Time");
    addBoolParameter (layout, ids::shutter, "Shutter");
    // Index 2 of the shared division list is "1/16"; gateDiv below uses the same default.
    addChoiceParameter (layout, ids::shutterDiv, "Shutter Division", choices::syncDivision, 2);
    addBoolParameter (layout, ids::gateFx, "Gate");
    addChoiceParameter (layout, ids::gateDiv, "Gate Division", choices::syncDivision, 2);
    // Duty stays between 10 and 90 percent.
    addFloatParameter (layout, ids::gateDuty, "Gate Duty", makeLinearRange (0.1f, 0.9f), 0.5f, percent);
    addBoolParameter (layout, ids::grain, "Granular");
    addFloatParameter (layout, ids::grainSize, "Grain Size", makeCentredRange (10.0f, 300.0f, 80.0f), 80.0f, milliseconds);
    addFloatParameter (layout, ids::grainSpray, "Grain Spray", makeLinearRange (0.0f, 1.0f), 0.3f, percent);
    addFloatParameter (layout, ids::grainMix, "Grain Mix", makeLinearRange (0.0f, 1.0f), 0.7f, percent);
    addBoolParameter (layout, ids::vinyl, "Vinyl");
    addFloatParameter (layout, ids::vinylAmount, "Vinyl Amount", makeLinearRange (0.0f, 1.0f), 0.5f, percent);
    addFloatParameter (layout, ids::drive, "Drive", makeLinearRange (0.0f, 1.0f), 0.0f, percent);
    // The default of 1 is the middle of the 0..2 range.
    addFloatParameter (layout, ids::width, "Width", makeLinearRange (0.0f, 2.0f), 1.0f, percent);

    return layout;
}
