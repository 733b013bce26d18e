/*
 * Takes apart and rebuilds the nested state of a hosted VST3 instance: the host's binary XML, its
 * base-64 component child, the plug-in's own block and the wrapper data that follows it.
 * fromHostBlock peels the layers and keeps each one, so that write can rebuild them around a root
 * that may have been edited. read and readStateFile feed fromHostBlock from a live instance or
 * from a file. write needs a state that fromHostBlock filled without failing.
 */
#include "PluginState.h"

namespace ondel::host
{

namespace
{
    const juce::String hostRootTag ("VST3PluginState");
    const juce::String componentTag ("IComponent");
    const juce::String pluginRootTag ("OndelState");

    // Least significant byte first: the bytes 0x10 0x00 0x00 0x00 give 16.
    juce::uint32 readLittleEndian (const juce::uint8* bytes)
    {
        return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8)
             | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
    }
}

juce::Result parsePluginBlock (const void* data, size_t size, size_t& blockSize,
                               std::unique_ptr<juce::XmlElement>& xml)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // Nine bytes is the least a block can hold: four magic bytes, four length bytes and the
    // closing zero.
    if (size < 9 || std::memcmp (bytes, "VC2!", 4) != 0)
        return juce::Result::fail ("the plug-in's state does not start with \"VC2!\"");

    const auto length = (size_t) readLittleEndian (bytes + 4);

    // The text and its zero must fit inside the data. A length of 100 needs at least 109 bytes,
    // and a length of zero is refused.
    if (length == 0 || 8 + length + 1 > size)
        return juce::Result::fail ("the plug-in's state gives an XML length of " + juce::String ((juce::int64) length)
                                   + " bytes in a block of " + juce::String ((juce::int64) size));

    if (bytes[8 + length] != 0)
        return juce::Result::fail ("the plug-in's XML text is not followed by a zero byte");

    // Only the length bytes are decoded; the closing zero is left out.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    xml = juce::parseXML (text);

    if (xml == nullptr)
        return juce::Result::fail ("the plug-in's state holds no readable XML");

    if (xml->getTagName() != pluginRootTag)
        return juce::Result::fail ("the plug-in's state has the root \"" + xml->getTagName()
                                   + "\" instead of \"" + pluginRootTag + "\"");

    // blockSize is set only on success. Whatever follows this many bytes belongs to the wrapper.
    blockSize = 8 + length + 1;
    return juce::Result::ok();
}

juce::Result PluginState::read (juce::AudioPluginInstance& instance, PluginState& state)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return fromHostBlock (block, state);
}

juce::Result PluginState::fromHostBlock (const juce::MemoryBlock& block, PluginState& state)
{
    // Clears anything left from an earlier call. On failure the state may still hold the layers
    // read before the failing step.
    state = {};
    state.hostBlock = block;
    state.hostXml = juce::AudioProcessor::getXmlFromBinary (state.hostBlock.getData(), (int) state.hostBlock.getSize());

    if (state.hostXml == nullptr || ! state.hostXml->hasTagName (hostRootTag))
        return juce::Result::fail ("the hosted instance's state is not a " + hostRootTag);

    auto* component = state.hostXml->getChildByName (componentTag);

    if (component == nullptr)
        return juce::Result::fail ("the plug-in saved no component state");

    juce::MemoryBlock componentData;

    if (! componentData.fromBase64Encoding (component->getAllSubText()))
        return juce::Result::fail ("the component state is not readable");

    size_t blockSize = 0;
    const auto parsed = parsePluginBlock (componentData.getData(), componentData.getSize(), blockSize, state.root);

    if (parsed.failed())
        return parsed;

    // The decoded component data is split at blockSize: the plug-in's block before it, the
    // wrapper's bytes after it.
    state.pluginBlock = juce::MemoryBlock (componentData.getData(), blockSize);
    state.wrapperData = juce::MemoryBlock (static_cast<const char*> (componentData.getData()) + blockSize,
                                           componentData.getSize() - blockSize);
    return juce::Result::ok();
}

juce::Result PluginState::write (juce::AudioPluginInstance& instance)
{
    if (hostXml == nullptr || root == nullptr)
        return juce::Result::fail ("no state to write");

    // Re-encodes the root as the framework's binary XML, replacing the block that was read.
    juce::AudioProcessor::copyXmlToBinary (*root, pluginBlock);

    juce::MemoryBlock componentData (pluginBlock);
    componentData.append (wrapperData.getData(), wrapperData.getSize());

    auto* component = hostXml->getChildByName (componentTag);
    // Relies on fromHostBlock having found this child. Its old text is dropped so that only the
    // new base 64 remains.
    component->deleteAllTextElements();
    component->addTextElement (componentData.toBase64Encoding());

    // hostBlock is rebuilt too, so getHostBlock afterwards returns exactly what the instance was
    // given.
    juce::AudioProcessor::copyXmlToBinary (*hostXml, hostBlock);
    instance.setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
    return juce::Result::ok();
}

juce::Result readStateFile (const juce::File& file, PluginState& state)
{
    juce::MemoryBlock block;

    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        return juce::Result::fail ("cannot read the state file " + file.getFullPathName());

    const auto result = PluginState::fromHostBlock (block, state);
    // Parse errors are prefixed with the file's path, so the message names the file at fault.
    return result.failed() ? juce::Result::fail (file.getFullPathName() + ": " + result.getErrorMessage()) : result;
}

juce::Result writeStateFile (const juce::File& file, const PluginState& state)
{
    const auto& block = state.getHostBlock();

    // The parent folder is made first; the write fails if the folder cannot be made or the data
    // cannot replace the file.
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (block.getData(), block.getSize()))
        return juce::Result::fail ("cannot write the state file " + file.getFullPathName());

    return juce::Result::ok();
}

} // namespace ondel::host
