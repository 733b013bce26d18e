#include "engine/OndelProcessor.h"

namespace
{
constexpr float quickReleaseSeconds = 0.006f;
constexpr int endFadeFrames = 48;

void quickRelease (ondel::Voice& v)
{
    v.releasing = true;
    auto p = v.envelopeParameters;
    p.release = quickReleaseSeconds;
    v.envelope.setParameters (p);
    v.envelope.noteOff();
}

void hardStop (ondel::Voice& v)
{
    v.active = false;
    v.releasing = false;
    v.envelope.reset();
}

bool isOn (float switchValue) noexcept { return switchValue > 0.5f; }
} // namespace

double OndelProcessor::glideCoefficientFor (float glideMs) const noexcept
{
    if (glideMs < 1.0f)
        return 1.0;

    return 1.0 - std::exp (-1.0 / ((double) glideMs * 0.001 * hostSampleRate));
}

double OndelProcessor::syncRatioFor (float syncValue, double sampleBpm) const noexcept
{
    return isOn (syncValue) ? hostBpm.load (std::memory_order_relaxed) / juce::jmax (sampleBpm, 1.0) : 1.0;
}

int OndelProcessor::newestSoundingVoice() const noexcept
{
    int newest = -1;

    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = voices[(size_t) i];

        if (v.isSounding() && (newest < 0 || v.age > voices[(size_t) newest].age))
            newest = i;
    }

    return newest;
}

void OndelProcessor::noteOn (int note, float velocity, const ondel::SampleData& sample)
{
    namespace ids = ondel::ids;
    const auto n = sample.getNumSlices();

    int slice = 0;
    float keysOffset = 0.0f;

    if (isOn (getVariedValue (ids::keys)))
    {
        const auto selected = selectedSlice.load (std::memory_order_relaxed);
        slice = selected < 0 ? 0 : juce::jmin (selected, n - 1);
        keysOffset = (float) (note - 60);
    }
    else
    {
        const auto position = note - 36;

        if (position < 0 || position >= n || position >= (int) sample.order.size())
            return;

        slice = sample.order[(size_t) position];
    }

    const bool mono = isOn (getVariedValue (ids::mono));
    const auto pitch = getVariedValue (ids::pitch);
    const auto glide = getVariedValue (ids::glide);

    auto target = pitch + keysOffset;
    const auto newest = newestSoundingVoice();
    const bool glideFromNewest = mono && newest >= 0 && glide >= 1.0f;
    auto startPitch = glideFromNewest ? voices[(size_t) newest].currentSemitones : target;

    for (auto& v : voices)
        if (v.active && (mono || v.note == note))
            quickRelease (v);

    int chosen = -1;

    for (int i = 0; i < numVoices && chosen < 0; ++i)
        if (! voices[(size_t) i].active)
            chosen = i;

    if (chosen < 0)
    {
        chosen = 0;

        for (int i = 1; i < numVoices; ++i)
            if (voices[(size_t) i].age < voices[(size_t) chosen].age)
                chosen = i;

        hardStop (voices[(size_t) chosen]);
    }

    auto& v = voices[(size_t) chosen];

    const auto baseRatio = sample.sampleRate / hostSampleRate;
    const auto syncRatio = syncRatioFor (getVariedValue (ids::sync), sample.bpm);
    const auto glideCoefficient = glideCoefficientFor (glide);

    const bool reverse = isOn (getVariedValue (ids::reverse));
    const bool loop = isOn (getVariedValue (ids::loop));
    const bool gateMode = getVariedValue (ids::playMode) < 0.5f;
    auto attack = juce::jmax (getVariedValue (ids::attack) * 0.001f, 0.0005f);
    auto release = juce::jmax (getVariedValue (ids::release) * 0.001f, 0.001f);

    float varyPitchOffset = 0.0f;
    bool varyApplied = false;

    if (vary.activeCount.load (std::memory_order_relaxed) > 0)
    {
        float noteOffsets[qx::vary::Model::maxSlots];
        vary.drawNoteOffsets (noteOffsets);

        const auto rawOf = [this] (const juce::String& id) { return parameters.getRawParameterValue (id)->load (std::memory_order_relaxed); };
        const auto varied = [&] (const juce::String& id) { return vary.applyVary (vary.indexOfParameter (id), rawOf (id), noteOffsets); };

        const auto rawPitch = rawOf (ids::pitch);
        const auto pitchN = varied (ids::pitch);
        varyPitchOffset = pitchN - rawPitch;
        varyApplied = true;
        target = pitchN + keysOffset;

        if (! glideFromNewest)
            startPitch = target;

        attack = juce::jmax (varied (ids::attack) * 0.001f, 0.0005f);
        release = juce::jmax (varied (ids::release) * 0.001f, 0.001f);
    }

    v.age = ++voiceCounter;
    v.slice = slice;
    v.note = note;
    v.start = sample.sliceStarts[(size_t) slice];
    const auto length = sample.buffer != nullptr ? sample.buffer->getNumSamples() : 0;
    const auto nextBorder = slice + 1 < n ? sample.sliceStarts[(size_t) slice + 1] : length;
    v.end = juce::jmax (v.start + 1, nextBorder);
    v.velocity = velocity;
    v.keysOffset = keysOffset;
    v.reverse = reverse;
    v.loop = loop;
    v.gateMode = gateMode;
    v.varyPitchOffset = varyPitchOffset;
    v.varyApplied = varyApplied;
    v.currentSemitones = startPitch;
    v.targetSemitones = target;
    v.baseRatio = baseRatio;
    v.syncRatio = syncRatio;
    v.glideCoefficient = glideCoefficient;
    v.increment = std::exp2 ((double) startPitch / 12.0) * (baseRatio * syncRatio);
    v.position = reverse ? (double) (v.end - 1) : (double) v.start;

    v.envelopeParameters = { attack, 0.0f, 1.0f, release };
    v.envelope.setParameters (v.envelopeParameters);
    v.envelope.reset();
    v.envelope.noteOn();
    v.active = true;
    v.releasing = false;
}

void OndelProcessor::noteOff (int note)
{
    for (auto& v : voices)
    {
        if (v.isSounding() && v.note == note && (v.gateMode || v.loop))
        {
            v.releasing = true;
            v.envelope.noteOff();
        }
    }
}

void OndelProcessor::releaseAllVoices()
{
    for (auto& v : voices)
        quickRelease (v);
}

void OndelProcessor::stopAllVoices()
{
    for (auto& v : voices)
        hardStop (v);
}

void OndelProcessor::updateVoicePitches (float blockPitch, float rawPitch, double glideCoefficient, double syncRatio)
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        v.targetSemitones = v.varyApplied ? rawPitch + v.keysOffset + v.varyPitchOffset
                                          : blockPitch + v.keysOffset;
        v.glideCoefficient = glideCoefficient;

        if (glideCoefficient >= 1.0)
            v.currentSemitones = v.targetSemitones;

        v.syncRatio = syncRatio;
        v.updatePitchRatio();
    }
}

void OndelProcessor::renderVoices (juce::AudioBuffer<float>& out, int startSample, int numSamples,
                                   const ondel::SampleData& sample)
{
    if (numSamples <= 0 || sample.buffer == nullptr || out.getNumChannels() == 0)
        return;

    const auto& audio = *sample.buffer;
    const ondel::VoiceBlock block { audio.getReadPointer (0),
                                    audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0),
                                    audio.getNumSamples(),
                                    speedBuffer.data() + startSample,
                                    gainBuffer.data() + startSample,
                                    out.getWritePointer (0) + startSample,
                                    out.getNumChannels() >= 2 ? out.getWritePointer (1) + startSample : nullptr,
                                    numSamples };

    for (auto& v : voices)
        if (v.active)
            ondel::renderVoice (v, block);
}

void ondel::renderVoice (Voice& v, const VoiceBlock& block) noexcept
{
    const auto len = block.length;
    const auto* left = block.left;
    const auto* right = block.right;
    const bool stereoOut = block.outRight != nullptr;
    float* __restrict outLeft = block.outLeft;
    float* __restrict outRight = block.outRight;
    const float* __restrict speeds = block.speeds;
    const float* __restrict gains = block.gains;
    const auto numSamples = block.numSamples;

    // The voice's state lives in locals while it renders: the output
    // pointers could otherwise alias it and force a reload every sample.
    auto position = v.position;
    auto increment = v.increment;
    auto current = v.currentSemitones;
    const auto target = v.targetSemitones;
    const auto glide = (float) v.glideCoefficient;
    const auto ratio = v.syncRatio * v.baseRatio;
    const auto first = (double) v.start;
    const auto last = (double) (v.end - 1);
    const auto sliceLength = (double) (v.end - v.start);
    const bool reverse = v.reverse, loop = v.loop;
    const auto velocity = v.velocity;

    for (int i = 0; i < numSamples; ++i)
    {
        if (current != target)
        {
            const auto next = current + (target - current) * glide;

            // Close to the target the step falls below half a float step
            // of the pitch and would leave it short of the target for good.
            current = next == current || std::abs (target - next) < 0.0001f ? target : next;

            increment = std::exp2 ((double) current / 12.0) * ratio;
        }

        auto distance = reverse ? position - first : last - position;

        if (distance < 0.0)
        {
            if (! loop)
            {
                v.active = false;
                break;
            }

            position += reverse ? sliceLength : -sliceLength;
            distance = reverse ? position - first : last - position;

            // A step longer than the slice overshoots it by more than one
            // length: fold the overshoot back in, wrapping as often as needed.
            if (distance < 0.0)
            {
                distance = std::fmod (distance, sliceLength);

                if (distance < 0.0)
                    distance += sliceLength;

                position = reverse ? first + distance : last - distance;
            }
        }

        const auto fade = loop ? 1.0f : juce::jmin ((float) (distance + 1.0) / (float) endFadeFrames, 1.0f);
        const auto env = v.envelope.getNextSample();

        if (! v.envelope.isActive())
        {
            v.active = false;
            break;
        }

        const auto g = env * fade * velocity * gains[i];
        float l, r;
        ondel::cubicInterpolatePair (left, right, len, position, l, r);
        l *= g;
        r *= g;

        if (stereoOut)
        {
            outLeft[i] += l;
            outRight[i] += r;
        }
        else
        {
            outLeft[i] += (l + r) * 0.5f;
        }

        position += (double) speeds[i] * (reverse ? -increment : increment);
    }

    v.position = position;
    v.increment = increment;
    v.currentSemitones = current;
}
