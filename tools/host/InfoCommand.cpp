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
    auto result = host.open (arguments.getPositional (0));

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    std::unique_ptr<juce::AudioPluginInstance> instance;
    result = host.createInstance (44100.0, 512, instance);

    if (result.failed())
        return reportFailure (result.getErrorMessage());

    printLines (describePlugin (host, *instance));
    return exitSuccess;
}

} // namespace ondel::host
