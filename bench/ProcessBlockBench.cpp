// processBlock at 48 kHz in 512-sample blocks, as real-time factors: with no
// sample, with 16 looping voices and every effect off, with 16 voices through
// every effect but tape stop, and a bypassed block with the played one after
// it. Then the stages of a block one by one, to show where the time goes.

#include "engine/MasterEffects.h"
#include "engine/OndelProcessor.h"
#include "engine/OutputChain.h"
#include "engine/ParameterIds.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;
constexpr int sampleFrames = 10 * 44100;
constexpr int numSlices = 16;
constexpr int firstNote = 36;

// About two seconds: smoothers settle, the grain cloud fills, the delay line
// holds echoes before the timing starts.
constexpr int warmUpBlocks = 200;

using harness::setParameter;

enum class Scenario
{
    noSample,
    dry,
    allEffects
};

void setAllEffects (OndelProcessor& processor)
{
    namespace ids = ondel::ids;

    for (const auto& id : { ids::halfTime, ids::doubleTime, ids::shutter, ids::gateFx, ids::grain, ids::vinyl })
        setParameter (processor, id, 1.0f);

    setParameter (processor, ids::drive, 0.5f);
    setParameter (processor, ids::width, 1.6f);
    setParameter (processor, ids::cutoff, 4000.0f);
    setParameter (processor, ids::lfoDepth, 0.5f);
    setParameter (processor, ids::lfoRate, 2.0f);
    setParameter (processor, ids::bits, 8.0f);
    setParameter (processor, ids::downsample, 4.0f);
    setParameter (processor, ids::delayMix, 0.4f);
    setParameter (processor, ids::delayFeedback, 0.5f);
}

ondel::SampleData makeNoiseSample()
{
    auto data = harness::makeSample (fixtures::makeNoise (2, sampleFrames, 0.5f, 7), sampleRate, numSlices);
    data.name = "noise";
    return data;
}

/** Seconds of audio per second of CPU, for benchmarks that handle one block per iteration. */
void setBlockRate (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                       benchmark::Counter::kIsRate);
}

int soundingVoices (const OndelProcessor& processor)
{
    return harness::countVoices (processor, [] (const ondel::Voice& v) { return v.isSounding(); });
}

/** One block with a note-on for every slice (none when withNotes is false),
    then blocks enough for every stage to be at work. */
void startVoices (OndelProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool withNotes)
{
    if (withNotes)
        for (int note = firstNote; note < firstNote + numSlices; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    processor.processBlock (buffer, midi);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
}

void BM_ProcessBlock (benchmark::State& state, Scenario scenario)
{
    OndelProcessor processor;

    if (scenario != Scenario::noSample)
    {
        // Looping gate-mode voices with no note-off keep sounding for ever.
        setParameter (processor, ondel::ids::loop, 1.0f);

        if (scenario == Scenario::allEffects)
            setAllEffects (processor);

        processor.publishSampleData (std::make_shared<ondel::SampleData> (makeNoiseSample()), true);
    }

    processor.prepareToPlay (hostRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    startVoices (processor, buffer, midi, scenario != Scenario::noSample);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setBlockRate (state);
    state.counters["voices"] = soundingVoices (processor);
    // The last block's level: the voices do reach the output through every stage.
    state.counters["out_rms"] = buffer.getRMSLevel (0, 0, blockSize);
}

/** A bypassed block and the played block after it, every effect on: the
    played one first forgets the effect memory. */
void BM_BlockAfterBypass (benchmark::State& state)
{
    OndelProcessor processor;
    setParameter (processor, ondel::ids::loop, 1.0f);
    setAllEffects (processor);
    processor.publishSampleData (std::make_shared<ondel::SampleData> (makeNoiseSample()), true);
    processor.prepareToPlay (hostRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    startVoices (processor, buffer, midi, true);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlockBypassed (buffer, midi);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["voices"] = soundingVoices (processor);
}

//==============================================================================
// The stages on their own, each for one 512-sample block, in the floating-point
// mode processBlock sets.

void BM_StageSpeedBuffer (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    OndelProcessor processor;
    processor.prepareToPlay (hostRate, blockSize);

    for (auto _ : state)
    {
        processor.fillSpeedBuffer (blockSize);
        benchmark::ClobberMemory();
    }

    setBlockRate (state);
}

/** The parameter reads of one block with a sample: speed buffer, voices,
    effect stage and output chain, in the order processBlock makes them. */
void BM_StageParameterReads (benchmark::State& state)
{
    namespace ids = ondel::ids;
    OndelProcessor processor;

    const juce::String* const reads[] = {
        &ids::halfTime, &ids::doubleTime, &ids::vinyl, &ids::tapeStop, &ids::tapeTime,
        &ids::pitch, &ids::glide, &ids::sync,
        &ids::shutter, &ids::shutterDiv, &ids::gateFx, &ids::gateDiv, &ids::gateDuty, &ids::grain,
        &ids::grainSize, &ids::grainSpray, &ids::grainMix, &ids::vinyl, &ids::vinylAmount, &ids::drive, &ids::width,
        &ids::filterType, &ids::cutoff, &ids::resonance, &ids::lfoRate, &ids::lfoDepth, &ids::bits,
        &ids::downsample, &ids::delayTime, &ids::delayFeedback, &ids::delayMix, &ids::gain
    };

    for (auto _ : state)
    {
        float sum = 0.0f;

        for (const auto* id : reads)
            sum += processor.getVariedValue (*id);

        benchmark::DoNotOptimize (sum);
    }

    state.counters["reads"] = (double) std::size (reads);
    setBlockRate (state);
}

void BM_StageVoices (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    OndelProcessor processor;
    setParameter (processor, ondel::ids::loop, 1.0f);
    processor.prepareToPlay (hostRate, blockSize);

    const auto sample = makeNoiseSample();

    for (int note = firstNote; note < firstNote + numSlices; ++note)
        processor.noteOn (note, 100.0f / 127.0f, sample);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.clear();
        processor.renderVoices (buffer, 0, blockSize, sample);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["voices"] = soundingVoices (processor);
    setBlockRate (state);
}

ondel::MasterEffectsParams masterEffectsParams (bool allOn)
{
    ondel::MasterEffectsParams p;

    if (allOn)
    {
        p.shutterOn = p.gateOn = p.grainOn = p.vinylOn = true;
        p.drive = 0.5f;
        p.width = 1.6f;
    }

    return p;
}

ondel::OutputChainParams outputChainParams (bool allOn)
{
    ondel::OutputChainParams p;

    if (allOn)
    {
        p.cutoffHz = 4000.0f;
        p.lfoDepth = 0.5f;
        p.lfoRateHz = 2.0f;
        p.bits = 8;
        p.downsample = 4.0f;
        p.wet = 0.4f;
        p.feedback = 0.5f;
    }

    return p;
}

/** A prepared stage on a block of noise, refilled each time (the stages work in place). */
template <typename Stage, typename Params>
void timeStageOnNoise (benchmark::State& state, Stage& stage, const Params& params)
{
    const auto noise = fixtures::makeNoise (2, blockSize, 0.3f, 5);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        buffer.makeCopyOf (noise, true);
        stage.process (buffer, params);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        stage.process (buffer, params);
        benchmark::ClobberMemory();
    }

    setBlockRate (state);
}

void BM_StageMasterEffects (benchmark::State& state, bool allOn)
{
    const juce::ScopedNoDenormals noDenormals;
    ondel::MasterEffects effects;
    effects.prepare (hostRate);
    effects.setRandomSeed (3);
    timeStageOnNoise (state, effects, masterEffectsParams (allOn));
}

void BM_StageOutputChain (benchmark::State& state, bool allOn)
{
    const juce::ScopedNoDenormals noDenormals;
    ondel::OutputChain chain;
    chain.prepare (hostRate);
    timeStageOnNoise (state, chain, outputChainParams (allOn));
}
} // namespace

BENCHMARK_CAPTURE (BM_ProcessBlock, a_noSample, Scenario::noSample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_ProcessBlock, b_16voicesDry, Scenario::dry)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_ProcessBlock, c_16voicesAllEffects, Scenario::allEffects)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BlockAfterBypass)->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_StageSpeedBuffer)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StageParameterReads)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StageVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_StageMasterEffects, dry, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_StageMasterEffects, allOn, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_StageOutputChain, dry, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_StageOutputChain, allOn, true)->Unit (benchmark::kMicrosecond);
