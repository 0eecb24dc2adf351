/*
 * Exercises the placement of one bar's cues inside a sample window, from preferred positions
 * through solving to validation. Small builders make cue intervals and steady timelines.
 * setPreferredCuePositions writes the wished start and, for a tempo preview, the ratio into the
 * intervals, so it has to run before the solver. solveCueIntervals finds starts and a common
 * speed-up or reports the first fault, while solveBarCueLayout can also leave out unpinned
 * previews to save the bar announcement. validateSolvedIntervals checks a finished solution
 * against window, gap and ratio limits. Positions are in samples, and a window's end is exclusive.
 */
#include "timeline/CueLayoutSolver.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "speech/TimeStretch.h"
#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr double kRate = 44100.0;
// 0.004 * 44100 is 176.4 and the fraction is dropped. Two cues may stand exactly this far apart,
// but not one sample closer.
constexpr int64_t kGap = 176; // 4 ms at 44.1 kHz

// A length of 0 makes the solver report a missing rendered duration. The source starts as follow,
// so a test can see when the solver has replaced it with automatic. The ratio keeps the default of
// its type unless the test sets it.
CueInterval cue (int32_t kind, int64_t length, int64_t preferred = 0)
{
    CueInterval interval;
    interval.kind = kind;
    interval.naturalLength = length;
    interval.preferredStart = preferred;
    interval.source = CueStretchSource::follow;
    return interval;
}

// Takes the interval by value and returns the changed copy, so the builders can be nested around
// cue() and a cue already held by the test stays as it was.
CueInterval pinned (CueInterval interval, int64_t start)
{
    interval.isPinned = true;
    interval.pinnedStart = start;
    return interval;
}

// A pinned duration fixes the stretched length, and the ratio follows from it: 30000 natural
// samples in 20000 give 1.5.
CueInterval withDuration (CueInterval interval, int64_t duration)
{
    interval.hasPinnedDuration = true;
    interval.pinnedDuration = duration;
    return interval;
}

// Bars 1..4 at a constant tempo and meter, no anchors: bar b starts at (b - 1) * bar length.
ProjectTimeline steadyTimeline (double bpm, int num, int den)
{
    ProjectTimeline timeline;
    timeline.sampleRate = kRate;
    timeline.totalBars = 4;
    timeline.tempoChanges.push_back ({1, 1.0, bpm, bpm});
    timeline.timeSigChanges.push_back ({1, num, den});
    // The tempo counts quarter notes whatever the denominator is. At 120 bpm a 4/4 bar lasts 4 * 1
    // * 0.5 = 2 s or 88200 samples, and a 6/8 bar lasts 6 * 0.5 * 0.5 = 1.5 s or 66150 samples.
    const auto barSeconds = num * (4.0 / den) * (60.0 / bpm);
    timeline.totalSamples = std::llround (4 * barSeconds * kRate);
    return timeline;
}

// The tests compare message texts, so the UI language must be known. GoogleTest builds a new
// fixture object for each test, which sets English again even after a test that switched to
// another language.
class CueLayoutSolverTest : public ::testing::Test
{
protected:
    testing::ScopedUiLanguage english{testing::kEnglish};
};

TEST_F (CueLayoutSolverTest, ReportsTheFirstFaultWithItsStatusKindAndMessage)
{
    struct Case
    {
        const char* name;
        int64_t windowStart;
        int64_t windowEnd;
        std::vector<CueInterval> intervals;
        CueLayoutStatus status;
        int32_t faultKind;
        juce::String message;
    };
    // The numbers sit just beyond a limit or well past it. A pin at 88200 fails because the window
    // end is exclusive, and a pin at 30000 + 175 is one sample inside the gap. A natural length of
    // 30000 can shrink to 10000 at 3.0 and grow to 40000 at 0.75, so pinned lengths of 5000 and
    // 50000 are refused. The unpinned bar cue of 300000 still needs 100000 samples at 3.0. In the
    // third case the tempo preview is listed first, yet the fault named is that of the lower kind.
    const std::vector<Case> cases{
        {"empty window",
         1000,
         1000,
         {cue (CueKind::Bar, 20000)},
         CueLayoutStatus::invalidBounds,
         0,
         "Bar 7: invalid cue layout bounds"},
        {"unmeasured tempo preview",
         0,
         88200,
         {cue (CueKind::Bar, 20000), cue (CueKind::Tempo, 0)},
         CueLayoutStatus::missingDuration,
         2,
         "Bar 7 Tempo: missing rendered duration"},
        {"length checked before the pin of a later kind",
         0,
         88200,
         {pinned (cue (CueKind::Tempo, 1000), 90000), cue (CueKind::TimeSig, 0)},
         CueLayoutStatus::missingDuration,
         1,
         "Bar 7 TimeSig: missing rendered duration"},
        {"pin before the window",
         1000,
         88200,
         {pinned (cue (CueKind::Bar, 2000), 999)},
         CueLayoutStatus::anchorOutOfBounds,
         0,
         textAnchorOutOfBounds (7, 0)},
        {"pin at the window end",
         0,
         88200,
         {cue (CueKind::Bar, 2000), pinned (cue (CueKind::Tempo, 2000), 88200)},
         CueLayoutStatus::anchorOutOfBounds,
         2,
         textAnchorOutOfBounds (7, 2)},
        {"pinned tempo preview on the downbeat after the bar cue",
         0,
         88200,
         {cue (CueKind::Bar, 20000), pinned (cue (CueKind::Tempo, 10000), 0)},
         CueLayoutStatus::anchorOverlap,
         2,
         textAnchorOutOfBounds (7, 2)},
        {"pin inside the gap after the previous cue",
         0,
         88200,
         {withDuration (pinned (cue (CueKind::Bar, 30000), 0), 30000),
          pinned (cue (CueKind::Tempo, 10000), 30000 + kGap - 1)},
         CueLayoutStatus::anchorOverlap,
         2,
         textAnchorOutOfBounds (7, 2)},
        {"pinned length shorter than at 3.0",
         0,
         88200,
         {withDuration (pinned (cue (CueKind::Bar, 30000), 0), 5000)},
         CueLayoutStatus::pinnedTooShort,
         0,
         textStretchUpperLimit (7, 0)},
        {"pinned length of zero",
         0,
         88200,
         {withDuration (pinned (cue (CueKind::TimeSig, 30000), 0), 0)},
         CueLayoutStatus::pinnedTooShort,
         1,
         textStretchUpperLimit (7, 1)},
        {"pinned length longer than at 0.75",
         0,
         88200,
         {withDuration (pinned (cue (CueKind::Bar, 30000), 0), 50000)},
         CueLayoutStatus::pinnedTooLong,
         0,
         textStretchLowerLimit (7, 0)},
        {"bar cue too long even at 3.0",
         0,
         88200,
         {cue (CueKind::Bar, 300000)},
         CueLayoutStatus::doesNotFit,
         0,
         textAnchorOutOfBounds (7, 0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The intervals are handed over unsorted, as the caller wrote them. A failed solution must
        // come back without intervals, so that no half-placed bar can be used by mistake.
        const auto solution = solveCueIntervals (7, c.windowStart, c.windowEnd, c.intervals, kGap);
        EXPECT_FALSE (solution.solved);
        EXPECT_EQ (solution.status, c.status);
        EXPECT_EQ (solution.faultKind, c.faultKind);
        EXPECT_EQ (solution.error, c.message);
        EXPECT_TRUE (solution.intervals.empty ());
    }
}

TEST_F (CueLayoutSolverTest, MessagesOfBoundsAndDurationStayEnglish)
{
    testing::ScopedUiLanguage chinese{testing::kChinese};
    // The empty window is reported although there are no cues at all, so the bounds are judged
    // before the intervals.
    EXPECT_EQ (solveCueIntervals (7, 5, 5, {}, kGap).error, "Bar 7: invalid cue layout bounds");
    // Kind 9 has no name of its own, so the message uses the general word "Cue".
    EXPECT_EQ (solveCueIntervals (7, 0, 100, {cue (9, 0)}, kGap).error, "Bar 7 Cue: missing rendered duration");
    // Unlike the two messages above, the anchor text follows the UI language, so the expected text
    // has to be built while the Chinese scope is active.
    const auto anchor = solveCueIntervals (7, 0, 100, {pinned (cue (0, 10), 200)}, kGap).error;
    EXPECT_EQ (anchor, textAnchorOutOfBounds (7, 0));
    EXPECT_TRUE (anchor.startsWith (juce::String::fromUTF8 ("第 7 小节")));
}

TEST_F (CueLayoutSolverTest, ASingleCueThatFitsKeepsItsStartRatioAndSource)
{
    // The source differs from the builder's follow, which shows that a cue needing no compression
    // is passed through with its source as well as its ratio. The window begins at 44100, so
    // positions are absolute and not counted from the start of the bar.
    auto bar = cue (CueKind::Bar, 20000, 44100);
    bar.source = CueStretchSource::discreteRate;
    bar.ratio = 1.0;
    const auto solution = solveBarCueLayout (3, 44100, 44100 + 88200, {bar}, kGap);
    ASSERT_TRUE (solution.solved);
    ASSERT_EQ (solution.intervals.size (), 1u);
    EXPECT_EQ (solution.intervals[0].start, 44100);
    EXPECT_EQ (solution.intervals[0].end, 44100 + 20000);
    EXPECT_DOUBLE_EQ (solution.intervals[0].ratio, 1.0);
    EXPECT_EQ (solution.intervals[0].source, CueStretchSource::discreteRate);
    EXPECT_TRUE (solution.notice.isEmpty ());
}

TEST_F (CueLayoutSolverTest, CompressesByTheSmallestFactorThatFits)
{
    auto bar = cue (CueKind::Bar, 60000);
    auto timeSig = cue (CueKind::TimeSig, 40000);
    timeSig.ratio = 1.1; // a planned ratio is multiplied by the common factor, not replaced
    const std::vector<CueInterval> sorted{bar, timeSig};

    // At factor 1.0 the cues need 60000 + 176 + 40000 / 1.1, about 96540 samples, and the window
    // has 88200.
    EXPECT_FALSE (layoutAtFactor (sorted, 0, 88200, kGap, 1.0).ok);
    // The product of planned ratio and factor is capped at 3.0 for each cue. Without the cap the
    // first cue would end at 15000; with it the lengths are 60000 / 3 = 20000 and 40000 / 3 =
    // 13333.
    const auto strongest = layoutAtFactor (sorted, 0, 88200, kGap, 4.0);
    ASSERT_TRUE (strongest.ok);
    EXPECT_EQ (strongest.intervals[0].end, 20000);
    EXPECT_EQ (strongest.intervals[1].end - strongest.intervals[1].start, 13333);

    const auto solution = solveCueIntervals (2, 0, 88200, sorted, kGap);
    ASSERT_TRUE (solution.solved);
    ASSERT_EQ (solution.intervals.size (), 2u);
    const auto factor = solution.intervals[0].ratio;
    // Both cues share the window less one gap: (60000 + 36363.6) / 88024 is about 1.0947. The
    // time-signature preview then plays at about 1.0947 * 1.1 = 1.204. The tolerance leaves room
    // for lengths being rounded to whole samples.
    EXPECT_NEAR (factor, (60000 + 40000 / 1.1) / (88200 - 176), 1e-4);
    EXPECT_NEAR (solution.intervals[1].ratio, factor * 1.1, 1e-12);
    for (const auto& interval : solution.intervals)
        EXPECT_EQ (interval.source, CueStretchSource::automatic);

    // The factor is the smallest that fits: a hair less does not.
    EXPECT_TRUE (layoutAtFactor (sorted, 0, 88200, kGap, factor).ok);
    // Lowering the factor by 1e-6 lengthens the two cues by less than a tenth of a sample
    // together. The search therefore has to stop right at the point where rounding makes the
    // layout fit, and a coarser search would fail here.
    EXPECT_FALSE (layoutAtFactor (sorted, 0, 88200, kGap, factor - 1e-6).ok);

    // The bar cue keeps the downbeat; the time-signature preview without a tempo preview ends at the window end.
    EXPECT_EQ (solution.intervals[0].start, 0);
    EXPECT_EQ (solution.intervals[1].end, 88200);
    EXPECT_GE (solution.intervals[1].start, solution.intervals[0].end + kGap);
}

TEST_F (CueLayoutSolverTest, PinnedLengthsSetTheirOwnRatioAndSkipTheCommonFactor)
{
    // The unpinned bar cue must end a gap before the pin at 60000, so its 60000 samples have to
    // fit in 59824, a ratio of about 1.003. The pinned tempo preview gets 30000 / 20000 = 1.5 from
    // its own length and keeps its source, because the common factor does not touch it.
    auto bar = cue (CueKind::Bar, 60000);
    auto tempo = withDuration (pinned (cue (CueKind::Tempo, 30000), 60000), 20000);
    tempo.source = CueStretchSource::endpointCustom;
    const auto solution = solveCueIntervals (4, 0, 88200, {bar, tempo}, kGap);
    ASSERT_TRUE (solution.solved);
    ASSERT_EQ (solution.intervals.size (), 2u);
    EXPECT_EQ (solution.intervals[0].start, 0);
    EXPECT_LE (solution.intervals[0].end + kGap, 60000);
    EXPECT_GT (solution.intervals[0].ratio, 1.0);
    EXPECT_EQ (solution.intervals[0].source, CueStretchSource::automatic);
    EXPECT_EQ (solution.intervals[1].start, 60000);
    EXPECT_EQ (solution.intervals[1].end, 80000);
    EXPECT_DOUBLE_EQ (solution.intervals[1].ratio, 1.5);
    EXPECT_EQ (solution.intervals[1].source, CueStretchSource::endpointCustom);
}

TEST_F (CueLayoutSolverTest, PreferredPositionsFollowTheBeatsOfTheMeter)
{
    struct Case
    {
        const char* name;
        double bpm;
        int num;
        int den;
        double tempoBeat;   // meter beat at which the tempo preview should start
        double timeSigBeat; // and the time-signature preview
    };
    // In simple meters the previews take the last beat and the one before it. In 6/8, 9/8 and 12/8
    // they take the first eighths of the last two groups of three, so 12/8 gives 10 and 7. 5/8
    // does not divide by three and 6/4 is not counted in eighths, so both use single beats. 1/4
    // has one beat, and both previews ask for it.
    const std::vector<Case> cases{
        {"4/4", 120.0, 4, 4, 4.0, 3.0},   {"3/4", 120.0, 3, 4, 3.0, 2.0},         {"6/8", 120.0, 6, 8, 4.0, 1.0},
        {"12/8", 90.0, 12, 8, 10.0, 7.0}, {"6/4", 100.0, 6, 4, 6.0, 5.0},         {"9/8", 120.0, 9, 8, 7.0, 4.0},
        {"1/4", 120.0, 1, 4, 1.0, 1.0},   {"300 bpm 4/4", 300.0, 4, 4, 4.0, 3.0}, {"30 bpm 5/8", 30.0, 5, 8, 5.0, 4.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto timeline = steadyTimeline (c.bpm, c.num, c.den);
        const auto start = timeline.sampleAt (2, 1.0);
        const auto end = timeline.cueWindowEnd (2);
        // The cues are only 100 samples long, so each fits after its beat and the tempo ratio has
        // no reason to leave 1.0. The bar cue must stay at the window start.
        std::vector<CueInterval> intervals{cue (CueKind::Bar, 100, start), cue (CueKind::TimeSig, 100, start),
                                           cue (CueKind::Tempo, 100, start)};
        setPreferredCuePositions (intervals, timeline, 2, start, end);
        EXPECT_EQ (intervals[0].preferredStart, start);
        EXPECT_EQ (intervals[1].preferredStart, timeline.sampleAt (2, c.timeSigBeat));
        EXPECT_EQ (intervals[2].preferredStart, timeline.sampleAt (2, c.tempoBeat));
        EXPECT_DOUBLE_EQ (intervals[2].ratio, 1.0);
    }
}

TEST_F (CueLayoutSolverTest, PreferredPositionsRespectPinsAndTheWindow)
{
    const auto timeline = steadyTimeline (120.0, 4, 4); // bar 2 spans 88200..176400, beats every 22050
    const int64_t start = 88200;

    // Without an unpinned tempo preview the time-signature preview keeps the planner's value.
    std::vector<CueInterval> pinnedTempo{cue (CueKind::TimeSig, 100, start),
                                         pinned (cue (CueKind::Tempo, 100, start), start + 5000)};
    setPreferredCuePositions (pinnedTempo, timeline, 2, start, start + 88200);
    EXPECT_EQ (pinnedTempo[0].preferredStart, start);
    EXPECT_EQ (pinnedTempo[1].preferredStart, start);

    // A window that ends before the last beat: the preview asks for the last sample of the window.
    std::vector<CueInterval> early{cue (CueKind::Tempo, 100, start)};
    // Beat 4 lies at 88200 + 66150 = 154350, past the window end of 118200. The end itself is
    // exclusive, so the last usable start is 118199.
    setPreferredCuePositions (early, timeline, 2, start, start + 30000);
    EXPECT_EQ (early[0].preferredStart, start + 30000 - 1);

    // A window that starts after the last beat: the preview asks for the window start.
    std::vector<CueInterval> late{cue (CueKind::Tempo, 100, start)};
    // This window runs from 158200 to 176400, and beat 4 at 154350 is already over.
    setPreferredCuePositions (late, timeline, 2, start + 70000, start + 88200);
    EXPECT_EQ (late[0].preferredStart, start + 70000);
}

TEST_F (CueLayoutSolverTest, TheTempoPreviewIsCompressedJustEnoughToFitAfterTheLastBeat)
{
    const auto timeline = steadyTimeline (120.0, 4, 4);
    const int64_t start = 88200;
    const int64_t room = 22050; // from beat 4 to the next downbeat

    struct Case
    {
        const char* name;
        int64_t length;
        double plannedRatio;
        double expectedRatio; // 0 = "just enough to fit"
    };
    // The room after beat 4 is 22050 samples. 33000 needs about 1.497 to fit, while a planned 1.6
    // already shortens it to 20625 and is left alone. 70000 would still take 23333 at 3.0, so
    // speeding up cannot help and the planned ratio is kept; the solver then has to find another
    // place for the cue.
    const std::vector<Case> cases{
        {"fits as planned", 20000, 1.0, 1.0},
        {"needs compression", 33000, 1.0, 0.0},
        {"planned ratio already higher", 33000, 1.6, 1.6},
        {"cannot fit even at 3.0", 70000, 1.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tempo = cue (CueKind::Tempo, c.length, start);
        tempo.ratio = c.plannedRatio;
        std::vector<CueInterval> intervals{tempo};
        setPreferredCuePositions (intervals, timeline, 2, start, start + 88200);
        EXPECT_EQ (intervals[0].preferredStart, start + 3 * room);
        if (c.expectedRatio > 0.0)
        {
            EXPECT_DOUBLE_EQ (intervals[0].ratio, c.expectedRatio);
        }
        else
        {
            // The ratio is judged by the rounded length it yields, since that is what must fit.
            // The wider tolerance below allows a ratio slightly above the exact quotient.
            EXPECT_LE (stretchedLength (c.length, intervals[0].ratio), room);
            EXPECT_NEAR (intervals[0].ratio, static_cast<double> (c.length) / room, 0.01);
        }
    }
}

TEST_F (CueLayoutSolverTest, ThreeCuesLandOnDownbeatAndTheLastTwoBeats)
{
    const auto timeline = steadyTimeline (120.0, 4, 4);
    const int64_t start = 88200;
    // The cues are listed out of order on purpose: the solution has to come back sorted by kind,
    // which is also the order in time. They occupy 88200 to 108200, 132300 to 150300 and 154350 to
    // 169350, so the gaps hold and nothing has to move or speed up.
    std::vector<CueInterval> intervals{cue (CueKind::Tempo, 15000, start), cue (CueKind::Bar, 20000, start),
                                       cue (CueKind::TimeSig, 18000, start)};
    setPreferredCuePositions (intervals, timeline, 2, start, start + 88200);
    const auto solution = solveBarCueLayout (2, start, start + 88200, intervals, kGap);
    ASSERT_TRUE (solution.solved);
    ASSERT_EQ (solution.intervals.size (), 3u);
    EXPECT_EQ (solution.intervals[0].kind, CueKind::Bar);
    EXPECT_EQ (solution.intervals[0].start, start);
    EXPECT_EQ (solution.intervals[1].kind, CueKind::TimeSig);
    EXPECT_EQ (solution.intervals[1].start, start + 44100);
    EXPECT_EQ (solution.intervals[2].kind, CueKind::Tempo);
    EXPECT_EQ (solution.intervals[2].start, start + 66150);
    EXPECT_FALSE (solution.timeSigPreviewDropped || solution.tempoPreviewDropped);
}

TEST_F (CueLayoutSolverTest, CuesBeforeATempoPreviewMoveEarlierSoThatItKeepsItsBeat)
{
    const int64_t end = 88200;
    // The time-signature preview would like beat 3 (44100) but must end a gap before the tempo preview
    // at 66150: it starts at 66150 - 176 - 30000.
    const std::vector<CueInterval> intervals{cue (CueKind::Bar, 10000, 0), cue (CueKind::TimeSig, 30000, 44100),
                                             cue (CueKind::Tempo, 15000, 66150)};
    // The start works out as 35974, well after the bar cue's end at 10000. Free space earlier in
    // the bar is used before any compression, which is why the ratio stays at 1.0.
    const auto solution = solveCueIntervals (2, 0, end, intervals, kGap);
    ASSERT_TRUE (solution.solved);
    EXPECT_EQ (solution.intervals[1].start, 66150 - kGap - 30000);
    EXPECT_EQ (solution.intervals[2].start, 66150);
    EXPECT_DOUBLE_EQ (solution.intervals[1].ratio, 1.0);
}

TEST_F (CueLayoutSolverTest, DropsUnpinnedPreviewsTempoFirstWhenTheBarIsTooFull)
{
    struct Case
    {
        const char* name;
        std::vector<CueInterval> intervals;
        CueLayoutStatus status;
        bool timeSigDropped;
        bool tempoDropped;
        std::vector<int32_t> kinds;
        juce::String notice;
    };
    const auto ok = CueLayoutStatus::ok;
    const auto tooFull = CueLayoutStatus::doesNotFit;
    const juce::String barCueDoesNotFit =
        "Bar 5: the bar announcement does not fit before the boundary, even at the fastest speed";
    // Lengths are chosen by what is left at 3.0. In the first case 50000 + 20000 + 20000 plus two
    // gaps is 90352, more than 88200. In the third the bar cue and the time-signature preview need
    // over 100000 before the pin at 87000; without the preview, the bar cue's 50000 fits. The
    // pinned preview at 80000 still ends at 90000, and a pinned cue may not be left out. In the
    // last case dropping the preview does not save the bar, so the drop flags stay false.
    const std::vector<Case> cases{
        {"both previews dropped",
         {cue (CueKind::Bar, 150000), cue (CueKind::TimeSig, 60000), cue (CueKind::Tempo, 60000, 66150)},
         ok,
         true,
         true,
         {CueKind::Bar},
         "Time-signature and tempo previews do not fit before the boundary, so only the bar announcement is kept."},
        {"only a tempo preview to drop",
         {cue (CueKind::Bar, 200000), cue (CueKind::Tempo, 80000, 66150)},
         ok,
         false,
         true,
         {CueKind::Bar},
         "The tempo preview does not fit before the boundary and was omitted. The bar announcement still plays."},
        {"a pinned tempo preview stays, the time-signature preview goes",
         {cue (CueKind::Bar, 150000), cue (CueKind::TimeSig, 150000), pinned (cue (CueKind::Tempo, 1000), 87000)},
         ok,
         true,
         false,
         {CueKind::Bar, CueKind::Tempo},
         "The time-signature preview does not fit before the boundary and was omitted. The bar announcement "
         "still plays."},
        {"no bar cue left",
         {cue (CueKind::TimeSig, 200000), cue (CueKind::Tempo, 200000, 66150)},
         ok,
         true,
         true,
         {},
         "Previews do not fit before the boundary and were omitted."},
        {"a pinned tempo preview overlapped by the bar cue is never dropped",
         {cue (CueKind::Bar, 150000), pinned (cue (CueKind::Tempo, 10000), 30000)},
         CueLayoutStatus::anchorOverlap,
         false,
         false,
         {},
         textAnchorOutOfBounds (5, CueKind::Tempo)},
        {"a pinned tempo preview running past the window is never dropped",
         {cue (CueKind::Bar, 150000), pinned (cue (CueKind::Tempo, 30000), 80000)},
         tooFull,
         false,
         false,
         {},
         textAnchorOutOfBounds (5, CueKind::Tempo)},
        {"a lone bar cue too long even at 3.0",
         {cue (CueKind::Bar, 300000)},
         tooFull,
         false,
         false,
         {},
         barCueDoesNotFit},
        {"a bar cue that stays too long after the drop",
         {cue (CueKind::Bar, 300000), cue (CueKind::Tempo, 1000, 66150)},
         tooFull,
         false,
         false,
         {},
         barCueDoesNotFit},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto solution = solveBarCueLayout (5, 0, 88200, c.intervals, kGap);
        EXPECT_EQ (solution.solved, c.status == ok);
        EXPECT_EQ (solution.status, c.status);
        EXPECT_EQ (solution.timeSigPreviewDropped, c.timeSigDropped);
        EXPECT_EQ (solution.tempoPreviewDropped, c.tempoDropped);
        EXPECT_EQ (solution.notice, c.notice);
        // The notice carries two meanings. On success it tells which previews were left out, or is
        // empty, and the error is empty; on failure it repeats the error.
        EXPECT_EQ (solution.error, c.status == ok ? juce::String () : c.notice);
        std::vector<int32_t> kinds;
        for (const auto& interval : solution.intervals)
            kinds.push_back (interval.kind);
        // The case without a bar cue ends solved with no intervals, so callers must accept an
        // empty list as a valid result.
        EXPECT_EQ (kinds, c.kinds);
    }
}

TEST_F (CueLayoutSolverTest, APinnedBarCueThatDoesNotFitKeepsTheAnchorMessage)
{
    // An unpinned bar cue of this length gets the message about the fastest speed. With a pin the
    // anchor message is kept, although the status is doesNotFit in both situations.
    const auto solution = solveBarCueLayout (5, 0, 88200, {pinned (cue (CueKind::Bar, 300000), 0)}, kGap);
    EXPECT_FALSE (solution.solved);
    EXPECT_EQ (solution.status, CueLayoutStatus::doesNotFit);
    EXPECT_EQ (solution.error, textAnchorOutOfBounds (5, CueKind::Bar));
    EXPECT_EQ (solution.notice, solution.error);
}

TEST_F (CueLayoutSolverTest, StrictValidationChecksOrderGapsBoundsAndRatios)
{
    // Builds a solution marked as solved from hand-written intervals, so the validator can be
    // given layouts that the solver would not produce.
    auto solved = [] (std::vector<SolvedCueInterval> intervals)
    {
        BarLayoutSolution solution;
        solution.solved = true;
        solution.bar = 9;
        solution.intervals = std::move (intervals);
        return solution;
    };
    const auto s = CueStretchSource::follow;
    struct Case
    {
        const char* name;
        BarLayoutSolution solution;
        bool valid;
        juce::String message;
    };
    const juce::String strict = "Bar 9: solved cue intervals failed strict validation";
    BarLayoutSolution unsolved;
    unsolved.error = "some fault";
    // The window is 100 to 1000, and the values after the kind are start, end, ratio and source.
    // The first cue ends at 200, so the next may start at 376 but not at 375. A ratio of exactly
    // 3.0 passes. An empty solution is valid as long as it is marked as solved.
    const std::vector<Case> cases{
        {"valid", solved ({{0, 100, 200, 1.0, s}, {1, 376, 500, 3.0, s}}), true, ""},
        {"empty", solved ({}), true, ""},
        {"start before the window", solved ({{0, 99, 200, 1.0, s}}), false, strict},
        {"inside the gap", solved ({{0, 100, 200, 1.0, s}, {1, 375, 500, 1.0, s}}), false, strict},
        {"kinds out of order", solved ({{1, 100, 200, 1.0, s}, {0, 400, 500, 1.0, s}}), false, strict},
        {"empty interval", solved ({{0, 100, 100, 1.0, s}}), false, strict},
        {"past the window end", solved ({{0, 100, 1001, 1.0, s}}), false, strict},
        {"ratio below 0.75", solved ({{0, 100, 200, 0.7499, s}}), false, strict},
        {"ratio above 3.0", solved ({{0, 100, 200, 3.0001, s}}), false, strict},
        {"unsolved with an error", unsolved, false, "some fault"},
        {"unsolved without an error", BarLayoutSolution{}, false, "Unsolved cue layout"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old text proves that the validator writes the message on every path and clears it
        // when the solution is valid.
        juce::String message = "stale";
        EXPECT_EQ (validateSolvedIntervals (c.solution, 100, 1000, kGap, message), c.valid);
        EXPECT_EQ (message, c.message);
    }
    juce::String message;
    // An empty window is refused even without intervals to check. The solution has no error text
    // of its own, so the general message is used.
    EXPECT_FALSE (validateSolvedIntervals (solved ({}), 1000, 1000, kGap, message));
    EXPECT_EQ (message, "Unsolved cue layout");
}

TEST_F (CueLayoutSolverTest, IntervalsOfOneKindKeepTheirOrder)
{
    auto first = cue (CueKind::TimeSig, 1000, 0);
    first.source = CueStretchSource::discreteRate;
    auto second = cue (CueKind::TimeSig, 2000, 0);
    second.source = CueStretchSource::endpointCustom;
    // Both time-signature cues have the same kind, and the one named second is passed first. The
    // sort must be stable to keep that order. Everything fits without compression, so the sources
    // survive and serve to tell the two apart.
    const auto solution = solveCueIntervals (1, 0, 88200, {second, cue (CueKind::Bar, 500), first}, kGap);
    ASSERT_TRUE (solution.solved);
    ASSERT_EQ (solution.intervals.size (), 3u);
    EXPECT_EQ (solution.intervals[0].kind, CueKind::Bar);
    EXPECT_EQ (solution.intervals[1].source, CueStretchSource::endpointCustom);
    EXPECT_EQ (solution.intervals[2].source, CueStretchSource::discreteRate);
}

TEST_F (CueLayoutSolverTest, EveryRatioOfASolvedBarStaysInRangeAtExtremeTempi)
{
    for (const double bpm : {20.0, 60.0, 200.0, 400.0, 600.0})
    {
        SCOPED_TRACE (bpm);
        const auto timeline = steadyTimeline (bpm, 4, 4);
        const auto start = timeline.sampleAt (2, 1.0);
        const auto end = timeline.cueWindowEnd (2);
        std::vector<CueInterval> intervals{cue (CueKind::Bar, 26000, start), cue (CueKind::TimeSig, 20000, start),
                                           cue (CueKind::Tempo, 18000, start)};
        // At 600 bpm a bar lasts 17640 samples, while the three cues need 64000 / 3, about 21333,
        // plus gaps even at 3.0, so both previews go. At 20 and 60 bpm there is room for all
        // three. For 200 and 400 only a valid solution is required, not a certain number of cues.
        setPreferredCuePositions (intervals, timeline, 2, start, end);
        const auto solution = solveBarCueLayout (2, start, end, intervals, kGap);
        ASSERT_TRUE (solution.solved);
        juce::String message;
        EXPECT_TRUE (validateSolvedIntervals (solution, start, end, kGap, message)) << message;
        if (bpm <= 60.0)
        {
            EXPECT_EQ (solution.intervals.size (), 3u);
        }
        if (bpm >= 600.0)
        {
            EXPECT_TRUE (solution.timeSigPreviewDropped && solution.tempoPreviewDropped);
        }
    }
}

} // namespace
} // namespace quillbeat
