/*
 * Checks how a song's bars, meter changes and tempo changes become the sorted list of cues.
 * makeSong builds a timeline whose length follows from its own tempo and meter data, and plan runs
 * buildCueList on it with concise reading and, by default, English. cuesOfKind and previewsOf then
 * reduce the list to one kind, so most preview tests compare a short "bar:text" string. A preview
 * belongs to the bar before the change it announces, so a change at bar 9 shows up as bar 8.
 */
#include "timeline/CueList.h"

#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace quillbeat
{
namespace
{
constexpr auto zh = AnnouncementLanguage::chinese;
constexpr auto en = AnnouncementLanguage::english;
constexpr double kRate = 48000.0;

// The announced tempo equals the played one here; a test that needs them to differ changes
// announceBpm afterwards.
TempoChange tempo (int bar, double beat, double bpm)
{
    return TempoChange{bar, beat, bpm, bpm};
}

// A song of the given bars, placed by tempo integration at 48 kHz.
ProjectTimeline makeSong (int bars, std::vector<TempoChange> tempos = {}, std::vector<TimeSigChange> meters = {})
{
    ProjectTimeline song;
    song.sampleRate = kRate;
    song.totalBars = bars;
    song.tempoChanges = std::move (tempos);
    song.timeSigChanges = std::move (meters);
    // The end of the song is the downbeat of the bar after the last one. It is computed on a copy
    // that has the tempo and meter changes but no total length yet. Eight bars with the default
    // tempo and meter give 8 * 96000 = 768000 samples.
    const ProjectTimeline probe (song);
    song.totalSamples = probe.sampleAt (bars + 1, 1.0);
    return song;
}

std::vector<CueEvent> plan (const ProjectTimeline& song, const CueListSettings& settings = {},
                            AnnouncementLanguage language = en, const CuePreviewSwitches& previews = {})
{
    return buildCueList (song, BarReadingMode::concise, settings, previews, language);
}

std::vector<CueEvent> cuesOfKind (const std::vector<CueEvent>& cues, int32_t kind)
{
    std::vector<CueEvent> found;
    std::copy_if (cues.begin (), cues.end (), std::back_inserter (found),
                  [kind] (const CueEvent& cue) { return cue.kind == kind; });
    return found;
}

// "bar:display" of every cue of a kind, e.g. "8:3/4 14:fast".
juce::String previewsOf (const std::vector<CueEvent>& cues, int32_t kind)
{
    juce::StringArray parts;
    for (const auto& cue : cuesOfKind (cues, kind))
        parts.add (juce::String (cue.bar) + ":" + cue.displayText);
    return parts.joinIntoString (" ");
}

TEST (CueList, UnusableTimelinesGiveNoCues)
{
    // Each song is valid except for one field set to zero, so each of the three guards is tested
    // by itself.
    auto noBars = makeSong (8);
    noBars.totalBars = 0;
    auto noSamples = makeSong (8);
    noSamples.totalSamples = 0;
    auto noRate = makeSong (8);
    noRate.sampleRate = 0.0;
    for (const auto* song : {&noBars, &noSamples, &noRate})
        EXPECT_TRUE (plan (*song).empty ());

    // Bar 0 lies before the first bar, so the range is empty and the result is an empty list.
    CueListSettings endsBeforeStart;
    endsBeforeStart.useCustomEndBar = true;
    endsBeforeStart.customEndBar = 0;
    EXPECT_TRUE (plan (makeSong (8), endsBeforeStart).empty ());
}

TEST (CueList, OneBarCuePerBarAtItsDownbeat)
{
    const auto song = makeSong (8);
    for (bool announce : {true, false})
    {
        CueListSettings settings;
        // Switching the bar announcements off does not remove the cues. They keep their place and
        // text and are only marked as disabled.
        settings.announceBars = announce;
        const auto cues = plan (song, settings);
        ASSERT_EQ (cues.size (), 8u);
        for (int bar = 1; bar <= 8; ++bar)
        {
            const auto& cue = cues[static_cast<size_t> (bar - 1)];
            EXPECT_EQ (cue.kind, CueKind::Bar);
            EXPECT_EQ (cue.bar, bar);
            EXPECT_EQ (cue.beat, 1);
            EXPECT_EQ (cue.order, 0);
            // Without tempo or meter entries the song runs at 120 bpm in 4/4, so a bar takes 2 s
            // or 96000 samples at 48 kHz.
            EXPECT_EQ (cue.startSample, static_cast<int64_t> ((bar - 1) * 96000));
            EXPECT_EQ (cue.displayText, juce::String (bar));
            EXPECT_EQ (cue.enabled, announce);
        }
    }
    EXPECT_EQ (plan (song)[3].spokenText, "four");
    EXPECT_EQ (plan (song)[3].atomIds, std::vector<juce::String>{"atom/en/concise/4"});
}

TEST (CueList, CustomStartAndEndBars)
{
    // With bars 5 to 12 chosen, the list holds eight bar cues and bar 5 is spoken as 5 - 5 + 1 =
    // 1. The cue keeps its real bar number; only the texts are renumbered.
    const auto song = makeSong (40, {}, {{3, 3, 4}, {12, 5, 4}, {13, 7, 8}});
    CueListSettings settings;
    settings.useCustomStartBar = true;
    settings.customStartBar = 5;
    settings.useCustomEndBar = true;
    settings.customEndBar = 12;
    const auto cues = plan (song, settings);

    const auto bars = cuesOfKind (cues, CueKind::Bar);
    ASSERT_EQ (bars.size (), 8u);
    EXPECT_EQ (bars.front ().bar, 5);
    EXPECT_EQ (bars.front ().displayText, "1");
    EXPECT_EQ (bars.front ().spokenText, "one");
    EXPECT_EQ (bars[1].bar, 6);
    EXPECT_EQ (bars[1].displayText, "2");
    EXPECT_EQ (bars.back ().bar, 12);
    // Previews before the renumbered start are still planned; the change after the end bar is not.
    EXPECT_EQ (previewsOf (cues, CueKind::TimeSig), "2:3/4 11:5/4");
}

TEST (CueList, TimeSignaturePreviewsOnlyForRealChanges)
{
    // A preview needs a meter that differs from the one in force and a bar before the change. The
    // song starts in 4/4, so an entry of 4/4 at bar 9 changes nothing, while 4/8 counts as a
    // change because the denominator differs.
    const std::tuple<const char*, std::vector<TimeSigChange>, const char*> cases[] = {
        {"change at bar 9", {{9, 3, 4}}, "8:3/4"},
        {"repeat of the meter in force", {{5, 3, 4}, {9, 3, 4}}, "4:3/4"},
        {"denominator only", {{9, 4, 8}}, "8:4/8"},
        {"change at bar 1", {{1, 3, 4}}, ""},
        {"later entry of one bar wins", {{9, 3, 4}, {9, 6, 8}}, "8:6/8"},
        {"back to the meter in force", {{9, 4, 4}}, ""},
    };
    for (const auto& [name, meters, expected] : cases)
        EXPECT_EQ (previewsOf (plan (makeSong (16, {}, meters)), CueKind::TimeSig), juce::String (expected)) << name;

    const auto cues = plan (makeSong (16, {}, {{9, 12, 8}}), {}, zh);
    // cuesOfKind returns a temporary vector, so the cue is copied; a reference into it would
    // dangle after this line.
    const auto preview = cuesOfKind (cues, CueKind::TimeSig).at (0);
    EXPECT_EQ (preview.spokenText, juce::String::fromUTF8 ("八十二拍"));
    EXPECT_EQ (preview.order, 1);
    EXPECT_EQ (preview.atomIds,
               (std::vector<juce::String>{"atom/concise/8/ini", "atom/timesig/12", "atom/timesig/beat"}));
}

TEST (CueList, FirstCueBarFollowsTheAnalysedRegion)
{
    auto song = makeSong (12, {tempo (1, 1.0, 120.0), tempo (3, 1.0, 150.0)}, {{3, 3, 4}});
    song.analysisStartBar = 3;
    // Bar 3 is anchored at sample 0, as if the recording began there, and later bars follow at
    // 96000 samples each.
    for (int bar = 3; bar <= 12; ++bar)
        song.barSampleMap.push_back ({bar, static_cast<int64_t> (bar - 3) * 96000});
    EXPECT_EQ (firstCueBar (song), 3);

    const auto cues = plan (song);
    EXPECT_EQ (cuesOfKind (cues, CueKind::Bar).front ().bar, 3);
    // Both changes at bar 3 would be previewed in bar 2, before the first bar cue. The
    // time-signature preview is still planned, the tempo preview is not.
    EXPECT_EQ (previewsOf (cues, CueKind::TimeSig), "2:3/4");
    EXPECT_EQ (previewsOf (cues, CueKind::Tempo), "");

    // The result is the smaller of the analysis start and the lowest anchored bar, and it is at
    // least 1. Anchors at 0 or below are ignored, so {-1, 0, 1, 2} gives 1, and an anchor at 6
    // cannot move a start of 4 later.
    const std::tuple<int, std::vector<int>, int> firstBars[] = {
        {1, {}, 1}, {4, {}, 4}, {0, {}, 1}, {4, {2, 3}, 2}, {4, {-1, 0, 1, 2}, 1}, {4, {6}, 4},
    };
    for (const auto& [start, anchorBars, expected] : firstBars)
    {
        ProjectTimeline timeline;
        timeline.analysisStartBar = start;
        for (int bar : anchorBars)
            timeline.barSampleMap.push_back ({bar, 0});
        EXPECT_EQ (firstCueBar (timeline), expected) << "start " << start;
    }
}

TEST (CueList, TempoPreviewsAtDownbeatChanges)
{
    // A difference of 0.005 bpm is treated as no change, while 0.02 is announced.
    const std::tuple<double, const char*> cases[] = {
        {140.0, "4:fast"}, {100.0, "4:slow"}, {120.005, ""}, {120.02, "4:fast"}};
    for (const auto& [bpm, expected] : cases)
        EXPECT_EQ (previewsOf (plan (makeSong (8, {tempo (1, 1.0, 120.0), tempo (5, 1.0, bpm)})), CueKind::Tempo),
                   juce::String (expected))
            << bpm;

    // The announced tempo decides the word.
    auto announced = makeSong (8, {tempo (5, 1.0, 140.0)});
    // The tempo rises to 140 but is announced as 110, below the 120 in force before, so the
    // preview says slow.
    announced.tempoChanges[0].announceBpm = 110.0;
    const auto cues = plan (announced, {}, zh);
    const auto preview = cuesOfKind (cues, CueKind::Tempo).at (0);
    EXPECT_EQ (preview.spokenText, juce::String::fromUTF8 ("慢"));
    EXPECT_EQ (preview.displayText, preview.spokenText);
    EXPECT_EQ (preview.atomIds, std::vector<juce::String>{"atom/tempo/slow"});
    EXPECT_EQ (preview.order, 2);

    // A change at bar 1 has no bar before it.
    EXPECT_EQ (previewsOf (plan (makeSong (8, {tempo (1, 1.0, 90.0)})), CueKind::Tempo), "");
}

// 121..125 over bars 10..14, a 10 BPM jump at 15, then 136..140 to bar 20; 20 bars held; a 5 BPM move at 41;
// two steps of 0.2 at 42 and 43; then a 3 BPM move at 45.
std::vector<TempoChange> rampThenHold ()
{
    // The steps of 1 bpm must not each give a preview; the jump from 125 to 135 has to stand out
    // among them.
    std::vector<TempoChange> changes{tempo (1, 1.0, 120.0)};
    for (int bar = 10; bar <= 14; ++bar)
        changes.push_back (tempo (bar, 1.0, 120.0 + (bar - 9)));
    changes.push_back (tempo (15, 1.0, 135.0));
    for (int bar = 16; bar <= 20; ++bar)
        changes.push_back (tempo (bar, 1.0, 135.0 + (bar - 15)));
    changes.push_back (tempo (41, 1.0, 145.0));
    changes.push_back (tempo (42, 1.0, 145.2));
    changes.push_back (tempo (43, 1.0, 145.4));
    changes.push_back (tempo (45, 1.0, 148.4));
    return changes;
}

TEST (CueList, RampsAreAnnouncedWhereTheyBeginAndAtJumps)
{
    const auto cues = plan (makeSong (50, rampThenHold ()));
    // Not 40: held bars do not end the ramp, 41 moves by 5 inside it; 42 and 43 are the small steps that end it.
    EXPECT_EQ (previewsOf (cues, CueKind::Tempo), "9:fast 14:fast 44:fast");
}

TEST (CueList, MidBarJumpsOfEightBpmOrMore)
{
    // The change falls on beat 3 of bar 7 and is announced in bar 6. The limit is inclusive: 120
    // to 128 counts, 127.9 does not, and a drop to 108 counts in the same way.
    const std::tuple<double, const char*> cases[] = {
        {132.0, "6:fast"}, {126.0, ""}, {108.0, "6:slow"}, {128.0, "6:fast"}, {127.9, ""}};
    for (const auto& [bpm, expected] : cases)
        EXPECT_EQ (previewsOf (plan (makeSong (10, {tempo (1, 1.0, 120.0), tempo (7, 3.0, bpm)})), CueKind::Tempo),
                   juce::String (expected))
            << bpm;

    // A speed-up is not previewed in a bar that itself drops by more than 8 BPM half-way through.
    const auto dropping = makeSong (10, {tempo (1, 1.0, 120.0), tempo (6, 3.0, 100.0), tempo (7, 1.0, 130.0)});
    EXPECT_EQ (previewsOf (plan (dropping), CueKind::Tempo), "5:slow");
}

TEST (CueList, SlowdownWinsAPreviewBarWhateverTheOrder)
{
    // Downbeat speed-up offered first, then a mid-bar slowdown in the same bar.
    const auto speedUpFirst = makeSong (10, {tempo (1, 1.0, 120.0), tempo (5, 1.0, 140.0), tempo (5, 3.0, 100.0)});
    // Downbeat slowdown offered first, then a larger mid-bar speed-up.
    const auto slowdownFirst = makeSong (10, {tempo (1, 1.0, 120.0), tempo (5, 1.0, 100.0), tempo (5, 3.0, 130.0)});
    EXPECT_EQ (previewsOf (plan (speedUpFirst), CueKind::Tempo), "4:slow");
    EXPECT_EQ (previewsOf (plan (slowdownFirst), CueKind::Tempo), "4:slow");
}

TEST (CueList, SortedByStartBarAndOrderWithSwitchedOffPreviewsKept)
{
    const auto song = makeSong (12, {tempo (1, 1.0, 120.0), tempo (9, 1.0, 150.0)}, {{9, 3, 4}});
    CuePreviewSwitches previews;
    previews.announceTempoPreview = false;
    const auto cues = plan (song, {}, en, previews);

    // Twelve bar cues, one time-signature preview and one tempo preview. The tempo preview is
    // switched off but still counted, since it stays in the list as disabled.
    ASSERT_EQ (cues.size (), 14u);
    // The strict comparison also rules out two cues with equal sort keys, so the order of the list
    // is fully determined.
    for (size_t i = 1; i < cues.size (); ++i)
        EXPECT_LT (std::tie (cues[i - 1].startSample, cues[i - 1].bar, cues[i - 1].order),
                   std::tie (cues[i].startSample, cues[i].bar, cues[i].order));

    // The first seven cues belong to bars 1 to 7. Bar 8 carries both previews of the changes at
    // bar 9, and its three cues share the downbeat sample, so order alone separates them.
    const std::vector<CueEvent> barEight (cues.begin () + 7, cues.begin () + 10);
    EXPECT_EQ (barEight[0].kind, CueKind::Bar);
    EXPECT_EQ (barEight[1].kind, CueKind::TimeSig);
    EXPECT_EQ (barEight[2].kind, CueKind::Tempo);
    for (const auto& cue : barEight)
    {
        EXPECT_EQ (cue.bar, 8);
        EXPECT_EQ (cue.startSample, song.sampleAt (8, 1.0));
    }
    EXPECT_TRUE (barEight[1].enabled);
    EXPECT_FALSE (barEight[2].enabled);
}

TEST (CueList, SpokenBarNumbers)
{
    // The spoken number is bar - start + 1, so bar 3 with start 5 gives -1 and bar 12 with start
    // -3 gives 16. In the last case the sum is 2147483650, too large for 32 bits, and the result
    // is held at the maximum instead of wrapping round.
    const std::tuple<int32_t, bool, int32_t, int32_t> cases[] = {
        {5, false, 5, 5}, {5, true, 5, 1},
        {3, true, 5, -1}, {12, true, -3, 16},
        {7, true, 1, 7},  {2, true, std::numeric_limits<int32_t>::min () + 1, std::numeric_limits<int32_t>::max ()},
    };
    for (const auto& [bar, use, start, expected] : cases)
    {
        CueListSettings settings;
        settings.useCustomStartBar = use;
        settings.customStartBar = start;
        EXPECT_EQ (spokenBarNumber (bar, settings), expected) << bar << " from " << start;
    }
}

TEST (CueList, ChineseWholeNumberReadingInTheList)
{
    const auto cues = plan (makeSong (22), {}, zh);
    // The song has no changes and so no previews, which makes index 19 the cue of bar 20.
    const auto& twenty = cues.at (19);
    EXPECT_EQ (twenty.spokenText, juce::String::fromUTF8 ("二十"));
    EXPECT_EQ (twenty.displayText, "20");
    EXPECT_EQ (twenty.atomIds, std::vector<juce::String>{"atom/cardinal/phrase/20"});

    CueListSettings digits;
    digits.useCardinalBarReading = false;
    // Read digit by digit, 20 needs two atoms where the whole number has one. The cue is copied
    // because the list returned by plan is gone after this line.
    const auto read = plan (makeSong (22), digits, zh).at (19);
    EXPECT_EQ (read.spokenText, juce::String::fromUTF8 ("二零"));
    EXPECT_EQ (read.atomIds, (std::vector<juce::String>{"atom/concise/2", "atom/concise/0"}));
}

} // namespace
} // namespace quillbeat
