#pragma once

#include <juce_core/juce_core.h>

namespace ondel::host
{

void printLine (const juce::String& line);
void printLines (const juce::StringArray& lines, const juce::String& indent = {});

/** Prints "OndelHost: <message>" to the error stream and returns the failure exit code. */
int reportFailure (const juce::String& message);

/** The same for a command line that cannot be used; returns the usage exit code. */
int reportUsageError (const juce::String& message);

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

} // namespace ondel::host
