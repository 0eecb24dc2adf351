// Whole-song renders at 48 kHz with tempo and meter changes every 16 bars, English and Chinese, with the
// bars prepared on every core as the render tool does and, for the 200- and 2,000-bar songs, on the
// calling thread alone: real-time factor and peak memory. Each iteration also writes as many bytes as the
// finished track to a new file, syncs it and reads it back, the least any render must do on this disk, timed in
// the same run: `over_disk` is the render's time as a multiple of that. Last, how soon a cancelled render
// stops.
#include "speech/CueTrackRenderer.h"
#include "support/BenchSongs.h"
#include "timeline/CueList.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quillbeat;

namespace
{
constexpr double kRate = bench::kSongRate;
constexpr int kDiskBlockBytes = 1 << 20;
using bench::peakResidentMegabytes;

// A folder of this run's own (0700, made by mkdtemp): renders of several engineers' benchmarks side by side
// in the shared temporary folder removed each other's files under fixed names.
class PrivateFolder
{
public:
    PrivateFolder ()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("quillbeat-render-bench-XXXXXX")
                           .getFullPathName ()
                           .toStdString ();
        if (::mkdtemp (pattern.data ()) != nullptr)
            folder = juce::File (juce::String (pattern));
    }
    ~PrivateFolder ()
    {
        if (folder != juce::File ())
            folder.deleteRecursively ();
    }
    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;

    juce::File folder;
};

juce::File benchFile (const char* name)
{
    static PrivateFolder scratch;
    return scratch.folder.getChildFile (name);
}

// Writes as many bytes as the track holds to a new file in 1 MiB blocks (the track's first MiB over and
// over: the disk does the same work, and the reference holds no whole track in memory), syncs it and
// reads it back; false when a step fails.
bool writeSyncAndReadBack (const juce::File& track, const juce::File& file)
{
    const auto size = static_cast<size_t> (std::max<juce::int64> (0, track.getSize ()));
    std::vector<char> block (kDiskBlockBytes);
    if (juce::FileInputStream source (track); !source.openedOk () || source.read (block.data (), kDiskBlockBytes) < 0)
        return false;

    const auto path = file.getFullPathName ().toRawUTF8 ();
    const auto out = ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;)
    {
        const auto n = ::write (out, block.data (), std::min<size_t> (kDiskBlockBytes, size - done));
        ok = n > 0;
        done += ok ? static_cast<size_t> (n) : 0;
    }
    ok = ::fsync (out) == 0 && ok;
    ::close (out);

    const auto in = ::open (path, O_RDONLY | O_CLOEXEC);
    size_t read = 0;
    for (ssize_t n = 0; in >= 0 && (n = ::read (in, block.data (), block.size ())) > 0;)
        read += static_cast<size_t> (n);
    if (in >= 0)
        ::close (in);
    benchmark::DoNotOptimize (block.data ());
    return ok && read == size;
}

void renderSong (benchmark::State& state, bool everyCore)
{
    const auto bars = static_cast<int> (state.range (0));
    const auto language = state.range (1) == 1 ? AnnouncementLanguage::english : AnnouncementLanguage::chinese;
    const auto timeline = bench::songOfBars ("bench-song-", bars);
    const auto cues =
        buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{}, language);
    SpeechAssetLibrary library;
    if (!library.loadVoicePack (0))
    {
        state.SkipWithError (library.getLastError ().toRawUTF8 ());
        return;
    }
    CueTrackRenderOptions options;
    options.workers = everyCore ? juce::SystemStats::getNumCpus () : 0;
    const auto file = benchFile ("bench-cues.wav");
    const auto copy = benchFile ("bench-cues-copy.wav");
    double renderSeconds = 0.0, diskSeconds = 0.0;
    for (auto _ : state)
    {
        juce::String error;
        auto start = juce::Time::getMillisecondCounterHiRes ();
        if (!renderCueTrack (file, timeline, cues, library, error, {}, -1, {}, nullptr, nullptr, options))
            state.SkipWithError (error.toRawUTF8 ());
        renderSeconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;

        start = juce::Time::getMillisecondCounterHiRes ();
        if (!writeSyncAndReadBack (file, copy))
            state.SkipWithError ("cannot write the disk reference");
        diskSeconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
        copy.deleteFile ();
    }
    const auto audioSeconds = static_cast<double> (timeline.totalSamples) / kRate;
    state.counters["realtime_factor"] = audioSeconds * static_cast<double> (state.iterations ()) / renderSeconds;
    state.counters["over_disk"] = renderSeconds / diskSeconds;
    state.counters["cues"] = static_cast<double> (cues.size ());
    state.counters["workers"] = options.workers;
    state.counters["peak_rss_MB"] = peakResidentMegabytes ();
    file.deleteFile ();
}

void renderOnEveryCore (benchmark::State& state)
{
    renderSong (state, true);
}

void renderOnOneThread (benchmark::State& state)
{
    renderSong (state, false);
}
// How long a render takes to stop once its cancel predicate says so, a third of a second into a 2,000-bar
// English render, on one thread (argument 0) and on every core (1): the worst and the median of the runs.
void cancelMidway (benchmark::State& state)
{
    const auto timeline = bench::songOfBars ("bench-cancel-", 2000);
    const auto cues = buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{},
                                    AnnouncementLanguage::english);
    SpeechAssetLibrary library;
    if (!library.loadVoicePack (0))
    {
        state.SkipWithError (library.getLastError ().toRawUTF8 ());
        return;
    }
    CueTrackRenderOptions options;
    options.workers = state.range (0) == 1 ? juce::SystemStats::getNumCpus () : 0;
    const auto file = benchFile ("bench-cancel.wav");
    std::vector<double> stops;
    for (auto _ : state)
    {
        std::atomic<bool> cancel{false};
        std::thread render (
            [&]
            {
                juce::String error;
                renderCueTrack (
                    file, timeline, cues, library, error, [&cancel] { return cancel.load (); }, -1, {}, nullptr,
                    nullptr, options);
            });
        std::this_thread::sleep_for (std::chrono::milliseconds (333));
        const auto start = std::chrono::steady_clock::now ();
        cancel = true;
        render.join ();
        stops.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ());
    }
    std::sort (stops.begin (), stops.end ());
    state.counters["stop_ms_median"] = stops[stops.size () / 2];
    state.counters["stop_ms_worst"] = stops.back ();
    state.counters["workers"] = options.workers;
}
} // namespace

BENCHMARK (cancelMidway)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (20);

// Arguments: bars, language (0 Chinese, 1 English).
BENCHMARK (renderOnEveryCore)->ArgsProduct ({{200, 2000, 20000}, {0, 1}})->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (renderOnOneThread)->ArgsProduct ({{200, 2000}, {0, 1}})->Unit (benchmark::kSecond)->Iterations (1);
