/*
 * Checks the analysis that turns a song's bar cues into one row per bar, with caption, texts, rate
 * step and a block for each cue. The tests build a timeline, plan English cues with the same
 * overrides they later pass to the analysis, and compare rows and blocks. Without a speech library
 * the blocks stand at their planned places with a nominal length. With one they carry measured,
 * stretched and solved places, and a bar may drop previews or fail. Rows come out in bar order,
 * which the tests index directly once the row count is asserted.
 */
#include "speech/CueLayoutAnalysis.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "speech/AutoRateStep.h"
#include "speech/CueLengthMeasure.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "speech/TimeStretch.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueLayoutSolver.h"
#include "timeline/CueList.h"
#include "timeline/CueStretchRatios.h"
#include "timeline/CueTexts.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RateGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillbeat
{
namespace
{
// At this rate a quarter note at 120 BPM lasts 22,050 samples and a 4/4 bar 88,200, the figure the
// measured test divides by.
constexpr double kRate = 44100.0;
// Fractions are floats and values such as 1/6 have no exact form, so they are compared within this
// margin.
constexpr float kFractionTolerance = 1e-6f;

ProjectTimeline timelineOf (std::vector<TempoChange> tempi, std::vector<TimeSigChange> meters, int bars)
{
    ProjectTimeline timeline;
    timeline.sampleRate = kRate;
    timeline.totalBars = bars;
    timeline.tempoChanges = std::move (tempi);
    // Beat positions count from 1, so 1.0 plus the numerator is the point just past the last beat:
    // 4.0 in a 3/4 bar. The tempo and meter lists must already be in place, because the sample
    // position is worked out from them.
    timeline.timeSigChanges = std::move (meters);
    // The song ends with its last bar.
    timeline.totalSamples = timeline.sampleAt (bars, 1.0 + timeline.meterAtBar (bars).num);
    return timeline;
}

// Plans the cues with default settings, then applies the overrides. Both steps must get the same
// reading mode, settings and language. A test that uses overrides also hands the same list to the
// analysis, which reports edits and rates from it.
std::vector<CueEvent> englishCues (const ProjectTimeline& timeline, const std::vector<BarCueOverride>& overrides)
{
    const CueListSettings settings;
    auto cues = buildCueList (timeline, BarReadingMode::concise, settings, {}, AnnouncementLanguage::english);
    return applyOverridesToCues (std::move (cues), overrides, timeline, BarReadingMode::concise, settings,
                                 AnnouncementLanguage::english);
}

// Returns a pointer into the caller's vector, so the rows must outlive it and must not be resized
// meanwhile. It is null when no row has that bar.
const BarPlanRow* rowOf (const std::vector<BarPlanRow>& rows, int32_t bar)
{
    for (const auto& row : rows)
        if (row.bar == bar)
            return &row;
    return nullptr;
}

// Keeps block order, so a comparison checks the sequence of kinds as well as which cues have a
// block.
std::vector<int32_t> kindsOf (const BarPlanRow& row)
{
    std::vector<int32_t> kinds;
    for (const auto& block : row.blocks)
        kinds.push_back (block.kind);
    return kinds;
}

// Sets the bar before running the edit, so each case names only the fields it changes from their
// defaults.
BarCueOverride overrideOf (int32_t bar, std::function<void (BarCueOverride&)> edit)
{
    BarCueOverride o;
    o.bar = bar;
    edit (o);
    return o;
}

class CueLayoutAnalysisTest : public ::testing::Test
{
protected:
    // Expected texts such as "three four time (muted)" are English. As a fixture member this lives
    // as long as the test, so the language is set before any row is built.
    testing::ScopedUiLanguage english{testing::kEnglish};
};

// Four bars at 120 BPM in 4/4, then 150 BPM in 3/4 from bar 4: bar 3 holds both previews.
ProjectTimeline shortTimeline ()
{
    // Bars 1 to 3 take 88,200 samples each. Bar 4 has three beats of 17,640, or 52,920, so the
    // song is 317,520 samples long. The changes at bar 4 are announced one bar ahead, in bar 3.
    return timelineOf ({{1, 1.0, 120.0, 120.0}, {4, 1.0, 150.0, 150.0}}, {{1, 4, 4}, {4, 3, 4}}, 4);
}

// The null library means nothing can be measured, so this pins down what comes from the plan and
// the overrides alone. An override that changes nothing, as on bar 1, must not count as an edit.
TEST_F (CueLayoutAnalysisTest, WithoutALibraryEveryCueKeepsItsPlannedPlace)
{
    const auto timeline = shortTimeline ();
    const std::vector<BarCueOverride> overrides{
        BarCueOverride{1},
        overrideOf (2,
                    [] (auto& o) {
                        o.barPlacement = CuePlacement{1920, 0, false};
                    }),
        overrideOf (3,
                    [] (auto& o)
                    {
                        o.muteTimeSig = true;
                        o.rateOverride = 3;
                    }),
        overrideOf (4, [] (auto& o) { o.barRate = 1; }),
        overrideOf (4, [] (auto& o) { o.barRate = 4; }), // the later override of a bar wins
    };
    // The global step is -1 and the last bar, 99, lies far beyond the song's end, so the range is
    // cut to the four bars that exist.
    const auto rows = analyzeBarCueLayouts (englishCues (timeline, overrides), timeline, overrides, -1, 99, nullptr);
    ASSERT_EQ (rows.size (), 4u);

    struct RowCase
    {
        int32_t bar;
        juce::String cueTexts;
        int32_t num;
        int32_t den;
        int32_t barRateStep;
        std::optional<int32_t> rateOverride;
        bool hasEdits;
        bool hasOverride;
        std::vector<int32_t> kinds;
    };
    // With global step -1 and no measurement, a bar reports step 0 unless rateOverride sets one,
    // as on bar 3. The barRate on bar 4 belongs to its bar cue, so it shows in the block's step
    // and not here. A muted cue stays in the text with a mark.
    const std::vector<RowCase> rowCases{
        {1, "one", 4, 4, 0, std::nullopt, false, false, {CueKind::Bar}},
        {2, "two", 4, 4, 0, std::nullopt, true, true, {CueKind::Bar}},
        {3,
         "three, three four time (muted), fast",
         4,
         4,
         3,
         3,
         true,
         true,
         {CueKind::Bar, CueKind::TimeSig, CueKind::Tempo}},
        {4, "four", 3, 4, 0, std::nullopt, true, true, {CueKind::Bar}},
    };
    for (size_t i = 0; i < rowCases.size (); ++i)
    {
        const auto& expected = rowCases[i];
        const auto& row = rows[i];
        SCOPED_TRACE (expected.bar);
        EXPECT_EQ (row.bar, expected.bar);
        EXPECT_EQ (row.caption, barCaptionText (timeline, expected.bar));
        EXPECT_EQ (row.cueTexts, expected.cueTexts);
        EXPECT_EQ (row.meterNumerator, expected.num);
        EXPECT_EQ (row.meterDenominator, expected.den);
        EXPECT_EQ (row.barRateStep, expected.barRateStep);
        // The row repeats the requested global step unchanged, even where the bar's own step came
        // out as 0 or 3.
        EXPECT_EQ (row.globalRateStep, -1);
        EXPECT_EQ (row.rateOverride, expected.rateOverride);
        EXPECT_EQ (row.hasEdits, expected.hasEdits);
        EXPECT_EQ (row.hasOverride, expected.hasOverride);
        EXPECT_TRUE (row.layoutOk);
        EXPECT_TRUE (row.message.isEmpty ());
        EXPECT_EQ (kindsOf (row), expected.kinds);
    }
    EXPECT_EQ (rows[0].caption, "120 | 4/4");
    EXPECT_EQ (rows[3].caption, "150 | 3/4");

    struct BlockCase
    {
        int32_t bar;
        size_t index;
        juce::String text;
        float startFraction;
        float lengthFraction;
        int32_t startTicks;
        int32_t rateStep;
        double ratio;
        CueStretchSource source;
        bool manual;
        bool pinned;
        bool muted;
    };
    // The stretch ratios expected for rate steps 3 and 4.
    const auto fast = 1.25;
    const auto faster = 1.6129032258064517;
    // An unmeasured cue gets half a beat: 0.5 / 4 = 0.125 of a 4/4 bar, but 0.5 / 3 = 1/6 of bar 4
    // in 3/4. A start of 1920 ticks in a bar of 3840 gives 0.5. Only a rate set on the cue itself
    // makes a block manual, and only a placement makes it pinned.
    const std::vector<BlockCase> blockCases{
        {1, 0, "one", 0.0f, 0.125f, 0, 0, 1.0, CueStretchSource::automatic, false, false, false},
        {2, 0, "two", 0.5f, 0.125f, 1920, 0, 1.0, CueStretchSource::automatic, false, true, false},
        {3, 0, "three", 0.0f, 0.125f, 0, 3, fast, CueStretchSource::discreteRate, false, false, false},
        {3, 1, "three four time", 0.0f, 0.125f, 0, 3, fast, CueStretchSource::discreteRate, false, false, true},
        {3, 2, "fast", 0.0f, 0.125f, 0, 3, fast, CueStretchSource::discreteRate, false, false, false},
        {4, 0, "four", 0.0f, 1.0f / 6.0f, 0, 4, faster, CueStretchSource::discreteRate, true, false, false},
    };
    for (const auto& expected : blockCases)
    {
        SCOPED_TRACE (expected.text);
        // The reference points into rows, which outlives the loop. Using at() makes a missing
        // block throw, which fails the test, where plain indexing would read past the end.
        const auto& block = rowOf (rows, expected.bar)->blocks.at (expected.index);
        EXPECT_EQ (block.text, expected.text);
        EXPECT_NEAR (block.startFraction, expected.startFraction, kFractionTolerance);
        EXPECT_NEAR (block.lengthFraction, expected.lengthFraction, kFractionTolerance);
        EXPECT_EQ (block.startTicks, expected.startTicks);
        EXPECT_EQ (block.rateStep, expected.rateStep);
        EXPECT_DOUBLE_EQ (block.ratio, expected.ratio);
        EXPECT_EQ (block.source, static_cast<int32_t> (expected.source));
        // With no measured length there is no real range of durations, so both limits stay at 1
        // tick.
        EXPECT_EQ (block.minDurationTicks, 1);
        EXPECT_EQ (block.maxDurationTicks, 1);
        EXPECT_EQ (block.manual, expected.manual);
        EXPECT_EQ (block.pinned, expected.pinned);
        EXPECT_EQ (block.muted, expected.muted);
    }
}

// The rows cover the union of two sets: the bars from the analysis start to the last bar, cut to
// the song, and every bar that has a cue. A cue outside the range therefore still gets its row.
TEST_F (CueLayoutAnalysisTest, AnalysesTheTimelineRangeAndEveryBarWithCues)
{
    const auto valid = shortTimeline ();
    auto invalid = valid;
    // A song length of zero makes the timeline invalid, which leaves no bar range and only the
    // bars with cues.
    invalid.totalSamples = 0;
    auto lateStart = valid;
    lateStart.analysisStartBar = 3;

    // The cues are given with bar 7 before bar 2, so the expected lists also show that rows are
    // sorted by bar. Bar 7 lies past the end of the four-bar song.
    std::vector<CueEvent> cues (2);
    cues[0].bar = 7;
    cues[0].spokenText = "seven";
    cues[1].bar = 2;
    cues[1].spokenText = "two";

    struct Case
    {
        const char* name;
        const ProjectTimeline* timeline;
        int32_t lastBar;
        std::vector<int32_t> bars;
    };
    // With start 3 and last bar 2 the range is empty, and only the cue bars 2 and 7 remain. With
    // start 3 and last bar 99 it is 3 to 4, to which the cues add 2 and 7.
    const std::vector<Case> cases{
        {"valid timeline", &valid, 99, {1, 2, 3, 4, 7}},
        {"last bar before the end", &valid, 2, {1, 2, 7}},
        {"analysis starting later", &lateStart, 99, {2, 3, 4, 7}},
        {"last bar below the analysis start", &lateStart, 2, {2, 7}},
        {"invalid timeline", &invalid, 99, {2, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<int32_t> bars;
        for (const auto& row : analyzeBarCueLayouts (cues, *c.timeline, {}, 2, c.lastBar, nullptr))
        {
            bars.push_back (row.bar);
            EXPECT_EQ (row.globalRateStep, 2);
            EXPECT_TRUE (row.layoutOk);
        }
        EXPECT_EQ (bars, c.bars);
    }
    // A caption needs tempo and meter from a valid timeline, so it stays empty here, yet the cue
    // of bar 2 still gets its block.
    const auto rows = analyzeBarCueLayouts (cues, invalid, {}, 2, 99, nullptr);
    EXPECT_TRUE (rows[0].caption.isEmpty ());
    EXPECT_EQ (rows[0].blocks.size (), 1u);
}

class CueLayoutAnalysisMeasuredTest : public CueLayoutAnalysisTest
{
protected:
    void SetUp () override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests below can rely
        // on a loaded library.
        ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ())) << library.getLastError ();
    }

    SpeechAssetLibrary library;
};

// Bars 1-2 at 120 BPM in 4/4; bars 3-4 at 600 BPM in 2/4; bar 5 back at 120; bar 6 a single 1/32 note; bar 7
// in 2/4. Bar 2 fits both its previews, bar 4 cannot keep its tempo preview, bar 6 cannot hold its bar cue.
ProjectTimeline crowdedTimeline ()
{
    // At 600 BPM a beat is 4,410 samples, so bars 3 and 4 last 8,820 samples, a fifth of a second.
    // Each change is previewed in the bar before it: bar 2 announces both changes of bar 3, bar 4
    // the tempo of bar 5, and bar 6 the meter of bar 7.
    return timelineOf ({{1, 1.0, 120.0, 120.0}, {3, 1.0, 600.0, 600.0}, {5, 1.0, 120.0, 120.0}},
                       {{1, 4, 4}, {3, 2, 4}, {6, 1, 32}, {7, 2, 4}}, 7);
}

TEST_F (CueLayoutAnalysisMeasuredTest, AMeasuredBarCarriesTheSolvedPlaceOfEachCue)
{
    const auto timeline = crowdedTimeline ();
    const auto cues = englishCues (timeline, {});
    const auto rows = analyzeBarCueLayouts (cues, timeline, {}, -1, 99, &library);
    ASSERT_EQ (rows.size (), 7u);

    // Bar 1 holds one cue: recompute its way from the measured length to the block.
    const auto& first = cues.front ();
    // The recomputation below is for bar 1 only, so the first cue has to belong to it.
    ASSERT_EQ (first.bar, 1);
    const CueLayoutLimits limits;
    // The steps depend on each other: the automatic step sets the pauses between atoms and so the
    // natural length, and that length then decides how much stretching the bar needs.
    const auto autoStep = chooseAutoRateStep ({&first}, timeline, 1, nullptr, -1, library, limits, nullptr);
    juce::String error;
    const auto natural = measureCueSpeechLength (first, library, kRate, autoStep, error);
    ASSERT_GT (natural, 0) << error;
    const auto stretch = effectiveStretch (-1, nullptr, CueKind::Bar, autoStep);
    // The larger of the ratio the cue needs and the ratio of its rate step goes into the grid fit,
    // so fitting starts from no less than the chosen speed.
    const auto ratio =
        gridFitRatio (timeline, 1, natural,
                      std::max (naturalStretchRatio (first, timeline, 1, natural, limits), stretch.ratio), autoStep);
    const auto length = stretchedLength (natural, ratio);

    const auto& row = rows[0];
    EXPECT_TRUE (row.layoutOk);
    EXPECT_EQ (row.barRateStep, autoStep);
    ASSERT_EQ (row.blocks.size (), 1u);
    const auto& block = row.blocks[0];
    EXPECT_EQ (block.rateStep, autoStep);
    EXPECT_DOUBLE_EQ (block.ratio, ratio);
    // A ratio above the step's own factor means that fitting sped the cue up further, and the
    // block then reports automatic. The 1e-6 keeps rounding noise from counting as extra speed.
    EXPECT_EQ (block.source,
               static_cast<int32_t> (ratio > rateStepSpeakingFactor (autoStep) + 1e-6 ? CueStretchSource::automatic
                                                                                      : stretch.source));
    EXPECT_EQ (block.startTicks, 0);
    EXPECT_FLOAT_EQ (block.startFraction, 0.0f);
    // Bar 1 is 88,200 samples long, so a stretched length of 22,050 would give 0.25.
    EXPECT_NEAR (block.lengthFraction, static_cast<float> (length / 88200.0), kFractionTolerance);
    // The highest ratio, 3.0, gives the shortest cue and the lowest, 0.75, the longest. A natural
    // length of 22,050 samples, or 960 ticks here, would allow about 320 to 1280 ticks.
    EXPECT_EQ (block.minDurationTicks, timeline.ticksForLength (1, 0, stretchedLength (natural, 3.0), true));
    EXPECT_EQ (block.maxDurationTicks, timeline.ticksForLength (1, 0, stretchedLength (natural, 0.75), false));
    EXPECT_LT (block.minDurationTicks, block.maxDurationTicks);
    EXPECT_FALSE (block.manual || block.pinned || block.muted);

    // Bar 2 keeps both previews on their beats: time signature on beat 3, tempo on beat 4.
    const auto& previews = rows[1];
    EXPECT_TRUE (previews.layoutOk);
    EXPECT_TRUE (previews.message.isEmpty ());
    ASSERT_EQ (kindsOf (previews), (std::vector<int32_t>{CueKind::Bar, CueKind::TimeSig, CueKind::Tempo}));
    // (The time-signature preview may start a little early so that it ends before the tempo preview.)
    EXPECT_EQ (previews.blocks[0].startTicks, 0);
    // Beat 2 starts at tick 960 and beat 3 at 1920, so the preview may move forward by less than
    // one beat.
    EXPECT_GT (previews.blocks[1].startTicks, 960);
    EXPECT_LE (previews.blocks[1].startTicks, 1920);
    EXPECT_EQ (previews.blocks[2].startTicks, 2880);
    // Each block must end no later than the next one starts, so spoken cues never overlap.
    EXPECT_LE (previews.blocks[0].startFraction + previews.blocks[0].lengthFraction, previews.blocks[1].startFraction);
    EXPECT_LE (previews.blocks[1].startFraction + previews.blocks[1].lengthFraction, previews.blocks[2].startFraction);
    // Beat 4 starts at tick 2880, and 2880 / 3840 = 0.75.
    EXPECT_NEAR (previews.blocks[2].startFraction, 0.75f, kFractionTolerance);
    for (const auto& b : previews.blocks)
    {
        EXPECT_GE (b.ratio, 0.75);
        EXPECT_LE (b.ratio, 3.0);
        EXPECT_LE (b.startFraction + b.lengthFraction, 1.0f + kFractionTolerance);
    }
}

// Covers the two outcomes of a bar that is too full. If the bar cue fits without a preview, the
// preview goes and the layout still counts as good. If the bar cue itself has no room, the layout
// fails.
TEST_F (CueLayoutAnalysisMeasuredTest, TooFullBarsDropPreviewsOrFail)
{
    const auto timeline = crowdedTimeline ();
    const std::vector<BarCueOverride> overrides{overrideOf (6, [] (auto& o) { o.muteTimeSig = true; })};
    const auto rows = analyzeBarCueLayouts (englishCues (timeline, overrides), timeline, overrides, -1, 99, &library);
    ASSERT_EQ (rows.size (), 7u);

    // Bar 4 (600 BPM, 2/4) keeps its bar cue and drops the tempo preview.
    const auto& dropped = rows[3];
    EXPECT_TRUE (dropped.layoutOk);
    // The message is built by the same text function as in the analysis, so a change of wording
    // does not break the test.
    EXPECT_EQ (dropped.message, textPreviewsOmitted (false, true, true));
    EXPECT_EQ (kindsOf (dropped), std::vector<int32_t>{CueKind::Bar});
    // The separator shows that the text still lists the dropped preview next to the bar cue,
    // although only the bar cue has a block.
    EXPECT_TRUE (dropped.cueTexts.contains (", "));

    // Bar 6 (a 1/32 bar) cannot hold its bar cue: only the muted preview keeps a block.
    const auto& failed = rows[5];
    EXPECT_FALSE (failed.layoutOk);
    EXPECT_EQ (failed.message, textBarCueDoesNotFit (6));
    ASSERT_EQ (kindsOf (failed), std::vector<int32_t>{CueKind::TimeSig});
    EXPECT_TRUE (failed.blocks[0].muted);
    // The automatic choice has gone up to step 5 for this bar and the cue still does not fit.
    EXPECT_EQ (failed.barRateStep, 5);
}

// Swaps the atoms of bar 2 for one the pack lacks. The error must name that atom and stay within
// its bar, so bar 1 remains good.
TEST_F (CueLayoutAnalysisMeasuredTest, ACueThatCannotBeVoicedMarksItsBar)
{
    const auto timeline = shortTimeline ();
    auto cues = englishCues (timeline, {});
    for (auto& cue : cues)
        if (cue.bar == 2)
            cue.atomIds = {"atom/not/in/the/pack"};
    const auto rows = analyzeBarCueLayouts (cues, timeline, {}, -1, 99, &library);
    const auto& row = rows[1];
    EXPECT_FALSE (row.layoutOk);
    EXPECT_TRUE (row.message.contains ("atom/not/in/the/pack")) << row.message;
    // The bar solves an empty list: the cue keeps its block at its planned place, without a measured length.
    ASSERT_EQ (row.blocks.size (), 1u);
    // These are the same values as without a library: 1 tick, and half a beat of four, or 0.125.
    EXPECT_EQ (row.blocks[0].minDurationTicks, 1);
    EXPECT_NEAR (row.blocks[0].lengthFraction, 0.125f, kFractionTolerance);
    EXPECT_TRUE (rows[0].layoutOk);
}

// Placements from overrides must hold in the measured layout too, where the solver could otherwise
// move or stretch the cues.
TEST_F (CueLayoutAnalysisMeasuredTest, PinnedPlacementsReachTheSolver)
{
    const auto timeline = shortTimeline ();
    const std::vector<BarCueOverride> overrides{
        overrideOf (3,
                    [] (auto& o)
                    {
                        o.tempoPlacement = CuePlacement{3360, 0, false}; // half a beat after beat 4
                        o.barPlacement = CuePlacement{0, 480, true};     // half a beat long
                    }),
    };
    const auto rows = analyzeBarCueLayouts (englishCues (timeline, overrides), timeline, overrides, -1, 99, &library);
    const auto& row = rows[2];
    ASSERT_EQ (kindsOf (row), (std::vector<int32_t>{CueKind::Bar, CueKind::TimeSig, CueKind::Tempo}));
    const auto& bar = row.blocks[0];
    EXPECT_TRUE (bar.pinned);
    EXPECT_NEAR (bar.lengthFraction, 0.125f, kFractionTolerance);
    // The placement's flag is set, so its 480 ticks fix the cue's length: 480 / 3840 = 0.125 of
    // the bar. The source then says that the stretch comes from the chosen end point and not from
    // a rate step.
    EXPECT_EQ (bar.source, static_cast<int32_t> (CueStretchSource::endpointCustom));
    const auto& tempo = row.blocks[2];
    EXPECT_TRUE (tempo.pinned);
    // The start must be exactly the pinned tick, with no shift back to the beat at 2880.
    EXPECT_EQ (tempo.startTicks, 3360);
    EXPECT_NEAR (tempo.startFraction, 3360.0f / 3840.0f, kFractionTolerance);
    EXPECT_TRUE (row.layoutOk) << row.message;
}

} // namespace
} // namespace quillbeat
