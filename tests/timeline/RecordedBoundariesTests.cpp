/*
 * Checks the repair that turns the raw bar starts of a deferred host into numbered bars. The small
 * decisions come first: beats in a gap, gaps too short to be real, and the meter event near a
 * sample. Then come the list steps: merging reports, correcting meters, filling missed bars and
 * laying out a new grid after a meter change. The last tests run the whole repair on a capture,
 * where the host kind can decide whether gaps are filled. Positions come in pairs, samples and
 * quarters, and many cases work by letting the two disagree.
 */
#include "timeline/RecordedBoundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48000.0;
constexpr juce::int64 kBar = 96000; // 4/4 at 120 BPM and 48000 Hz

// Sample and bar start are given separately, so a case can claim a span in quarters that its
// samples do not bear out. At 120 BPM they agree when a quarter takes 24000 samples.
RecordedBoundary boundary (juce::int64 sample, double barStartPpq, int num = 4, int den = 4, double bpm = 120.0)
{
    RecordedBoundary b;
    b.sample = sample;
    b.barStartPpq = barStartPpq;
    b.bpm = bpm;
    b.num = num;
    b.den = den;
    return b;
}

RecordedMeterEvent meterAt (juce::int64 sample, int num, int den)
{
    RecordedMeterEvent e;
    e.sample = sample;
    e.num = num;
    e.den = den;
    return e;
}

RecordedTempoEvent tempoAt (juce::int64 sample, double bpm)
{
    RecordedTempoEvent e;
    e.sample = sample;
    e.bpm = bpm;
    return e;
}

std::vector<juce::int64> samplesOf (const std::vector<RecordedBoundary>& list)
{
    std::vector<juce::int64> samples;
    for (const auto& b : list)
        samples.push_back (b.sample);
    return samples;
}

std::vector<std::pair<int, int>> metersOf (const std::vector<RecordedBoundary>& list)
{
    std::vector<std::pair<int, int>> meters;
    for (const auto& b : list)
        meters.emplace_back (b.num, b.den);
    return meters;
}

// The boundaries stay empty. Most steps get their list as a separate argument and use the capture
// for its tempo and meter events; the full repair needs the boundaries set by the test.
RecordPassCapture captureWith (std::vector<RecordedTempoEvent> tempoEvents, std::vector<RecordedMeterEvent> meterEvents)
{
    RecordPassCapture capture;
    capture.hostKind = hostKindGeneric;
    capture.sampleRate = kRate;
    capture.tempoEvents = std::move (tempoEvents);
    capture.meterEvents = std::move (meterEvents);
    return capture;
}

// A 6/4 song (144000 samples a bar) with the host's report of one bar missing and some bars reported twice.
std::vector<RecordedBoundary> sixFourPass (int reportedBars, int missingBar, int doubledBars)
{
    std::vector<RecordedBoundary> list;
    for (int i = 0; i < reportedBars; ++i)
    {
        // From the missing index on, the bar number runs one ahead. With bar 30 missing, bar 29 is
        // followed by bar 31 and the gap holds 288000 samples, two bars of 6/4.
        const auto bar = i + (i >= missingBar ? 1 : 0);
        list.push_back (boundary (144000LL * bar, 6.0 * bar, 6, 4));
        // The second report has the same bar start and comes 1000 samples later, so merging has to
        // fold it into the first.
        if (i >= 1 && i <= doubledBars)
            list.push_back (boundary (144000LL * bar + 1000, 6.0 * bar, 6, 4));
    }
    return list;
}
} // namespace

// The gap in beats is gap * bpm / (rate * 60), so 100000 samples at 120 BPM are about 4.17 beats
// and count as four. Five beats go to six, three match nothing, and 0 is the answer for no match
// as well as for missing input.
TEST (RecordedBoundaries, BeatCountBySpacingPicksTheClosestOfTwoFourOrSixBeats)
{
    struct Case
    {
        const char* name;
        juce::int64 gap;
        double rate;
        double bpm;
        int beats;
    };
    const std::vector<Case> cases{
        {"two beats", 48000, kRate, 120.0, 2},
        {"four beats", 96000, kRate, 120.0, 4},
        {"six beats", 144000, kRate, 120.0, 6},
        {"five beats lean to six", 120000, kRate, 120.0, 6},
        {"three beats match none", 72000, kRate, 120.0, 0},
        {"four beats and a bit", 100000, kRate, 120.0, 4},
        {"no gap", 0, kRate, 120.0, 0},
        {"no rate", 96000, 0.0, 120.0, 0},
        {"no tempo", 96000, kRate, 0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (beatCountBySpacing (c.gap, c.rate, c.bpm), c.beats) << c.name;
}

// Samples are compared with the bar that the span in quarters suggests. A gap far below that
// length means the host reported a bar start that was not played through.
TEST (RecordedBoundaries, SpuriousGapIsFarShorterThanTheGuessedBar)
{
    struct Case
    {
        const char* name;
        juce::int64 gap;
        double span;
        double rate;
        bool spurious;
    };
    // For a 4/4 bar 58 % of 96000 is 55680, but the pinned limit is 55679 because the product is
    // cut to a whole sample, and a gap equal to the limit passes. A span of 8 is held against 118
    // % of a 6/4 bar, 169920 samples. Spans below 1.5 quarters are not judged.
    const std::vector<Case> cases{
        {"40 % of a 4/4 bar", 38400, 4.0, kRate, true},
        {"just below 58 % truncated", 55678, 4.0, kRate, true},
        {"at 58 % truncated", 55679, 4.0, kRate, false},
        {"a whole bar", kBar, 4.0, kRate, false},
        {"two bars span against a 6/4 bar at 118 %", 169919, 8.0, kRate, true},
        {"two bars span with two bars of samples", 2 * kBar, 8.0, kRate, false},
        {"2/4 span below 58 %", 27838, 2.0, kRate, true},
        {"span below 1.5", 100, 1.4, kRate, false},
        {"no gap", 0, 4.0, kRate, false},
        {"no rate", 100, 4.0, 0.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSpuriousBoundaryGap (boundary (0, 0.0), boundary (c.gap, c.span), c.rate), c.spurious) << c.name;
}

// Reach counts in both directions and includes the end of the window. With several events in reach
// the last in the list wins, even at equal distance: from 3000 both events are 2000 samples away
// and the 5/4 is taken.
TEST (RecordedBoundaries, MeterEventNearTakesTheLastEventInReach)
{
    const std::vector<RecordedMeterEvent> events{meterAt (1000, 3, 4), meterAt (5000, 5, 4)};
    struct Case
    {
        const char* name;
        juce::int64 sample;
        juce::int64 window;
        int num; // 0 = none
    };
    const std::vector<Case> cases{
        {"on the event", 1000, 100, 3},
        {"at the window's end", 1100, 100, 3},
        {"beyond it", 1101, 100, 0},
        {"just before a later event", 4950, 100, 5},
        {"the later of two in reach", 3000, 2500, 5},
        {"no window", 1000, 0, 0},
    };
    for (const auto& c : cases)
    {
        // A meter never has 0 beats in these events, so 0 can stand for an empty result in the
        // comparison.
        const auto found = meterEventNear (events, c.sample, c.window);
        EXPECT_EQ (found ? found->num : 0, c.num) << c.name;
    }
    EXPECT_FALSE (meterEventNear ({}, 1000, 100).has_value ());
}

// Two reports of one bar start become one. Less than 8192 samples apart the later one replaces the
// earlier; at exactly 8192 the earlier stays and the later is dropped.
TEST (RecordedBoundaries, MergeDropsRepeatedAndSpuriousReports)
{
    struct Case
    {
        const char* name;
        std::vector<RecordedBoundary> input;
        std::vector<juce::int64> samples;
        int firstNum;
    };
    // A new bar start can also be dropped for its span: one quarter after a 4/4 bar start is too
    // short to be a bar, whereas in 1/4 the same span is a whole bar and stays. Bar starts before
    // the song start are left alone.
    const std::vector<Case> cases{
        {"same bar start later wins", {boundary (0, 0.0), boundary (1000, 0.0)}, {1000}, 4},
        {"same bar start exactly 8192 later is dropped", {boundary (0, 0.0), boundary (8192, 0.0)}, {0}, 4},
        {"out of order input is sorted", {boundary (kBar, 4.0), boundary (0, 0.0)}, {0, kBar}, 4},
        {"a bar in 40 % of its samples", {boundary (0, 0.0), boundary (38400, 4.0)}, {0}, 4},
        {"steady bars stay",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0)},
         {0, kBar, 2 * kBar},
         4},
        {"a span shorter than the bar", {boundary (0, 0.0), boundary (48000, 1.0)}, {0}, 4},
        {"six quarters make the earlier 6/4", {boundary (0, 0.0), boundary (144000, 6.0)}, {0, 144000}, 6},
        {"two bars of span make the earlier 6/4", {boundary (0, 0.0), boundary (2 * kBar, 8.0)}, {0, 2 * kBar}, 6},
        {"before the song start everything stays", {boundary (0, -2.0), boundary (1000, -1.0)}, {0, 1000}, 4},
        {"short meters keep short spans", {boundary (0, 0.0, 1, 4), boundary (24000, 1.0, 1, 4)}, {0, 24000}, 1},
    };
    for (const auto& c : cases)
    {
        const auto merged = mergeBoundaries (c.input, kRate);
        EXPECT_EQ (samplesOf (merged), c.samples) << c.name;
        // Has to stop the test, since calling front on an empty list is undefined.
        ASSERT_FALSE (merged.empty ()) << c.name;
        EXPECT_EQ (merged.front ().num, c.firstNum) << c.name;
    }
}

// A bar's meter is judged from the distance to the next boundary, in quarters and in samples, and
// from meter events recorded close by. The last boundary has no successor, so without an event it
// keeps the meter it came with.
TEST (RecordedBoundaries, NormaliseMetersFromSpansSpacingAndRecordedMeters)
{
    using Meters = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        std::vector<RecordedBoundary> input;
        std::vector<RecordedMeterEvent> meters;
        Meters expected;
    };
    // In the second row the host claims four quarters, but 144000 samples at 120 BPM are six
    // beats, and the samples win. In the third row the 6/8 reported at the next boundary explains
    // the change, so the first bar stays 4/4. In the fourth an event 2000 samples late still
    // belongs to its boundary.
    const std::vector<Case> cases{
        {"six quarters over six beats",
         {boundary (0, 0.0), boundary (144000, 6.0), boundary (288000, 12.0)},
         {},
         {{6, 4}, {6, 4}, {4, 4}}},
        {"one reported bar over six beats", {boundary (0, 0.0), boundary (144000, 4.0)}, {}, {{6, 4}, {4, 4}}},
        {"six beats with a six meter reported there",
         {boundary (0, 0.0), boundary (144000, 4.0)},
         {meterAt (144000, 6, 8)},
         {{4, 4}, {6, 8}}},
        {"a recorded meter at a boundary",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0)},
         {meterAt (kBar + 2000, 3, 4)},
         {{4, 4}, {3, 4}, {4, 4}}},
        {"a 4/4 report between four and six beats keeps the bar's own meter",
         {boundary (0, 0.0), boundary (kBar, 4.0, 6, 4), boundary (240000, 10.0, 6, 4)},
         {meterAt (kBar, 4, 4)},
         {{4, 4}, {6, 4}, {6, 4}}},
    };
    for (const auto& c : cases)
    {
        // The step changes its list in place, so it works on a copy of the constant case.
        auto list = c.input;
        normaliseBoundaryMeters (captureWith ({}, c.meters), list, kRate);
        EXPECT_EQ (metersOf (list), c.expected) << c.name;
    }
}

// The gap is measured in bars of the tempo and meter in force and rounded to a whole number. One
// bar fewer than that is inserted: 2.5 bars count as three and add two, 2.3 count as two and add
// one, 1.3 adds none.
TEST (RecordedBoundaries, FillMissingBarsInsertsWhatTheGapHolds)
{
    struct Case
    {
        const char* name;
        std::vector<RecordedBoundary> input;
        std::vector<RecordedTempoEvent> tempos;
        std::vector<RecordedMeterEvent> meters;
        std::vector<juce::int64> samples;
        std::vector<int> nums;
    };
    // A recorded 60 BPM doubles the bar to 192000 samples, although the boundaries themselves say
    // 120. In the last row the 3/4 event at 96000 applies from the inserted bar on, whose length
    // of 72000 puts the next one at 168000 and ends exactly at 240000.
    const std::vector<Case> cases{
        {"two and a half bars",
         {boundary (0, 0.0), boundary (240000, 4.0)},
         {},
         {},
         {0, kBar, 2 * kBar, 240000},
         {4, 4, 4, 4}},
        {"2.3 bars", {boundary (0, 0.0), boundary (220800, 4.0)}, {}, {}, {0, kBar, 220800}, {4, 4, 4}},
        {"1.3 bars", {boundary (0, 0.0), boundary (124800, 4.0)}, {}, {}, {0, 124800}, {4, 4}},
        {"recorded tempo sets the bar length",
         {boundary (0, 0.0), boundary (480000, 4.0)},
         {tempoAt (0, 60.0)},
         {},
         {0, 192000, 384000, 480000},
         {4, 4, 4, 4}},
        {"a longer meter inside the gap is no missed bar",
         {boundary (0, 0.0), boundary (336000, 4.0)},
         {},
         {meterAt (0, 4, 4), meterAt (kBar, 6, 4)},
         {0, 336000},
         {4, 4}},
        {"a shorter meter takes over at the inserted bar",
         {boundary (0, 0.0), boundary (240000, 4.0)},
         {},
         {meterAt (kBar, 3, 4)},
         {0, kBar, 168000, 240000},
         {4, 3, 3, 4}},
    };
    for (const auto& c : cases)
    {
        auto list = c.input;
        const auto inserted = fillMissingBars (captureWith (c.tempos, c.meters), list, kRate);
        EXPECT_EQ (samplesOf (list), c.samples) << c.name;
        // The return value is the number of inserted bars, so it must match the growth of the
        // list.
        EXPECT_EQ (inserted, static_cast<int> (c.samples.size () - c.input.size ())) << c.name;
        std::vector<int> nums;
        for (const auto& b : list)
            nums.push_back (b.num);
        EXPECT_EQ (nums, c.nums) << c.name;
    }

    // A single boundary has no gap to fill, and without a rate no bar length can be worked out, so
    // both lists stay as they are.
    std::vector<RecordedBoundary> single{boundary (0, 0.0)};
    EXPECT_EQ (fillMissingBars (captureWith ({}, {}), single, kRate), 0);
    std::vector<RecordedBoundary> withoutRate{boundary (0, 0.0), boundary (240000, 4.0)};
    EXPECT_EQ (fillMissingBars (captureWith ({}, {}), withoutRate, 0.0), 0);
    EXPECT_EQ (withoutRate.size (), 2u);
}

// Inserted bars count on from the boundary before the gap by four quarters each. They are not
// spread towards the next reported bar start, which is still 4.0 in this list.
TEST (RecordedBoundaries, InsertedBarsContinueTheBarStartPositions)
{
    std::vector<RecordedBoundary> list{boundary (0, 0.0), boundary (240000, 4.0)};
    fillMissingBars (captureWith ({}, {}), list, kRate);
    ASSERT_EQ (list.size (), 4u);
    EXPECT_DOUBLE_EQ (list[1].barStartPpq, 4.0);
    EXPECT_DOUBLE_EQ (list[2].barStartPpq, 8.0);
}

TEST (RecordedBoundaries, RegridFollowsTheNewBarLengthAfterTheAnchor)
{
    struct Case
    {
        const char* name;
        std::vector<RecordedBoundary> input;
        std::size_t anchorIndex;
        BarShape after;
        double rate;
        std::vector<juce::int64> samples;
        std::vector<double> barStarts;
    };
    // A 2/4 bar at 120 BPM is 48000 samples and two quarters. From the anchor at 192000 and 8.0
    // the grid therefore goes on at 240000 and 10.0, then 288000 and 12.0. Boundaries up to the
    // anchor are not touched.
    const std::vector<Case> cases{
        {"shorter bars are laid out from the anchor",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0, 2, 4), boundary (3 * kBar, 12.0),
          boundary (4 * kBar, 16.0), boundary (5 * kBar, 20.0)},
         2,
         {120.0, 2, 4},
         kRate,
         {0, kBar, 2 * kBar, 240000, 288000, 336000, 384000},
         {0.0, 4.0, 8.0, 10.0, 12.0, 14.0, 16.0}},
        {"longer bars: a gap of one new bar after the anchor is dropped",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0, 6, 4), boundary (336000, 14.0, 6, 4),
          boundary (480000, 20.0, 6, 4)},
         2,
         {120.0, 6, 4},
         kRate,
         {0, kBar, 2 * kBar, 480000},
         {0.0, 4.0, 8.0, 20.0}},
        {"no rate changes nothing",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0)},
         1,
         {120.0, 2, 4},
         0.0,
         {0, kBar, 2 * kBar},
         {0.0, 4.0, 8.0}},
        {"a bar without tempo gives no grid",
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0)},
         1,
         {0.0, 2, 4},
         kRate,
         {0, kBar, 2 * kBar},
         {0.0, 4.0, 8.0}},
    };
    for (const auto& c : cases)
    {
        auto list = c.input;
        regridAfterMeterChange (list, list[c.anchorIndex], {120.0, 4, 4}, c.after, c.rate);
        EXPECT_EQ (samplesOf (list), c.samples) << c.name;
        std::vector<double> barStarts;
        for (const auto& b : list)
            barStarts.push_back (b.barStartPpq);
        // Exact comparison of doubles works here because the expected positions are small whole
        // numbers, which binary stores without rounding.
        EXPECT_EQ (barStarts, c.barStarts) << c.name;
    }
}

// Runs the steps together on one capture. The bars must come out numbered from 1 without gaps,
// whatever was merged or inserted on the way.
TEST (RecordedBoundaries, RepairNumbersTheBarsOfAPass)
{
    struct Case
    {
        const char* name;
        int kind;
        std::vector<RecordedBoundary> input;
        std::vector<RecordedMeterEvent> meters;
        std::vector<juce::int64> samples;
        std::vector<int> nums;
    };
    // In the second row the host's bars already fit the 6/4 that starts at 192000, so the boundary
    // at 336000 has to survive the whole repair. In the third the later of the two reports, 99000,
    // is the one kept.
    const std::vector<Case> cases{
        {"steady 4/4 stays as reported",
         1,
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0), boundary (3 * kBar, 12.0)},
         {meterAt (0, 4, 4)},
         {0, kBar, 2 * kBar, 3 * kBar},
         {4, 4, 4, 4}},
        {"a change to a longer meter keeps the host's bars",
         3,
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (2 * kBar, 8.0, 6, 4), boundary (336000, 14.0, 6, 4),
          boundary (480000, 20.0, 6, 4)},
         {meterAt (0, 4, 4), meterAt (2 * kBar, 6, 4)},
         {0, kBar, 2 * kBar, 336000, 480000},
         {4, 4, 6, 6, 6}},
        {"a repeated report collapses",
         2,
         {boundary (0, 0.0), boundary (kBar, 4.0), boundary (kBar + 3000, 4.0), boundary (2 * kBar, 8.0)},
         {},
         {0, kBar + 3000, 2 * kBar},
         {4, 4, 4}},
    };
    for (const auto& c : cases)
    {
        auto capture = captureWith ({tempoAt (0, 120.0)}, c.meters);
        capture.hostKind = static_cast<HostKind> (c.kind);
        capture.boundaries = c.input;
        const auto bars = repairRecordPassBoundaries (capture);

        std::vector<juce::int64> samples;
        std::vector<int> nums;
        for (std::size_t i = 0; i < bars.size (); ++i)
        {
            EXPECT_EQ (bars[i].bar, static_cast<int> (i) + 1) << c.name;
            samples.push_back (bars[i].sample);
            nums.push_back (bars[i].num);
        }
        EXPECT_EQ (samples, c.samples) << c.name;
        EXPECT_EQ (nums, c.nums) << c.name;
    }

    // A pass without boundaries gives an empty list, not an invented first bar.
    EXPECT_TRUE (repairRecordPassBoundaries (captureWith ({}, {})).empty ());
}

// All rows use the pass with bar 30 missing, so one bar more than was reported means that the gap
// was filled. Only the long Cubase pass whose 60 boundaries all survive merging keeps its gap.
TEST (RecordedBoundaries, LongConsistentCubasePassesSkipGapFilling)
{
    struct Case
    {
        const char* name;
        int kind;
        int reportedBars;
        int doubledBars;
        std::size_t bars;
    };
    // The last row shows that 60 raw reports are not enough: 53 bars plus 7 repeats merge to 53,
    // and the missing bar is then inserted to make 54.
    const std::vector<Case> cases{
        {"cubase, 60 boundaries all kept", 1, 60, 0, 60},     {"generic, the same pass", 3, 60, 0, 61},
        {"pro tools, the same pass", 2, 60, 0, 61},           {"cubase, 50 boundaries", 1, 50, 0, 51},
        {"cubase, 60 boundaries merged to 53", 1, 53, 7, 54},
    };
    for (const auto& c : cases)
    {
        auto capture = captureWith ({tempoAt (0, 120.0)}, {meterAt (0, 6, 4)});
        capture.hostKind = static_cast<HostKind> (c.kind);
        capture.boundaries = sixFourPass (c.reportedBars, 30, c.doubledBars);
        ASSERT_EQ (capture.boundaries.size (), static_cast<std::size_t> (c.reportedBars + c.doubledBars)) << c.name;
        EXPECT_EQ (repairRecordPassBoundaries (capture).size (), c.bars) << c.name;
    }
}
