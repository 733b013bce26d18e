#pragma once

#include "engine/Voice.h"

#include <cmath>

// The voice's sound written out the plain way, one sample after the other with
// every rule in its place, for the tests that hold the engine's fast path to it.
namespace plain
{
/** Renders a voice as renderVoice does; outRight null for a mono output. */
inline void renderVoice (ondel::Voice& v, const ondel::VoiceBlock& block)
{
    for (int s = 0; s < block.numSamples; ++s)
    {
        if (v.currentSemitones != v.targetSemitones)
        {
            const auto next = v.currentSemitones + (v.targetSemitones - v.currentSemitones) * (float) v.glideCoefficient;
            v.currentSemitones = next == v.currentSemitones || std::abs (v.targetSemitones - next) < 0.0001f
                                     ? v.targetSemitones
                                     : next;
            v.updatePitchRatio();
        }

        const auto first = (double) v.start, last = (double) (v.end - 1), length = (double) (v.end - v.start);
        auto d = v.reverse ? v.position - first : last - v.position;

        if (d < 0.0)
        {
            if (! v.loop)
            {
                v.active = false;
                return;
            }

            v.position += v.reverse ? length : -length;
            d = v.reverse ? v.position - first : last - v.position;

            if (d < 0.0)
            {
                d = std::fmod (d, length);

                if (d < 0.0)
                    d += length;

                v.position = v.reverse ? first + d : last - d;
            }
        }

        const auto fade = v.loop ? 1.0f : std::min ((float) (d + 1.0) / 48.0f, 1.0f);
        const auto env = v.envelope.getNextSample();

        if (! v.envelope.isActive())
        {
            v.active = false;
            return;
        }

        const auto g = env * fade * v.velocity * block.gains[s];
        const auto l = ondel::cubicInterpolate (block.left, block.length, v.position) * g;
        const auto r = ondel::cubicInterpolate (block.right, block.length, v.position) * g;

        if (block.outRight != nullptr)
        {
            block.outLeft[s] += l;
            block.outRight[s] += r;
        }
        else
        {
            block.outLeft[s] += (l + r) * 0.5f;
        }

        v.position += (double) block.speeds[s] * (v.reverse ? -v.increment : v.increment);
    }
}
} // namespace plain
