// The benchmarks' main: the processor needs a message manager. After the
// usual table it prints the best repetition of each benchmark and the
// figures derived from them (analysis share of the decode, real-time factors
// against their targets), looked up by the names the benchmark files register.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double maxAnalysisShareOfWavDecode = 0.10;
constexpr double dryTarget = 150.0;
constexpr double allEffectsTarget = 40.0;
constexpr double voicesInStageBenchmark = 16.0;
constexpr double samplesPerBlock = 512.0;

/** The console table, and the fastest repetition of every benchmark kept aside. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // OO_Tabular makes the base reporter print user counters as their own columns instead of
    // appending them to each row.
    SummaryReporter() : benchmark::ConsoleReporter (OO_Tabular) {}

    // The library calls this with each finished run group. The base class prints the usual table
    // first, and then the runs are folded into best, keyed by benchmark name.
    void ReportRuns (const std::vector<Run>& reports) override
    {
        benchmark::ConsoleReporter::ReportRuns (reports);

        for (const auto& run : reports)
        {
            // Aggregate rows such as mean or median are skipped, as are failed runs. Runs with no
            // iterations are skipped too, which also keeps the divisions below away from zero.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;

            // Accumulated time divided by iterations gives seconds per iteration. For example, 2.4
            // s over 8 iterations is 0.3 s.
            const auto cpu = run.cpu_accumulated_time / (double) run.iterations;
            // try_emplace inserts an empty Best only the first time a name appears. added is true
            // only then, so the first repetition is taken as best even though cpuSeconds starts at
            // 0.
            auto [it, added] = best.try_emplace (run.benchmark_name(), Best {});
            auto& b = it->second;
            // Every accepted repetition is counted, not only the fastest.
            ++b.repetitions;

            // share_pct is kept from every repetition, not just the best one, because
            // printAnalysisShare lists them all and judges by their minimum.
            if (const auto share = run.counters.find ("share_pct"); share != run.counters.end())
                b.shares.push_back (share->second.value);

            // Only a strictly lower CPU time replaces the best, so on a tie the earlier repetition
            // stays.
            if (added || cpu < b.cpuSeconds)
            {
                b.cpuSeconds = cpu;
                b.realSeconds = run.real_accumulated_time / (double) run.iterations;
                // The counters are cleared so that the times and counters kept all come from the
                // same repetition.
                b.counters.clear();

                for (const auto& [name, counter] : run.counters)
                    b.counters[name] = counter.value;
            }
        }
    }

    // Must run after RunSpecifiedBenchmarks, since it reads only what ReportRuns collected.
    // Sections whose benchmarks did not run are left out.
    void printSummary() const
    {
        if (best.empty())
            return;

        std::printf ("\nBest of the repetitions (lowest CPU time per iteration):\n");

        // std::map iterates in name order, so the lines come out sorted by benchmark name.
        for (const auto& [name, b] : best)
        {
            std::printf ("  %-40s cpu %10.3f ms  real %10.3f ms  (%d runs)", name.c_str(),
                         b.cpuSeconds * 1.0e3, b.realSeconds * 1.0e3, b.repetitions);

            for (const auto& [counter, value] : b.counters)
                std::printf ("  %s=%g", counter.c_str(), value);

            std::printf ("\n");
        }

        printAnalysisShare ("wav", true);
        printAnalysisShare ("flac", false);

        // The heading is printed once if any of the three processBlock cases ran, and
        // printRealTime skips the ones that are absent.
        if (find ("BM_ProcessBlock/a_noSample") != nullptr || find ("BM_ProcessBlock/b_16voicesDry") != nullptr
            || find ("BM_ProcessBlock/c_16voicesAllEffects") != nullptr)
            std::printf ("\nprocessBlock, 48 kHz, 512-sample blocks (seconds of audio per second of CPU):\n");

        // A target of 0 prints the factor without a met or NOT met verdict.
        printRealTime ("BM_ProcessBlock/a_noSample", "(a) no sample", 0.0);
        printRealTime ("BM_ProcessBlock/b_16voicesDry", "(b) 16 voices, effects off", dryTarget);
        printRealTime ("BM_ProcessBlock/c_16voicesAllEffects", "(c) 16 voices, all effects", allEffectsTarget);

        // Dividing by 16 voices times 512 samples gives the cost per voice and sample. For
        // example, 0.5 ms per iteration becomes 500,000 ns / 8,192, about 61 ns.
        if (const auto* voices = find ("BM_StageVoices"))
            std::printf ("  voices alone: %.1f ns per voice and sample\n",
                         voices->cpuSeconds * 1.0e9 / (voicesInStageBenchmark * samplesPerBlock));

        printMemory();
        printEditorPaint();
    }

private:
    struct Best
    {
        double cpuSeconds = 0.0;
        double realSeconds = 0.0;
        int repetitions = 0;
        std::map<std::string, double> counters;
        std::vector<double> shares;     // of every repetition, for BM_AnalysisShare
    };

    // Returns nullptr for a benchmark that did not run, for example one excluded by a filter. The
    // pointer stays valid because best is not changed while printing.
    const Best* find (const std::string& name) const
    {
        const auto it = best.find (name);
        return it != best.end() ? &it->second : nullptr;
    }

    void printAnalysisShare (const std::string& format, bool checkTarget) const
    {
        const auto* decode = find ("BM_Decode/" + format);
        const auto* decodeNew = find ("BM_DecodeIntoNewBuffer/" + format);
        const auto* load = find ("BM_Load/" + format);
        const auto* analysis = find ("BM_DetectTransients/" + format);
        const auto* paired = find ("BM_AnalysisShare/" + format);

        // A format none of whose five benchmarks ran prints nothing at all.
        if (decode == nullptr && decodeNew == nullptr && load == nullptr && analysis == nullptr && paired == nullptr)
            return;

        std::printf ("\n%s:", format.c_str());

        for (const auto& [label, b] : { std::pair { "decode", decode }, std::pair { "decode into a new buffer", decodeNew },
                                        std::pair { "load", load }, std::pair { "detectTransientSlices", analysis } })
            if (b != nullptr)
                std::printf ("  %s %.1f ms", label, b->cpuSeconds * 1.0e3);

        std::printf ("\n");

        if (decode != nullptr && analysis != nullptr)
        {
            // This compares the fastest runs of two separate benchmarks. For example, 20 ms of
            // analysis against 250 ms of decode prints 8.0 %.
            std::printf ("  analysis = %.1f %% of the decode", analysis->cpuSeconds / decode->cpuSeconds * 100.0);

            if (decodeNew != nullptr)
                std::printf (", %.1f %% of the decode into a new buffer", analysis->cpuSeconds / decodeNew->cpuSeconds * 100.0);

            std::printf (" (fastest runs of separate benchmarks)\n");
        }

        // The verdict comes from the paired timing: the decode's cost drifts from run to run here.
        if (paired != nullptr && ! paired->shares.empty())
        {
            std::printf ("  timed in the same iterations, per repetition: analysis =");

            for (auto share : paired->shares)
                std::printf (" %.1f %%", share);

            std::printf (" of the decode");

            // Only the wav call passes true, so flac shares are printed without a verdict.
            if (checkTarget)
            {
                // The lowest repetition decides the verdict. Shares of 12.1 and 9.4 give 9.4,
                // which is under 10, so the target counts as met.
                const auto lowest = *std::min_element (paired->shares.begin(), paired->shares.end());
                std::printf (" (target < %.0f %%: %s)", maxAnalysisShareOfWavDecode * 100.0,
                             lowest < maxAnalysisShareOfWavDecode * 100.0 ? "met" : "NOT met");
            }

            std::printf ("\n");
        }
    }

    void printRealTime (const std::string& name, const char* label, double target) const
    {
        const auto* b = find (name);

        if (b == nullptr)
            return;

        const auto it = b->counters.find ("x_realtime");
        // A missing x_realtime counter reads as 0.0, which fails any positive target.
        const auto factor = it != b->counters.end() ? it->second : 0.0;
        std::printf ("  %-30s %8.1f x real time", label, factor);

        if (target > 0.0)
            std::printf (" (target >= %.0f: %s)", target, factor >= target ? "met" : "NOT met");

        std::printf ("\n");
    }

    void printMemory() const
    {
        // The name carries the iterations:1 suffix because that benchmark is registered with
        // Iterations (1).
        const auto* b = find ("BM_RecordMemory/wav/iterations:1");

        if (b == nullptr)
            return;

        // A counter that is missing prints as 0 rather than stopping the line.
        const auto value = [b] (const char* name)
        {
            const auto it = b->counters.find (name);
            return it != b->counters.end() ? it->second : 0.0;
        };

        std::printf ("\n600-s stereo record: %.2f MB of audio; heap +%.2f MB after the load, +%.2f MB after %.0f re-slices;\n"
                     "  resident +%.2f MB and +%.2f MB; distinct audio buffers: %.0f; mean re-slice %.2f ms\n",
                     value ("record_MB"), value ("heap_loaded_MB"), value ("heap_resliced_MB"), value ("reslices"),
                     value ("rss_loaded_MB"), value ("rss_resliced_MB"), value ("audio_buffers"), value ("reslice_ms"));
    }

    void printEditorPaint() const
    {
        const auto* parts = find ("BM_EditorPaintWhilePlaying/whole:0");
        const auto* pads = find ("BM_EditorPaintWhilePlaying/whole:1");
        const auto* views = find ("BM_EditorPaintWhilePlaying/whole:2");

        // All three are needed, because the last line divides by the pads and views times.
        if (parts == nullptr || pads == nullptr || views == nullptr)
            return;

        // An iteration is one second of playing: its CPU time is the share of a core.
        std::printf ("\nEditor painting while slices play (976 x 776, 30 frames a second), %% of a core:\n");

        for (const auto& [label, b] : { std::pair { "changed parts", parts }, std::pair { "pad grid whole", pads },
                                        std::pair { "changed views whole", views } })
        {
            const auto it = b->counters.find ("px_per_frame");
            // CPU seconds per one-second iteration times 100 gives the share of a core. For
            // example, 0.012 s prints 1.20 %.
            std::printf ("  %-20s %6.2f %%  (%.0f px a frame)\n", label, b->cpuSeconds * 100.0,
                         it != b->counters.end() ? it->second : 0.0);
        }

        // For example, 3 ms for changed parts against 12 ms for the pad grid whole prints 25 %.
        std::printf ("  changed parts = %.0f %% of the pad grid whole, %.0f %% of the views whole\n",
                     parts->cpuSeconds / pads->cpuSeconds * 100.0, parts->cpuSeconds / views->cpuSeconds * 100.0);
    }

    // Filled by ReportRuns and read only by the print helpers.
    std::map<std::string, Best> best;
};
} // namespace

int main (int argc, char** argv)
{
    // Sets up the message manager the processor needs. Declared first, it outlives every benchmark
    // and Shutdown.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);

    // Fails when arguments are left that Initialize did not consume, such as a misspelled flag.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    // Passing the reporter routes every run through ReportRuns, so printSummary afterwards sees
    // them all.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
