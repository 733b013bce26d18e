/*
 * Writes the tool's normal output to standard output and its errors, prefixed with the tool's
 * name, to standard error, each error helper returning the exit code for its kind. printLine
 * flushes after every line, printLines once after the whole batch.
 */
#include "Console.h"

#include <iostream>

namespace ondel::host
{

void printLine (const juce::String& line)
{
    std::cout << line.toStdString() << "\n" << std::flush;
}

void printLines (const juce::StringArray& lines, const juce::String& indent)
{
    for (const auto& line : lines)
        std::cout << (indent + line).toStdString() << "\n";

    std::cout << std::flush;
}

int reportFailure (const juce::String& message)
{
    std::cerr << "OndelHost: " << message.toStdString() << "\n" << std::flush;
    return exitFailure;
}

int reportUsageError (const juce::String& message)
{
    std::cerr << "OndelHost: " << message.toStdString() << " (\"OndelHost help\" lists the commands)\n" << std::flush;
    return exitUsage;
}

} // namespace ondel::host
