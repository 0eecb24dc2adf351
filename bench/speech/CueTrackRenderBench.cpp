// Whole-song renders: real-time factor and peak memory for a 200-bar and a 2,000-bar song at 48 kHz
// with tempo and meter changes every 16 bars.
#include "speech/CueTrackRenderer.h"
#include "support/BenchSongs.h"
#include "timeline/CueList.h"

#include <benchmark/benchmark.h>

using namespace quillbeat;

namespace
{
constexpr double kRate = bench::kSongRate;
using bench::peakResidentMegabytes;

ProjectTimeline songOfBars (int bars)
{
    return bench::songOfBars ("bench-song-", bars);
}

void renderSong (benchmark::State& state)
{
    const auto timeline = songOfBars (static_cast<int> (state.range (0)));
    const auto cues = buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{},
                                    AnnouncementLanguage::chinese);
    SpeechAssetLibrary library;
    if (!library.loadVoicePack (0))
    {
        state.SkipWithError (library.getLastError ().toRawUTF8 ());
        return;
    }
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-cues.wav");
    double seconds = 0.0;
    for (auto _ : state)
    {
        juce::String error;
        const auto start = juce::Time::getMillisecondCounterHiRes ();
        if (!renderCueTrack (file, timeline, cues, library, error, {}, -1, {}, nullptr, nullptr))
            state.SkipWithError (error.toRawUTF8 ());
        seconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
    }
    const auto audioSeconds = static_cast<double> (timeline.totalSamples) / kRate;
    state.counters["realtime_factor"] = audioSeconds * static_cast<double> (state.iterations ()) / seconds;
    state.counters["song_seconds"] = audioSeconds;
    state.counters["peak_rss_MB"] = peakResidentMegabytes ();
    file.deleteFile ();
}
} // namespace

BENCHMARK (renderSong)->Arg (200)->Arg (2000)->Unit (benchmark::kSecond)->Iterations (1);
