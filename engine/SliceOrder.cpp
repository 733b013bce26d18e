/*
 * Edits the loaded sample's slice order from the message side. Each method takes sampleLock,
 * copies the current SampleData, changes only the copy's order and passes the copy to
 * publishSampleData, so the shared object itself is never modified. Every method does nothing to
 * the order when no sample is loaded.
 */
#include "engine/OndelProcessor.h"
#include "engine/TextNumbers.h"

#include <algorithm>
#include <random>

void OndelProcessor::setSliceOrderFromText (const juce::String& text)
{
    const juce::ScopedLock messageSide (sampleLock);

    if (sampleData == nullptr)
        return;

    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    const auto n = sampleData->getNumSlices();

    // The text must hold exactly one comma-separated entry per slice.
    if (tokens.size() != n)
        return;

    std::vector<int> order;
    order.reserve ((size_t) n);

    for (const auto& token : tokens)
        order.push_back (ondel::parseLeadingInt (token));

    auto sorted = order;
    std::sort (sorted.begin(), sorted.end());

    // The order is accepted only if its sorted values equal makeIdentityOrder (n); for three
    // slices "2,0,1" passes, while "0,0,2" is rejected and the order stays as it was.
    if (sorted != ondel::makeIdentityOrder (n))
        return;

    auto copy = std::make_shared<ondel::SampleData> (*sampleData);
    copy->order = std::move (order);
    publishSampleData (std::move (copy), false);
}

void OndelProcessor::swapSlices (int a, int b)
{
    const juce::ScopedLock messageSide (sampleLock);

    if (sampleData == nullptr)
        return;

    const auto n = (unsigned int) sampleData->order.size();

    // Casting to unsigned rejects negative indices in the same comparison as indices that are too
    // large.
    if ((unsigned int) a >= n || (unsigned int) b >= n)
        return;

    auto copy = std::make_shared<ondel::SampleData> (*sampleData);
    std::swap (copy->order[(size_t) a], copy->order[(size_t) b]);
    publishSampleData (std::move (copy), false);
}

void OndelProcessor::resetSlices()
{
    // The parameters are reset before the lock is taken, and even when no sample is loaded.
    for (const auto& id : ondel::ids::resettable)
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (p->getDefaultValue());

    const juce::ScopedLock messageSide (sampleLock);

    if (sampleData == nullptr)
        return;

    auto copy = std::make_shared<ondel::SampleData> (*sampleData);
    copy->order = ondel::makeIdentityOrder (copy->getNumSlices());
    publishSampleData (std::move (copy), false);
}

void OndelProcessor::shuffleSlices()
{
    const juce::ScopedLock messageSide (sampleLock);

    if (sampleData == nullptr)
        return;

    auto copy = std::make_shared<ondel::SampleData> (*sampleData);
    std::random_device device;
    // A fresh seed on each call makes every shuffle different.
    std::mt19937 generator (device());
    std::shuffle (copy->order.begin(), copy->order.end(), generator);
    publishSampleData (std::move (copy), false);
}
