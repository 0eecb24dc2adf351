/*
 * Checks how a finished pass and its numbered bars turn into a project timeline. The tests build
 * captures by hand, without clock or host, and pass bars straight to the builder or go through the
 * finishing step, which picks the bars by host kind. The builder places the bars in the map, finds
 * a tempo and a meter for them, and keeps changes rather than one entry per bar. The helpers for a
 * single bar, its tempo, its announced tempo and the early window behind them, are also tested
 * alone.
 */
#include "timeline/RecordPassTimeline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48000.0;
constexpr juce::int64 kBar = 96000; // 4/4 at 120 BPM and 48000 Hz

// The defaults match the spacing of kBar, so a list of such bars gives no reason for a tempo
// correction.
RecordedBarEvent barAt (juce::int64 sample, int bar, double bpm = 120.0, int num = 4, int den = 4)
{
    RecordedBarEvent e;
    e.sample = sample;
    e.bar = bar;
    e.bpm = bpm;
    e.num = num;
    e.den = den;
    return e;
}

// Only sample and tempo are set. The bar number keeps its default, so a test that uses this event
// relies on its sample position.
RecordedTempoEvent tempoAt (juce::int64 sample, double bpm)
{
    RecordedTempoEvent e;
    e.sample = sample;
    e.bpm = bpm;
    return e;
}

RecordedMeterEvent meterAt (juce::int64 sample, int num, int den)
{
    RecordedMeterEvent e;
    e.sample = sample;
    e.num = num;
    e.den = den;
    return e;
}

// Logic is the host kind here, which makes the finishing step read the bar events. Tests for
// deferred hosts have to change the kind and fill the boundaries.
RecordPassCapture finishedPass (juce::int64 startSample, juce::int64 maxSample,
                                std::vector<RecordedTempoEvent> tempos = {})
{
    RecordPassCapture capture;
    capture.hostKind = hostKindLogic;
    capture.sampleRate = kRate;
    capture.startSample = startSample;
    capture.maxSample = maxSample;
    capture.tempoEvents = std::move (tempos);
    capture.finished = true;
    return capture;
}

std::vector<std::pair<int, juce::int64>> anchorsOf (const ProjectTimeline& timeline)
{
    std::vector<std::pair<int, juce::int64>> anchors;
    for (const auto& a : timeline.barSampleMap)
        anchors.emplace_back (a.bar, a.sample);
    return anchors;
}
} // namespace

// Bar 3 is 144000 samples long although 3/4 at 90 BPM would take 96000. The map keeps the given
// positions, and the recorded 90 is not replaced by the 60 BPM that the spacing would imply.
TEST (RecordPassTimeline, NumberedBarsBecomeTheBarMap)
{
    const auto capture = finishedPass (0, 4 * kBar, {tempoAt (0, 120.0), tempoAt (2 * kBar, 90.0)});
    const std::vector<RecordedBarEvent> bars{barAt (0, 1), barAt (kBar, 2), barAt (2 * kBar, 3, 90.0, 3, 4),
                                             barAt (2 * kBar + 144000, 4, 90.0, 3, 4)};

    const auto timeline = buildTimelineFromBoundaries (capture, bars, kRate);
    ASSERT_TRUE (timeline.has_value ());
    EXPECT_DOUBLE_EQ (timeline->sampleRate, kRate);
    EXPECT_EQ (timeline->totalSamples, 4 * kBar);
    EXPECT_EQ (timeline->analysisStartSample, 0);
    EXPECT_EQ (timeline->analysisStartBar, 1);
    EXPECT_EQ (timeline->totalBars, 4);
    const std::vector<std::pair<int, juce::int64>> anchors{{1, 0}, {2, kBar}, {3, 2 * kBar}, {4, 2 * kBar + 144000}};
    EXPECT_EQ (anchorsOf (*timeline), anchors);

    ASSERT_EQ (timeline->tempoChanges.size (), 2u);
    EXPECT_EQ (timeline->tempoChanges[1].bar, 3);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[1].beatInBar, 1.0);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[1].bpm, 90.0);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[1].announceBpm, 90.0);

    ASSERT_EQ (timeline->timeSigChanges.size (), 2u);
    EXPECT_EQ (timeline->timeSigChanges[1].bar, 3);
    EXPECT_EQ (timeline->timeSigChanges[1].num, 3);
    EXPECT_TRUE (timeline->beatMaps.empty ());
    EXPECT_TRUE (timeline->barWindows.empty ());
}

// A first bar numbered 3 gets bar 2 in front of it. The total is still 3, the number of the last
// bar, and not the two entries in the map.
TEST (RecordPassTimeline, FirstBarAboveOneGetsTheBarBeforeIt)
{
    struct Case
    {
        const char* name;
        juce::int64 firstSample;
        juce::int64 startSample;
        bool hostGaveTempo;
        juce::int64 insertedSample;
    };
    // The bar length is taken off the later of first bar and pass start, and the result is held at
    // 0: 200000 - 96000 = 104000, while 50000 - 96000 becomes 0. At 60 BPM a 4/4 bar takes 192000
    // samples, which leaves 8000.
    const std::vector<Case> cases{
        {"one bar length earlier", 200000, 0, false, 104000},
        {"never before sample 0", 50000, 0, false, 0},
        {"measured from the later of bar and pass start", 200000, 210000, false, 114000},
        {"the host's tempo at the start sets the length", 200000, 0, true, 8000},
    };
    for (const auto& c : cases)
    {
        auto capture = finishedPass (c.startSample, 1000000);
        // The capture's tempo of 60 is set in all rows but counts only with this flag. Without it
        // the length follows the first bar's own 120 BPM.
        capture.hostGaveTempoOrMeter = c.hostGaveTempo;
        capture.tempo = 60.0;
        const auto timeline = buildTimelineFromBoundaries (capture, {barAt (c.firstSample, 3)}, kRate);
        ASSERT_TRUE (timeline.has_value ()) << c.name;
        EXPECT_EQ (timeline->analysisStartBar, 2) << c.name;
        EXPECT_EQ (timeline->totalBars, 3) << c.name;
        ASSERT_EQ (timeline->barSampleMap.size (), 2u) << c.name;
        EXPECT_EQ (timeline->barSampleMap[0].bar, 2) << c.name;
        EXPECT_EQ (timeline->barSampleMap[0].sample, c.insertedSample) << c.name;
    }
}

// The implied tempo is rate * 60 * beats / spacing, so 48600 * 60 * 4 / 96000 gives 121.5. It
// replaces the bar's tempo only if the two differ by more than one, and not if they are as far
// apart as 150 and 120.
TEST (RecordPassTimeline, BarSpacingCorrectsOnlyASlightlyOffTempo)
{
    // Two bars of 96000 samples; the rate decides which tempo that spacing implies.
    struct Case
    {
        const char* name;
        double rate;
        std::vector<RecordedTempoEvent> tempos;
        std::vector<double> bpms;
    };
    // In the last row the recorded event protects bar 1 alone. Bar 2 reaches to the end of the
    // pass, which is again 96000 samples, so it is corrected to 121.5 and becomes a second change.
    const std::vector<Case> cases{
        {"121.5 implied replaces 120", 48600.0, {}, {121.5}},
        {"121.0 implied is not more than one off", 48400.0, {}, {120.0}},
        {"150 implied is too far off", 60000.0, {}, {120.0}},
        {"matching spacing", 48000.0, {}, {120.0}},
        {"a recorded tempo in the bar is kept", 48600.0, {tempoAt (0, 120.0)}, {120.0, 121.5}},
    };
    for (const auto& c : cases)
    {
        auto capture = finishedPass (0, 2 * kBar, c.tempos);
        // The rate passed here differs from the one in the capture, and the argument is the one
        // that counts.
        const auto timeline = buildTimelineFromBoundaries (capture, {barAt (0, 1), barAt (kBar, 2)}, c.rate);
        ASSERT_TRUE (timeline.has_value ()) << c.name;
        std::vector<double> bpms;
        for (const auto& t : timeline->tempoChanges)
            bpms.push_back (t.bpm);
        ASSERT_EQ (bpms.size (), c.bpms.size ()) << c.name;
        for (std::size_t i = 0; i < bpms.size (); ++i)
            EXPECT_NEAR (bpms[i], c.bpms[i], 1.0e-9) << c.name;
        EXPECT_DOUBLE_EQ (timeline->tempoChanges[0].announceBpm, 120.0) << c.name << ": the spoken tempo stays";
    }
}

// The two functions can disagree within one bar. The early window of this bar ends at sample
// 24000; the bar's tempo takes the last change inside it, 110, while the announced tempo takes the
// first one, 100.
TEST (RecordPassTimeline, TempoOfABarPrefersAnEarlyRecordedChange)
{
    struct Case
    {
        const char* name;
        std::vector<RecordedTempoEvent> tempos;
        double previous;
        double tempo;
        double announced;
    };
    // A change outside the window still counts when it is the only one, as with 30000. A change
    // exactly at the next bar's start belongs to that bar, so the end of the range is exclusive.
    // With nothing recorded both fall back to the bar's own 120, not to the previous tempo.
    const std::vector<Case> cases{
        {"a change on the downbeat", {tempoAt (1000, 100.0)}, 120.0, 100.0, 100.0},
        {"a change later in the bar", {tempoAt (30000, 90.0)}, 120.0, 90.0, 90.0},
        {"the last change within the first beat",
         {tempoAt (1000, 100.0), tempoAt (20000, 110.0), tempoAt (50000, 90.0)},
         120.0,
         110.0,
         100.0},
        {"nothing recorded", {}, 100.0, 120.0, 120.0},
        {"a change the next bar owns", {tempoAt (kBar, 80.0)}, 120.0, 120.0, 120.0},
        {"a wobble against the previous bar", {tempoAt (1000, 120.005)}, 120.0, 120.005, 120.005},
    };
    for (const auto& c : cases)
    {
        const auto capture = finishedPass (0, 2 * kBar, c.tempos);
        const auto bar = barAt (0, 1);
        EXPECT_DOUBLE_EQ (tempoForBar (capture, 0, kBar, kRate, bar), c.tempo) << c.name;
        EXPECT_DOUBLE_EQ (announceTempoForBar (capture, 0, kBar, kRate, c.previous, bar), c.announced) << c.name;
    }
}

// The window ends at the smaller of one beat and a quarter of the span. For 1000 to 41000 the
// quarter is 10000, less than the beat of 24000, so it ends at 11000. The beat follows the
// denominator: an eighth at 120 BPM is 12000 samples.
TEST (RecordPassTimeline, EarlyWindowIsOneBeatOrAQuarterOfTheBar)
{
    struct Case
    {
        const char* name;
        juce::int64 start;
        juce::int64 next;
        double rate;
        RecordedBarEvent bar;
        juce::int64 end;
    };
    // Without a tempo there is no beat length and the quarter span is used alone. An empty span or
    // a missing rate gives a window without length, which ends at its start.
    const std::vector<Case> cases{
        {"one quarter-note beat", 0, kBar, kRate, barAt (0, 1), 24000},
        {"a quarter of a short span", 1000, 41000, kRate, barAt (0, 1), 11000},
        {"one eighth-note beat of 6/8", 0, 72000, kRate, barAt (0, 1, 120.0, 6, 8), 12000},
        {"no tempo: the quarter span", 0, kBar, kRate, barAt (0, 1, 0.0), 24000},
        {"empty span", 5000, 5000, kRate, barAt (0, 1), 5000},
        {"no rate", 5000, 9000, 0.0, barAt (0, 1), 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ (earlyWindowEnd (c.start, c.next, c.rate, c.bar), c.end) << c.name;
}

// A difference of 0.005 BPM is dropped and one of 0.02 makes a change, so only bar 4 joins the
// first entry.
TEST (RecordPassTimeline, TempoWobbleMakesNoTempoChange)
{
    const auto capture = finishedPass (0, 4 * kBar);
    const std::vector<RecordedBarEvent> bars{barAt (0, 1, 120.0), barAt (kBar, 2, 120.005), barAt (2 * kBar, 3, 120.0),
                                             barAt (3 * kBar, 4, 120.02)};
    const auto timeline = buildTimelineFromBoundaries (capture, bars, kRate);
    ASSERT_TRUE (timeline.has_value ());
    ASSERT_EQ (timeline->tempoChanges.size (), 2u);
    EXPECT_EQ (timeline->tempoChanges[1].bar, 4);
}

// The same meter events are present in both halves. They are ignored as long as the bars carry
// meters, and are used once the bars have 0/0.
TEST (RecordPassTimeline, MetersComeFromTheBarsOrElseFromRecordedMeterEvents)
{
    auto capture = finishedPass (0, 5 * kBar);
    capture.meterEvents = {meterAt (0, 4, 4), meterAt (kBar + 300, 3, 4), meterAt (400000, 5, 4)};

    const auto fromBars = buildTimelineFromBoundaries (
        capture, {barAt (0, 1), barAt (kBar, 2), barAt (2 * kBar, 3, 120.0, 3, 4), barAt (3 * kBar, 4, 120.0, 3, 4)},
        kRate);
    ASSERT_TRUE (fromBars.has_value ());
    ASSERT_EQ (fromBars->timeSigChanges.size (), 2u);
    EXPECT_EQ (fromBars->timeSigChanges[1].bar, 3);
    EXPECT_EQ (fromBars->timeSigChanges[1].num, 3);

    // The event at 96300 is 300 samples late for bar 2 at 96000 but within the tolerance of 512.
    // The one at 400000 lies after the last bar start, 192000, and so goes to bar 3.
    const auto fromEvents = buildTimelineFromBoundaries (
        capture, {barAt (0, 1, 120.0, 0, 0), barAt (kBar, 2, 120.0, 0, 0), barAt (2 * kBar, 3, 120.0, 0, 0)}, kRate);
    ASSERT_TRUE (fromEvents.has_value ());
    ASSERT_EQ (fromEvents->timeSigChanges.size (), 3u);
    EXPECT_EQ (fromEvents->timeSigChanges[0].bar, 1);
    EXPECT_EQ (fromEvents->timeSigChanges[1].bar, 2) << "a meter within 512 samples after a bar start is that bar's";
    EXPECT_EQ (fromEvents->timeSigChanges[1].num, 3);
    EXPECT_EQ (fromEvents->timeSigChanges[2].bar, 3) << "a meter after the last bar start is the last bar's";
    EXPECT_EQ (fromEvents->timeSigChanges[2].num, 5);
}

// The map must not start below zero, so bars, length and analysis start move up by 1000: bar 1
// goes from -1000 to 0, bar 2 from 95000 to 96000, and the length from 191000 to 192000.
TEST (RecordPassTimeline, BarsBeforeHostSampleZeroShiftTheMapButNotTheTempoLookup)
{
    const auto capture = finishedPass (0, 191000, {tempoAt (95000, 90.0)});
    const auto timeline = buildTimelineFromBoundaries (capture, {barAt (-1000, 1), barAt (95000, 2)}, kRate);
    ASSERT_TRUE (timeline.has_value ());

    const std::vector<std::pair<int, juce::int64>> anchors{{1, 0}, {2, kBar}};
    EXPECT_EQ (anchorsOf (*timeline), anchors);
    EXPECT_EQ (timeline->totalSamples, 192000);
    EXPECT_EQ (timeline->analysisStartSample, 1000);
    ASSERT_EQ (timeline->tempoChanges.size (), 2u);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[0].bpm, 120.0);
    // Recorded tempos stay in host samples, so they must be looked up with the unshifted bar
    // positions. Compared with the shifted start of bar 2, 96000, the event at 95000 would fall
    // into bar 1.
    EXPECT_EQ (timeline->tempoChanges[1].bar, 2);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[1].bpm, 90.0);
}

TEST (RecordPassTimeline, UnusablePassesGiveNoTimeline)
{
    const std::vector<RecordedBarEvent> oneBar{barAt (0, 1)};
    EXPECT_FALSE (buildTimelineFromBoundaries (finishedPass (0, kBar), {}, kRate).has_value ());
    EXPECT_FALSE (buildTimelineFromBoundaries (finishedPass (0, kBar), oneBar, 0.0).has_value ());
    // Start and end of this pass are the same sample, so it has no length.
    EXPECT_FALSE (buildTimelineFromBoundaries (finishedPass (kBar, kBar), oneBar, kRate).has_value ());

    // Both rates have to be zero for this case, because the finishing step falls back to the
    // capture's rate when the argument is 0.
    auto withoutRate = finishedPass (0, kBar);
    withoutRate.sampleRate = 0.0;
    withoutRate.barEvents = oneBar;
    EXPECT_FALSE (finishRecordPass (withoutRate, 0.0).has_value ());

    // Bar events do not stand in for the missing boundaries of a deferred host.
    auto deferredWithoutBoundaries = finishedPass (0, kBar);
    deferredWithoutBoundaries.hostKind = hostKindCubase;
    deferredWithoutBoundaries.barEvents = oneBar;
    EXPECT_FALSE (finishRecordPass (deferredWithoutBoundaries, kRate).has_value ());
}

// The same three boundaries go into both passes. The deferred host has them merged, so that the
// repeated report at 2000 replaces the one at 0, while Logic passes them over and uses its own bar
// events.
TEST (RecordPassTimeline, FinishRecordPassRepairsOnlyDeferredHosts)
{
    RecordedBoundary first;
    RecordedBoundary repeated;
    repeated.sample = 2000;
    RecordedBoundary second;
    second.sample = kBar;
    second.barStartPpq = 4.0;

    auto deferred = finishedPass (0, 2 * kBar);
    deferred.hostKind = hostKindGeneric;
    deferred.boundaries = {first, repeated, second};
    const auto repaired = finishRecordPass (deferred, 0.0);
    ASSERT_TRUE (repaired.has_value ());
    EXPECT_DOUBLE_EQ (repaired->sampleRate, kRate) << "the pass's own rate stands in";
    const std::vector<std::pair<int, juce::int64>> repairedAnchors{{1, 2000}, {2, kBar}};
    EXPECT_EQ (anchorsOf (*repaired), repairedAnchors);

    auto logic = finishedPass (0, 2 * kBar);
    logic.boundaries = deferred.boundaries;
    logic.barEvents = {barAt (0, 1), barAt (kBar, 2)};
    // A usable rate in the argument takes precedence over the 48000 stored in the capture.
    const auto counted = finishRecordPass (logic, 44100.0);
    ASSERT_TRUE (counted.has_value ());
    EXPECT_DOUBLE_EQ (counted->sampleRate, 44100.0);
    const std::vector<std::pair<int, juce::int64>> countedAnchors{{1, 0}, {2, kBar}};
    EXPECT_EQ (anchorsOf (*counted), countedAnchors);
}
