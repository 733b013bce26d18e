/*
 * Resolves a user-given path to a VST3 bundle folder, scans it with the framework's VST3 format
 * and keeps the first plug-in description found. Instances are then created from that description
 * at a given rate and block size, so open() must run before createInstance().
 */
#include "PluginHost.h"

#include <filesystem>

namespace ondel::host
{

namespace
{
    // The framework only recognises a bundle by its own name ending in ".vst3",
    // so "x.vst3/Contents/x86_64-linux/.." style paths are normalised first and
    // a path inside a bundle is walked up to the bundle.
    juce::File findBundleFolder (const juce::String& path)
    {
        std::error_code error;
        // The error_code overload does not throw; if canonicalising fails, a purely lexical
        // normalisation is used instead.
        auto normalised = std::filesystem::weakly_canonical (std::filesystem::path (path.toStdString()), error);

        if (error)
            normalised = std::filesystem::path (path.toStdString()).lexically_normal();

        // Walks up until a component ends in .vst3, e.g. "/p/x.vst3/Contents/x86_64-linux/x.so"
        // gives "/p/x.vst3"; the root is its own parent, which ends the walk.
        for (auto candidate = normalised; ! candidate.empty(); candidate = candidate.parent_path())
        {
            if (candidate.extension() == ".vst3")
                return juce::File (juce::String (candidate.string()));

            if (candidate == candidate.parent_path())
                break;
        }

        // With no .vst3 ancestor the normalised path is returned, and open() then rejects it
        // because it does not exist or has the wrong extension.
        return juce::File (juce::String (normalised.string()));
    }
}

juce::Result PluginHost::open (const juce::String& bundlePath)
{
    if (bundlePath.trim().isEmpty())
        return juce::Result::fail ("no bundle given");

    bundle = findBundleFolder (bundlePath);

    if (! bundle.exists())
        return juce::Result::fail ("bundle not found: " + bundlePath);

    if (! bundle.hasFileExtension (".vst3"))
        return juce::Result::fail ("not a VST3 bundle (the name must end in .vst3): " + bundle.getFullPathName());

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // Every class in the bundle is counted, but only the first description is used for instances.
    numClasses = found.size();

    if (found.isEmpty())
        return juce::Result::fail ("no VST3 plug-in could be loaded from " + bundle.getFullPathName());

    description = *found.getFirst();
    return juce::Result::ok();
}

juce::Result PluginHost::createInstance (double sampleRate, int blockSize,
                                         std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    juce::String error;
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return juce::Result::fail ("could not create an instance of \"" + description.name + "\""
                                   + (error.isNotEmpty() ? ": " + error : juce::String()));

    return juce::Result::ok();
}

juce::Result PluginHost::openAndCreateInstance (const juce::String& bundlePath, double sampleRate, int blockSize,
                                                std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    const auto opened = open (bundlePath);

    if (opened.failed())
        return opened;

    return createInstance (sampleRate, blockSize, instance);
}

} // namespace ondel::host
