/*
 * Checks the tick side of the timeline: snapping to a rate grid, beat positions per meter, and
 * conversion between ticks, samples and lengths inside one bar. Songs come from timelineWithMeter,
 * and the tests add tempo changes, anchors or beat maps where they need uneven ticks.
 * ticksForLength is compared with a plain scan of the bar, while the other expectations are worked
 * by hand. A meter beat has 960 ticks whatever its denominator, so a bar has 960 times its
 * numerator.
 */
#include "timeline/RateGrid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillbeat;

namespace
{
ProjectTimeline timelineWithMeter (int num, int den, int bars = 4)
{
    ProjectTimeline t;
    t.sampleRate = 48000.0;
    t.totalBars = bars;
    // Allows 2 seconds per bar, which is the true length only in 4/4 at 120 BPM; other meters get
    // a total that does not match their bars.
    t.totalSamples = 48000LL * 2 * bars;
    t.timeSigChanges = {{1, num, den}};
    return t;
}

// The plain definition of ticksForLength, one span per tick.
int ticksForLengthByScan (const ProjectTimeline& t, int bar, int start, std::int64_t length, bool upward)
{
    const int barTicks = barTicksAt (t, bar);
    // Keeps the start on a tick of the bar, so at least one tick is left to measure.
    const int first = std::clamp (start, 0, barTicks - 1);
    const int count = std::max (1, barTicks - first);
    // Counts at least one sample, even where neighbouring ticks fall on the same sample.
    const auto span = [&] (int n)
    { return std::max<std::int64_t> (1, t.tickToSample (bar, first + n) - t.tickToSample (bar, first)); };
    if (upward)
    {
        // Upward takes the shortest span that reaches the length, or the rest of the bar if none
        // does.
        for (int n = 1; n <= count; ++n)
            if (span (n) >= length)
                return n;
        return count;
    }
    int best = 1;
    // Downward takes the longest span that still fits, or 1 if none does. It does not stop at the
    // first span that is too long, so it holds for bars whose ticks run backwards too.
    for (int n = 1; n <= count; ++n)
        if (span (n) <= length)
            best = n;
    return best;
}

// The duration matters only when hasDuration is set: a duration of 0 passes without the flag and
// is refused with it.
struct Placement
{
    int startTicks = 0;
    int durationTicks = 0;
    bool hasDuration = false;
};
} // namespace

// With 8 cells in 3840 ticks the lines lie 480 apart. 720 is 1.5 cells and goes up to 2, while
// 1200 is 2.5 and goes down to 2. The bar's end is no line, so 3839 falls back to 3360, the last
// one. With 0 cells the tick is left as it is.
TEST (RateGrid, SnapsToTheNearestLineWithTiesToEven)
{
    struct Case
    {
        int ticks;
        int barTicks;
        int cells;
        int expected;
    };
    const Case cases[] = {
        {1700, 3840, 8, 1920}, {5000, 3840, 8, 3360}, {-10, 0, 8, 0},    {720, 3840, 8, 960}, {240, 3840, 8, 0},
        {1200, 3840, 8, 960},  {3839, 3840, 8, 3360}, {25, 3840, 0, 25}, {-50, 3840, 8, 0},   {1000, 2880, 36, 960},
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapTicksToGrid (c.ticks, c.barTicks, c.cells), c.expected)
            << c.ticks << " in " << c.barTicks << " / " << c.cells;
}

// Step 0 puts 2 cells on a quarter note: 6/8 holds 3 quarters and gets 6. A bar of 1/16 would get
// half a cell and is given 1. Steps outside the range act as the nearest one: -1 like 0, and 9
// like 5.
TEST (RateGrid, GridCellsFollowTheRungAndTheMeter)
{
    struct Case
    {
        int num;
        int den;
        int step;
        int cells;
    };
    const Case cases[] = {
        {4, 4, 0, 8},  {6, 8, 0, 6},  {3, 4, 5, 36}, {5, 8, 0, 5},  {7, 16, 1, 5},
        {1, 16, 0, 1}, {4, 4, -1, 8}, {4, 4, 9, 48}, {4, 4, 2, 16}, {4, 4, 3, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ (gridCellsPerBar (timelineWithMeter (c.num, c.den), 2, c.step), c.cells)
            << c.num << "/" << c.den << " step " << c.step;
}

TEST (RateGrid, StepsSpeakAtTheirTierFactor)
{
    const std::pair<int, double> factors[] = {{-1, 1.0},
                                              {0, 1.0},
                                              {1, 1.0},
                                              {2, 1.25},
                                              {3, 1.25},
                                              {4, 1.6129032258064517},
                                              {5, 1.6129032258064517},
                                              {9, 1.6129032258064517}};
    for (const auto& [step, factor] : factors)
        EXPECT_EQ (rateStepSpeakingFactor (step), factor) << step;
    EXPECT_EQ (rateStepSpeakingTier (3), "fast");
    EXPECT_EQ (rateStepSpeakingTier (4), "faster");
    EXPECT_EQ (rateStepSpeakingTier (-1), "");
    // -1 survives only if the flag allows it; a lower step becomes 0 even then, and steps above 5
    // become 5.
    EXPECT_EQ (normaliseRateStep (-1, true), -1);
    EXPECT_EQ (normaliseRateStep (-1, false), 0);
    EXPECT_EQ (normaliseRateStep (-7, true), 0);
    EXPECT_EQ (normaliseRateStep (12, true), 5);
}

// In 6/8 and 12/8 the beats are groups of three eighths, 2880 ticks apart, so the last beat of 6/8
// is 2880 and the one before it 0. 6/4 has as many ticks as 6/8 but counts single beats. A
// numerator of 0 is treated as 1.
TEST (RateGrid, BeatTicksOfSimpleAndCompoundMeters)
{
    struct Case
    {
        Meter meter;
        int barTicks;
        int last;
        int secondLast;
    };
    const Case cases[] = {
        {{4, 4}, 3840, 2880, 1920},   {{6, 8}, 5760, 2880, 0}, {{6, 4}, 5760, 4800, 3840},
        {{12, 8}, 11520, 8640, 5760}, {{1, 4}, 960, 0, 0},     {{0, 4}, 960, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter.num) + "/" + juce::String (c.meter.den));
        EXPECT_EQ (barTicksForMeter (c.meter), c.barTicks);
        EXPECT_EQ (lastBeatTick (c.meter), c.last);
        EXPECT_EQ (secondLastBeatTick (c.meter), c.secondLast);
    }
    const auto t = timelineWithMeter (4, 4);
    EXPECT_EQ (lastBeatSample (t, 2), t.sampleAt (2, 4.0));
}

TEST (RateGrid, TicksBecomeSamplesInsideOneBar)
{
    const auto t = timelineWithMeter (4, 4); // one tick = 25 samples
    EXPECT_EQ (t.tickToSample (1, 0), 0);
    EXPECT_EQ (t.tickToSample (1, -5), 0);
    EXPECT_EQ (t.tickToSample (1, 960), 24000);
    EXPECT_EQ (t.tickToSample (1, 3840), t.sampleAt (2, 1.0));
    EXPECT_EQ (t.tickToSample (4, 3840), t.totalSamples);
    // tickToSample accepts the bar's end and answers the next downbeat, whereas sampleAtBarTick
    // stays on the last tick, 3839.
    EXPECT_EQ (t.sampleAtBarTick (1, 3840), 3839 * 25);
    EXPECT_EQ (t.sampleAtBarTick (1, -3), 0);
    // A span is cut at the bar line, so 10 ticks from the last tick leave one; a span of 0 also
    // counts as one.
    EXPECT_EQ (t.tickSpanSamples (1, 3839, 10), 25);
    EXPECT_EQ (t.tickSpanSamples (1, 100, 0), 25);
    EXPECT_EQ (t.tickSpanSamples (1, 0, 960), 24000);
    EXPECT_EQ (t.sampleToTick (2, 0), 0);
    EXPECT_EQ (t.sampleToTick (2, 96000 + 25 * 7 + 3), 7);
    EXPECT_EQ (t.sampleToTick (1, 96000), 3839);
    EXPECT_EQ (t.sampleToTick (1, 10000000), 3839);
    EXPECT_EQ (t.ticksForLength (1, 0, 10, false), 1);
    EXPECT_EQ (t.ticksForLength (1, 0, 10, true), 1);
    EXPECT_EQ (t.ticksForLength (1, 1000, 10000000, true), 2840);
    EXPECT_EQ (t.ticksForLength (1, 0, 24000, true), 960);
    // 24010 samples lie between 960 ticks (24000) and 961 (24025), so rounding down gives 960.
    EXPECT_EQ (t.ticksForLength (1, 0, 24010, false), 960);
}

// The next anchor stops the ticks of bar 2 at 89999, so its late ticks share one sample and many
// spans are equal. The search must then find the first of them upward and the last downward. The
// lengths range from less than a tick to more than a bar.
TEST (RateGrid, BisectionAgreesWithTheTickByTickScan)
{
    auto t = timelineWithMeter (7, 8, 6);
    t.tempoChanges = {{1, 1.0, 133.0, 133.0}, {2, 3.5, 71.0, 71.0}, {2, 6.25, 190.0, 190.0}};
    t.barSampleMap = {{1, 0}, {2, 50000}, {3, 90000}}; // bar 2 is cut short by bar 3's anchor
    // Without this, bar 2 would be answered by the scan and the comparison would say nothing about
    // the bisection.
    ASSERT_TRUE (t.hasMonotonicTicks (2, barTicksAt (t, 2)));
    for (int bar : {1, 2, 5})
        for (int start : {0, 17, 2000, 6700})
            for (std::int64_t length : {1LL, 24LL, 999LL, 12345LL, 40000LL, 1000000LL})
                for (bool upward : {true, false})
                    EXPECT_EQ (t.ticksForLength (bar, start, length, upward),
                               ticksForLengthByScan (t, bar, start, length, upward))
                        << "bar " << bar << " start " << start << " length " << length << " up " << upward;
}

// The faulty tempo entries sit in bar 3, yet bar 1 is refused as well: the whole tempo list is
// checked, not just the part that affects the bar.
TEST (RateGrid, MonotonicTicksNeedSaneTempoAndBeatMaps)
{
    auto t = timelineWithMeter (4, 4);
    EXPECT_TRUE (t.hasMonotonicTicks (1, 3840));
    auto zeroTempo = t;
    zeroTempo.tempoChanges = {{3, 2.0, 0.0, 0.0}};
    EXPECT_FALSE (zeroTempo.hasMonotonicTicks (1, 3840));
    auto nanBeat = t;
    nanBeat.tempoChanges = {{3, std::nan (""), 100.0, 100.0}};
    EXPECT_FALSE (nanBeat.hasMonotonicTicks (1, 3840));
    auto backwards = t;
    backwards.beatMaps[1] = {{1.0, 1000}, {2.0, 900}};
    EXPECT_FALSE (backwards.hasMonotonicTicks (1, 3840));
    // Non-monotonic bars still answer, by the scan.
    EXPECT_GE (backwards.ticksForLength (1, 0, 5000, true), 1);
}

// The bar has 2880 ticks. A placement may end exactly on the bar line (2000 + 880) but not one
// tick later, and a start at 2880 already belongs to the next bar.
TEST (RateGrid, PlacementsInsideA34Bar)
{
    const auto t = timelineWithMeter (3, 4);
    struct Case
    {
        Placement placement;
        bool inside;
    };
    const Case cases[] = {
        {{2000, 0, false}, true},  {{2000, 880, true}, true}, {{2000, 881, true}, false},
        {{2880, 0, false}, false}, {{-1, 0, false}, false},   {{0, 0, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.isPlacementInsideBar (2, c.placement), c.inside)
            << c.placement.startTicks << " + " << c.placement.durationTicks;
}

// Bar 1 has no jump and ends at the next downbeat; bar 4 is the last and ends with the song. In
// bar 2 the drop from 120 to 90 BPM ends the window at beat 3.
TEST (RateGrid, CueWindowEndsAtAMarkedTempoJumpOrTheNextBar)
{
    auto t = timelineWithMeter (4, 4);
    EXPECT_EQ (t.cueWindowEnd (1), t.sampleAt (2, 1.0));
    EXPECT_EQ (t.cueWindowEnd (4), t.totalSamples);
    t.tempoChanges = {{1, 1.0, 120.0, 120.0}, {2, 3.0, 90.0, 90.0}};
    EXPECT_EQ (t.cueWindowEnd (2), t.sampleAt (2, 3.0));
}
