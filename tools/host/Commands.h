#pragma once

#include <juce_core/juce_core.h>

namespace ondel::host
{

/** Each takes the words after the subcommand's name and returns the exit code. */
int runInfo (const juce::StringArray& words);
int runCheck (const juce::StringArray& words);
int runRender (const juce::StringArray& words);
int runDemo (const juce::StringArray& words);
int runRoundtrip (const juce::StringArray& words);
int runFormats (const juce::StringArray& words);
int runLoop (const juce::StringArray& words);
int runCompare (const juce::StringArray& words);
int runEditorCost (const juce::StringArray& words);
int runBlocks (const juce::StringArray& words);
int runBypass (const juce::StringArray& words);
int runAway (const juce::StringArray& words);
int runTwoEditors (const juce::StringArray& words);

/** The usage text for all subcommands. */
juce::String getUsage();

} // namespace ondel::host
