#pragma once

#include "PluginHost.h"

namespace ondel::host
{

/** Which bus layouts the plug-in takes, asked while the instance is not prepared. */
struct LayoutSupport
{
    bool monoOutput = false;
    bool stereoOutput = false;
    bool quadOutput = false;
    bool monoInput = false;
    bool stereoInput = false;
};

LayoutSupport probeLayouts (juce::AudioPluginInstance& instance);

/** The text of "info": identity, MIDI, buses and layouts, tail, programs and
    the plug-in's own parameters. Prepares and releases the instance once (the
    tail is only known at a sample rate). Nothing in it depends on the machine,
    so it can be compared with a stored copy.
*/
juce::StringArray describePlugin (const PluginHost& host, juce::AudioPluginInstance& instance);

} // namespace ondel::host
