#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ondel
{

/** Beat lengths of the shutter and gate divisions "1/4", "1/8", "1/16", "1/32". */
inline constexpr double syncDivisionBeats[4] = { 1.0, 0.5, 0.25, 0.125 };

/** A division choice value (truncated, clamped to the list) as beats. */
double syncDivisionToBeats (float choiceValue);

/** What the processor hands the effect stage once per block. */
struct MasterEffectsParams
{
    bool shutterOn = false;
    double shutterBeats = 0.25;
    bool gateOn = false;
    double gateBeats = 0.25;
    float gateDuty = 0.5f;
    bool grainOn = false;
    float grainSizeMs = 80.0f;
    float grainSpray = 0.3f;
    float grainMix = 0.7f;
    bool vinylOn = false;
    float vinylAmount = 0.5f;
    float drive = 0.0f;
    float width = 1.0f;
    double bpm = 120.0;
    double ppq = -1.0;     // negative while the transport is stopped
};

/** One slot of the grain cloud. */
struct Grain
{
    bool active = false;
    bool reverse = false;
    int start = 0;         // index in the grain history
    int length = 1;        // samples
    int position = 0;      // samples played
    float pan = 0.0f;      // -0.5..0.5 times the spray
};

//==============================================================================
/**
    The performance effect stage: shutter repeat, grain cloud, rhythmic gate,
    drive, stereo width and vinyl noise, applied per sample in that order, in
    place on the first two channels of a block.

    prepare() must run before process(); process() never allocates.
*/
class MasterEffects
{
public:
    static constexpr int maxGrains = 24;

    void prepare (double newSampleRate);
    /** Forgets all sound (shutter and grain history, grains, gate, noise)
        without allocating. The shutter and grains then build on what is heard
        afterwards, the gate comes back at full depth on its phase, and the
        other effects fade in from off. */
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, const MasterEffectsParams& p);

    /** Makes the random decisions repeatable. */
    void setRandomSeed (juce::int64 seed)          { random.setSeed (seed); }

    //==============================================================================
    double sampleRate = 44100.0;
    juce::Random random;
    juce::AudioBuffer<float> ring;          // shutter history, 2 channels
    juce::AudioBuffer<float> grainSource;   // grain history, 2 channels
    int ringWrite = 0;
    int repeatStart = 0;
    int loopLength = 64;
    int repeatPosition = 0;
    int grainWrite = 0;
    bool repeating = false;
    // Samples written to the shutter history since reset(): a shutter on
    // through a reset freezes only once it has heard a whole division anew.
    int heardSinceReset = 0;
    // The same for the grain history: a grain reads no further back, so it
    // never reads the silence the reset left.
    int grainHeard = 0;
    // A gate on through a reset starts at full depth, open or shut as its
    // phase says: fading its depth in would let the shut part through.
    bool settleGate = false;
    double grainCountdown = 0.0;
    double gatePhase = 0.0;
    float gateEnvelope = 1.0f;
    float noiseLeft = 0.0f;
    float noiseRight = 0.0f;
    float crackle = 0.0f;
    Grain grains[maxGrains];
    // Window values of the newest grain length, filled as the first grain of
    // that length reaches them, so later grains of the same length read them.
    std::vector<float> grainWindow;
    int windowLength = 0;
    int windowFilled = 0;
    juce::SmoothedValue<float> shutterMix { 0.0f };
    juce::SmoothedValue<float> gateDepth { 0.0f };
    juce::SmoothedValue<float> grainWet { 0.0f };
    juce::SmoothedValue<float> vinylLevel { 0.0f };
};

} // namespace ondel
