// Cue planning of a long song: building the list, applying a full set of overrides, and the override JSON.
#include "common/JsonWriter.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/SpeechAtomIds.h"

#include <benchmark/benchmark.h>

namespace quillbeat
{
namespace
{
// A song of the given bars whose tempo moves every bar (a long ramp with jumps) and whose meter changes
// every 16 bars.
ProjectTimeline longSong (int bars)
{
    ProjectTimeline song;
    song.sampleRate = 48000.0;
    song.totalBars = bars;
    for (int bar = 1; bar <= bars; ++bar)
    {
        // The tempo climbs by 1 bpm a bar and falls back every 40 bars: bar 39 has 139 bpm and bar
        // 40 has 100. Multiples of 97 get 20 more, so bar 97 has 100 + 17 + 20 = 137.
        const double bpm = 100.0 + (bar % 40) + (bar % 97 == 0 ? 20.0 : 0.0);
        song.tempoChanges.push_back ({bar, 1.0, bpm, bpm});
        // A second change inside the bar: bar 13 starts at 113 bpm and drops to 101 at beat 3.
        if (bar % 13 == 0)
            song.tempoChanges.push_back ({bar, 3.0, bpm - 12.0, bpm - 12.0});
        // Meters alternate: 4/4 from bars 1, 33 and 65, 7/8 from bars 17, 49 and 81.
        if (bar % 16 == 1)
            song.timeSigChanges.push_back ({bar, bar % 32 == 1 ? 4 : 7, bar % 32 == 1 ? 4 : 8});
    }
    song.buildLookupIndex ();
    // The start of the bar after the last one is the end of the song. The lookup index is built
    // before this is asked.
    song.totalSamples = song.sampleAt (bars + 1, 1.0);
    return song;
}

std::vector<BarCueOverride> everyBarOverridden (int bars)
{
    std::vector<BarCueOverride> overrides;
    for (int bar = 1; bar <= bars; ++bar)
    {
        BarCueOverride o;
        o.bar = bar;
        // The text is the number of the next bar, so it differs from the bar's own: bar 7 gets
        // "8".
        o.speechTextOverride = juce::String (bar + 1);
        o.barPlacement = CuePlacement{480, 960, true};
        o.tempoStretch = CueStretch{1.25, CueStretchSource::discreteRate};
        // Mutes the even bars. The meter changes of longSong fall on odd bars, so none of them is
        // on a muted bar.
        o.muteTimeSig = bar % 2 == 0;
        overrides.push_back (o);
    }
    return overrides;
}

// The song and its index are made once before the loop; what is timed is the building of the list
// and the release of the result.
void buildCueListOfLongSong (benchmark::State& state)
{
    const auto bars = static_cast<int> (state.range (0));
    const auto song = longSong (bars);
    for (auto _ : state)
        benchmark::DoNotOptimize (buildCueList (song, BarReadingMode::concise, {}, {}, AnnouncementLanguage::chinese));
    state.SetItemsProcessed (state.iterations () * bars);
}
BENCHMARK (buildCueListOfLongSong)->Arg (500)->Arg (2000)->Arg (9999)->Unit (benchmark::kMillisecond);

// Cues and overrides are constant, so each iteration starts from the same unmodified list and its
// result is thrown away.
void applyOverridesToEveryBar (benchmark::State& state)
{
    const auto bars = static_cast<int> (state.range (0));
    const auto song = longSong (bars);
    const auto cues = buildCueList (song, BarReadingMode::concise, {}, {}, AnnouncementLanguage::english);
    const auto overrides = everyBarOverridden (bars);
    for (auto _ : state)
        benchmark::DoNotOptimize (
            applyOverridesToCues (cues, overrides, song, BarReadingMode::concise, {}, AnnouncementLanguage::english));
    state.SetItemsProcessed (state.iterations () * bars);
}
BENCHMARK (applyOverridesToEveryBar)->Arg (2000)->Arg (9999)->Unit (benchmark::kMillisecond);

// One iteration covers the whole way: overrides to JSON, to text, parsed again and read back into
// overrides. No item count is set, so the time is for all 2,000 bars together.
void cueOverridesJsonRoundTrip (benchmark::State& state)
{
    const auto overrides = everyBarOverridden (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        const auto text = toSingleLineJson (writeCueOverrides (overrides));
        benchmark::DoNotOptimize (readCueOverrides (juce::JSON::parse (text)));
    }
}
BENCHMARK (cueOverridesJsonRoundTrip)->Arg (2000)->Unit (benchmark::kMillisecond);

// The call takes no input, so there is one run without size arguments, and its time is for the
// complete list.
void listEverySpeechAtomId (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (listSpeechAtomIds ());
}
BENCHMARK (listEverySpeechAtomId)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace quillbeat
