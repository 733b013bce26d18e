/*
 * Turns the words after a subcommand into positional words, flags and name/value options, then
 * answers lookups on them. parse must run first and fills the Arguments it is given. Option names
 * and values are kept as two parallel arrays in command-line order, so a repeated option keeps
 * every value: getValue returns the last one, getAllValues returns them all, and getNumber and
 * getInteger check the last one against a range.
 */
#include "Arguments.h"

namespace ondel::host
{

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::Result Arguments::parse (const juce::StringArray& words,
                               const juce::StringArray& valueOptionNames,
                               const juce::StringArray& flagNames,
                               Arguments& result)
{
    // Resetting result means a reused Arguments holds only this command line; after a failure it
    // keeps what was parsed before the bad word.
    result = {};

    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];

        // Any word without the "--" prefix is positional, including a lone "-" or a negative
        // number, unless an option just consumed it as its value.
        if (! word.startsWith ("--"))
        {
            result.positional.add (word);
            continue;
        }

        const auto name = word.substring (2);

        // Flags are checked before value options, so a name in both lists acts as a flag and takes
        // no value; a repeated flag is stored once.
        if (flagNames.contains (name))
        {
            result.flags.addIfNotAlreadyThere (name);
            continue;
        }

        if (! valueOptionNames.contains (name))
            return juce::Result::fail ("unknown option " + word);

        // Example: for the words {"--sample"}, i is 0 and the size is 1, so 0 + 1 >= 1 fails here
        // instead of reading past the end.
        if (i + 1 >= words.size())
            return juce::Result::fail ("option " + word + " needs a value");

        result.optionNames.add (name);
        // The pre-increment consumes the value word so the loop skips it; a value that itself
        // starts with "--" is still taken as the value.
        result.optionValues.add (words[++i]);
    }

    return juce::Result::ok();
}

bool Arguments::has (const juce::String& name) const
{
    // True for a flag, or for an option given at least once, even with an empty value.
    return flags.contains (name) || optionNames.contains (name);
}

juce::String Arguments::getValue (const juce::String& name, const juce::String& fallback) const
{
    // The last one wins, as in most command-line tools.
    for (int i = optionNames.size(); --i >= 0;)
        if (optionNames[i] == name)
            return optionValues[i];

    return fallback;
}

juce::StringArray Arguments::getAllValues (const juce::String& name) const
{
    juce::StringArray values;

    for (int i = 0; i < optionNames.size(); ++i)
        if (optionNames[i] == name)
            values.add (optionValues[i]);

    return values;
}

juce::Result Arguments::getNumber (const juce::String& name, double minimum, double maximum, double& value) const
{
    // An absent option leaves value untouched and returns ok, so the caller's default stands.
    if (! optionNames.contains (name))
        return juce::Result::ok();

    const auto text = getValue (name).trim();

    // The character check rejects text such as "12Hz", which getDoubleValue would otherwise read
    // as 12.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
        return juce::Result::fail ("--" + name + " needs a number, not \"" + text + "\"");

    const auto number = text.getDoubleValue();

    // Both ends of the range are allowed; with a range of 0 to 1, "--gain 2" fails.
    if (! (number >= minimum && number <= maximum))
        return juce::Result::fail ("--" + name + " must lie between " + juce::String (minimum)
                                   + " and " + juce::String (maximum));

    value = number;
    return juce::Result::ok();
}

juce::Result Arguments::getInteger (const juce::String& name, int minimum, int maximum, int& value) const
{
    if (! optionNames.contains (name))
        return juce::Result::ok();

    const auto text = getValue (name).trim();

    // Only digits pass, so signed text such as "-1" or "+3" fails here.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return juce::Result::fail ("--" + name + " needs a whole number, not \"" + text + "\"");

    // Read as a 64-bit value so that the range check sees numbers beyond int before the cast
    // below.
    const auto number = text.getLargeIntValue();

    if (number < minimum || number > maximum)
        return juce::Result::fail ("--" + name + " must lie between " + juce::String (minimum)
                                   + " and " + juce::String (maximum));

    value = (int) number;
    return juce::Result::ok();
}

} // namespace ondel::host
