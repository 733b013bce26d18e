#include "engine/OndelProcessor.h"

#include <algorithm>

namespace
{
// Room for the MIDI of one piece of a long block, as much as the VST3 wrapper
// keeps for a whole block.
constexpr size_t pieceMidiBytes = 2048;

// The tempo range a host can mean; hosts offer about 20 to 999.
constexpr double minHostBpm = 1.0;
constexpr double maxHostBpm = 1000.0;

// Long enough that a voice coming back mid-waveform does not click, short
// enough not to be heard as a fade.
constexpr double fadeInSeconds = 0.005;

/** The performance switch a note-on or note-off holds, or -1. */
int fxSwitchOf (const juce::MidiMessage& message)
{
    if (! (message.isNoteOn (true) || message.isNoteOff (true)))
        return -1;

    const auto index = message.getNoteNumber() - ondel::ids::firstFxNote;
    return index >= 0 && index < ondel::ids::numFxSwitches ? index : -1;
}
} // namespace

void OndelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostSampleRate = sampleRate;

    for (auto& v : voices)
        v.envelope.setSampleRate (sampleRate);

    stopAllVoices();

    outputChain.prepare (sampleRate);
    masterEffects.prepare (sampleRate);

    speedBuffer.assign ((size_t) juce::jmax (samplesPerBlock, 1), 1.0f);
    gainBuffer.assign ((size_t) juce::jmax (samplesPerBlock, 1), 1.0f);
    speedFactor.reset ((int) std::floor (0.04 * sampleRate));
    speedFactor.setCurrentAndTargetValue (1.0f);
    vinylDepth.reset ((int) std::floor (0.1 * sampleRate));
    vinylDepth.setCurrentAndTargetValue (0.0f);
    tapeSpeed = 1.0;
    forcedFx.fill (false);
    // Everything is forgotten and every voice stopped already.
    resumeAfterBypassPending = false;
    hostResetPending.store (false);
    preparedBlockSize = juce::jmax (samplesPerBlock, 1);
    resumeScratch.setSize (2, preparedBlockSize);
    pieceMidi.ensureSize (pieceMidiBytes);
    prepared.store (true, std::memory_order_release);
}

void OndelProcessor::readPlayHead (double& ppq)
{
    ppq = -1.0;

    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return;

    // A tempo of zero, below zero or not a number is a host fault; keep the last
    // good one. One beyond any host's range is held to it: sync and the delay
    // multiply by it.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
        hostBpm.store (juce::jlimit (minHostBpm, maxHostBpm, *bpm), std::memory_order_relaxed);

    if (const auto ppqPosition = position->getPpqPosition(); ppqPosition.hasValue() && position->getIsPlaying()
                                                             && std::isfinite (*ppqPosition))
        ppq = *ppqPosition;
}

void OndelProcessor::updateForcedFx (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (const auto index = fxSwitchOf (message); index >= 0)
            forcedFx[(size_t) index] = message.isNoteOn();
    }

    publishForcedFx();
}

void OndelProcessor::releaseForcedFx (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (const auto index = fxSwitchOf (message); index >= 0 && message.isNoteOff (true))
            forcedFx[(size_t) index] = false;
    }

    publishForcedFx();
}

void OndelProcessor::publishForcedFx()
{
    for (size_t i = 0; i < forcedFx.size(); ++i)
        forcedFxShown[i].store (forcedFx[i], std::memory_order_relaxed);
}

namespace
{
bool isFxNote (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() > 1 && data[1] >= ondel::ids::firstFxNote
        && data[1] < ondel::ids::firstFxNote + ondel::ids::numFxSwitches;
}

bool isReleaseAll (const juce::MidiMessage& message)
{
    return message.isController() && (message.getControllerNumber() == 123 || message.getControllerNumber() == 120);
}
} // namespace

void OndelProcessor::playVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ondel::SampleData& sample)
{
    namespace ids = ondel::ids;
    const auto n = buffer.getNumSamples();

    const auto blockPitch = getVariedValue (ids::pitch);
    const auto rawPitch = getRawValue (ids::pitch);
    updateVoicePitches (blockPitch, rawPitch, glideCoefficientFor (getVariedValue (ids::glide)),
                        syncRatioFor (getVariedValue (ids::sync), sample.bpm));

    int previous = 0;

    for (const auto metadata : midi)
    {
        const auto position = juce::jlimit (0, n, metadata.samplePosition);
        renderVoices (buffer, previous, position - previous, sample);
        previous = position;

        handleVoiceEvent (metadata.getMessage(), &sample);
    }

    renderVoices (buffer, previous, n - previous, sample);
    publishActivity (sample);
}

void OndelProcessor::releaseVoicesOnly (const juce::MidiBuffer& midi)
{
    // A note-off lost here would leave a gate-mode or looping voice sounding for
    // ever: releasing needs no sample data, so those still reach the voices.
    for (const auto metadata : midi)
        handleVoiceEvent (metadata.getMessage(), nullptr);
}

void OndelProcessor::handleVoiceEvent (const juce::MidiMessage& message, const ondel::SampleData* sample)
{
    if (isFxNote (message))
        return;

    if (message.isNoteOn())
    {
        if (sample != nullptr)
            noteOn (message.getNoteNumber(), (float) message.getVelocity() / 127.0f, *sample);
    }
    else if (message.isNoteOff (true))
    {
        noteOff (message.getNoteNumber());
    }
    else if (isReleaseAll (message))
    {
        releaseAllVoices();
    }
}

void OndelProcessor::publishActivity (const ondel::SampleData& sample)
{
    std::array<bool, maxSlices> active {};

    for (const auto& v : voices)
        if (v.isSounding())
            active[(size_t) juce::jlimit (0, maxSlices - 1, v.slice)] = true;

    const auto newest = newestSoundingVoice();
    const auto length = sample.buffer != nullptr ? sample.buffer->getNumSamples() : 0;
    playhead.store (newest >= 0 ? (float) (voices[(size_t) newest].position / juce::jmax (length, 1)) : -1.0f,
                    std::memory_order_relaxed);

    for (size_t i = 0; i < active.size(); ++i)
        sliceActive[i].store (active[i], std::memory_order_relaxed);
}

ondel::MasterEffectsParams OndelProcessor::makeMasterEffectsParams (double ppq) const
{
    namespace ids = ondel::ids;
    ondel::MasterEffectsParams p;
    p.shutterOn = isFxSwitchOn (3);
    p.shutterBeats = ondel::syncDivisionToBeats (getVariedValue (ids::shutterDiv));
    p.gateOn = isFxSwitchOn (4);
    p.gateBeats = ondel::syncDivisionToBeats (getVariedValue (ids::gateDiv));
    p.gateDuty = getVariedValue (ids::gateDuty);
    p.grainOn = isFxSwitchOn (5);
    p.grainSizeMs = getVariedValue (ids::grainSize);
    p.grainSpray = getVariedValue (ids::grainSpray);
    p.grainMix = getVariedValue (ids::grainMix);
    p.vinylOn = isFxSwitchOn (6);
    p.vinylAmount = getVariedValue (ids::vinylAmount);
    p.drive = getVariedValue (ids::drive);
    p.width = getVariedValue (ids::width);
    p.bpm = hostBpm.load (std::memory_order_relaxed);
    p.ppq = ppq;
    return p;
}

ondel::OutputChainParams OndelProcessor::makeOutputChainParams() const
{
    namespace ids = ondel::ids;
    ondel::OutputChainParams p;
    p.filterType = (int) getVariedValue (ids::filterType);
    p.cutoffHz = getVariedValue (ids::cutoff);
    p.resonance = getVariedValue (ids::resonance);
    p.lfoRateHz = getVariedValue (ids::lfoRate);
    p.lfoDepth = getVariedValue (ids::lfoDepth);
    p.bits = (int) getVariedValue (ids::bits);
    p.downsample = getVariedValue (ids::downsample);
    p.delayBeats = ondel::delayTimeToBeats (getVariedValue (ids::delayTime));
    p.feedback = getVariedValue (ids::delayFeedback);
    p.wet = getVariedValue (ids::delayMix);
    p.gainDb = getVariedValue (ids::gain);
    p.bpm = hostBpm.load (std::memory_order_relaxed);
    return p;
}

bool OndelProcessor::playPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double ppq)
{
    vary.beginBlock (midi);
    updateForcedFx (midi);
    fillSpeedBuffer (buffer.getNumSamples());

    if (! tryEnterHandOver())
    {
        releaseVoicesOnly (midi);
        return false;
    }

    if (resetVoicesPending)
    {
        stopAllVoices();
        resetVoicesPending = false;
    }

    if (const auto* sample = audioSampleData.get(); sample != nullptr && sample->getNumSlices() > 0)
        playVoices (buffer, midi, *sample);

    midi.clear();

    masterEffects.process (buffer, makeMasterEffectsParams (ppq));
    outputChain.process (buffer, makeOutputChainParams());

    exitHandOver();
    return true;
}

void OndelProcessor::playInPieces (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double ppq)
{
    // Played as the blocks of the prepared size a host should have sent, so
    // the block sounds as they would, and the speed buffers need not grow.
    const auto n = buffer.getNumSamples();
    const auto beatsPerSample = hostSampleRate > 0.0 ? hostBpm.load (std::memory_order_relaxed) / (60.0 * hostSampleRate)
                                                     : 0.0;
    pieceMidi.ensureSize ((size_t) midi.data.size()); // only more MIDI than ever before allocates
    auto event = midi.cbegin();
    bool allPlayed = true;

    for (int start = 0; start < n; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, n - start);
        const bool last = start + length == n;

        // Events before the block go into the first piece, those after it into the last.
        pieceMidi.clear();

        for (; event != midi.cend() && (last || (*event).samplePosition < start + length); ++event)
        {
            const auto metadata = *event;
            pieceMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - start);
        }

        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        allPlayed = playPiece (piece, pieceMidi, ppq < 0.0 ? ppq : ppq + start * beatsPerSample) && allPlayed;
    }

    if (allPlayed)
        midi.clear();
}

void OndelProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    buffer.clear();

    // The effect stage and the output chain have no buffers yet: stay silent.
    if (! prepared.load (std::memory_order_acquire))
    {
        midi.clear();
        return;
    }

    applyHostReset();
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    if (resumeAfterBypassPending)
        resumeAfterBypass();

    double ppq = -1.0;
    readPlayHead (ppq);

    if (n <= preparedBlockSize)
        playPiece (buffer, midi, ppq);
    else
        playInPieces (buffer, midi, ppq);
}

bool OndelProcessor::outrunsWrapperMemory (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The VST3 wrapper hands over channels that lie end to end in a scratch
    // buffer of its own, getBlockSize() samples each, however long the host's
    // block is: past that, they run into each other and off the end.
    return wrapperType == wrapperType_VST3 && buffer.getNumSamples() > getBlockSize();
}

juce::AudioBuffer<float> OndelProcessor::growOwnBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();

    // Allocates only for a block longer than every one before.
    ownBlock.setSize (juce::jmax (channels, ownBlock.getNumChannels()), juce::jmax (n, ownBlock.getNumSamples()),
                      false, false, true);
    return { ownBlock.getArrayOfWritePointers(), channels, n };
}

void OndelProcessor::handOverOwnBlock (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& own) const
{
    // What fits goes into the wrapper's memory; then the buffer is pointed at
    // the whole block, which is where the wrapper copies the host's output from.
    const auto fits = juce::jlimit (0, own.getNumSamples(), getBlockSize());

    for (int channel = 0; channel < own.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (channel), own.getReadPointer (channel), fits);

    buffer.setDataToReferTo (own.getArrayOfWritePointers(), own.getNumChannels(), own.getNumSamples());
}

void OndelProcessor::reset()
{
    hostResetPending.store (true, std::memory_order_release);
}

void OndelProcessor::applyHostReset()
{
    // What sounded when the host stopped would come back frozen, with a click,
    // when it starts again: as after a bypass, the tails and the releases are
    // gone and the notes still held fade back in.
    if (! hostResetPending.exchange (false, std::memory_order_acq_rel))
        return;

    stopReleasingVoices();
    resumeAfterBypassPending = true;
}

void OndelProcessor::resumeAfterBypass()
{
    resumeAfterBypassPending = false;

    // What the effects and the chain hold is of the sound before the bypass;
    // played now it would be a click or an echo out of nowhere.
    masterEffects.reset();
    outputChain.reset();

    // A voice held through the bypass comes back mid-waveform. It fades in
    // before the effects, so that the delay does not echo the step either.
    const auto fadeLength = juce::jmax (1, juce::roundToInt (fadeInSeconds * hostSampleRate));

    for (auto& v : voices)
    {
        v.resumeFadeLength = v.active ? fadeLength : 0;
        v.resumeFadeDone = 0;
    }
}

void OndelProcessor::bypassBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Only the channels the buffer has: a host may pass fewer than the layout.
    buffer.clear();

    if (! prepared.load (std::memory_order_acquire))
    {
        midi.clear();
        return;
    }

    // A host's reset asked for now is met by the first played block, as is the bypass.
    resumeAfterBypassPending = true;

    // Silent, but what the MIDI says about what is held still counts: a note,
    // a switch or an all-notes-off let go while bypassed must not hold on after.
    // Note-ons are dropped, those of the switches too: nothing starts.
    const auto n = buffer.getNumSamples();
    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    releaseForcedFx (midi);
    releaseVoicesOnly (midi);
    midi.clear();

    // Their fades would have ended in the silence.
    stopReleasingVoices();

    // The tape and speed ramps move on as they would have, so a tape stop let
    // go while bypassed has spun up again.
    for (int start = 0; start < n; start += preparedBlockSize)
        fillSpeedBuffer (juce::jmin (preparedBlockSize, n - start));

    if (tryEnterHandOver())
    {
        if (const auto* sample = audioSampleData.get(); sample != nullptr)
            publishActivity (*sample);

        exitHandOver();
    }
}

void OndelProcessor::workInWrapperSafeMemory (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                              void (OndelProcessor::*work) (juce::AudioBuffer<float>&, juce::MidiBuffer&))
{
    if (! outrunsWrapperMemory (buffer))
    {
        (this->*work) (buffer, midi);
        return;
    }

    auto own = growOwnBlock (buffer);
    (this->*work) (own, midi);
    handOverOwnBlock (buffer, own);
}

void OndelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    workInWrapperSafeMemory (buffer, midi, &OndelProcessor::renderBlock);
}

void OndelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    workInWrapperSafeMemory (buffer, midi, &OndelProcessor::bypassBlock);
}
