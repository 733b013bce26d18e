#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondel::host
{

/** Finds the plug-in in a VST3 bundle and creates instances of it through the
    framework's VST3 hosting. Instances must be destroyed before this object.
*/
class PluginHost
{
public:
    /** Accepts the bundle folder, or a path inside it (such as the module file). */
    juce::Result open (const juce::String& bundlePath);

    const juce::File& getBundle() const noexcept                      { return bundle; }
    const juce::PluginDescription& getDescription() const noexcept   { return description; }
    int getNumClassesInBundle() const noexcept                       { return numClasses; }

    juce::Result createInstance (double sampleRate, int blockSize,
                                 std::unique_ptr<juce::AudioPluginInstance>& instance);

    /** open(), then createInstance(): what most commands start with. */
    juce::Result openAndCreateInstance (const juce::String& bundlePath, double sampleRate, int blockSize,
                                        std::unique_ptr<juce::AudioPluginInstance>& instance);

private:
    juce::VST3PluginFormat format;
    juce::File bundle;
    juce::PluginDescription description;
    int numClasses = 0;
};

} // namespace ondel::host
