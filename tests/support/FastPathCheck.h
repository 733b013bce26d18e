#pragma once

#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace fastpath
{
inline std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** Blocks of noise of many lengths through a stage and through its plain
    reference, each on its own copy, expecting the same bits in every sample;
    drawParams gives the settings every few blocks (both see the same). */
template <typename Params, typename DrawParams, typename RunFast, typename RunPlain>
void expectSameAsPlain (juce::Random& random, int numChannels, int numBlocks, DrawParams drawParams,
                        RunFast runFast, RunPlain runPlain)
{
    const int sizes[] = { 1, 2, 7, 16, 64, 333, 512, 4096 };
    Params p;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (b % 8 == 0)
            p = drawParams();

        const int n = sizes[random.nextInt ((int) std::size (sizes))];
        juce::AudioBuffer<float> fast (numChannels, n);
        fixtures::fillNoise (fast, random, 0.8f);
        juce::AudioBuffer<float> plain (fast);

        runFast (fast, p);
        runPlain (plain, p);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (bitsOf (fast.getSample (c, i)), bitsOf (plain.getSample (c, i)))
                    << "block " << b << ", channel " << c << ", sample " << i << ": " << fast.getSample (c, i)
                    << " against " << plain.getSample (c, i);
    }
}
} // namespace fastpath
