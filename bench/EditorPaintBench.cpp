// What the editor paints while slices play: a scripted second of playing (a
// new slice every 250 ms, held 200 ms, the play line moving) polled at the
// editor's 33 ms rate, each frame's requested region painted into the window
// image as the Linux peer does, at 976 x 776. Through the editor's own poll
// (0); with a frame that changed a pad repainting the pad grid whole (1); and
// with a frame that changed anything repainting the waveform and the pad grid
// whole (2). An iteration is one second of playing, so its time is the share
// of a core the editor's painting takes.

#include "editor/OndelEditor.h"
#include "kit/CoverImage.h"
#include "tests/editor/RecordingWindow.h"
#include "tests/support/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int framesPerSecond = 30;
constexpr double loopSeconds = 4.0;

juce::AudioBuffer<float> makeBeats (double seconds, double rate)
{
    const auto n = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, n);
    juce::Random random (7);

    for (int i = 0; i < n; ++i)
    {
        const auto level = std::exp (-(float) (i % (int) (rate / 2)) / (float) (rate * 0.05));

        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }

    return audio;
}

/** The engine's state at a frame of the script. */
void playFrame (OndelProcessor& processor, long long frame)
{
    const auto t = (double) frame / framesPerSecond;
    const auto step = (long long) std::floor (t / 0.25);
    const auto held = t - 0.25 * (double) step < 0.2;

    for (size_t i = 0; i < processor.sliceActive.size(); ++i)
        processor.sliceActive[i].store (held && (long long) i == step % 16);

    processor.playhead.store ((float) std::fmod (t / loopSeconds, 1.0));
}

void BM_EditorPaintWhilePlaying (benchmark::State& state)
{
    const auto whole = state.range (0);

    OndelProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    const auto file = fixtures::makeTempFile ("editor_paint_120bpm.wav");

    if (! fixtures::writeAudioFile (file, makeBeats (loopSeconds, 44100.0), 44100.0) || ! processor.loadSampleFile (file))
    {
        state.SkipWithError ("no sample");
        return;
    }

    processor.handleUpdateNowIfNeeded();
    processor.sampleBroadcaster.dispatchPendingMessages();

    auto editor = std::make_unique<OndelEditor> (processor);
    editor->setSize (976, 776);

    {
        editortest::RecordingWindow window (*editor);
        auto& peer = window.peer();
        long long frame = 0;
        juce::int64 pixels = 0;

        playFrame (processor, frame++);
        editor->timerCallback();
        peer.performAnyPendingRepaintsNow();

        for (auto _ : state)
        {
            for (int i = 0; i < framesPerSecond; ++i)
            {
                playFrame (processor, frame++);
                editor->timerCallback();

                if (whole == 1 && peer.dirty.intersects (editor->getPads().getBounds()))
                    editor->getPads().repaint();

                if (whole == 2 && ! peer.dirty.isEmpty())
                {
                    editor->getWaveform().repaint();
                    editor->getPads().repaint();
                }

                peer.performAnyPendingRepaintsNow();
                pixels += peer.paintedPixels;
            }
        }

        state.counters["px_per_frame"] = benchmark::Counter ((double) pixels / (double) (state.iterations() * framesPerSecond));
    }

    editor.reset();
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_EditorPaintWhilePlaying)->ArgName ("whole")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

namespace
{
/** One step of a resize drag: the window at a new size, painted whole. A slow
    drag from 976 to 2,440 wide in steps of 8 px, each size new (0); back and
    forth between two large sizes (1). An iteration is one step; the counters
    are what the shared picture cache holds at most and at the end, in MB. */
void BM_EditorResizeStep (benchmark::State& state)
{
    const auto backAndForth = state.range (0) == 1;
    qx::theme::scaledImageCache().clear();   // each run from a cold cache

    OndelProcessor processor;
    auto editor = std::make_unique<OndelEditor> (processor);

    {
        editortest::RecordingWindow window (*editor);
        auto& peer = window.peer();
        long long step = 0;
        size_t peakBytes = 0;

        for (auto _ : state)
        {
            const auto i = step++;
            const auto w = backAndForth ? (i % 2 == 0 ? 2440 : 2400) : 976 + (int) (8 * (i % 184));
            const auto h = juce::roundToInt ((float) w * 776.0f / 976.0f);
            window.setSize (w, h);
            editor->setSize (w, h);
            peer.performAnyPendingRepaintsNow();
            peakBytes = std::max (peakBytes, qx::theme::scaledImageCacheBytes());
        }

        state.counters["peak_MB"] = (double) peakBytes / 1.0e6;
        state.counters["end_MB"] = (double) qx::theme::scaledImageCacheBytes() / 1.0e6;
    }

    editor.reset();
}
} // namespace

// Whole drags, so that every size of the drag is painted once.
BENCHMARK (BM_EditorResizeStep)->ArgName ("backAndForth")->Arg (0)->Iterations (184)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorResizeStep)->ArgName ("backAndForth")->Arg (1)->Iterations (40)->Unit (benchmark::kMillisecond);
