/*
 * Turns a flat list of cues into one row per bar. analyseBar first has the bar's automatic step
 * chosen, then measures each enabled cue at its effective step, passes the measured intervals to
 * the layout solver and describes the shown cues as blocks. This order matters: the step in
 * BarScope feeds every later stretch, and a block combines the planned values with the solved
 * ones. One render context serves all the bars and is destroyed after the last.
 */
#include "speech/CueLayoutAnalysis.h"

#include "common/UiTexts.h"
#include "speech/AutoRateStep.h"
#include "speech/CueLengthMeasure.h"
#include "speech/CueLengthMemo.h"
#include "speech/CueRenderContext.h"
#include "speech/TimeStretch.h"
#include "timeline/CueLayoutSolver.h"
#include "timeline/CueStretchRatios.h"
#include "timeline/CueTexts.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RateGrid.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <map>

namespace quillbeat
{

namespace
{
// Keeps rounding noise in a computed ratio from being reported as automatic stretching.
constexpr double kAutoSourceTolerance = 1e-6;
constexpr float kShortestBlockFraction = 0.02f;

using BarCueGroups = std::map<int32_t, std::vector<const CueEvent*>>;

// The spoken length measured for each cue kind of one bar; a later cue of a kind replaces an earlier one.
class MeasuredLengths
{
public:
    void remember (int32_t kind, int64_t length)
    {
        for (auto& entry : entries)
        {
            if (entry.first == kind)
            {
                entry.second = length;
                return;
            }
        }
        entries.emplace_back (kind, length);
    }

    std::optional<int64_t> find (int32_t kind) const
    {
        for (const auto& entry : entries)
            if (entry.first == kind)
                return entry.second;
        return std::nullopt;
    }

private:
    std::vector<std::pair<int32_t, int64_t>> entries;
};

// Everything the cues of one bar share while the bar is analysed.
struct BarScope
{
    // The scope borrows the timeline and the override, so both must outlive it; analyseBar builds
    // one per call and drops it on return.
    const ProjectTimeline& timeline;
    int32_t bar = 0;
    const BarCueOverride* override = nullptr;
    int globalStep = 0;
    int autoStep = 0;
    int64_t downbeat = 0;
    int64_t barLength = 1;
    int32_t numerator = 4;
    int32_t barTicks = 1;
    // Stays at its defaults and goes to both the automatic step search and the natural ratio, so
    // that both judge a cue by the same limits.
    CueLayoutLimits limits;
};

bool isTimelineUsable (const ProjectTimeline& timeline)
{
    return timeline.totalBars >= 1 && timeline.totalSamples >= 1 && timeline.sampleRate > 0.0;
}

// The groups point into the given vector, which must stay unchanged while they are in use. Cues
// keep their list order within a bar.
BarCueGroups groupCuesByBar (const std::vector<CueEvent>& cues)
{
    BarCueGroups groups;
    for (const auto& cue : cues)
        groups[cue.bar].push_back (&cue);
    return groups;
}

// The run of bars stops at the timeline's end, but bars with cues are added even outside it. With
// start 1, lastBar 4, three bars in total and cues in 2 and 6, the result is 1, 2, 3, 6.
std::vector<int32_t> barsToAnalyse (const ProjectTimeline& timeline, const BarCueGroups& groups, int32_t lastBar)
{
    std::vector<int32_t> bars;
    const auto last = std::min (lastBar, static_cast<int32_t> (timeline.totalBars));
    if (isTimelineValid (timeline) && timeline.analysisStartBar <= last)
        for (auto bar = static_cast<int32_t> (timeline.analysisStartBar); bar <= last; ++bar)
            bars.push_back (bar);
    for (const auto& group : groups)
        bars.push_back (group.first);
    std::sort (bars.begin (), bars.end ());
    // unique drops only neighbouring duplicates, so it relies on the sort above.
    bars.erase (std::unique (bars.begin (), bars.end ()), bars.end ());
    return bars;
}

juce::String joinCueTexts (const std::vector<const CueEvent*>& cues)
{
    juce::StringArray parts;
    for (const auto* cue : cues)
        parts.add (cue->enabled ? cue->spokenText : cue->spokenText + textMutedSuffix ());
    return parts.joinIntoString (textListSeparator ());
}

CueStretch plannedStretch (const BarScope& scope, const CueEvent& cue, int64_t length, int step)
{
    const auto effective = effectiveStretch (scope.globalStep, scope.override, cue.kind, scope.autoStep);
    // A stretch set by hand is used as it stands, with neither the natural ratio nor the grid fit
    // applied.
    if (scope.override != nullptr && isManualStretch (*scope.override, cue.kind))
        return effective;
    const auto natural = naturalStretchRatio (cue, scope.timeline, scope.bar, length, scope.limits);
    // The larger of the two ratios goes into the grid fit, so a cue that needs more than its rate
    // setting gives starts from what it needs.
    const auto ratio = gridFitRatio (scope.timeline, scope.bar, length, std::max (natural, effective.ratio), step);
    // Called automatic only when the ratio goes beyond what the rate step itself brings. If the
    // step's factor were 1.2, a ratio of 1.35 would be automatic, while 1.2000001 would keep the
    // source from the settings.
    const auto source =
        ratio > rateStepSpeakingFactor (step) + kAutoSourceTolerance ? CueStretchSource::automatic : effective.source;
    return {ratio, source};
}

std::optional<CuePlacement> placementOf (const BarScope& scope, int32_t kind)
{
    if (scope.override == nullptr)
        return std::nullopt;
    return scope.override->placementFor (kind);
}

CueInterval makeInterval (const BarScope& scope, const CueEvent& cue, int64_t length, int step)
{
    const auto stretch = plannedStretch (scope, cue, length, step);
    CueInterval interval;
    interval.kind = cue.kind;
    interval.preferredStart = cue.startSample;
    interval.naturalLength = length;
    interval.ratio = stretch.ratio;
    interval.source = stretch.source;
    // A placement without a duration pins only the start and leaves the planned ratio and source.
    // One with a duration fixes both ends, so the source changes as well.
    if (const auto placement = placementOf (scope, cue.kind))
    {
        interval.pinnedStart = scope.timeline.sampleAtBarTick (scope.bar, placement->startTicks);
        interval.isPinned = true;
        if (placement->hasDuration)
        {
            interval.pinnedDuration =
                scope.timeline.tickSpanSamples (scope.bar, placement->startTicks, placement->durationTicks);
            interval.hasPinnedDuration = true;
            interval.source = CueStretchSource::endpointCustom;
        }
    }
    return interval;
}

// Null is a normal answer: muted cues and cues that could not be measured are not given to the
// solver, and makeBlock then keeps their planned place.
const SolvedCueInterval* solvedIntervalOf (const BarLayoutSolution& solution, int32_t kind)
{
    for (const auto& interval : solution.intervals)
        if (interval.kind == kind)
            return &interval;
    return nullptr;
}

bool isShown (const CueEvent& cue, const BarLayoutSolution& solution)
{
    // Without a solution the enabled cues have no place to show, so only the muted ones remain.
    if (!solution.solved)
        return !cue.enabled;
    if (cue.kind == CueKind::TimeSig && solution.timeSigPreviewDropped)
        return false;
    if (cue.kind == CueKind::Tempo && solution.tempoPreviewDropped)
        return false;
    return true;
}

// The division is done in double because large sample counts do not fit a float exactly. A cue
// starting 4800 samples before the downbeat of a 96000-sample bar gives -0.05, which becomes 0.
// The whole must not be zero.
float clampedFraction (int64_t part, int64_t whole)
{
    const auto fraction = static_cast<float> (static_cast<double> (part) / static_cast<double> (whole));
    return std::clamp (fraction, 0.0f, 1.0f);
}

// Fills the block from the plan first, then lets the solver's result replace start, duration,
// ratio and source where there is one.
CueBlockPlan makeBlock (const BarScope& scope, const CueEvent& cue, const MeasuredLengths& lengths,
                        const BarLayoutSolution& solution)
{
    CueBlockPlan block;
    block.kind = cue.kind;
    block.text = cue.spokenText;
    block.muted = !cue.enabled;
    block.rateStep = effectiveRateStep (scope.globalStep, scope.override, cue.kind, scope.autoStep);

    const auto measured = lengths.find (cue.kind);
    // Without a measured length neither a natural ratio nor a grid fit can be worked out, so the
    // stretch comes from the rate settings alone.
    const auto stretch = measured.has_value ()
                             ? plannedStretch (scope, cue, *measured, block.rateStep)
                             : effectiveStretch (scope.globalStep, scope.override, cue.kind, scope.autoStep);
    block.ratio = stretch.ratio;
    block.source = static_cast<int32_t> (stretch.source);
    if (scope.override != nullptr)
        block.manual = scope.override->rateFor (cue.kind).has_value () || isManualStretch (*scope.override, cue.kind);

    auto start = cue.startSample;
    int64_t duration = measured.value_or (0);
    if (const auto placement = placementOf (scope, cue.kind))
    {
        block.startTicks = std::clamp (placement->startTicks, 0, scope.barTicks);
        block.pinned = true;
    }
    else
    {
        block.startTicks = scope.timeline.sampleToTick (scope.bar, start);
    }

    if (const auto* solved = solvedIntervalOf (solution, cue.kind))
    {
        start = solved->start;
        duration = solved->end - solved->start;
        block.ratio = solved->ratio;
        block.source = static_cast<int32_t> (solved->source);
        // A pinned block keeps the ticks from its placement; they are not derived again from the
        // solved sample position.
        if (!block.pinned)
            block.startTicks = scope.timeline.sampleToTick (scope.bar, start);
    }

    if (measured.has_value ())
    {
        const auto n = std::max<int64_t> (1, *measured);
        // The limits cross over: the highest ratio gives the shortest duration and the lowest
        // ratio the longest. An unmeasured cue keeps the default of 1 for both.
        block.minDurationTicks =
            scope.timeline.ticksForLength (scope.bar, block.startTicks, stretchedLength (n, kMaxCueRatio), true);
        block.maxDurationTicks =
            scope.timeline.ticksForLength (scope.bar, block.startTicks, stretchedLength (n, kMinCueRatio), false);
    }

    block.startFraction = clampedFraction (start - scope.downbeat, scope.barLength);
    // A cue without a duration is drawn half a beat long: in a 4/4 bar of 96000 samples that is
    // 96000 / 8 = 12000, a fraction of 0.125.
    const auto shownLength = duration > 0 ? duration : scope.barLength / std::max (1, 2 * scope.numerator);
    const auto lengthFraction =
        static_cast<float> (static_cast<double> (shownLength) / static_cast<double> (scope.barLength));
    // A cue of 960 samples in that bar would be 0.01 wide and is widened to 0.02.
    block.lengthFraction = std::clamp (lengthFraction, kShortestBlockFraction, 1.0f);
    return block;
}

// The context is dereferenced whenever a library is given and there are cues, so the two must be
// passed together. The memo may be null.
BarPlanRow analyseBar (const ProjectTimeline& timeline, int32_t bar, const std::vector<const CueEvent*>& listOrder,
                       const BarOverrideIndex& overrides, int globalStep, SpeechAssetLibrary* library,
                       CueRenderContext* context, CueLengthMemo* memo)
{
    const auto meter = timeline.meterAtBar (bar);
    BarPlanRow row;
    row.bar = bar;
    row.meterNumerator = meter.num;
    row.meterDenominator = meter.den;
    row.globalRateStep = globalStep;
    if (isTimelineUsable (timeline))
        row.caption = barCaptionText (timeline, bar);
    if (!listOrder.empty ())
        row.cueTexts = joinCueTexts (listOrder);

    BarScope scope{timeline};
    scope.bar = bar;
    scope.globalStep = globalStep;
    if (const auto found = overrides.find (bar); found != overrides.end ())
        scope.override = found->second;
    if (scope.override != nullptr)
    {
        row.hasEdits = scope.override->hasEdits ();
        row.hasOverride = !scope.override->isEmpty ();
        row.rateOverride = scope.override->rateOverride;
    }
    // Provisional, with an automatic step of 0. It stands when nothing is measured and is worked
    // out again once the search has run.
    row.barRateStep = barRateStep (globalStep, row.rateOverride, 0);

    scope.downbeat = timeline.sampleAt (bar, 1.0);
    scope.barLength = cueBarLengthSamples (timeline, bar);
    scope.numerator = meter.num;
    scope.barTicks = std::max (1, meter.num) * kTicksPerBeat;

    // A copy is sorted because the row's cue texts follow the list order, while measuring and
    // blocks follow the cue order, with kind breaking ties.
    auto sorted = listOrder;
    std::sort (sorted.begin (), sorted.end (),
               [] (const CueEvent* a, const CueEvent* b)
               { return a->order != b->order ? a->order < b->order : a->kind < b->kind; });

    MeasuredLengths lengths;
    std::vector<CueInterval> intervals;
    if (library != nullptr && !sorted.empty ())
    {
        // Must come before the loop below, which derives each cue's effective step from it.
        scope.autoStep = chooseAutoRateStep (sorted, timeline, bar, scope.override, globalStep, *library, scope.limits,
                                             context, memo);
        row.barRateStep = barRateStep (globalStep, row.rateOverride, scope.autoStep);
        // The step is reported as searched only if some enabled cue has atoms to speak; otherwise
        // the field stays empty.
        if (std::any_of (sorted.begin (), sorted.end (),
                         [] (const CueEvent* cue) { return cue->enabled && !cue->atomIds.empty (); }))
            row.searchedRateStep = scope.autoStep;

        for (const auto* cue : sorted)
        {
            if (!cue->enabled || cue->atomIds.empty ())
                continue;
            const auto step = effectiveRateStep (globalStep, scope.override, cue->kind, scope.autoStep);
            juce::String error;
            const auto length = measureCueLengthRemembered (*context, *cue, step, error, memo);
            // One failed cue does not stop the bar. The others are still measured and placed, but
            // the row is marked as not ok and carries the error of the last cue that failed.
            if (length <= 0)
            {
                row.message = error;
                row.layoutOk = false;
                continue;
            }
            lengths.remember (cue->kind, length);
            intervals.push_back (makeInterval (scope, *cue, length, step));
        }
    }

    // A bar with nothing measured has nothing to place, whatever its window.
    BarLayoutSolution solution;
    solution.bar = bar;
    // Starting as solved makes isShown keep the cues of a bar that had nothing to measure, and
    // leaves layoutOk as the measuring set it.
    solution.solved = true;
    if (!intervals.empty ())
    {
        const auto windowEnd = timeline.cueWindowEnd (bar);
        const auto gap = cueLayoutGapSamples (timeline.sampleRate);
        // Has to run before the solver, which reads the preferred positions from the same
        // intervals.
        setPreferredCuePositions (intervals, timeline, bar, scope.downbeat, windowEnd);
        solution = solveBarCueLayout (bar, scope.downbeat, windowEnd, intervals, gap);
    }

    if (solution.solved)
    {
        // A measuring error already in the message takes precedence over the solver's notice.
        if (solution.notice.isNotEmpty () && row.message.isEmpty ())
            row.message = solution.notice;
    }
    else
    {
        row.layoutOk = false;
        // Here too an earlier error is kept; otherwise the notice is preferred and the solver's
        // error is the fallback.
        if (row.message.isEmpty ())
            row.message = solution.notice.isNotEmpty () ? solution.notice : solution.error;
    }

    for (const auto* cue : sorted)
        if (isShown (*cue, solution))
            row.blocks.push_back (makeBlock (scope, *cue, lengths, solution));
    return row;
}
} // namespace

// The cues are taken by value, so the pointers held in the groups stay valid for the whole call.
std::vector<BarPlanRow> analyzeBarCueLayouts (std::vector<CueEvent> cues, const ProjectTimeline& timeline,
                                              const std::vector<BarCueOverride>& overrides, int globalRateStep,
                                              int32_t lastBar, SpeechAssetLibrary* library, CueLengthMemo* memo)
{
    std::unique_ptr<CueRenderContext> context;
    if (library != nullptr)
        context = createCueRenderContext (library, timeline.sampleRate);

    const auto groups = groupCuesByBar (cues);
    const auto overrideIndex = latestOverridesByBar (overrides);
    const std::vector<const CueEvent*> noCues;
    std::vector<BarPlanRow> rows;
    for (const auto bar : barsToAnalyse (timeline, groups, lastBar))
    {
        const auto group = groups.find (bar);
        // Both choices are const vectors that outlive the loop body, so the reference binds
        // without copying a list. Bars without cues share the empty one.
        const auto& listOrder = group != groups.end () ? group->second : noCues;
        rows.push_back (
            analyseBar (timeline, bar, listOrder, overrideIndex, globalRateStep, library, context.get (), memo));
    }

    // Comes after the last bar, because each call to analyseBar borrows the raw pointer.
    if (context != nullptr)
        destroyCueRenderContext (context);
    return rows;
}

} // namespace quillbeat
