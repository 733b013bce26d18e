/*
 * Fills per-sample speed and gain buffers for one block. The half and double switches set a
 * smoothed speed factor, the tape-stop switch ramps tapeSpeed down or back up, and the vinyl
 * switch adds a wow and flutter wobble scaled by a smoothed depth. tapeSpeed, both phases and the
 * smoothers keep their values between calls, so each curve carries on across blocks.
 */
#include "engine/OndelProcessor.h"

namespace
{
constexpr double wowHz = 0.55;
constexpr double flutterHz = 6.3;
constexpr double wowDepth = 0.006;
constexpr double flutterDepth = 0.0015;
constexpr float shortestTapeStopSeconds = 0.05f;

/** phase - floor (phase); a phase one step past 1 needs no conversion round
    trip, which would otherwise lengthen every sample's chain. */
inline double wrapPhase (double phase) noexcept
{
    if (phase >= 0.0 && phase < 1.0)
        return phase;

    return phase >= 1.0 && phase < 2.0 ? phase - 1.0 : phase - std::floor (phase);
}
} // namespace

bool OndelProcessor::isFxSwitchOn (int index) const
{
    if (index < 0 || index >= ondel::ids::numFxSwitches)
        return false;

    // A forced switch is on whatever its parameter says; otherwise the varied value must be above
    // 0.5.
    return forcedFx[(size_t) index] || getVariedValue (ondel::ids::fxSwitches.getReference (index)) > 0.5f;
}

void OndelProcessor::fillSpeedBuffer (int numSamples)
{
    // Only a block longer than every block before allocates.
    if ((int) speedBuffer.size() < numSamples)
    {
        speedBuffer.resize ((size_t) numSamples);
        gainBuffer.resize ((size_t) numSamples);
    }

    const bool half = isFxSwitchOn (1);
    const bool doubled = isFxSwitchOn (2);
    // With both the half and double switches on, they cancel and the speed stays at 1.
    speedFactor.setTargetValue (half && ! doubled ? 0.5f : (doubled && ! half ? 2.0f : 1.0f));

    vinylDepth.setTargetValue (isFxSwitchOn (6) ? getVariedValue (ondel::ids::vinylAmount) : 0.0f);

    const bool stop = isFxSwitchOn (0);
    const auto rate = hostSampleRate;
    const auto tapeSeconds = juce::jmax (getVariedValue (ondel::ids::tapeTime) * 0.001f, shortestTapeStopSeconds);
    // tapeTime is in milliseconds. At 48000 Hz and the shortest 0.05 s, step is 1/2400, so a stop
    // from full speed takes 2400 samples.
    const auto step = 1.0 / ((double) tapeSeconds * rate);

    // With the wobble at rest at zero depth the two sines cannot change the result.
    const bool wobbleAtRest = ! vinylDepth.isSmoothing() && vinylDepth.getTargetValue() == 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The restart ramp climbs twice as fast as the stop: 1200 samples in that example.
        tapeSpeed = stop ? juce::jmax (tapeSpeed - step, 0.0) : juce::jmin (tapeSpeed + 2.0 * step, 1.0);

        wowPhase = wrapPhase (wowPhase + wowHz / rate);
        flutterPhase = wrapPhase (flutterPhase + flutterHz / rate);

        auto wobble = 1.0;

        if (! wobbleAtRest)
        {
            const auto depth = (double) vinylDepth.getNextValue();
            wobble += (std::sin (juce::MathConstants<double>::twoPi * flutterPhase) * flutterDepth
                       + std::sin (juce::MathConstants<double>::twoPi * wowPhase) * wowDepth)
                      * depth;
        }
        const auto factor = (double) speedFactor.getNextValue();

        speedBuffer[(size_t) i] = (float) (factor * tapeSpeed * wobble);
        // Gain reaches full once tapeSpeed is 0.25; at tapeSpeed 0.1 it is 0.4, which fades out
        // the very slow end of a stop.
        gainBuffer[(size_t) i] = (float) juce::jmin (4.0 * tapeSpeed, 1.0);
    }
}
