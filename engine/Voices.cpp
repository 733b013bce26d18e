/*
 * Starts, ends, retunes and renders the processor's sample voices. noteOn picks a slice and a free
 * or stolen voice and sets its pitch, glide, direction and envelope, optionally moved by the vary
 * model. noteOff and the release and stop helpers end voices, and updateVoicePitches retargets
 * active voices for each block. renderVoices adds every active voice to the output. For each
 * voice, renderVoice works in chunks: planChunk moves a local copy of the voice and records one
 * read index, fraction and gain per sample, mixClamped or mixInside turns those reads into added
 * output, and the copy is then written back. Voices held through a bypass go through
 * renderFadingBack, which renders them into scratch and fades them in.
 */
#include "engine/OndelProcessor.h"

#include <limits>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace
{
// Release time used when a voice is cut by a new note or by releaseAllVoices.
constexpr float quickReleaseSeconds = 0.006f;
// A non-looping voice fades over this many frames before its slice border: fade is (distance + 1)
// / 48, so the last frame plays at 1/48.
constexpr int endFadeFrames = 48;

// Only the copy given to the envelope gets the short release; envelopeParameters keeps the voice's
// normal release.
void quickRelease (ondel::Voice& v)
{
    v.releasing = true;
    auto p = v.envelopeParameters;
    p.release = quickReleaseSeconds;
    v.envelope.setParameters (p);
    v.envelope.noteOff();
}

// Silences at once, with no release tail.
void hardStop (ondel::Voice& v)
{
    v.active = false;
    v.releasing = false;
    v.resumeFadeLength = v.resumeFadeDone = 0;
    v.envelope.reset();
}

bool isOn (float switchValue) noexcept { return switchValue > 0.5f; }
} // namespace

double OndelProcessor::glideCoefficientFor (float glideMs) const noexcept
{
    // Below 1 ms a coefficient of 1 jumps straight to the target. Otherwise it is a one-pole step
    // per sample: 10 ms at 48 kHz gives 1 - exp(-1/480), about 0.00208, which covers about 63% of
    // the way in 480 samples.
    if (glideMs < 1.0f)
        return 1.0;

    return 1.0 - std::exp (-1.0 / ((double) glideMs * 0.001 * hostSampleRate));
}

double OndelProcessor::syncRatioFor (float syncValue, double sampleBpm) const noexcept
{
    // Host tempo over the sample's tempo, the latter floored at 1: 120 BPM host and a 100 BPM
    // sample play 1.2 times as fast.
    return isOn (syncValue) ? hostBpm.load (std::memory_order_relaxed) / juce::jmax (sampleBpm, 1.0) : 1.0;
}

int OndelProcessor::newestSoundingVoice() const noexcept
{
    int newest = -1;

    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = voices[(size_t) i];

        // Ages only grow, so the highest age is the latest-started voice still sounding; releasing
        // voices are left out.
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

    // In keys mode every note plays the selected slice (slice 0 when none is selected), transposed
    // by the note's distance from 60: note 67 plays 7 semitones up.
    if (isOn (getVariedValue (ids::keys)))
    {
        const auto selected = selectedSlice.load (std::memory_order_relaxed);
        slice = selected < 0 ? 0 : juce::jmin (selected, n - 1);
        keysOffset = (float) (note - 60);
    }
    else
    {
        // Otherwise note 36 plays order[0], 37 plays order[1], and notes outside the slices or the
        // order are ignored.
        const auto position = note - 36;

        if (position < 0 || position >= n || position >= (int) sample.order.size())
            return;

        slice = sample.order[(size_t) position];
    }

    const bool mono = isOn (getVariedValue (ids::mono));
    const auto pitch = getVariedValue (ids::pitch);
    const auto glide = getVariedValue (ids::glide);

    auto target = pitch + keysOffset;
    // This has to run before the release loop below, because after it every voice on this note, or
    // in mono every voice, counts as releasing and would not be found.
    const auto newest = newestSoundingVoice();
    const bool glideFromNewest = mono && newest >= 0 && glide >= 1.0f;
    auto startPitch = glideFromNewest ? voices[(size_t) newest].currentSemitones : target;

    // Mono cuts every active voice; poly cuts only voices already playing this note, so a
    // retrigger does not stack.
    for (auto& v : voices)
        if (v.active && (mono || v.note == note))
            quickRelease (v);

    int chosen = -1;

    // The first inactive voice is taken; if there is none, the lowest age (the oldest, even when
    // still releasing) is stolen and stopped hard.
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

    // Frames of the sample per output sample before pitch: a 44.1 kHz sample on a 48 kHz host
    // gives 0.91875.
    const auto baseRatio = sample.sampleRate / hostSampleRate;
    const auto syncRatio = syncRatioFor (getVariedValue (ids::sync), sample.bpm);
    const auto glideCoefficient = glideCoefficientFor (glide);

    const bool reverse = isOn (getVariedValue (ids::reverse));
    const bool loop = isOn (getVariedValue (ids::loop));
    const bool gateMode = getVariedValue (ids::playMode) < 0.5f;
    // Milliseconds become seconds, with floors of 0.5 ms for attack and 1 ms for release.
    auto attack = juce::jmax (getVariedValue (ids::attack) * 0.001f, 0.0005f);
    auto release = juce::jmax (getVariedValue (ids::release) * 0.001f, 0.001f);

    float varyPitchOffset = 0.0f;
    bool varyApplied = false;

    // With any vary amount set, the note gets its own draw, and pitch, attack and release are
    // recomputed from raw values through it, replacing the getVariedValue results above. The pitch
    // difference is kept so updateVoicePitches can add it to later raw pitches.
    if (vary.activeCount.load (std::memory_order_relaxed) > 0)
    {
        float noteOffsets[qx::vary::Model::maxSlots];
        vary.drawNoteOffsets (noteOffsets);

        // An unknown id gives slot -1, and applyVary then returns the raw value.
        const auto varied = [&] (const juce::String& id) { return vary.applyVary (vary.indexOfParameter (id), getRawValue (id), noteOffsets); };

        const auto rawPitch = getRawValue (ids::pitch);
        const auto pitchN = varied (ids::pitch);
        varyPitchOffset = pitchN - rawPitch;
        varyApplied = true;
        target = pitchN + keysOffset;

        if (! glideFromNewest)
            startPitch = target;

        attack = juce::jmax (varied (ids::attack) * 0.001f, 0.0005f);
        release = juce::jmax (varied (ids::release) * 0.001f, 0.001f);
    }

    // Pre-increment gives every new note a larger age than any voice before it.
    v.age = ++voiceCounter;
    v.slice = slice;
    v.note = note;
    v.start = sample.sliceStarts[(size_t) slice];
    const auto length = sample.buffer != nullptr ? sample.buffer->getNumSamples() : 0;
    // A slice runs to the next slice start, or to the end of the buffer for the last slice; end is
    // kept at least start + 1 so it holds one frame.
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
    // Reverse play starts on the last frame of the slice, end - 1.
    v.position = reverse ? (double) (v.end - 1) : (double) v.start;

    // Decay 0 and sustain 1 make the envelope attack, hold at full level, then release.
    v.envelopeParameters = { attack, 0.0f, 1.0f, release };
    v.envelope.setParameters (v.envelopeParameters);
    // Reset before noteOn so a stolen or retriggered voice starts its attack from silence.
    v.envelope.reset();
    v.envelope.noteOn();
    v.active = true;
    v.releasing = false;
    v.resumeFadeLength = v.resumeFadeDone = 0;
}

void OndelProcessor::noteOff (int note)
{
    for (auto& v : voices)
    {
        // Only gate-mode or looping voices release on note-off; one-shot voices play on until the
        // slice border ends them in planChunk.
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

void OndelProcessor::stopReleasingVoices()
{
    for (auto& v : voices)
        if (v.releasing)
            hardStop (v);
}

void OndelProcessor::updateVoicePitches (float blockPitch, float rawPitch, double glideCoefficient, double syncRatio)
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        // A voice with its own vary draw keeps its pitch offset on top of the raw pitch; the
        // others follow the block's pitch. Both keep their keys transposition.
        v.targetSemitones = v.varyApplied ? rawPitch + v.keysOffset + v.varyPitchOffset
                                          : blockPitch + v.keysOffset;
        v.glideCoefficient = glideCoefficient;

        // Without glide the pitch jumps now; otherwise planChunk moves currentSemitones toward the
        // target sample by sample.
        if (glideCoefficient >= 1.0)
            v.currentSemitones = v.targetSemitones;

        v.syncRatio = syncRatio;
        v.updatePitchRatio();
    }
}

void OndelProcessor::renderVoices (juce::AudioBuffer<float>& out, int startSample, int numSamples,
                                   const ondel::SampleData& sample)
{
    // Nothing is rendered without a sample or an output channel.
    if (numSamples <= 0 || sample.buffer == nullptr || out.getNumChannels() == 0)
        return;

    const auto& audio = *sample.buffer;
    // A mono sample uses channel 0 for both sides; renderVoice spots this by the two pointers
    // being equal.
    const ondel::VoiceBlock block { audio.getReadPointer (0),
                                    audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0),
                                    audio.getNumSamples(),
                                    speedBuffer.data() + startSample,
                                    gainBuffer.data() + startSample,
                                    out.getWritePointer (0) + startSample,
                                    out.getNumChannels() >= 2 ? out.getWritePointer (1) + startSample : nullptr,
                                    numSamples };

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        // A voice still inside its resume fade is rendered apart from the others.
        if (v.resumeFadeDone < v.resumeFadeLength)
            renderFadingBack (v, block);
        else
            ondel::renderVoice (v, block);
    }
}

void OndelProcessor::renderFadingBack (ondel::Voice& v, const ondel::VoiceBlock& block)
{
    // Rendered apart and faded before it is added: a note started since the
    // bypass keeps its own attack.
    const auto capacity = resumeScratch.getNumSamples();
    // The gain climbs by step per sample from where the fade stands: with a length of 256, the
    // 128th sample plays at 0.5.
    const auto step = 1.0f / (float) juce::jmax (1, v.resumeFadeLength);

    for (int done = 0; done < block.numSamples && capacity > 0;)
    {
        const auto n = juce::jmin (capacity, block.numSamples - done);
        auto* left = resumeScratch.getWritePointer (0);
        auto* right = block.outRight != nullptr ? resumeScratch.getWritePointer (1) : nullptr;
        // renderVoice adds into its output, so the scratch has to start at zero.
        juce::FloatVectorOperations::clear (left, n);

        if (right != nullptr)
            juce::FloatVectorOperations::clear (right, n);

        ondel::renderVoice (v, { block.left, block.right, block.length, block.speeds + done, block.gains + done,
                                 left, right, n });

        for (int i = 0; i < n; ++i)
        {
            // The gain counts samples across blocks through resumeFadeDone, and is held at 1 once
            // the fade has finished.
            const auto gain = juce::jmin (1.0f, (float) (v.resumeFadeDone + i) * step);
            block.outLeft[done + i] += gain * left[i];

            if (right != nullptr)
                block.outRight[done + i] += gain * right[i];
        }

        // Once resumeFadeDone reaches the length, the next renderVoices call sends the voice
        // straight to renderVoice.
        v.resumeFadeDone = juce::jmin (v.resumeFadeLength, v.resumeFadeDone + n);
        done += n;

        // A voice that ended inside this piece renders nothing more.
        if (! v.active)
            break;
    }
}

namespace
{
// A voice renders in chunks: first the bookkeeping of every sample of the
// chunk (glide, border, fade, envelope, gain, read position), then the
// interpolation of both channels over the chunk, which has no decisions
// left and runs four samples at a time.
constexpr int chunkLength = 128;

// The reads planned for one chunk, consumed by mixClamped or mixInside before the next chunk
// reuses it.
struct ReadPlan
{
    int index[chunkLength];
    float fraction[chunkLength];
    float gain[chunkLength];
    int count = 0;
    bool clamped = false; // some read reaches past the sample's first or last frame
};

/** The voice's changing state, in locals while it renders: the output
    pointers could otherwise alias it and force a reload every sample. */
struct Cursor
{
    juce::ADSR envelope;
    double position, increment;
    float current;
    const float target, glide;
    // first and last are the slice's first and last frames, both inclusive; sliceLength is end -
    // start, the step used for wrapping.
    const double ratio, first, last, sliceLength;
    const float velocity;
};

/** floor for the clamped read positions, without a library call. */
inline int floorToInt (double x) noexcept
{
    // Casting truncates toward zero, so negatives need one less: -1.5 casts to -1 and ends at -2.
    const auto i = (int) x;
    return (double) i > x ? i - 1 : i;
}

/** Plans up to n samples; false when the voice ended inside them (it then
    plans the samples before its end). */
template <bool reverse, bool loop>
bool planChunk (Cursor& c, const float* speeds, const float* gains, int n, int length, ReadPlan& plan) noexcept
{
    auto position = c.position;
    auto increment = c.increment;
    auto current = c.current;
    // The same limits as cubicInterpolate, so the integer conversion stays defined.
    const auto highest = (double) length + 1.0;
    // The extreme indices of the chunk decide whether any read needs clamping.
    auto lowIndex = std::numeric_limits<int>::max(), highIndex = std::numeric_limits<int>::min();
    bool sounding = true;
    int k = 0;

    for (; k < n; ++k)
    {
        // Pitch moves, and the increment is recomputed, only while the voice is short of its
        // target.
        if (current != c.target)
        {
            const auto next = current + (c.target - current) * c.glide;

            // Close to the target the step falls below half a float step
            // of the pitch and would leave it short of the target for good.
            current = next == current || std::abs (c.target - next) < 0.0001f ? c.target : next;

            increment = std::exp2 ((double) current / 12.0) * c.ratio;
        }

        // Distance to the border ahead: playing forward with last 99, position 99.5 gives -0.5, so
        // the border has been passed.
        auto distance = reverse ? position - c.first : c.last - position;

        if (distance < 0.0)
        {
            if (! loop)
            {
                sounding = false;
                break;
            }

            // Looping steps back by one slice: forward with start 0 and end 100, position 100.5
            // becomes 0.5.
            position += reverse ? c.sliceLength : -c.sliceLength;
            distance = reverse ? position - c.first : c.last - position;

            // A step longer than the slice overshoots it by more than one
            // length: fold the overshoot back in, wrapping as often as needed.
            if (distance < 0.0)
            {
                // fmod keeps the sign of the distance, so a negative remainder is moved up into
                // [0, sliceLength).
                distance = std::fmod (distance, c.sliceLength);

                if (distance < 0.0)
                    distance += c.sliceLength;

                position = reverse ? c.first + distance : c.last - distance;
            }
        }

        const auto fade = loop ? 1.0f : juce::jmin ((float) (distance + 1.0) / (float) endFadeFrames, 1.0f);
        // The envelope is advanced first; once its release has finished, the voice ends here and
        // this sample is not planned.
        const auto env = c.envelope.getNextSample();

        if (! c.envelope.isActive())
        {
            sounding = false;
            break;
        }

        // Envelope, border fade, velocity and the block's per-sample gain together.
        plan.gain[k] = env * fade * c.velocity * gains[k];

        // Positions far outside the data read its first or last frame (and
        // keep the integer conversion defined).
        const auto read = juce::jlimit (-2.0, highest, position);
        const auto i = floorToInt (read);
        plan.index[k] = i;
        plan.fraction[k] = (float) (read - i);
        lowIndex = juce::jmin (lowIndex, i);
        highIndex = juce::jmax (highIndex, i);

        // The per-sample speed scales the step, and reverse play subtracts it.
        position += (double) speeds[k] * (reverse ? -increment : increment);
    }

    plan.count = k;
    // A read uses frames i-1 .. i+2, so it needs clamping when i < 1 or i + 2 reaches the length.
    plan.clamped = k > 0 && (lowIndex < 1 || highIndex + 2 >= length);
    // The cursor moves on even when the voice ends, so the caller can write it back.
    c.position = position;
    c.increment = increment;
    c.current = current;
    return sounding;
}

// Picks one of the four instantiations, so direction and looping are fixed for the whole chunk
// instead of tested every sample.
bool planChunk (Cursor& c, bool reverse, bool loop, const float* speeds, const float* gains, int n, int length,
                ReadPlan& plan) noexcept
{
    if (reverse)
        return loop ? planChunk<true, true> (c, speeds, gains, n, length, plan)
                    : planChunk<true, false> (c, speeds, gains, n, length, plan);

    return loop ? planChunk<false, true> (c, speeds, gains, n, length, plan)
                : planChunk<false, false> (c, speeds, gains, n, length, plan);
}

/** Adds one sample's reads to the output (outRight null for a mono output). */
inline void addSample (float l, float r, float* outLeft, float* outRight, int k) noexcept
{
    // A mono output gets the average of both channels.
    if (outRight != nullptr)
    {
        outLeft[k] += l;
        outRight[k] += r;
    }
    else
    {
        outLeft[k] += (l + r) * 0.5f;
    }
}

/** The plan's reads one sample at a time, clamping every index to the data. */
void mixClamped (const ReadPlan& plan, const float* left, const float* right, int length,
                 float* outLeft, float* outRight) noexcept
{
    // Each index is clamped to the data, so reads near or past the ends repeat the first or last
    // frame.
    const auto at = [length] (const float* data, int index) { return data[juce::jlimit (0, length - 1, index)]; };

    for (int k = 0; k < plan.count; ++k)
    {
        const auto i = plan.index[k];
        const auto t = plan.fraction[k];
        const auto g = plan.gain[k];
        const auto l = ondel::catmullRom (at (left, i - 1), at (left, i), at (left, i + 1), at (left, i + 2), t) * g;
        const auto r = ondel::catmullRom (at (right, i - 1), at (right, i), at (right, i + 1), at (right, i + 2), t) * g;
        addSample (l, r, outLeft, outRight, k);
    }
}

/** The reads of plan entries [from, count), none of which needs clamping. */
template <bool monoSource>
void mixInsideScalar (const ReadPlan& plan, int from, const float* left, const float* right,
                      float* outLeft, float* outRight) noexcept
{
    for (int k = from; k < plan.count; ++k)
    {
        // Safe only for unclamped plans, where 1 <= index and index + 2 < length.
        const auto* l4 = left + plan.index[k] - 1;
        const auto t = plan.fraction[k];
        const auto g = plan.gain[k];
        const auto l = ondel::catmullRom (l4[0], l4[1], l4[2], l4[3], t) * g;

        if constexpr (monoSource)
        {
            addSample (l, l, outLeft, outRight, k);
        }
        else
        {
            const auto* r4 = right + plan.index[k] - 1;
            addSample (l, ondel::catmullRom (r4[0], r4[1], r4[2], r4[3], t) * g, outLeft, outRight, k);
        }
    }
}

#if JUCE_USE_SSE_INTRINSICS
/** catmullRom on four samples at once, operation for operation. */
inline __m128 catmullRom4 (__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 t) noexcept
{
    const auto a = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (p1, p2), _mm_set1_ps (1.5f)),
                               _mm_mul_ps (_mm_sub_ps (p3, p0), _mm_set1_ps (0.5f)));
    const auto b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (p0, _mm_mul_ps (_mm_set1_ps (2.5f), p1)),
                                           _mm_mul_ps (_mm_set1_ps (2.0f), p2)),
                               _mm_mul_ps (_mm_set1_ps (0.5f), p3));
    const auto c = _mm_mul_ps (_mm_sub_ps (p2, p0), _mm_set1_ps (0.5f));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, t), b), t), c), t), p1);
}

/** The four neighbourhoods of four reads of one channel, one load each,
    turned into the vectors of p0 .. p3. */
inline __m128 read4 (const float* data, const int* index, __m128 t) noexcept
{
    // Each unaligned load takes frames i-1 .. i+2 of one read; the transpose turns those rows into
    // the p0 .. p3 vectors of all four reads.
    auto p0 = _mm_loadu_ps (data + index[0] - 1);
    auto p1 = _mm_loadu_ps (data + index[1] - 1);
    auto p2 = _mm_loadu_ps (data + index[2] - 1);
    auto p3 = _mm_loadu_ps (data + index[3] - 1);
    _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
    return catmullRom4 (p0, p1, p2, p3, t);
}

template <bool monoSource>
void mixInside (const ReadPlan& plan, const float* left, const float* right, float* outLeft, float* outRight) noexcept
{
    int k = 0;

    // Groups of four; mixInsideScalar handles the remaining zero to three entries.
    for (; k + 4 <= plan.count; k += 4)
    {
        const auto t = _mm_loadu_ps (plan.fraction + k);
        const auto g = _mm_loadu_ps (plan.gain + k);
        const auto l = _mm_mul_ps (read4 (left, plan.index + k, t), g);
        // A mono source reuses the left result instead of reading the same channel again.
        const auto r = monoSource ? l : _mm_mul_ps (read4 (right, plan.index + k, t), g);

        if (outRight != nullptr)
        {
            _mm_storeu_ps (outLeft + k, _mm_add_ps (_mm_loadu_ps (outLeft + k), l));
            _mm_storeu_ps (outRight + k, _mm_add_ps (_mm_loadu_ps (outRight + k), r));
        }
        else
        {
            _mm_storeu_ps (outLeft + k, _mm_add_ps (_mm_loadu_ps (outLeft + k),
                                                    _mm_mul_ps (_mm_add_ps (l, r), _mm_set1_ps (0.5f))));
        }
    }

    mixInsideScalar<monoSource> (plan, k, left, right, outLeft, outRight);
}
#else
template <bool monoSource>
void mixInside (const ReadPlan& plan, const float* left, const float* right, float* outLeft, float* outRight) noexcept
{
    // Without SSE every entry goes through the scalar loop.
    mixInsideScalar<monoSource> (plan, 0, left, right, outLeft, outRight);
}
#endif
} // namespace

namespace ondel
{
void renderVoice (Voice& v, const VoiceBlock& block) noexcept
{
    // ratio is sync times base ratio, and the bounds come from start and end - 1 as in planChunk.
    Cursor c { v.envelope, v.position, v.increment, v.currentSemitones, v.targetSemitones, (float) v.glideCoefficient,
               v.syncRatio * v.baseRatio, (double) v.start, (double) (v.end - 1), (double) (v.end - v.start), v.velocity };
    const bool monoSource = block.left == block.right;
    ReadPlan plan;

    for (int done = 0; done < block.numSamples;)
    {
        const auto n = juce::jmin (chunkLength, block.numSamples - done);
        const bool sounding = planChunk (c, v.reverse, v.loop, block.speeds + done, block.gains + done, n,
                                         block.length, plan);
        auto* outLeft = block.outLeft + done;
        auto* outRight = block.outRight != nullptr ? block.outRight + done : nullptr;

        // A single read near an edge sends the whole chunk through the clamping path.
        if (plan.clamped)
            mixClamped (plan, block.left, block.right, block.length, outLeft, outRight);
        else if (monoSource)
            mixInside<true> (plan, block.left, block.right, outLeft, outRight);
        else
            mixInside<false> (plan, block.left, block.right, outLeft, outRight);

        // The plan already holds the samples before the end, and they were mixed above, so only
        // the flag is left to set.
        if (! sounding)
        {
            v.active = false;
            break;
        }

        done += n;
    }

    // Written back also after the voice ended, so the envelope, position and pitch stay where
    // rendering stopped.
    v.envelope = c.envelope;
    v.position = c.position;
    v.increment = c.increment;
    v.currentSemitones = c.current;
}
} // namespace ondel
