#include "engine/OndelProcessor.h"
#include "engine/TextNumbers.h"
#include "engine/XmlTextCheck.h"

#include <string_view>

namespace
{
const juce::Identifier samplePathKey { "samplePath" };
const juce::Identifier orderKey { "order" };
const juce::Identifier selectedSliceKey { "selectedSlice" };
const juce::Identifier rateKey { "qx_rate" };

juce::String joinOrder (const std::vector<int>& order)
{
    juce::StringArray parts;

    for (auto index : order)
        parts.add (juce::String (index));

    return parts.joinIntoString (",");
}

/** A stored amount as a usable one: out of range clamps, anything that is not
    a number counts as no amount. */
float restoredAmount (const juce::var& stored)
{
    const auto amount = (float) stored.toString().getDoubleValue();
    return amount > 0.0f ? juce::jmin (amount, 0.5f) : 0.0f;
}

/** The bytes getXmlFromBinary would hand to the framework's XML reader; empty
    when it reads none. */
std::string_view storedText (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;

    if (sizeInBytes <= headerSize)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textBytes = juce::jmin (sizeInBytes - headerSize, length);

    if (textBytes <= 0)
        return {};

    return { static_cast<const char*> (data) + headerSize, (size_t) textBytes };
}

int restoredRate (const juce::ValueTree& varyTree)
{
    if (! varyTree.hasProperty (rateKey))
        return qx::vary::defaultRateIndex;

    const auto lastRow = (double) qx::vary::rateTable.size() - 1.0;
    const auto rate = varyTree.getProperty (rateKey).toString().getDoubleValue();
    return rate > 0.0 ? (int) juce::jmin (rate, lastRow) : 0;
}
} // namespace

void OndelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.removeChild (tree.getChildWithName (qx::vary::Model::stateId()), nullptr);

    juce::ValueTree varyTree { qx::vary::Model::stateId() };

    for (int i = 0; i < juce::jmin (vary.getNumSlots(), qx::vary::Model::maxSlots); ++i)
    {
        const auto amount = vary.amounts[i].load();

        if (auto* p = vary.parameters[(size_t) i]; p != nullptr && amount > 0.0f)
            varyTree.setProperty (p->getParameterID(), (double) amount, nullptr);
    }

    if (const auto rate = vary.rateIndex.load(); rate != qx::vary::defaultRateIndex)
        varyTree.setProperty (rateKey, rate, nullptr);

    tree.appendChild (varyTree, nullptr);

    auto xml = tree.createXml();

    if (xml == nullptr)
        return;

    {
        const juce::ScopedLock messageSide (sampleLock);

        if (sampleData != nullptr)
        {
            xml->setAttribute (samplePathKey, sampleData->path);
            xml->setAttribute (orderKey, joinOrder (sampleData->order));
        }
        else
        {
            xml->removeAttribute (samplePathKey);
            xml->removeAttribute (orderKey);
        }

        xml->setAttribute (selectedSliceKey, selectedSlice.load());
    }

    copyXmlToBinary (*xml, destData);
}

void OndelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! ondel::isSafeForXmlReader (storedText (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (ondel::ids::stateType))
        return;

    const juce::ScopedLock messageSide (sampleLock);

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    // A stored value that is not a number would reach the audio as one.
    for (auto* p : getParameters())
        if (! std::isfinite (p->getValue()))
            p->setValueNotifyingHost (p->getDefaultValue());

    const auto varyTree = parameters.state.getChildWithName (qx::vary::Model::stateId());

    for (int i = 0; i < qx::vary::Model::maxSlots; ++i)
    {
        auto* p = i < vary.getNumSlots() ? vary.parameters[(size_t) i] : nullptr;
        vary.amounts[i].store (p != nullptr && varyTree.isValid() ? restoredAmount (varyTree.getProperty (p->getParameterID()))
                                                                   : 0.0f);
    }

    vary.rateIndex.store (varyTree.isValid() ? restoredRate (varyTree) : qx::vary::defaultRateIndex);
    vary.updateActiveCount();

    // Re-slice the current sample now, with the restored values, before it is
    // replaced. Hosts may restore from a thread of their own, where the
    // framework's handleUpdateNowIfNeeded must not be called: this is the same
    // step, and sampleLock keeps it apart from a re-slice on the message thread.
    if (isUpdatePending())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }

    const auto path = parameters.state.getProperty (samplePathKey).toString();

    // Only an absolute path names a file: a relative one would depend on the
    // host's working directory.
    const bool loaded = path.isNotEmpty() && juce::File::isAbsolutePath (path)
                     && juce::File (path).existsAsFile() && loadSampleFile (juce::File (path));

    if (! loaded)
    {
        publishSampleData ({}, true);
        return;
    }

    setSliceOrderFromText (parameters.state.getProperty (orderKey).toString());

    const auto selected = ondel::parseLeadingInt (parameters.state.getProperty (selectedSliceKey).toString());
    selectedSlice.store (selected < 0 ? 0 : juce::jmin (selected, sampleData->getNumSlices() - 1));
}
