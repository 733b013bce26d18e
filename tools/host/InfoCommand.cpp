/*
 * Runs the info command: it takes no options, opens the single bundle argument, creates an
 * instance at 44.1 kHz with 512-sample blocks and prints the plug-in description built from that
 * instance.
 */
#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "PluginReport.h"

namespace ondel::host
{

int runInfo (const juce::StringArray& words)
{
    Arguments arguments;
    const auto parsed = Arguments::parse (words, {}, {}, arguments);

    if (parsed.failed())
        return reportUsageError ("info: " + parsed.getErrorMessage());

    if (arguments.getNumPositional() != 1)
        return reportUsageError ("info needs exactly one bundle: OndelHost info <bundle.vst3>");

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    auto result = host.openAndCreateInstance (arguments.getPositional (0), 44100.0, 512, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLines (describePlugin (host, *instance));
    return exitSuccess;
}

} // namespace ondel::host
