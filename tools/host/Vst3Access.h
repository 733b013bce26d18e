#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ondel::host::vst3
{

/** One program list as the plug-in's unit info reports it. The framework's
    hosted instance only sees programs through a program-change parameter,
    which a plug-in with a single program does not have, so a DAW that lists
    programs reads them here.
*/
struct ProgramList
{
    juce::String name;
    juce::StringArray programNames;
};

/** Empty when the instance is not a VST3 plug-in or has no unit info. */
std::vector<ProgramList> getProgramLists (juce::AudioPluginInstance& instance);

/** Asks the plug-in directly whether it takes these audio bus arrangements
    (each channel set mono or stereo), then reads them back: a request only
    counts as accepted when the plug-in reports exactly what was asked for.
    Restores the instance's own arrangement afterwards. The instance must not
    be prepared.
*/
bool acceptsArrangement (juce::AudioPluginInstance& instance,
                         const juce::Array<juce::AudioChannelSet>& inputs,
                         const juce::Array<juce::AudioChannelSet>& outputs);

} // namespace ondel::host::vst3
