#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

namespace ondel
{
/** One of the 16 sample voices: plays one slice with its own envelope, pitch
    and direction. Owned and driven by the processor on the audio thread. */
struct Voice
{
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters { 0.1f, 0.1f, 1.0f, 0.1f };
    bool active = false;
    bool releasing = false;
    bool reverse = false;
    bool loop = false;
    bool gateMode = true;
    int slice = 0;
    int note = 0;
    int start = 0;
    int end = 1;
    std::uint32_t age = 0;
    double position = 0.0;
    double increment = 1.0;
    double baseRatio = 1.0;
    double syncRatio = 1.0;
    double glideCoefficient = 1.0;
    float velocity = 1.0f;
    float keysOffset = 0.0f;
    float currentSemitones = 0.0f;
    float targetSemitones = 0.0f;
    float varyPitchOffset = 0.0f;
    bool varyApplied = false;
    // Held through a bypass, the voice comes back mid-waveform: it fades in
    // over this many samples, of which resumeFadeDone have played.
    int resumeFadeLength = 0;
    int resumeFadeDone = 0;

    void updatePitchRatio() noexcept
    {
        increment = std::exp2 ((double) currentSemitones / 12.0) * (syncRatio * baseRatio);
    }

    bool isSounding() const noexcept { return active && ! releasing; }
};

/** The 4-point Catmull-Rom curve through p1 .. p2 at t (0..1) of the way. */
inline float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
{
    const auto a = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
    const auto b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const auto c = (p2 - p0) * 0.5f;
    return ((a * t + b) * t + c) * t + p1;
}

/** 4-point Catmull-Rom read at a fractional position; indices clamp to the data. */
inline float cubicInterpolate (const float* data, int length, double position) noexcept
{
    // Positions far outside the data read its first or last frame (and keep the
    // integer conversion defined).
    position = juce::jlimit (-2.0, (double) length + 1.0, position);
    const auto i = (int) std::floor (position);
    const auto t = (float) (position - i);
    const auto at = [data, length] (int index) { return data[juce::jlimit (0, length - 1, index)]; };

    return catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}

/** cubicInterpolate of two channels at one position, sharing the index work;
    the same result as two calls. */
inline void cubicInterpolatePair (const float* left, const float* right, int length, double position,
                                  float& outLeft, float& outRight) noexcept
{
    position = juce::jlimit (-2.0, (double) length + 1.0, position);
    const auto i = (int) std::floor (position);
    const auto t = (float) (position - i);

    if (i >= 1 && i + 2 < length)
    {
        outLeft = catmullRom (left[i - 1], left[i], left[i + 1], left[i + 2], t);
        outRight = catmullRom (right[i - 1], right[i], right[i + 1], right[i + 2], t);
        return;
    }

    const auto at = [length] (const float* data, int index) { return data[juce::jlimit (0, length - 1, index)]; };
    outLeft = catmullRom (at (left, i - 1), at (left, i), at (left, i + 1), at (left, i + 2), t);
    outRight = catmullRom (at (right, i - 1), at (right, i), at (right, i + 1), at (right, i + 2), t);
}

/** What a voice renders from and into over one run of samples. */
struct VoiceBlock
{
    const float* left;   // the sample's channel 0
    const float* right;  // its channel 1, or channel 0 again for mono audio
    int length;          // frames of the sample
    const float* speeds; // the run's entries of the speed and gain buffers
    const float* gains;
    float* outLeft;      // where the run starts in the output
    float* outRight;     // null for a mono output
    int numSamples;
};

/** Adds an active voice's output over a run of samples and moves it on; the
    voice goes inactive where it ends. */
void renderVoice (Voice& v, const VoiceBlock& block) noexcept;
} // namespace ondel
