#pragma once

#include <juce_core/juce_core.h>

namespace ondel::host
{

/** A path as given on the command line, relative to the working directory. */
juce::File resolvePath (const juce::String& path);

/** The command line after the subcommand: positional words and "--name value"
    options. An option named in flagNames takes no value; every other option
    takes the next word, and may repeat.
*/
class Arguments
{
public:
    static juce::Result parse (const juce::StringArray& words,
                               const juce::StringArray& valueOptionNames,
                               const juce::StringArray& flagNames,
                               Arguments& result);

    int getNumPositional() const noexcept             { return positional.size(); }
    juce::String getPositional (int index) const      { return positional[index]; }

    bool has (const juce::String& name) const;
    juce::String getValue (const juce::String& name, const juce::String& fallback = {}) const;
    juce::StringArray getAllValues (const juce::String& name) const;

    /** Reads a number option; fails when it is present but not a number in range. */
    juce::Result getNumber (const juce::String& name, double minimum, double maximum, double& value) const;
    juce::Result getInteger (const juce::String& name, int minimum, int maximum, int& value) const;

private:
    juce::StringArray positional;
    juce::StringArray optionNames, optionValues;
    juce::StringArray flags;
};

} // namespace ondel::host
