#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondel::host
{

/** A hosted instance's saved state, opened up down to the plug-in's own block.

    The framework's hosted VST3 instance saves a binary XML "VST3PluginState"
    whose "IComponent" child holds, in base 64, the component's state: the
    plug-in's own block ("VC2!", 32-bit little-endian length, the XML text, a
    zero byte) followed by the VST3 wrapper's private data (the bypass state).
*/
class PluginState
{
public:
    /** Takes the instance's current state and checks the plug-in's block. */
    static juce::Result read (juce::AudioPluginInstance& instance, PluginState& state);

    /** The same for a state the hosted instance handed out earlier, e.g. one saved to a file. */
    static juce::Result fromHostBlock (const juce::MemoryBlock& block, PluginState& state);

    /** The root of the plug-in's XML; edits go into the state written back. */
    juce::XmlElement& getRoot() noexcept                          { return *root; }

    /** Exactly the bytes the plug-in wrote for itself. */
    const juce::MemoryBlock& getPluginBlock() const noexcept      { return pluginBlock; }
    /** Exactly the bytes the hosted instance handed out. */
    const juce::MemoryBlock& getHostBlock() const noexcept        { return hostBlock; }
    /** What the VST3 wrapper saved after the plug-in's block. */
    const juce::MemoryBlock& getWrapperData() const noexcept      { return wrapperData; }

    /** Rebuilds the blocks around the (edited) root and gives them to the instance. */
    juce::Result write (juce::AudioPluginInstance& instance);

private:
    std::unique_ptr<juce::XmlElement> hostXml, root;
    juce::MemoryBlock hostBlock, pluginBlock, wrapperData;
};

/** A state file holds exactly the bytes the hosted instance handed out. */
juce::Result readStateFile (const juce::File& file, PluginState& state);
juce::Result writeStateFile (const juce::File& file, const PluginState& state);

/** Reads the plug-in's own binary XML block, checking its layout strictly. */
juce::Result parsePluginBlock (const void* data, size_t size, size_t& blockSize,
                               std::unique_ptr<juce::XmlElement>& xml);

} // namespace ondel::host
