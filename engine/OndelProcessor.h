#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/MasterEffects.h"
#include "engine/OutputChain.h"
#include "engine/ParameterIds.h"
#include "engine/SampleData.h"
#include "engine/VaryModel.h"
#include "engine/Voice.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

/** The plug-in's audio processor: owns every piece of engine state. */
class OndelProcessor : public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener,
                       public juce::AsyncUpdater
{
public:
    static constexpr int numVoices = 16;
    static constexpr int maxSlices = 64;

    OndelProcessor();
    ~OndelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    /** The host has stopped processing (the VST3 wrapper calls this from
        setProcessing): the next block starts the effects and the output chain
        from silence. Only sets a flag, so any thread may call it. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Sample operations: message thread only.
    bool loadSampleFile (const juce::File& file);
    void analyseSlices (ondel::SampleData& data);
    void setSliceOrderFromText (const juce::String& text);
    void swapSlices (int a, int b);
    void resetSlices();
    void shuffleSlices();
    void clearSample();
    void publishSampleData (ondel::SampleDataPtr data, bool resetVoices);

    /** A parameter's raw value moved by the current block's vary offsets. */
    float getVariedValue (const juce::String& id) const;
    /** A parameter's raw value; its default while the host has set it to one that is not a number. */
    float getRawValue (const juce::String& id) const;

    bool isSliceActive (int slice) const noexcept;
    bool isFxSwitchOn (int index) const;

    //==============================================================================
    // Voice operations and the speed buffer: audio thread only.
    void noteOn (int note, float velocity, const ondel::SampleData& sample);
    void noteOff (int note);
    void releaseAllVoices();
    void stopAllVoices();
    void stopReleasingVoices();
    void updateVoicePitches (float blockPitch, float rawPitch, double glideCoefficient, double syncRatio);
    void renderVoices (juce::AudioBuffer<float>& out, int startSample, int numSamples, const ondel::SampleData& sample);
    /** renderVoice for a voice fading back in after a bypass. */
    void renderFadingBack (ondel::Voice& v, const ondel::VoiceBlock& block);
    void fillSpeedBuffer (int numSamples);

    const ondel::Voice& getVoice (int index) const { return voices[(size_t) index]; }

    /** Tests only: hold the hand-over lock as a publishing message thread does. */
    bool tryHoldHandOverLockForTesting() noexcept { return tryEnterHandOver(); }
    void releaseHandOverLockForTesting() noexcept { exitHandOver(); }

    /** Starts the random draws (vary offsets, vinyl noise), which are seeded
        from the clock, from fixed numbers: for runs that must repeat. Not while
        the audio thread runs. */
    void seedRandomDrawsForTesting (std::uint32_t seed) noexcept
    {
        vary.rngState = seed != 0 ? seed : 0x9e3779b9u;
        masterEffects.setRandomSeed ((juce::int64) seed);
    }

    //==============================================================================
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState parameters;
    juce::ChangeBroadcaster sampleBroadcaster;
    qx::vary::Model vary;
    ondel::SampleDataPtr sampleData;

private:
    ondel::SampleDataPtr audioSampleData;
    std::atomic<int> handOverLock { 0 };
    bool resetVoicesPending = false;

    std::array<ondel::Voice, numVoices> voices;
    std::uint32_t voiceCounter = 0;
    ondel::OutputChain outputChain;
    ondel::MasterEffects masterEffects;

    std::vector<float> speedBuffer, gainBuffer;
    juce::SmoothedValue<float> speedFactor { 1.0f }, vinylDepth { 0.0f };
    double tapeSpeed = 1.0;
    double wowPhase = 0.0, flutterPhase = 0.0;
    std::array<bool, ondel::ids::numFxSwitches> forcedFx {};

public:
    /** The audio thread's copy of forcedFx, for the editor's lit buttons. */
    std::array<std::atomic<bool>, ondel::ids::numFxSwitches> forcedFxShown {};

private:
    juce::AudioFormatManager formatManager;
    double hostSampleRate = 44100.0;
    // Hosts may process before they prepare (the VST3 wrapper does not check).
    std::atomic<bool> prepared { false };
    std::atomic<bool> hostResetPending { false };
    // A longer block plays in pieces of this length (prepareToPlay's block size).
    int preparedBlockSize = 1;
    juce::MidiBuffer pieceMidi;
    // Set by a bypassed block: the next played block starts the effect stage
    // and the output chain from silence and fades voices held through it back in.
    bool resumeAfterBypassPending = false;
    // Where a voice fading back in after a bypass renders (prepared size, 2 channels).
    juce::AudioBuffer<float> resumeScratch;
    // Where a block longer than the VST3 wrapper's memory is worked.
    juce::AudioBuffer<float> ownBlock;
    /** The sample attributes of a restored state whose file could not be
        loaded, written back by every save until a sample is published.
        Under sampleLock. */
    juce::NamedValueSet missingSample;

public:
    std::atomic<int> selectedSlice { 0 };
    std::array<std::atomic<bool>, maxSlices> sliceActive {};
    std::atomic<float> playhead { -1.0f };
    std::atomic<double> hostBpm { 120.0 };

    /** Serialises everything on the message side that reads or replaces
        sampleData: hosts may call the state functions from their own thread
        while the message thread re-slices. The audio thread never takes it. */
    juce::CriticalSection sampleLock;

    double getHostSampleRate() const noexcept { return hostSampleRate; }

private:
    //==============================================================================
    // The audio side of the hand-over: one try per block, never a wait.
    bool tryEnterHandOver() noexcept;
    void exitHandOver() noexcept;

    /** Where the audio thread reads a parameter: resolved once, so that a read
        costs a few pointer compares instead of string searches. */
    struct ParameterSlot
    {
        const void* idText;
        juce::String id;
        std::atomic<float>* raw;
        int varySlot;
        float defaultValue;

        float load() const noexcept
        {
            const auto value = raw->load (std::memory_order_relaxed);
            return std::isfinite (value) ? value : defaultValue;
        }
    };

    std::vector<ParameterSlot> parameterSlots;
    const ParameterSlot* findParameterSlot (const juce::String& id) const noexcept;

    double glideCoefficientFor (float glideMs) const noexcept;
    double syncRatioFor (float syncValue, double sampleBpm) const noexcept;
    int newestSoundingVoice() const noexcept;
    void readPlayHead (double& ppq);
    void updateForcedFx (const juce::MidiBuffer& midi);
    /** updateForcedFx for a bypassed block: only releases change the switches. */
    void releaseForcedFx (const juce::MidiBuffer& midi);
    void publishForcedFx();
    /** The first played block after a bypass: the effect memory emptied in place. */
    void resumeAfterBypass();
    /** The block after a host's reset: played as the first after a bypass. */
    void applyHostReset();
    void playVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ondel::SampleData& sample);
    void releaseVoicesOnly (const juce::MidiBuffer& midi);
    /** One event for the voices; without a sample, note-ons are dropped. */
    void handleVoiceEvent (const juce::MidiMessage& message, const ondel::SampleData* sample);
    void publishActivity (const ondel::SampleData& sample);
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void bypassBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Runs work on the buffer, or on one of the processor's own where the buffer
        is longer than the VST3 wrapper's memory behind it. */
    void workInWrapperSafeMemory (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  void (OndelProcessor::*work) (juce::AudioBuffer<float>&, juce::MidiBuffer&));
    /** One block of at most the prepared size; false when the hand-over lock was busy. */
    bool playPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double ppq);
    void playInPieces (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double ppq);
    bool outrunsWrapperMemory (const juce::AudioBuffer<float>& buffer) const noexcept;
    juce::AudioBuffer<float> growOwnBlock (const juce::AudioBuffer<float>& buffer);
    void handOverOwnBlock (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& own) const;
    ondel::MasterEffectsParams makeMasterEffectsParams (double ppq) const;
    ondel::OutputChainParams makeOutputChainParams() const;
    void resetNonFiniteParameters();
    /** The slice-analysis parameters' raw values now. */
    ondel::SliceSettings currentSliceSettings() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndelProcessor)
};
