/*
 * Synthesises a seamless stereo drum loop. synthesiseDrumLoop walks every sixteenth step, adds the
 * pattern's kicks and snares plus a closed hat on each step through addHit, then scales the whole
 * loop to a fixed peak. addHit renders one hit into the buffer and wraps any tail that rings past
 * the end back onto the start. A single Random with a fixed seed is shared by all hits, which are
 * drawn in a fixed order, so the same settings give the same noise.
 */
#include "DrumLoop.h"

namespace ondel::host
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** One-pole high-pass, enough to take the body out of noise. */
    class HighPass
    {
    public:
        HighPass (double cutoffHz, double sampleRate)
        {
            // For the snare filter at 1500 Hz and 44100 Hz: rc ≈ 1.061e-4 s, dt ≈ 2.268e-5 s, so
            // the coefficient is about 0.824.
            const auto rc = 1.0 / (twoPi * cutoffHz);
            const auto dt = 1.0 / sampleRate;
            coefficient = rc / (rc + dt);
        }

        double process (double x) noexcept
        {
            // y[n] = a·(y[n−1] + x[n] − x[n−1]): changes in the input pass, while a constant input
            // decays away.
            y = coefficient * (y + x - previousX);
            previousX = x;
            return y;
        }

    private:
        double coefficient = 0.0, previousX = 0.0, y = 0.0;
    };

    struct Hit
    {
        enum class Kind { kick, snare, hat };

        Kind kind;
        int step;
        double level;
    };

    // One bar of sixteenths; the loop repeats it.
    const Hit pattern[] = {
        { Hit::Kind::kick, 0, 1.0 },  { Hit::Kind::kick, 6, 0.8 },  { Hit::Kind::kick, 10, 0.9 },
        { Hit::Kind::snare, 4, 1.0 }, { Hit::Kind::snare, 12, 1.0 }, { Hit::Kind::snare, 15, 0.3 },
    };

    /** Adds a hit into the loop; what rings past the end wraps to the start so the loop is seamless. */
    void addHit (juce::AudioBuffer<float>& loop, const Hit& hit, int startSample, double sampleRate, juce::Random& random)
    {
        const auto length = loop.getNumSamples();
        double duration = 0.0, leftGain = 1.0, rightGain = 1.0;

        switch (hit.kind)
        {
            case Hit::Kind::kick:  duration = 0.35; break;
            case Hit::Kind::snare: duration = 0.25; break;
            // With the left gain at 0.8 the hats sit slightly to the right.
            case Hit::Kind::hat:   duration = 0.08; leftGain = 0.8; break;
        }

        const auto numSamples = (int) (duration * sampleRate);
        // Fresh filters for each hit, so no filter state carries from one hit into the next; the
        // hat runs two in series for a steeper slope.
        HighPass snareFilter (1500.0, sampleRate), hatFilterA (7000.0, sampleRate), hatFilterB (7000.0, sampleRate);
        double phase = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            const auto noise = random.nextDouble() * 2.0 - 1.0;
            double value = 0.0;

            switch (hit.kind)
            {
                case Hit::Kind::kick:
                {
                    // The pitch falls from 188 Hz towards 48 Hz with a 35 ms time constant; phase
                    // is accumulated rather than taken from t, so the sweep stays continuous.
                    const auto frequency = 48.0 + 140.0 * std::exp (-t / 0.035);
                    phase += twoPi * frequency / sampleRate;
                    // A noise click over the first 2 ms that fades linearly to nothing.
                    const auto click = t < 0.002 ? noise * 0.3 * (1.0 - t / 0.002) : 0.0;
                    value = 0.9 * std::sin (phase) * std::exp (-t / 0.18) + click;
                    break;
                }

                case Hit::Kind::snare:
                {
                    const auto tone = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.06);
                    const auto rattle = 0.6 * snareFilter.process (noise) * std::exp (-t / 0.1);
                    value = tone + rattle;
                    break;
                }

                case Hit::Kind::hat:
                    value = 1.2 * hatFilterB.process (hatFilterA.process (noise)) * std::exp (-t / 0.02);
                    break;
            }

            value *= hit.level;
            // Wraps the tail: at 120 BPM and 44100 Hz a snare on step 15 starts at 82688 and lasts
            // 11025 samples, so its last 5513 samples land on indices 0 to 5512 of the
            // 88200-sample loop.
            const auto index = (startSample + i) % length;
            loop.addSample (0, index, (float) (value * leftGain));
            loop.addSample (1, index, (float) (value * rightGain));
        }
    }
}

juce::AudioBuffer<float> synthesiseDrumLoop (const DrumLoopSettings& settings)
{
    // At 120 BPM and 44100 Hz: 60 / 120 / 4 × 44100 = 5512.5 samples per step, so one bar of 16
    // steps is 88200 samples.
    const auto samplesPerStep = 60.0 / settings.bpm / 4.0 * settings.sampleRate;
    // A bar count below 1 is treated as one bar.
    const auto numSteps = juce::jmax (1, settings.bars) * 16;
    const auto length = (int) std::llround (numSteps * samplesPerStep);

    juce::AudioBuffer<float> loop (2, juce::jmax (1, length));
    loop.clear();

    juce::Random random (0x6f6e64656cLL);

    for (int step = 0; step < numSteps; ++step)
    {
        // Each start is rounded from its exact position rather than summed, so rounding never
        // accumulates: step 1 starts at 5513, step 2 at 11025.
        const auto startSample = (int) std::llround (step * samplesPerStep);

        // The pattern is matched on the step within the bar, so every bar repeats it.
        for (const auto& hit : pattern)
            if (hit.step == step % 16)
                addHit (loop, hit, startSample, settings.sampleRate, random);

        // A hat on every step, louder on the even steps.
        addHit (loop, { Hit::Kind::hat, step, step % 2 == 0 ? 1.0 : 0.6 }, startSample, settings.sampleRate, random);
    }

    // The peak is taken over both channels; the gain then puts the loudest sample at −1 dBFS, and
    // an all-silent loop is left as it is.
    const auto peak = juce::jmax (loop.getMagnitude (0, 0, loop.getNumSamples()),
                                  loop.getMagnitude (1, 0, loop.getNumSamples()));

    // Peaks at -1 dBFS.
    if (peak > 0.0f)
        loop.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);

    return loop;
}

juce::String getDrumLoopFileName (double bpm, const juce::String& extension)
{
    // The tempo is rounded to a whole number: 127.6 BPM gives "gondrel-demo-loop_128bpm" plus the
    // extension.
    return "gondrel-demo-loop_" + juce::String (juce::roundToInt (bpm)) + "bpm" + extension;
}

} // namespace ondel::host
