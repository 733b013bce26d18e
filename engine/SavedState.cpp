#include "engine/OndelProcessor.h"

void OndelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OndelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (ondel::ids::stateType))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
