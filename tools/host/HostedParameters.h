#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondel::host
{

/** The hosted instance's parameters, split into the plug-in's own ones and the
    two kinds that the framework's VST3 wrapper adds: its bypass parameter and,
    with MIDI-CC emulation on, one hidden parameter per MIDI channel and
    controller (named "MIDI CC <channel>|<controller>").
*/
struct HostedParameters
{
    explicit HostedParameters (juce::AudioPluginInstance& instance);

    juce::AudioProcessorParameter* findByName (const juce::String& name) const;

    juce::Array<juce::AudioProcessorParameter*> own;
    int numBypass = 0;
    int numMidiControllers = 0;
};

/** "Name=text": looks the parameter up by its name and sets it to the value
    that the plug-in reads from the text. On success, describes the result in
    report, e.g. "Cutoff = 2000 -> 2.0 kHz".
*/
juce::Result setParameterFromText (const HostedParameters& parameters, const juce::String& assignment,
                                   juce::String& report);

/** The step count as a host reads it: "continuous" for the framework's
    default step count, else the number.
*/
juce::String describeSteps (const juce::AudioProcessorParameter& parameter);

} // namespace ondel::host
