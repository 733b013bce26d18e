/*
 * Builds a plain-text report of a hosted plug-in: its identity from the host's description, its
 * MIDI flags, each bus with its default channel count, which bus layouts it accepts, its tail
 * length, its programs and its own parameters. probeLayouts asks about output layouts through the
 * framework's layout check and about input layouts through vst3::acceptsArrangement.
 * describePlugin gathers everything into one line per fact, in a fixed order. It probes the
 * layouts before it prepares the instance at 44100 Hz with blocks of 512, which it does only to
 * read the tail, and it releases the instance straight after.
 */
#include "PluginReport.h"

#include "HostedParameters.h"
#include "Vst3Access.h"

namespace ondel::host
{

namespace
{
    juce::String yesNo (bool value)               { return value ? "yes" : "no"; }
    juce::String acceptedRefused (bool value)     { return value ? "accepted" : "refused"; }
    juce::String quoted (const juce::String& s)   { return "\"" + s + "\""; }

    // With no output bus there is no bus 0 to change, so the answer is false. Otherwise a copy of
    // the current layout gets only output bus 0 replaced, and the whole copy is checked; other
    // buses keep their current sets, and the copy is not applied to the instance.
    bool acceptsOutput (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& set)
    {
        if (instance.getBusCount (false) < 1)
            return false;

        auto layout = instance.getBusesLayout();
        layout.getChannelSet (false, 0) = set;
        return instance.checkBusesLayoutSupported (layout);
    }

    juce::String describeParameter (int number, juce::AudioProcessorParameter& parameter)
    {
        // Caps the length of the name and of each value text the parameter hands back.
        constexpr int maxLength = 1024;

        // The texts at normalised 0, at the default and at 1 show the ends of the range and the
        // default as the plug-in itself formats them.
        return "param " + juce::String (number) + ": " + quoted (parameter.getName (maxLength))
             + " label " + quoted (parameter.getLabel())
             + " steps " + describeSteps (parameter)
             + " | at 0 " + quoted (parameter.getText (0.0f, maxLength))
             + " | default " + quoted (parameter.getText (parameter.getDefaultValue(), maxLength))
             + " | at 1 " + quoted (parameter.getText (1.0f, maxLength));
    }
}

LayoutSupport probeLayouts (juce::AudioPluginInstance& instance)
{
    LayoutSupport support;
    // Each probe is independent: a plug-in that takes only stereo output reports mono refused,
    // stereo accepted and quad refused.
    support.monoOutput = acceptsOutput (instance, juce::AudioChannelSet::mono());
    support.stereoOutput = acceptsOutput (instance, juce::AudioChannelSet::stereo());
    support.quadOutput = acceptsOutput (instance, juce::AudioChannelSet::quadraphonic());

    // The framework's hosted instance refuses any layout whose bus count differs
    // from the plug-in's before asking it, so a request with an input bus goes
    // to the plug-in directly.
    support.monoInput = vst3::acceptsArrangement (instance, { juce::AudioChannelSet::mono() },
                                                  { juce::AudioChannelSet::stereo() });
    // Both input probes pair the input with a stereo output, so a refusal may come from the input
    // or from the combination.
    support.stereoInput = vst3::acceptsArrangement (instance, { juce::AudioChannelSet::stereo() },
                                                    { juce::AudioChannelSet::stereo() });
    return support;
}

juce::StringArray describePlugin (const PluginHost& host, juce::AudioPluginInstance& instance)
{
    const auto& description = host.getDescription();
    juce::StringArray lines;

    lines.add ("classes in bundle: " + juce::String (host.getNumClassesInBundle()));
    lines.add ("name: " + description.name);
    lines.add ("vendor: " + description.manufacturerName);
    lines.add ("category: " + description.category);
    lines.add ("version: " + description.version);
    lines.add ("instrument: " + yesNo (description.isInstrument));
    lines.add ("midi input: " + yesNo (instance.acceptsMidi()));
    lines.add ("midi output: " + yesNo (instance.producesMidi()));

    lines.add ("input buses: " + juce::String (instance.getBusCount (true)));

    // A bus index for which getBus returns null gets no line, although it still counts in the
    // "input buses" total above.
    for (int i = 0; i < instance.getBusCount (true); ++i)
        if (auto* bus = instance.getBus (true, i))
            lines.add ("input bus " + juce::String (i) + ": " + quoted (bus->getName())
                       + ", default channels " + juce::String (bus->getDefaultLayout().size()));

    lines.add ("output buses: " + juce::String (instance.getBusCount (false)));

    for (int i = 0; i < instance.getBusCount (false); ++i)
        if (auto* bus = instance.getBus (false, i))
            lines.add ("output bus " + juce::String (i) + ": " + quoted (bus->getName())
                       + ", default channels " + juce::String (bus->getDefaultLayout().size()));

    const auto layouts = probeLayouts (instance);
    lines.add ("layout mono output: " + acceptedRefused (layouts.monoOutput));
    lines.add ("layout stereo output: " + acceptedRefused (layouts.stereoOutput));
    lines.add ("layout quad output: " + acceptedRefused (layouts.quadOutput));
    lines.add ("layout mono input: " + acceptedRefused (layouts.monoInput));
    lines.add ("layout stereo input: " + acceptedRefused (layouts.stereoInput));

    // A fixed rate and block size keep the tail line the same on every machine; the tail is
    // printed with three decimals, so 0.5 s reads "0.500".
    instance.prepareToPlay (44100.0, 512);
    lines.add ("tail seconds: " + juce::String (instance.getTailLengthSeconds(), 3));
    instance.releaseResources();

    // The names are counted over all lists first so that the total comes before them. The index
    // then runs on across lists: lists of 3 and 2 names give programs 0 to 4.
    const auto programLists = vst3::getProgramLists (instance);
    int numPrograms = 0;

    for (const auto& list : programLists)
        numPrograms += list.programNames.size();

    lines.add ("programs: " + juce::String (numPrograms));

    int programIndex = 0;

    for (const auto& list : programLists)
        for (const auto& name : list.programNames)
            lines.add ("program " + juce::String (programIndex++) + ": " + quoted (name));

    lines.add ("current program: " + juce::String (instance.getCurrentProgram()));

    // Own parameters are numbered from 1, while programs are numbered from 0; bypass and MIDI CC
    // parameters are only counted at the end.
    const HostedParameters parameters (instance);
    lines.add ("parameters: " + juce::String (parameters.own.size()));

    for (int i = 0; i < parameters.own.size(); ++i)
        lines.add (describeParameter (i + 1, *parameters.own[i]));

    lines.add ("skipped bypass parameters: " + juce::String (parameters.numBypass));
    lines.add ("skipped MIDI CC parameters: " + juce::String (parameters.numMidiControllers));
    return lines;
}

} // namespace ondel::host
