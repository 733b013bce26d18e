#include "engine/SliceAnalysis.h"

#include <algorithm>
#include <cmath>

namespace ondel
{
namespace
{
    constexpr int lanes = 8;
    static_assert (transient::frameLength % lanes == 0, "a frame is whole lanes");

    // Each frame sums its squares in eight double accumulators, lane j taking
    // every eighth sample from j, folded 4 + 2 + 1 at the end: enough
    // additions in flight to cover the adder's latency. A float's square is
    // exact in double, so a fused multiply-add rounds as the separate add
    // does, and both paths below give the same bits.
    template <size_t numChannels>
    forcedinline void addFrameSums (const float* const* frames, double& sum) noexcept
    {
        double a[numChannels][lanes] = {};

        for (int i = 0; i < transient::frameLength; i += lanes)
            for (size_t c = 0; c < numChannels; ++c)
                for (int j = 0; j < lanes; ++j)
                    a[c][j] += (double) frames[c][i + j] * (double) frames[c][i + j];

        for (size_t c = 0; c < numChannels; ++c)
        {
            for (int width = lanes / 2; width > 0; width /= 2)
                for (int j = 0; j < width; ++j)
                    a[c][j] += a[c][j + width];

            sum += a[c][0];
        }
    }

    // Two channels a frame at a time: the audio is read from memory (a long
    // file's analysis is bound by that) in two streams, with twice the
    // independent additions; the channels still add to a frame in order.
    forcedinline void addSums (const float* const* channels, int numChannels, int numFrames, double* sums) noexcept
    {
        const auto frameAt = [] (const float* channel, int f) { return channel + (size_t) f * (size_t) transient::frameLength; };
        int ch = 0;

        for (; ch + 2 <= numChannels; ch += 2)
            for (int f = 0; f < numFrames; ++f)
            {
                const float* frames[] { frameAt (channels[ch], f), frameAt (channels[ch + 1], f) };
                addFrameSums<2> (frames, sums[f]);
            }

        for (; ch < numChannels; ++ch)
            for (int f = 0; f < numFrames; ++f)
            {
                const float* frames[] { frameAt (channels[ch], f) };
                addFrameSums<1> (frames, sums[f]);
            }
    }

    using Sums = void (*) (const float* const*, int, int, double*);

    void addSumsPlain (const float* const* channels, int numChannels, int numFrames, double* sums) noexcept
    {
        addSums (channels, numChannels, numFrames, sums);
    }

   #if (JUCE_GCC || JUCE_CLANG) && JUCE_INTEL && JUCE_64BIT && ! JUCE_WINDOWS
    // The same loops in 256-bit registers where the processor has them: half
    // the instructions a sample keep up with the memory better. (Not on
    // Windows, where GCC does not align the stack for spilled 256-bit values.)
    __attribute__ ((target ("avx2,fma")))
    void addSumsAvx2 (const float* const* channels, int numChannels, int numFrames, double* sums) noexcept
    {
        addSums (channels, numChannels, numFrames, sums);
    }

    Sums pickSums() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? addSumsAvx2 : addSumsPlain;
    }
   #else
    Sums pickSums() noexcept { return addSumsPlain; }
   #endif

    /** Frame energies in dB over every channel, one pass over the audio. */
    std::vector<float> frameEnergies (const juce::AudioBuffer<float>& buffer, int numFrames)
    {
        const auto numChannels = buffer.getNumChannels();
        const auto sums = transient::frameSums (buffer, numFrames);
        const auto norm = (double) numChannels * (double) transient::frameLength;
        std::vector<float> energies ((size_t) numFrames);

        for (size_t f = 0; f < energies.size(); ++f)
            energies[f] = (float) (10.0 * std::log10 (sums[f] / norm + transient::energyFloor));

        return energies;
    }

    /** Moves a start back to the nearest zero crossing of the channel, within reach. */
    int moveToZeroCrossing (const float* channel, int pos) noexcept
    {
        const auto lo = std::max (1, pos - transient::zeroCrossingReach);

        for (int r = pos; r > lo; --r)
            if ((channel[r - 1] <= 0.0f) != (channel[r] <= 0.0f))
                return r;

        return pos;
    }

    struct Candidate
    {
        float strength;
        int frame;
    };
} // namespace

std::vector<double> transient::frameSums (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    static const auto add = pickSums();

    numFrames = juce::jlimit (0, buffer.getNumSamples() / frameLength, numFrames);
    std::vector<double> sums ((size_t) numFrames, 0.0);
    add (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numFrames, sums.data());
    return sums;
}

int sliceCountForChoice (float choiceValue)
{
    // Clamping before the cast gives the same index as truncate-then-clamp
    // and keeps the conversion defined for any finite value.
    const auto maxIndex = (int) sliceCountTable.size() - 1;
    const auto index = (int) juce::jlimit (0.0f, (float) maxIndex, choiceValue);
    return sliceCountTable[(size_t) index];
}

std::vector<int> makeGridSlices (int length, int count)
{
    count = std::max (1, count);

    std::vector<int> starts ((size_t) count);

    for (int i = 0; i < count; ++i)
        starts[(size_t) i] = (int) ((juce::int64) length * (juce::int64) i / (juce::int64) count);

    return starts;
}

std::vector<int> detectTransientSlices (const juce::AudioBuffer<float>& buffer,
                                        double sampleRate,
                                        float sensitivity,
                                        int count)
{
    const auto numSamples = buffer.getNumSamples();

    // Without a channel there is no loudness to follow (and the energy would divide by 0).
    if (numSamples < transient::minimumLength || buffer.getNumChannels() < 1)
        return { 0 };

    const auto numFrames = numSamples / transient::frameLength;
    const auto energies = frameEnergies (buffer, numFrames);

    // Only rises of loudness count.
    std::vector<float> flux ((size_t) numFrames, 0.0f);

    for (size_t i = 1; i < flux.size(); ++i)
        flux[i] = std::max (energies[i] - energies[i - 1], 0.0f);

    float sum = 0.0f;

    for (auto d : flux)
        sum += d;

    const auto mean = sum / (float) numFrames;
    float squares = 0.0f;

    for (auto d : flux)
        squares += (d - mean) * (d - mean);

    const auto deviation = std::sqrt (squares / (float) numFrames);
    const auto s = juce::jlimit (0.0f, 1.0f, sensitivity);
    const auto threshold = std::max (mean + (transient::thresholdBase - transient::thresholdSlope * s) * deviation,
                                     transient::thresholdFloorDb);

    std::vector<Candidate> candidates;

    for (int i = 1; i <= numFrames - 2; ++i)
    {
        const auto d = flux[(size_t) i];

        if (d > threshold && d >= flux[(size_t) (i - 1)] && d > flux[(size_t) (i + 1)])
            candidates.push_back ({ d, i });
    }

    // Strongest first; equal strengths in time order, so results repeat.
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
    {
        return a.strength != b.strength ? a.strength > b.strength : a.frame < b.frame;
    });

    const auto gap = std::max (1, (int) (sampleRate * transient::minimumSpacingSeconds / (double) transient::frameLength));

    std::vector<int> picked { 0 };

    for (const auto& c : candidates)
    {
        if ((int) picked.size() >= count)
            break;

        const auto tooClose = std::any_of (picked.begin(), picked.end(), [&] (int p)
        {
            return std::abs (p - c.frame) < gap;
        });

        if (! tooClose)
            picked.push_back (c.frame);
    }

    std::sort (picked.begin(), picked.end());

    const auto* channel0 = buffer.getReadPointer (0);
    std::vector<int> starts;
    starts.reserve (picked.size());

    for (auto f : picked)
    {
        const auto pos = f * transient::frameLength;
        starts.push_back (pos > 0 ? moveToZeroCrossing (channel0, pos) : pos);
    }

    return starts;
}
} // namespace ondel
