/*
 * Checks how a host's play-head reports become bar numbers and a decision to play. Each Head
 * builds one host position, leaving out what the host did not report. The tracker keeps state
 * between positions and counts downbeats as they pass, while resolveBarNumber weighs its count
 * against the host's own bar count and the timeline, in an order that depends on the host kind.
 * The remaining tests cover the shift from host samples to timeline samples, the project-start
 * window and the playback gate, which combines the host kind, position and timeline range.
 */
#include "timeline/HostBarTracker.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillbeat;

namespace
{
// One play-head report; fields left empty are ones the host did not give.
struct Head
{
    std::optional<double> ppq;
    std::optional<double> lastBarStart;
    std::optional<juce::int64> barCount;
    int num = 4;
    int den = 4;
    bool hasMeter = true;
    bool playing = true;

    HostPosition position () const
    {
        // A field that is not set here stays absent in the position, which is different from a
        // reported zero; the tests for missing data rely on that.
        HostPosition p;
        if (ppq)
            p.setPpqPosition (*ppq);
        if (lastBarStart)
            p.setPpqPositionOfLastBarStart (*lastBarStart);
        if (barCount)
            p.setBarCount (*barCount);
        if (hasMeter)
            p.setTimeSignature (juce::AudioPlayHead::TimeSignature{num, den});
        p.setIsPlaying (playing);
        return p;
    }
};

Head at (double ppq, double lastBarStart)
{
    return Head{ppq, lastBarStart, {}};
}

Head withCount (Head head, juce::int64 count)
{
    head.barCount = count;
    return head;
}

Head stopped (Head head)
{
    head.playing = false;
    return head;
}

constexpr double kRate = 48000.0;
constexpr juce::int64 kBarSamples = 96000; // 4/4 at 120 BPM and 48 kHz

// Ten anchored bars of two seconds each, the first at firstAnchor.
ProjectTimeline tenBars (juce::int64 firstAnchor = 0, juce::int64 analysisStart = 0)
{
    ProjectTimeline t;
    t.sampleRate = kRate;
    t.totalBars = 10;
    // The end moves with the first anchor, so the song is always ten full bars long. With an
    // anchor of 44100 it ends at 44100 + 960000 = 1004100.
    t.totalSamples = firstAnchor + 10 * kBarSamples;
    t.analysisStartSample = analysisStart;
    for (int bar = 1; bar <= 10; ++bar)
        t.barSampleMap.push_back ({bar, firstAnchor + (bar - 1) * kBarSamples});
    // The index is built last, after the anchors it covers have been added.
    t.buildLookupIndex ();
    return t;
}

std::optional<juce::int32> none ()
{
    return std::nullopt;
}
} // namespace

TEST (HostBarTracker, HostSamplesShiftIntoALaterStartingTimeline)
{
    struct Case
    {
        const char* name;
        juce::int64 analysisStart;
        std::vector<BarAnchor> anchors;
        juce::int64 host;
        juce::int64 expected;
    };
    // A host sample before the analysis start is moved forward by that start: 1000 becomes 45100
    // and -100 becomes 44000. From the start onward it is already on the timeline's scale, so
    // 44100 and 50000 stay as they are. A bar below 1 also prevents the shift, but only if it
    // comes before bar 1 in the anchor list or bar 1 is absent. The list order therefore matters,
    // not the sample positions.
    const Case cases[] = {
        {"no analysis start", 0, {{1, 0}}, 1000, 1000},
        {"before the analysis start", 44100, {{1, 44100}}, 1000, 45100},
        {"past the analysis start", 44100, {{1, 44100}}, 50000, 50000},
        {"exactly at the analysis start", 44100, {{1, 44100}}, 44100, 44100},
        {"negative host sample", 44100, {}, -100, 44000},
        {"bar 0 before bar 1", 44100, {{0, 0}, {1, 44100}}, 1000, 1000},
        {"bar 0 only after bar 1", 44100, {{1, 44100}, {0, 0}}, 1000, 45100},
        {"bar -1 and no bar 1", 44100, {{2, 90000}, {-1, 0}}, 1000, 1000},
    };
    for (const auto& c : cases)
    {
        ProjectTimeline t;
        t.analysisStartSample = c.analysisStart;
        t.barSampleMap = c.anchors;
        EXPECT_EQ (hostToTimelineSample (c.host, t), c.expected) << c.name;
    }
}

TEST (HostBarTracker, CountsDownbeatsSeenInsideTheWindow)
{
    struct Step
    {
        Head head;
        std::optional<HostBarReading> expected;
    };
    struct Case
    {
        const char* name;
        bool followHostBarCount;
        std::vector<Step> steps;
    };
    const auto reading = [] (juce::int32 bar, bool downbeat, double length = 4.0) {
        return std::optional<HostBarReading> (HostBarReading{bar, downbeat, length});
    };
    const auto meter = [] (Head h, int num, int den)
    {
        h.num = num;
        h.den = den;
        return h;
    };
    Head noMeter = at (4.0, 4.0);
    noMeter.hasMeter = false;

    // A downbeat counts when a report enters the window of a tenth of a beat after it, coming from
    // outside. That is why most runs include a report in mid-bar: going straight from 4.0 to 8.0
    // leaves the count at 1. In 6/8 a beat is half a quarter, so the window is 0.05 quarters; 3.04
    // is inside and 6.06 is not. A jump from 16.0 back to 0.0 clears the count, but a step from
    // 4.0 to 3.8 does not. A missing meter, denominator or ppq yields no reading.
    const Case cases[] = {
        {"the starting bar is not counted",
         true,
         {{at (0.0, 0.0), {}},
          {at (2.0, 0.0), {}},
          {at (4.0, 4.0), reading (1, true)},
          {at (4.0, 4.0), reading (1, true)},
          {at (4.05, 4.0), reading (1, true)},
          {at (4.2, 4.0), reading (1, false)},
          {at (8.01, 8.0), reading (2, true)}}},
        {"a downbeat first seen past a tenth of a beat",
         true,
         {{at (0.0, 0.0), {}}, {at (4.12, 4.0), {}}, {at (8.0, 8.0), reading (1, true)}}},
        {"six-eight: a beat is an eighth",
         true,
         {{meter (at (0.0, 0.0), 6, 8), {}},
          {meter (at (1.0, 0.0), 6, 8), {}},
          {meter (at (3.04, 3.0), 6, 8), reading (1, true, 3.0)},
          {meter (at (6.06, 6.0), 6, 8), reading (1, false, 3.0)}}},
        {"host bar count 0 is bar 1", true, {{withCount (at (0.0, 0.0), 0), reading (1, true)}}},
        {"host bar count is taken", true, {{withCount (at (0.5, 0.0), 12), reading (12, false)}}},
        {"a loop jump starts over",
         true,
         {{at (0.0, 0.0), {}},
          {at (2.0, 0.0), {}},
          {at (4.0, 4.0), reading (1, true)},
          {at (6.0, 4.0), reading (1, false)},
          {at (16.0, 16.0), reading (2, true)},
          {at (0.0, 0.0), {}},
          {at (2.0, 0.0), {}},
          {at (4.0, 4.0), reading (1, true)}}},
        {"a small step back is no jump",
         true,
         {{at (0.0, 0.0), {}},
          {at (2.0, 0.0), {}},
          {at (4.0, 4.0), reading (1, true)},
          {at (3.8, 0.0), reading (1, false)}}},
        {"each downbeat counts once, entering its window",
         true,
         {{at (0.0, 0.0), {}},
          {at (2.0, 0.0), {}},
          {at (4.0, 4.0), reading (1, true)},
          {at (8.0, 8.0), reading (1, true)}}},
        {"record pass ignores the host count",
         false,
         {{withCount (at (0.0, 0.0), 7), {}},
          {withCount (at (2.0, 0.0), 7), {}},
          {withCount (at (4.0, 4.0), 8), reading (1, true)}}},
        {"missing meter", true, {{noMeter, {}}}},
        {"denominator 0", true, {{meter (at (4.0, 4.0), 4, 0), {}}}},
        {"no ppq", true, {{Head{{}, 4.0, 3}, {}}}},
    };
    for (const auto& c : cases)
    {
        // One tracker serves all steps of a case because the count depends on earlier reports; a
        // new case needs a fresh one.
        HostBarTracker tracker;
        tracker.followHostBarCount = c.followHostBarCount;
        for (size_t i = 0; i < c.steps.size (); ++i)
        {
            const auto got = tracker.update (c.steps[i].head.position ());
            const auto& expected = c.steps[i].expected;
            // Both sides must agree on having a value before the fields are read, since an empty
            // optional must not be dereferenced.
            ASSERT_EQ (got.has_value (), expected.has_value ()) << c.name << " step " << i;
            if (got)
            {
                EXPECT_EQ (got->bar, expected->bar) << c.name << " step " << i;
                EXPECT_EQ (got->isDownbeat, expected->isDownbeat) << c.name << " step " << i;
                EXPECT_EQ (got->barLengthQuarters, expected->barLengthQuarters) << c.name << " step " << i;
            }
        }
    }

    HostBarTracker tracker;
    tracker.update (at (0.0, 0.0).position ());
    tracker.update (at (4.0, 4.0).position ());
    tracker.reset ();
    EXPECT_EQ (tracker.bar, 0);
    EXPECT_FALSE (tracker.hasBar);
    // After a reset, -1.0 marks both remembered positions as not yet seen.
    EXPECT_EQ (tracker.lastPpq, -1.0);
    EXPECT_EQ (tracker.lastBarStartPpq, -1.0);
}

TEST (HostBarTracker, BarNumbersFollowEachHostKindsRule)
{
    const auto timeline = tenBars ();
    auto invalid = tenBars ();
    // With no bars the timeline cannot be used, although its anchors and length are still filled
    // in.
    invalid.totalBars = 0;
    const auto lateAnchors = tenBars (1000);
    // Ten samples into bar 5, at 384010, so the timeline's answer differs from the host counts
    // used below.
    const juce::int64 inBar5 = 4 * kBarSamples + 10;

    struct Case
    {
        const char* name;
        // Kept as a plain integer so that the table can also hold 9, which is no known host kind.
        juce::int32 kind;
        Head head;
        const ProjectTimeline* timeline;
        juce::int64 sample;
        bool hasSample;
        std::optional<juce::int32> expected;
    };
    // While playing, Cubase and generic hosts prefer the timeline, and Pro Tools prefers the
    // host's count: with a count of 9 in bar 5, the first gives 5 and the last gives 9. Logic uses
    // the timeline too, but a count below 1 overrides it, so -1 is returned as it is. The count
    // takes over when playback is stopped, the sample is missing or before the first anchor, or
    // the timeline is invalid. An unknown kind gets no number, even with a count and a timeline
    // present.
    const Case cases[] = {
        {"Logic: timeline bar", hostKindLogic, at (16.5, 16.0), &timeline, inBar5, true, 5},
        {"Logic: a count below 1 wins", hostKindLogic, withCount (at (16.5, 16.0), -1), &timeline, inBar5, true, -1},
        {"Cubase: the timeline wins", hostKindCubase, withCount (at (16.5, 16.0), -1), &timeline, inBar5, true, 5},
        {"generic follows Cubase", hostKindGeneric, withCount (at (16.5, 16.0), -1), &timeline, inBar5, true, 5},
        {"Pro Tools: the count wins", hostKindProTools, withCount (at (16.5, 16.0), 9), &timeline, inBar5, true, 9},
        {"Cubase: timeline over count", hostKindCubase, withCount (at (16.5, 16.0), 9), &timeline, inBar5, true, 5},
        {"Pro Tools: timeline without count", hostKindProTools, at (16.5, 16.0), &timeline, inBar5, true, 5},
        {"no sample: the count", hostKindCubase, withCount (at (16.5, 16.0), 7), &timeline, inBar5, false, 7},
        {"Logic, no sample: the count", hostKindLogic, withCount (at (16.5, 16.0), 7), &timeline, 0, false, 7},
        {"stopped: the count", hostKindCubase, stopped (withCount (at (16.5, 16.0), 3)), &timeline, inBar5, true, 3},
        {"stopped Pro Tools: the count", hostKindProTools, stopped (withCount (at (1, 0), 3)), &timeline, 0, true, 3},
        {"invalid timeline is ignored", hostKindCubase, withCount (at (16.5, 16.0), 4), &invalid, inBar5, true, 4},
        {"before the first anchor", hostKindCubase, withCount (at (0.0, 0.0), 2), &lateAnchors, 500, true, 2},
        {"nothing to go by", hostKindCubase, at (0.0, 0.0), nullptr, 0, true, none ()},
        {"Logic, nothing to go by", hostKindLogic, at (0.0, 0.0), nullptr, 0, true, none ()},
        {"Pro Tools, nothing to go by", hostKindProTools, at (0.0, 0.0), &lateAnchors, 500, true, none ()},
        {"unknown kind", 9, withCount (at (16.5, 16.0), 4), &timeline, inBar5, true, none ()},
    };
    for (const auto& c : cases)
    {
        HostBarTracker tracker;
        EXPECT_EQ (resolveBarNumber ((HostKind)c.kind, c.head.position (), c.timeline, c.sample, c.hasSample, tracker),
                   c.expected)
            << c.name;
    }
}

TEST (HostBarTracker, ResolversFallBackToTheTrackerAndItsLoopReset)
{
    for (auto kind : {hostKindLogic, hostKindCubase, hostKindProTools})
    {
        HostBarTracker tracker;
        // With no timeline, sample or bar count, the tracker is the only source left. It is
        // captured by reference, so its count carries over from one call to the next.
        const auto resolve = [&] (const Head& h)
        { return resolveBarNumber (kind, h.position (), nullptr, 0, false, tracker); };
        EXPECT_EQ (resolve (at (0.0, 0.0)), none ()) << hostKindName (kind);
        EXPECT_EQ (resolve (at (2.0, 0.0)), none ()) << hostKindName (kind);
        EXPECT_EQ (resolve (at (4.0, 4.0)), 1) << hostKindName (kind);
        EXPECT_EQ (resolve (at (6.0, 4.0)), 1) << hostKindName (kind);
        EXPECT_EQ (resolve (at (8.0, 8.0)), 2) << hostKindName (kind);
        // Going from 8.0 back to 0.0 drops the count of 2, and the next counted downbeat is bar 1
        // again.
        EXPECT_EQ (resolve (at (0.0, 0.0)), none ()) << hostKindName (kind) << ": the loop jump resets";
        EXPECT_EQ (resolve (at (2.0, 0.0)), none ()) << hostKindName (kind);
        EXPECT_EQ (resolve (at (4.0, 4.0)), 1) << hostKindName (kind);
    }
}

TEST (HostBarTracker, NearProjectStart)
{
    // A report with no ppq, bar count or meter; adding only a count is still not enough to place
    // it near the start.
    Head bare;
    bare.hasMeter = false;
    const auto noMeter = [] (Head h)
    {
        h.hasMeter = false;
        return h;
    };
    const auto eighths = [] (Head h)
    {
        h.num = 6;
        h.den = 8;
        return h;
    };
    struct Case
    {
        const char* name;
        Head head;
        bool expected;
    };
    // The distance is measured from the last bar start when there is one: 0.17 - 0.04 is too far,
    // 0.1 - 0.04 is close enough. It scales with the beat, so with eighth beats 0.05 passes and
    // 0.07 does not. Without a meter, the window next to a last bar start is narrower, passing
    // 0.04 but not 0.06, whereas a report with ppq alone still passes at 0.11. A host count of 0
    // or 1 means the first bar; 2 rules it out even close to a downbeat.
    const Case cases[] = {
        {"count 0 is the first bar", withCount (at (0.1, 0.0), 0), true},
        {"count 1", withCount (at (0.1, 0.0), 1), true},
        {"count 2", withCount (at (4.05, 4.0), 2), false},
        {"12 % of a beat is too far", withCount (at (0.12, 0.0), 1), false},
        {"last bar start near zero, far", at (0.17, 0.04), false},
        {"last bar start near zero, close", at (0.1, 0.04), true},
        {"last bar start past the first bar", at (4.01, 4.0), false},
        {"eighth beats shorten the window", eighths (at (0.07, 0.0)), false},
        {"eighth beats, close", eighths (at (0.05, 0.0)), true},
        {"no meter, with last bar start", noMeter (at (0.04, 0.0)), true},
        {"no meter, with last bar start, far", noMeter (at (0.06, 0.0)), false},
        {"ppq only", Head{0.1, {}, {}}, true},
        {"ppq only, past", Head{0.13, {}, {}}, false},
        {"ppq only, no meter", noMeter (Head{0.11, {}, {}}), true},
        {"ppq only in a later bar", Head{4.0, {}, {}}, false},
        {"count without ppq", withCount (bare, 1), false},
        {"nothing", bare, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNearProjectStart (c.head.position ()), c.expected) << c.name;
}

TEST (HostBarTracker, PlaybackGate)
{
    const auto timeline = tenBars ();
    // Both the analysis start and bar 1 lie at 44100, so early host samples have to be shifted
    // before they are compared with the song.
    const auto shifted = tenBars (44100, 44100);
    const auto end = timeline.totalSamples;
    const auto startHead = withCount (at (0.01, 0.0), 1);

    struct Case
    {
        const char* name;
        juce::int32 kind;
        Head head;
        juce::int64 sample;
        const ProjectTimeline* timeline;
        bool expected;
    };
    // The end is exclusive and negative samples are refused, even without a timeline in the Cubase
    // case. Logic still plays at a negative ppq, whereas the other known kinds treat it as
    // pre-roll and stay silent, as Cubase also does for a count of 0. Near the project start, the
    // sample must be within one second of bar 1: 48000 plays and 48001 does not. In "shifted past
    // the end" the host sample is 960005; it lies beyond the analysis start, so it is not shifted,
    // and it is still below the end at 1004100.
    const Case cases[] = {
        {"Logic inside", hostKindLogic, at (8.5, 8.0), 200000, &timeline, true},
        {"Logic before the start", hostKindLogic, at (8.5, 8.0), -1, &timeline, false},
        {"Logic at the end", hostKindLogic, at (8.5, 8.0), end, &timeline, false},
        {"Logic pre-roll still plays", hostKindLogic, at (-0.5, -4.0), 10, &timeline, true},
        {"Logic without timeline", hostKindLogic, at (8.5, 8.0), end * 5, nullptr, true},
        {"Cubase inside", hostKindCubase, withCount (at (8.5, 8.0), 3), 200000, &timeline, true},
        {"Cubase pre-roll", hostKindCubase, at (-0.5, -4.0), 10, &timeline, false},
        {"Cubase count 0", hostKindCubase, withCount (at (0.5, 0.0), 0), 10, &timeline, false},
        {"Cubase at the end", hostKindCubase, withCount (at (8.5, 8.0), 3), end, &timeline, false},
        {"Cubase before the start", hostKindCubase, withCount (at (8.5, 8.0), 3), -5, nullptr, false},
        {"Cubase without timeline", hostKindCubase, withCount (at (8.5, 8.0), 3), end * 5, nullptr, true},
        {"start a second past bar 1", hostKindCubase, startHead, (juce::int64)kRate + 1, &timeline, false},
        {"start within a second of bar 1", hostKindCubase, startHead, (juce::int64)kRate, &timeline, true},
        {"start check needs a timeline", hostKindCubase, startHead, end * 5, nullptr, true},
        {"Pro Tools follows Cubase", hostKindProTools, startHead, (juce::int64)kRate + 1, &timeline, false},
        {"generic follows Cubase", hostKindGeneric, at (-0.5, -4.0), 10, &timeline, false},
        {"shifted host sample", hostKindCubase, withCount (at (0.5, 0.0), 1), 1000, &shifted, true},
        {"shifted past the end", hostKindLogic, at (8.5, 8.0), shifted.totalSamples - 44100 + 5, &shifted, true},
        {"unknown kind", 5, withCount (at (8.5, 8.0), 3), 200000, &timeline, false},
    };
    for (const auto& c : cases)
    {
        const auto kind = (HostKind)c.kind;
        const auto position = c.head.position ();
        EXPECT_EQ (shouldPlayAtHostPosition (kind, position, c.sample, c.timeline, kRate), c.expected) << c.name;
        // Passing the sample of bar 1's downbeat must give the same decision as leaving it out.
        // Without a timeline there is no such sample, so 0 is passed.
        const auto barOne = c.timeline != nullptr ? barOneDownbeatSample (*c.timeline) : 0;
        EXPECT_EQ (shouldPlayAtHostPosition (kind, position, c.sample, c.timeline, kRate, barOne), c.expected)
            << c.name << " (bar 1 given)";
    }
}
