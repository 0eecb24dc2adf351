// The audio callback's cost per 512-sample block inside a plug-in playing the cue track at the host's
// play-head: median, 99th percentile and worst block over 20 runs while another thread keeps republishing
// the playback snapshot, as fractions of the block's real-time budget (512 / rate). A second benchmark plays
// in real time while another thread writes a large file to disk, as a generation does. Both report the
// samples the preview stream could not deliver in time (its miss count) over all runs, and in how many runs
// any were missed; each run opens the track afresh, as a render's publication does.
#include "processor/PlaybackFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Clock = std::chrono::steady_clock;
using Access = ProcessorTestAccess;

constexpr int kSongBars = 30;
constexpr int kRuns = 20;

struct BlockFigures
{
    double medianMicros = 0.0;
    double p99Micros = 0.0;
    double worstMicros = 0.0;
    double budgetMicros = 0.0;
    juce::int64 misses = 0;
    int runsWithMisses = 0;
    double totalSeconds = 0.0;
};

// A private folder for the benchmark's files, removed at exit.
const juce::File& benchFolder ()
{
    struct Folder
    {
        Folder ()
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("quillbeat-playback-XXXXXX")
                               .getFullPathName ()
                               .toStdString ();
            if (mkdtemp (pattern.data ()) != nullptr)
                folder = juce::File (pattern);
        }
        ~Folder () { folder.deleteRecursively (); }
        juce::File folder;
    };
    static const Folder folder;
    return folder.folder;
}

double percentile (std::vector<double> sorted, double fraction)
{
    if (sorted.empty ())
        return 0.0;
    const auto index = static_cast<size_t> (fraction * static_cast<double> (sorted.size () - 1));
    return sorted[index];
}

// Plays `blocks` blocks on an audio thread of its own, one every budget / speedup, while sideWork runs on
// another thread until the blocks are done.
using SideWork = std::function<void (QuillbeatAudioProcessor&, const ProjectTimeline&, std::atomic<bool>&)>;

BlockFigures playBlocks (double rate, int blocks, double speedup, const SideWork& sideWork, std::vector<double>& micros)
{
    auto processor = makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    ScriptedPlayHead head;
    processor->setPlayHead (&head);
    processor->prepareToPlay (rate, kPlaybackBlock);
    const auto timeline = plainTimeline (kSongBars, 0, rate);
    Access::publishSnapshot (*processor, snapshotOf (timeline));
    const auto file = writeCueWavTo (benchFolder ().getChildFile ("cue.wav"), timeline.totalSamples, rate);
    BlockFigures figures;
    if (!openOutput (*processor, file, rate, 8))
        return figures;

    const auto first = micros.size ();
    micros.resize (first + static_cast<size_t> (blocks));
    const auto budget = std::chrono::duration<double> (kPlaybackBlock / rate);
    const auto period = std::chrono::duration_cast<Clock::duration> (budget / speedup);
    const auto missesBefore = Access::player (*processor).getStream ().getMissCount ();

    std::atomic<bool> stop{false};
    std::thread side ([&] { sideWork (*processor, timeline, stop); });
    const auto started = Clock::now ();
    std::thread audio (
        [&]
        {
            HostBlock block;
            auto next = Clock::now ();
            for (int k = 0; k < blocks; ++k)
            {
                // The host loops over the song from its start.
                const auto sample = (static_cast<juce::int64> (k) * kPlaybackBlock) % timeline.totalSamples;
                head.info = hostAt (sample);
                head.info.setTimeInSeconds (static_cast<double> (sample) / rate);
                const auto t0 = Clock::now ();
                block.run (*processor);
                const auto t1 = Clock::now ();
                micros[first + static_cast<size_t> (k)] = std::chrono::duration<double, std::micro> (t1 - t0).count ();
                next += period;
                std::this_thread::sleep_until (next);
            }
        });
    audio.join ();
    figures.totalSeconds = std::chrono::duration<double> (Clock::now () - started).count ();
    stop = true;
    side.join ();

    figures.budgetMicros = std::chrono::duration<double, std::micro> (budget).count ();
    figures.misses = Access::player (*processor).getStream ().getMissCount () - missesBefore;
    processor->setPlayHead (nullptr);
    return figures;
}

// kRuns runs of playBlocks, each with a processor and an output of its own: the blocks' times together, the
// misses summed.
BlockFigures playRuns (double rate, int blocks, double speedup, const SideWork& sideWork)
{
    std::vector<double> micros;
    BlockFigures all;
    for (int run = 0; run < kRuns; ++run)
    {
        const auto figures = playBlocks (rate, blocks, speedup, sideWork, micros);
        all.misses += figures.misses;
        all.runsWithMisses += figures.misses > 0 ? 1 : 0;
        all.totalSeconds += figures.totalSeconds;
        all.budgetMicros = figures.budgetMicros;
    }
    std::sort (micros.begin (), micros.end ());
    all.medianMicros = percentile (micros, 0.5);
    all.p99Micros = percentile (micros, 0.99);
    all.worstMicros = micros.empty () ? 0.0 : micros.back ();
    return all;
}

void report (benchmark::State& state, const BlockFigures& figures, int blocks)
{
    state.SetIterationTime (figures.totalSeconds);
    state.counters["median_us"] = figures.medianMicros;
    state.counters["p99_us"] = figures.p99Micros;
    state.counters["worst_us"] = figures.worstMicros;
    state.counters["budget_us"] = figures.budgetMicros;
    state.counters["median_of_budget"] = figures.medianMicros / figures.budgetMicros;
    state.counters["p99_of_budget"] = figures.p99Micros / figures.budgetMicros;
    state.counters["worst_of_budget"] = figures.worstMicros / figures.budgetMicros;
    state.counters["stream_misses"] = static_cast<double> (figures.misses);
    state.counters["runs_with_misses"] = figures.runsWithMisses;
    state.counters["runs"] = kRuns;
    state.counters["blocks_per_run"] = blocks;
}

// The session's refresh, as often as an editor could ask for it: a fresh snapshot every millisecond.
void churnSnapshots (QuillbeatAudioProcessor& p, const ProjectTimeline& timeline, std::atomic<bool>& stop)
{
    for (juce::int64 revision = 1; !stop.load (); ++revision)
    {
        Access::publishSnapshot (p, snapshotOf (timeline, revision));
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// A generation's render: a large WAV-sized file written in 1 MiB pieces and flushed, again and again.
void writeLargeFile (QuillbeatAudioProcessor&, const ProjectTimeline&, std::atomic<bool>& stop)
{
    constexpr size_t kChunk = 1 << 20;
    constexpr size_t kFileBytes = size_t (512) << 20;
    const auto target = benchFolder ().getChildFile ("render.bin");
    juce::HeapBlock<char> chunk (kChunk);
    juce::Random (17).fillBitsRandomly (chunk.get (), kChunk);
    while (!stop.load ())
    {
        target.deleteFile ();
        juce::FileOutputStream out (target);
        for (size_t written = 0; written < kFileBytes && !stop.load (); written += kChunk)
        {
            out.write (chunk.get (), kChunk);
            if ((written / kChunk) % 64 == 63)
                out.flush ();
        }
        out.flush ();
    }
    target.deleteFile ();
}

void BM_ProcessBlockWhileTheSnapshotChurns (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    // Past the end of the 60-second song twice, so every run loops back to its start.
    constexpr int kBlocks = 12000;
    for (auto _ : state)
        // Twenty times faster than real time: a run takes about six seconds.
        report (state, playRuns (rate, kBlocks, 20.0, churnSnapshots), kBlocks);
}
BENCHMARK (BM_ProcessBlockWhileTheSnapshotChurns)
    ->Arg (44100)
    ->Arg (48000)
    ->Iterations (1)
    ->UseManualTime ()
    ->Unit (benchmark::kSecond);

void BM_ProcessBlockInRealTimeWhileAFileIsWritten (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    // Ten seconds of playback in real time, over seven stream blocks' boundaries.
    const auto blocks = static_cast<int> (10.0 * rate / kPlaybackBlock);
    for (auto _ : state)
        report (state, playRuns (rate, blocks, 1.0, writeLargeFile), blocks);
}
BENCHMARK (BM_ProcessBlockInRealTimeWhileAFileIsWritten)
    ->Arg (48000)
    ->Iterations (1)
    ->UseManualTime ()
    ->Unit (benchmark::kSecond);
} // namespace
