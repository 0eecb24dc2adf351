// The cue layout analysis over a whole song, as the cue-plan job runs it whenever settings change.
#include "speech/CueLayoutAnalysis.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"

#include <benchmark/benchmark.h>

namespace quillbeat
{
namespace
{
// A song of the given length that changes tempo every 8 bars (with a mid-bar jump now and then) and meter
// every 24 bars, so that many bars carry previews.
ProjectTimeline changingSong (int bars)
{
    ProjectTimeline song;
    song.sampleRate = 48000.0;
    song.totalBars = bars;
    const int meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {7, 8}, {5, 4}};
    for (int bar = 1; bar <= bars; bar += 8)
    {
        // Seven is coprime to 90, so the tempo jumps about between 90 and 179 bpm instead of
        // climbing: bar 1 gives 97, bar 9 gives 153 and bar 17 gives 119.
        const double bpm = 90.0 + (bar * 7) % 90;
        song.tempoChanges.push_back ({bar, 1.0, bpm, bpm});
        // The loop visits bars 1, 9, 17 and so on, so this picks one tempo change in five: bars
        // 17, 57, 97. Bar 17 starts at 119 bpm and goes on at 131 from beat 3.
        if (bar % 40 == 17)
            song.tempoChanges.push_back ({bar, 3.0, bpm + 12.0, bpm + 12.0});
    }
    for (int bar = 1, i = 0; bar <= bars; bar += 24, ++i)
        song.timeSigChanges.push_back ({bar, meters[i % 5][0], meters[i % 5][1]});
    // sampleAt is called on the next line, so the index is built first, once both change lists are
    // complete.
    song.buildLookupIndex ();
    // The song ends two seconds (96000 samples at 48 kHz) after the last bar starts, whatever that
    // bar's own length is.
    song.totalSamples = song.sampleAt (bars, 1.0) + 96000;
    return song;
}

std::vector<BarCueOverride> someOverrides (int bars)
{
    std::vector<BarCueOverride> overrides;
    // Bars 5, 55, 105 and so on: 40 overrides in a 2,000-bar song, 400 in a 20,000-bar one.
    for (int bar = 5; bar <= bars; bar += 50)
    {
        BarCueOverride o;
        o.bar = bar;
        o.barPlacement = CuePlacement{480, 0, false};
        o.tempoRate = 3;
        overrides.push_back (o);
    }
    return overrides;
}

// Song, overrides and cues are prepared before the loop, so only the analysis call is timed. A
// voice pack that fails to load skips the run with the library's own message.
void analyseWholeSong (benchmark::State& state, AnnouncementLanguage language)
{
    const auto bars = static_cast<int> (state.range (0));
    SpeechAssetLibrary library;
    if (!library.loadVoicePackFrom (0, speechPackPath ()))
    {
        state.SkipWithError (library.getLastError ().toRawUTF8 ());
        return;
    }
    const auto song = changingSong (bars);
    const auto overrides = someOverrides (bars);
    // The overrides are used twice: merged into the cues here, and passed again as a list to the
    // analysis.
    const auto cues = applyOverridesToCues (buildCueList (song, BarReadingMode::concise, {}, {}, language), overrides,
                                            song, BarReadingMode::concise, {}, language);
    for (auto _ : state)
        benchmark::DoNotOptimize (analyzeBarCueLayouts (cues, song, overrides, -1, bars, &library));
    // Counting bars as items makes the rates of the 2,000- and 20,000-bar runs directly
    // comparable.
    state.SetItemsProcessed (state.iterations () * bars);
}

void analyseEnglishSong (benchmark::State& state)
{
    analyseWholeSong (state, AnnouncementLanguage::english);
}
void analyseChineseSong (benchmark::State& state)
{
    analyseWholeSong (state, AnnouncementLanguage::chinese);
}

BENCHMARK (analyseEnglishSong)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (analyseChineseSong)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);

// The same song with a null library, and also with no overrides, so the gap to the English run is
// not the cost of the library alone.
void analyseWithoutLibrary (benchmark::State& state)
{
    const auto bars = static_cast<int> (state.range (0));
    const auto song = changingSong (bars);
    const auto cues = buildCueList (song, BarReadingMode::concise, {}, {}, AnnouncementLanguage::english);
    for (auto _ : state)
        benchmark::DoNotOptimize (analyzeBarCueLayouts (cues, song, {}, -1, bars, nullptr));
    state.SetItemsProcessed (state.iterations () * bars);
}
BENCHMARK (analyseWithoutLibrary)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace quillbeat
