// The fine-tune page's arithmetic without a window: grid choices, snaps and nudges, what a resize keeps,
// what each edit does to a bar's override, and rows found by bar in the analysis of a real song.
#include "speech/CueLayoutAnalysis.h"
#include "support/SongFixtures.h"
#include "timeline/CueList.h"
#include "timeline/RateGrid.h"
#include "ui/panels/BarRowIndex.h"
#include "ui/panels/BlockPlacement.h"
#include "ui/panels/FineTuneBlockEdits.h"
#include "ui/panels/FineTuneGrid.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
// Sets only the fields the grid functions below are tested with. A rateStep of -1 stands for a
// rung that is not known.
BarPlanRow rowOf (int bar, int beats, int beatUnit, int rateStep)
{
    BarPlanRow row;
    row.bar = bar;
    row.meterNumerator = beats;
    row.meterDenominator = beatUnit;
    row.barRateStep = rateStep;
    return row;
}

// The start goes in as ticks and as a fraction, the length as a fraction only, so barTicks must be
// the bar length later passed to resizedSpan. 960 of 3,840 ticks become 0.25.
CueBlockPlan blockAt (int start, int length, int barTicks, int minTicks, int maxTicks, double ratio)
{
    CueBlockPlan block;
    block.startTicks = start;
    block.startFraction = (float)start / (float)barTicks;
    block.lengthFraction = (float)length / (float)barTicks;
    block.minDurationTicks = minTicks;
    block.maxDurationTicks = maxTicks;
    block.ratio = ratio;
    return block;
}
} // namespace

TEST (FineTuneGrid, ChoicesAndCells)
{
    // A combo id is the mode plus 10, so 16 has id 26, with 1 for automatic: JUCE's combo box
    // reserves id 0 for no selection. A stored 1 becomes 4, and values off the list, such as 2, -3
    // and 64, become 0.
    const struct
    {
        int stored, mode, comboId;
    } modes[] = {{0, 0, 1},    {1, 4, 14},   {4, 4, 14},   {6, 6, 16}, {8, 8, 18}, {12, 12, 22}, {16, 16, 26},
                 {24, 24, 34}, {32, 32, 42}, {48, 48, 58}, {2, 0, 1},  {-3, 0, 1}, {64, 0, 1}};
    for (const auto& m : modes)
    {
        EXPECT_EQ (sanitizeGridMode (m.stored), m.mode) << m.stored;
        EXPECT_EQ (gridComboIdForMode (m.mode), m.comboId) << m.stored;
        EXPECT_EQ (gridModeForComboId (m.comboId), m.mode) << m.stored;
    }

    // The cell count is cells per whole note x beats / beat unit, at least one: 1/32T in 3/4 gives
    // 48 x 3 / 4 = 36, and a 1/16 bar on quarters gives 0.25, raised to 1. Ticks count 960 for
    // each beat whatever its unit, so 6/8 has 5,760.
    const struct
    {
        const char* name;
        BarPlanRow row;
        int gridMode, cells, barTicks;
    } bars[] = {
        {"4/4 automatic at 1/16", rowOf (1, 4, 4, 2), 0, 16, 3840},
        {"4/4 automatic, rung unknown", rowOf (1, 4, 4, -1), 0, 8, 3840},
        {"3/4 automatic at 1/32T", rowOf (1, 3, 4, 5), 0, 36, 2880},
        {"6/8 on quarters", rowOf (1, 6, 8, 0), 4, 3, 5760},
        {"7/8 on eighths", rowOf (1, 7, 8, 0), 8, 7, 6720},
        {"1/4 on quarters", rowOf (1, 1, 4, 0), 4, 1, 960},
        {"no beats: one beat's ticks, one cell", rowOf (1, 0, 4, 0), 4, 1, 960},
        {"1/16: never fewer than one cell", rowOf (1, 1, 16, 0), 4, 1, 960},
    };
    for (const auto& b : bars)
    {
        EXPECT_EQ (gridCellsForRow (b.row, b.gridMode), b.cells) << b.name;
        EXPECT_EQ (barTicksOfRow (b.row), b.barTicks) << b.name;
    }
}

TEST (FineTunePlacement, SnapsAndNudges)
{
    // Lines lie barTicks / cells apart, here 960 ticks in 4/4. Comparing ticks with previous gives
    // the direction, so 1000 goes up to 1920 coming from 500 and down to 960 coming from 1500. In
    // ninths of 2,880 a cell is 320, and 1001 goes up to 4 x 320 = 1280.
    const struct
    {
        const char* name;
        int ticks, previous, barTicks, cells, snapped;
    } snaps[] = {
        {"unchanged ticks stay", 1000, 1000, 3840, 4, 1000},  {"moving right snaps up", 1000, 500, 3840, 4, 1920},
        {"moving left snaps down", 1000, 1500, 3840, 4, 960}, {"a line stays a line", 960, 0, 3840, 4, 960},
        {"the bar's end is allowed", 3800, 0, 3840, 4, 3840}, {"a 3/4 bar in ninths", 1001, 0, 2880, 9, 1280},
    };
    for (const auto& s : snaps)
        EXPECT_EQ (snapTicksTowards (s.ticks, s.previous, s.barTicks, s.cells), s.snapped) << s.name;

    const struct
    {
        const char* name;
        int start, direction;
        bool fine;
        int barTicks, cells, target;
    } nudges[] = {
        {"fine right", 0, 1, true, 3840, 4, 40},
        {"fine left at 0 stays", 0, -1, true, 3840, 4, 0},
        {"right to the next line", 40, 1, false, 3840, 4, 960},
        {"off a line: the nearest, then one further", 1000, 1, false, 3840, 4, 1920},
        {"left at 0 stays", 0, -1, false, 3840, 4, 0},
        {"never past the last tick", 3000, 1, false, 3840, 4, 3839},
        {"fine never past the last tick", 3820, 1, true, 3840, 4, 3839},
        {"a tie rounds to the even line", 480, 1, false, 3840, 4, 960},
    };
    for (const auto& n : nudges)
        EXPECT_EQ (nudgeTargetTicks (n.start, n.direction, n.fine, n.barTicks, n.cells), n.target) << n.name;

    // One cell of a 4/4 bar on quarters is one cell of a 6/8 bar: 1,920 of its ticks.
    EXPECT_EQ (cellDeltaOf (960, 3840, 4), 1);
    EXPECT_EQ (ticksOfCells (1, 5760, 3), 1920);
    EXPECT_EQ (cellDeltaOf (-1440, 3840, 4), -2) << "ties to even";
}

TEST (FineTunePlacement, ResizesKeepLengthLimitsAndTheOtherEdge)
{
    // A 4/4 bar; the block from 960, 960 long, stretch 1.2, between 600 and 1,800 ticks long.
    const auto block = blockAt (960, 960, 3840, 600, 1800, 1.2);
    // Request fields run: start edge or not, primary block or not, snapping, dragged start,
    // dragged length, delta for another block. The ratio is stretch x old length / new length, 1.2
    // x 960 / 1200 = 0.96. At 1,800 ticks that would be 0.64, which is held at 0.75.
    const struct
    {
        const char* name;
        ResizeRequest request;
        BlockSpan span;
    } cases[] = {
        {"primary end edge to the dragged length", {false, true, false, 960, 1200, 0}, {960, 1200, 0.96}},
        {"primary end edge stops at the shortest length", {false, true, false, 960, 100, 0}, {960, 600, 1.92}},
        {"primary start edge stops at the longest length", {true, true, false, 0, 1920, 0}, {120, 1800, 0.75}},
        {"another block's start edge moves by the delta", {true, false, false, 0, 0, -240}, {720, 1200, 0.96}},
        {"another block's end edge snaps down, no shorter than its minimum",
         {false, false, true, 0, 0, -100},
         {960, 600, 1.92}},
        {"another block's end edge snaps up, no longer than its maximum",
         {false, false, true, 0, 0, 500},
         {960, 1800, 0.75}},
    };
    for (const auto& c : cases)
    {
        // Cells are 960 ticks. An end edge moved from 1920 by -100 reaches 1820, snaps down to 960
        // and would leave no length, so the minimum of 600 takes over. Moved by 500 it snaps up to
        // 2880, and the 1,920 ticks are cut to 1,800.
        const auto span = resizedSpan (block, 3840, 4, c.request);
        EXPECT_EQ (span.startTicks, c.span.startTicks) << c.name;
        EXPECT_EQ (span.lengthTicks, c.span.lengthTicks) << c.name;
        EXPECT_NEAR (span.ratio, c.span.ratio, 1e-9) << c.name;
        // The dragged edge has to absorb the limits: the start edge stops at 120 rather than 0,
        // because 1,800 ticks are counted back from the fixed end at 1920.
        const auto keptEdge = c.request.leftEdge ? span.startTicks + span.lengthTicks : span.startTicks;
        EXPECT_EQ (keptEdge, c.request.leftEdge ? 1920 : 960) << c.name << ": the other edge stays";
    }

    // A short cue squeezed hard: the ratio is held at 3 even where the length would ask more.
    const auto tiny = blockAt (0, 900, 3840, 100, 2000, 1.0);
    // 900 ticks at 1.0 pressed into 200 would need 4.5.
    EXPECT_EQ (resizedSpan (tiny, 3840, 4, {false, true, false, 0, 200, 0}).ratio, 3.0);
    // A maximum below the minimum pins the length to the minimum.
    const auto pinned = blockAt (0, 900, 3840, 700, 500, 1.0);
    EXPECT_EQ (resizedSpan (pinned, 3840, 4, {false, true, false, 0, 2000, 0}).lengthTicks, 700);
}

TEST (FineTuneBlockEdits, EachEditChangesOnlyItsKind)
{
    // The kinds start out different: the bar cue has a length and a custom stretch, the tempo cue
    // an automatic stretch and no length, the time signature cue nothing. Each case can then show
    // what an edit keeps. The tempo mute is on so that an edit of another kind clearing it would
    // show.
    BarCueOverride base;
    base.bar = 3;
    base.speechTextOverride = "three";
    base.barPlacement = CuePlacement{960, 480, true};
    base.barStretch = CueStretch{1.3, CueStretchSource::endpointCustom};
    base.barGridIndex = 2;
    base.tempoPlacement = CuePlacement{0, 0, false};
    base.tempoStretch = CueStretch{1.5, CueStretchSource::automatic};
    base.muteTempo = true;

    const struct
    {
        const char* name;
        std::function<void (BarCueOverride&)> edit;
        std::function<bool (const BarCueOverride&)> holds;
    } cases[] = {
        {"a rung keeps a pinned start but not its length or stretch",
         [] (BarCueOverride& o) { setKindRate (o, CueKind::Bar, 3); },
         [] (const BarCueOverride& o)
         {
             // The old length and stretch belonged to the old rate, so both go, but the pinned
             // start stays at 960.
             return o.barRate == 3 && o.barPlacement && o.barPlacement->startTicks == 960 &&
                    !o.barPlacement->hasDuration && !o.barStretch;
         }},
        {"a rung drops a placement held only by an automatic stretch",
         [] (BarCueOverride& o) { setKindRate (o, CueKind::Tempo, std::nullopt); },
         [] (const BarCueOverride& o)
         { return !o.tempoRate && !o.tempoPlacement && !o.tempoStretch && o.barPlacement; }},
        {"a mute touches its kind only", [] (BarCueOverride& o) { setKindMute (o, CueKind::TimeSig, true); },
         [] (const BarCueOverride& o) { return o.muteTimeSig && !o.muteBar && o.muteTempo; }},
        {"resetting the bar cue clears its text and grid index too",
         [] (BarCueOverride& o) { resetKind (o, CueKind::Bar); },
         [] (const BarCueOverride& o)
         {
             return !o.barPlacement && !o.barStretch && !o.barGridIndex && o.speechTextOverride.isEmpty () &&
                    o.tempoPlacement && o.muteTempo;
         }},
        {"resetting the tempo cue keeps the bar cue's text", [] (BarCueOverride& o) { resetKind (o, CueKind::Tempo); },
         [] (const BarCueOverride& o)
         { return !o.tempoPlacement && !o.tempoStretch && !o.muteTempo && o.speechTextOverride == "three"; }},
        {"a move pins the start and drops an automatic stretch",
         [] (BarCueOverride& o) { moveKindStart (o, CueKind::Tempo, 1920); },
         [] (const BarCueOverride& o)
         { return o.tempoPlacement && o.tempoPlacement->startTicks == 1920 && !o.tempoStretch; }},
        {"a move keeps a stretch the user chose", [] (BarCueOverride& o) { moveKindStart (o, CueKind::Bar, 0); },
         [] (const BarCueOverride& o)
         { return o.barPlacement->startTicks == 0 && o.barPlacement->hasDuration && o.barStretch; }},
        {"a move of an unplaced kind creates its placement",
         [] (BarCueOverride& o) { moveKindStart (o, CueKind::TimeSig, 480); },
         [] (const BarCueOverride& o)
         { return o.timeSigPlacement && o.timeSigPlacement->startTicks == 480 && !o.timeSigPlacement->hasDuration; }},
        {"a resize pins start and length with an endpoint stretch",
         [] (BarCueOverride& o) { resizeKind (o, CueKind::TimeSig, 240, 720, 2.0); },
         [] (const BarCueOverride& o)
         {
             return o.timeSigPlacement && o.timeSigPlacement->durationTicks == 720 && o.timeSigPlacement->hasDuration &&
                    o.timeSigStretch->source == CueStretchSource::endpointCustom && o.timeSigStretch->ratio == 2.0;
         }},
        {"an unknown kind changes nothing", [] (BarCueOverride& o) { resetKind (o, 7); },
         [&base] (const BarCueOverride& o) { return o == base; }},
    };
    for (const auto& c : cases)
    {
        // A copy for each case, so that edits do not add up and base stays the reference for the
        // unknown kind.
        auto o = base;
        c.edit (o);
        EXPECT_TRUE (c.holds (o)) << c.name;
    }
}

TEST (FineTuneRows, FoundByBarAndTheNearestBar)
{
    // The analysis rows of a real song, some bars left out so that gaps and ties exist.
    const auto timeline = quillbeat::testing::makeSong ("rows", {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}}, 12, 48000.0);
    const auto all =
        analyzeBarCueLayouts (buildCueList (timeline, BarReadingMode::concise, {}, {}, AnnouncementLanguage::english),
                              timeline, {}, kAutomaticRateStep, 12, nullptr);
    // One row for each bar is what lets bar - 1 serve as the index below.
    ASSERT_EQ (all.size (), 12u);
    std::vector<BarPlanRow> rows;
    for (const auto bar : {2, 4, 7, 8, 12})
        rows.push_back (all[(size_t)bar - 1]);

    BarRowIndex index;
    // indexOf answers from what rebuild took in, so rebuild has to come first; nearest is static
    // and is handed the rows on each call.
    index.rebuild (rows);
    // Rows 0 to 4 hold bars 2, 4, 7, 8 and 12. The exact search gives -1 for a bar left out. The
    // nearest takes the earlier row on a tie: 3 lies midway between 2 and 4 and gives row 0, 10
    // between 8 and 12 gives row 3. Bars beyond either end give the first or last row.
    const struct
    {
        int bar, exact, nearest;
    } cases[] = {{2, 0, 0},  {7, 2, 2},  {12, 4, 4},  {0, -1, 0},  {1, -1, 0},     {3, -1, 0},
                 {5, -1, 1}, {6, -1, 2}, {10, -1, 3}, {11, -1, 4}, {99999, -1, 4}, {-5, -1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (index.indexOf (c.bar), c.exact) << c.bar;
        EXPECT_EQ (BarRowIndex::nearest (rows, c.bar), c.nearest) << c.bar;
    }
    EXPECT_EQ (BarRowIndex::nearest ({}, 3), -1);
}
