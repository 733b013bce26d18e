/*
 * Sorts a hosted instance's parameters into the plug-in's own ones and the bypass and MIDI
 * controller ones, and sets one of its own parameters by name from text that the plug-in itself
 * parses. Lookups, the --set assignment and its list of known names all see only the own
 * parameters.
 */
#include "HostedParameters.h"

namespace ondel::host
{

namespace
{
    // Matches only names of the form "MIDI CC <digits>|<digits>", e.g. "MIDI CC 0|7", and only
    // when the parameter is not automatable, so an automatable parameter with such a name stays
    // among the own ones.
    bool isMidiControllerParameter (const juce::AudioProcessorParameter& parameter)
    {
        const auto name = parameter.getName (256);

        if (! name.startsWith ("MIDI CC "))
            return false;

        const auto numbers = name.fromFirstOccurrenceOf ("MIDI CC ", false, false);
        return numbers.containsChar ('|')
            && numbers.upToFirstOccurrenceOf ("|", false, false).containsOnly ("0123456789")
            && numbers.fromFirstOccurrenceOf ("|", false, false).containsOnly ("0123456789")
            && ! parameter.isAutomatable();
    }

    juce::String listNames (const juce::Array<juce::AudioProcessorParameter*>& parameters)
    {
        juce::StringArray names;

        for (auto* parameter : parameters)
            names.add ("\"" + parameter->getName (256) + "\"");

        return names.joinIntoString (", ");
    }
}

HostedParameters::HostedParameters (juce::AudioPluginInstance& instance)
{
    auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        // Compared by pointer and tested first, so each parameter lands in exactly one group.
        if (parameter == bypass)
            ++numBypass;
        else if (isMidiControllerParameter (*parameter))
            ++numMidiControllers;
        else
            own.add (parameter);
    }
}

juce::AudioProcessorParameter* HostedParameters::findByName (const juce::String& name) const
{
    // Exact matches win over case-insensitive ones, so "cutoff" finds "Cutoff" only when no
    // parameter is named exactly "cutoff".
    for (auto* parameter : own)
        if (parameter->getName (256) == name)
            return parameter;

    for (auto* parameter : own)
        if (parameter->getName (256).equalsIgnoreCase (name))
            return parameter;

    return nullptr;
}

juce::Result setParameterFromText (const HostedParameters& parameters, const juce::String& assignment,
                                   juce::String& report)
{
    if (! assignment.containsChar ('='))
        return juce::Result::fail ("--set needs \"<Parameter Name>=<text>\", not \"" + assignment + "\"");

    // Split at the first '=', so the text may itself contain '='; both sides are trimmed, so "
    // Drive = 0.5 " works.
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = parameters.findByName (name);

    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter \"" + name + "\"; the plug-in has "
                                   + listNames (parameters.own));

    if (text.isEmpty())
        return juce::Result::fail ("no value given for \"" + name + "\"");

    const auto value = parameter->getValueForText (text);

    if (! std::isfinite (value))
        return juce::Result::fail ("the plug-in cannot read \"" + text + "\" as a value of \"" + name + "\"");

    // Clamped to the normalised range 0 to 1; the report reads the value back, so it shows what
    // the plug-in made of the text.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    report = parameter->getName (256) + " = " + text + " -> " + parameter->getText (parameter->getValue(), 256);
    return juce::Result::ok();
}

juce::String describeSteps (const juce::AudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    return steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous")
                                                                       : juce::String (steps);
}

} // namespace ondel::host
