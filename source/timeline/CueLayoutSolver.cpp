/*
 * Places the cues of one bar inside a sample window and returns either the placed intervals or the
 * reason they cannot be placed. A solve sorts a copy of the cues by kind and runs a left-to-right
 * placement pass, first at the planned ratios and, when room is short, at a stronger compression
 * found by bisection. The result is checked against window, gap and ratio limits; if the cues
 * still do not fit, unpinned previews are removed and the solve runs once more. Preferred starts
 * are inputs to the solver, so setPreferredCuePositions has to run before it to have an effect.
 */
#include "timeline/CueLayoutSolver.h"

#include "common/UiTexts.h"
#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RateGrid.h"
#include "timeline/StretchRatio.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{

namespace
{
constexpr double kGapMs = 4.0;
constexpr double kStrongestFactor = 4.0; // puts every cue with a planned ratio of 0.75 or more at 3.0
// Each step halves the range from 1.0 to 4.0, so 32 steps leave it 3 / 2^32 wide, about 7e-10.
constexpr int kBisectionSteps = 32;
// Wider than what the bisection leaves over: a factor that ends within a millionth of 1.0 counts
// as no compression, and the cues keep their own source.
constexpr double kAutoFactorThreshold = 1.000001;
constexpr double kTempoRatioStep = 1.002;
// Just under the upper ratio limit, so the loop in fitTempoPreviewToRoom ends once its ratio has
// been capped there.
constexpr double kTempoRatioCeiling = 2.999999999;

double clampRatio (double ratio)
{
    return std::clamp (ratio, kMinCueRatio, kMaxCueRatio);
}

int64_t lengthAt (int64_t naturalLength, double ratio)
{
    return stretchedLength (naturalLength, ratio);
}

juce::String barPrefix (int32_t bar)
{
    return "Bar " + juce::String (bar);
}

// Clears the intervals so that a failed solution never carries a partial layout. Kind 0 is passed
// when no single cue is at fault, as with invalid bounds.
void fail (BarLayoutSolution& solution, CueLayoutStatus status, int32_t kind, const juce::String& message)
{
    solution.solved = false;
    solution.status = status;
    solution.faultKind = kind;
    solution.error = message;
    solution.notice = message;
    solution.intervals.clear ();
}

// Gives the unpinned tempo preview just enough compression to fit between its preferred start and the
// window end, when that is possible at all.
void fitTempoPreviewToRoom (CueInterval& interval, int64_t windowEnd)
{
    const auto n = interval.naturalLength;
    if (interval.hasPinnedDuration || n <= 0)
        return;
    const auto room = windowEnd - interval.preferredStart;
    // The planned ratio stays when it already fits, and also when even the strongest ratio would
    // be too long; the solver then has to deal with the overflow.
    if (room <= 0 || lengthAt (n, interval.ratio) <= room || lengthAt (n, kMaxCueRatio) > room)
        return;
    // Natural length over room is the ratio needed: 30000 samples in a room of 20000 need 1.5.
    auto r = clampRatio (std::max (static_cast<double> (n) / static_cast<double> (room), interval.ratio));
    // Lengths are whole samples and may still come out slightly over the room at the exact
    // quotient, so the ratio creeps up by 0.2 percent until the length fits or the limit is
    // reached.
    while (lengthAt (n, r) > room && r < kTempoRatioCeiling)
        r = std::min (r * kTempoRatioStep, kMaxCueRatio);
    interval.ratio = r;
}

// Entry k belongs to interval k of the sorted list; the two vectors are indexed side by side.
struct PreparedInterval
{
    double ratio = 1.0;
    int64_t length = 0;
};

// Ratio and length of every interval at the factor; pinned lengths are checked against the limits.
bool prepareAtFactor (const std::vector<CueInterval>& intervals, double factor, std::vector<PreparedInterval>& prepared,
                      CueLayoutAttempt& attempt)
{
    prepared.clear ();
    prepared.reserve (intervals.size ());
    for (const auto& interval : intervals)
    {
        const auto n = interval.naturalLength;
        PreparedInterval p;
        if (interval.hasPinnedDuration)
        {
            const auto d = interval.pinnedDuration;
            // The strongest ratio gives the shortest permitted length, the weakest the longest.
            // The factor plays no part here, so a violation is the same at every factor and
            // solveCueIntervals gives up on it without trying compression.
            if (d <= 0 || d < lengthAt (n, kMaxCueRatio))
                attempt.failure = CueLayoutStatus::pinnedTooShort;
            else if (d > lengthAt (n, kMinCueRatio))
                attempt.failure = CueLayoutStatus::pinnedTooLong;
            if (attempt.failure != CueLayoutStatus::ok)
            {
                attempt.faultKind = interval.kind;
                return false;
            }
            // Derives the ratio from the pinned length: 48000 natural samples held to 24000 give
            // 2.0. The clamp absorbs rounding at the limits, which would otherwise fail the strict
            // range check in validation.
            p.ratio = clampRatio (static_cast<double> (n) / static_cast<double> (d));
            p.length = d;
        }
        else
        {
            // std::clamp hands NaN through unchanged, so a ratio that is not finite is replaced
            // before it can reach the length.
            const auto planned = std::isfinite (interval.ratio) ? interval.ratio : 1.0;
            p.ratio = clampRatio (planned * factor);
            p.length = lengthAt (n, p.ratio);
        }
        prepared.push_back (p);
    }
    return true;
}

// The latest start of interval i such that it and the cues after it, up to the next pinned cue or the
// next tempo preview, still end before that limit.
int64_t latestStart (const std::vector<CueInterval>& intervals, const std::vector<PreparedInterval>& prepared, size_t i,
                     int64_t windowStart, int64_t windowEnd, int64_t gap)
{
    auto limit = windowEnd;
    auto groupEnd = intervals.size ();
    // The nearest pinned cue is a hard stop, and the group before it has to end one gap earlier.
    for (auto j = i + 1; j < intervals.size (); ++j)
    {
        if (intervals[j].isPinned)
        {
            limit = intervals[j].pinnedStart - gap;
            groupEnd = j;
            break;
        }
    }
    // The tempo preview becomes the limit only when no pinned cue lies ahead, so that the cues
    // before it do not push it off its preferred start.
    if (groupEnd == intervals.size ())
    {
        for (auto t = i + 1; t < intervals.size (); ++t)
        {
            if (intervals[t].kind == CueKind::Tempo)
            {
                const auto preferred = std::clamp (intervals[t].preferredStart, windowStart, windowEnd - 1);
                limit = std::min (windowEnd, preferred - gap);
                groupEnd = t;
                break;
            }
        }
    }
    int64_t groupLength = 0;
    for (auto k = i; k < groupEnd; ++k)
        groupLength += prepared[k].length;
    const auto groupSize = static_cast<int64_t> (groupEnd - i);
    // With a limit of 1000, lengths of 200 and 300 and a gap of 10, the first cue must start by
    // 1000 - 500 - 10 = 490. The result may lie before the cursor or the window; the caller then
    // starts at the cursor.
    return limit - groupLength - gap * (groupSize - 1);
}

bool unpinnedTempoFollows (const std::vector<CueInterval>& intervals, size_t i)
{
    for (auto j = i + 1; j < intervals.size (); ++j)
        if (intervals[j].kind == CueKind::Tempo && !intervals[j].isPinned)
            return true;
    return false;
}

// A preview with either its start or its length pinned does not count as unpinned.
bool isUnpinnedPreview (const CueInterval& interval, int32_t kind)
{
    return interval.kind == kind && !interval.isPinned && !interval.hasPinnedDuration;
}

bool dropUnpinnedPreviews (std::vector<CueInterval>& intervals, int32_t kind)
{
    const auto droppable =
        std::any_of (intervals.begin (), intervals.end (),
                     [kind] (const CueInterval& interval) { return isUnpinnedPreview (interval, kind); });
    if (droppable)
        std::erase_if (intervals, [kind] (const CueInterval& interval) { return interval.kind == kind; });
    return droppable;
}

// Solves and validates in one step, so an unsolved result always comes back with empty intervals,
// an error text and a status other than ok.
BarLayoutSolution attemptCueLayout (int32_t bar, int64_t windowStart, int64_t windowEnd,
                                    const std::vector<CueInterval>& intervals, int64_t gap)
{
    auto solution = solveCueIntervals (bar, windowStart, windowEnd, intervals, gap);
    juce::String message;
    if (!validateSolvedIntervals (solution, windowStart, windowEnd, gap, message))
    {
        solution.solved = false;
        solution.intervals.clear ();
        if (solution.error.isEmpty ())
            solution.error = message;
        // A layout that was solved but failed the check still has status ok. Turning it into
        // doesNotFit lets solveBarCueLayout go on to drop previews.
        if (solution.status == CueLayoutStatus::ok)
            solution.status = CueLayoutStatus::doesNotFit;
        solution.notice = solution.error;
    }
    return solution;
}

bool holdsPinnedBarCue (const std::vector<CueInterval>& intervals)
{
    return std::any_of (intervals.begin (), intervals.end (),
                        [] (const CueInterval& interval)
                        { return interval.kind == CueKind::Bar && (interval.isPinned || interval.hasPinnedDuration); });
}

bool holdsBarCue (const std::vector<CueInterval>& intervals)
{
    return std::any_of (intervals.begin (), intervals.end (),
                        [] (const CueInterval& interval) { return interval.kind == CueKind::Bar; });
}
} // namespace

// Rounds to the nearest sample: 48000 Hz gives 192, 44100 Hz gives 176 from 176.4.
int64_t cueLayoutGapSamples (double sampleRate)
{
    return std::max<int64_t> (0, std::llround (sampleRate * kGapMs / 1000.0));
}

void setPreferredCuePositions (std::vector<CueInterval>& intervals, const ProjectTimeline& timeline, int32_t bar,
                               int64_t windowStart, int64_t windowEnd)
{
    if (intervals.empty () || windowStart >= windowEnd)
        return;

    bool unpinnedTempo = false;
    for (auto& interval : intervals)
    {
        if (interval.kind != CueKind::Tempo || interval.isPinned)
            continue;
        unpinnedTempo = true;
        const auto lastBeat = lastBeatSample (timeline, bar);
        // A last beat before the window is moved up to its start, and one past it back to the last
        // sample, so the preferred start lies inside the window.
        interval.preferredStart = lastBeat >= windowStart ? std::min (lastBeat, windowEnd - 1) : windowStart;
        // Must follow the assignment above, because the room is measured from the preferred start.
        fitTempoPreviewToRoom (interval, windowEnd);
    }
    // Without an unpinned tempo preview the time signature needs no preferred start, since
    // layoutAtFactor then aims it at the window end.
    if (!unpinnedTempo)
        return;

    const auto ticks = barTicksAt (timeline, bar);
    const auto beforeLastTick = std::min (ticks - 1, secondLastBeatTick (timeline.meterAtBar (bar)));
    const auto beforeLast = timeline.tickToSample (bar, beforeLastTick);
    for (auto& interval : intervals)
        if (interval.kind == CueKind::TimeSig && !interval.isPinned)
            interval.preferredStart = beforeLast < windowStart ? windowStart : std::min (windowEnd - 1, beforeLast);
}

CueLayoutAttempt layoutAtFactor (const std::vector<CueInterval>& sortedIntervals, int64_t windowStart,
                                 int64_t windowEnd, int64_t gap, double factor)
{
    CueLayoutAttempt attempt;
    std::vector<PreparedInterval> prepared;
    if (!prepareAtFactor (sortedIntervals, factor, prepared, attempt))
        return attempt;

    attempt.intervals.reserve (sortedIntervals.size ());
    // The earliest sample the next cue may use: the end of the previous cue plus the gap, or the
    // window start for the first one.
    auto cursor = windowStart;
    for (size_t i = 0; i < sortedIntervals.size (); ++i)
    {
        const auto& interval = sortedIntervals[i];
        int64_t start = 0;
        if (interval.isPinned)
        {
            start = interval.pinnedStart;
            // A pinned start does not move, so an earlier cue reaching into it or its gap fails
            // the pass. Compression can still shorten that earlier cue, which is why the solver
            // retries after an overlap.
            if (start < cursor)
            {
                attempt.failure = CueLayoutStatus::anchorOverlap;
                attempt.faultKind = interval.kind;
                attempt.intervals.clear ();
                return attempt;
            }
        }
        else
        {
            const auto latest = latestStart (sortedIntervals, prepared, i, windowStart, windowEnd, gap);
            // A time signature with no unpinned tempo preview behind it aims at the last sample,
            // which lets the latest possible start decide and sets it as late as the room allows.
            const auto desired = interval.kind == CueKind::TimeSig && !unpinnedTempoFollows (sortedIntervals, i)
                                     ? windowEnd - 1
                                     : std::clamp (interval.preferredStart, windowStart, windowEnd - 1);
            // A cue moves ahead of its desired start only as far as the cues behind it require:
            // with the cursor at 0 and a desired start of 700, a latest start of 490 gives 490,
            // while one of 900 gives 700.
            start = desired < cursor ? cursor : std::min (std::max (cursor, latest), desired);
        }

        const auto end = start + prepared[i].length;
        if (end > windowEnd)
        {
            attempt.failure = CueLayoutStatus::doesNotFit;
            attempt.faultKind = interval.kind;
            attempt.intervals.clear ();
            return attempt;
        }
        // Pinned lengths were not touched by the factor, so those cues keep their source even in a
        // compressed layout.
        const auto source = factor > kAutoFactorThreshold && !interval.hasPinnedDuration ? CueStretchSource::automatic
                                                                                         : interval.source;
        attempt.intervals.push_back ({interval.kind, start, end, prepared[i].ratio, source});
        cursor = end + gap;
    }
    attempt.ok = true;
    return attempt;
}

BarLayoutSolution solveCueIntervals (int32_t bar, int64_t windowStart, int64_t windowEnd,
                                     const std::vector<CueInterval>& intervals, int64_t gap)
{
    BarLayoutSolution solution;
    solution.bar = bar;
    if (windowStart >= windowEnd)
    {
        fail (solution, CueLayoutStatus::invalidBounds, 0, barPrefix (bar) + ": invalid cue layout bounds");
        return solution;
    }

    // The caller's list keeps its order. The stable sort leaves cues of equal kind as given, and
    // both the placement pass and the validation depend on ascending kinds.
    auto sorted = intervals;
    std::stable_sort (sorted.begin (), sorted.end (),
                      [] (const CueInterval& a, const CueInterval& b) { return a.kind < b.kind; });
    if (sorted.empty ())
    {
        solution.solved = true;
        return solution;
    }

    const auto g = std::max<int64_t> (0, gap);
    for (const auto& interval : sorted)
    {
        if (interval.naturalLength < 1)
        {
            fail (solution, CueLayoutStatus::missingDuration, interval.kind,
                  barPrefix (bar) + " " + cueKindName (interval.kind) + ": missing rendered duration");
            return solution;
        }
        // Checked before any pass, so layoutAtFactor can take each pinned start as lying inside
        // the window. The window end itself is already outside.
        if (interval.isPinned && (interval.pinnedStart < windowStart || interval.pinnedStart >= windowEnd))
        {
            fail (solution, CueLayoutStatus::anchorOutOfBounds, interval.kind,
                  textAnchorOutOfBounds (bar, interval.kind));
            return solution;
        }
    }

    // Factor 1.0 comes first, so cues that fit keep their planned ratios.
    auto attempt = layoutAtFactor (sorted, windowStart, windowEnd, g, 1.0);
    if (!attempt.ok)
    {
        if (attempt.failure == CueLayoutStatus::pinnedTooShort)
        {
            fail (solution, attempt.failure, attempt.faultKind, textStretchUpperLimit (bar, attempt.faultKind));
            return solution;
        }
        if (attempt.failure == CueLayoutStatus::pinnedTooLong)
        {
            fail (solution, attempt.failure, attempt.faultKind, textStretchLowerLimit (bar, attempt.faultKind));
            return solution;
        }

        // Tries the strongest factor before searching. If this fails, the bisection has no working
        // upper end and the bar is given up.
        attempt = layoutAtFactor (sorted, windowStart, windowEnd, g, kStrongestFactor);
        if (!attempt.ok)
        {
            const auto status = attempt.failure == CueLayoutStatus::ok ? CueLayoutStatus::doesNotFit : attempt.failure;
            fail (solution, status, attempt.faultKind, textAnchorOutOfBounds (bar, attempt.faultKind));
            return solution;
        }

        // Throughout the search lo is a factor that failed, hi one that worked, and attempt holds
        // the layout for hi. If 1.5 is needed, 2.5 and 1.75 work, 1.375 fails, and the range
        // closes in on 1.5 from both sides.
        auto lo = 1.0;
        auto hi = kStrongestFactor;
        for (int step = 0; step < kBisectionSteps; ++step)
        {
            const auto mid = (lo + hi) * 0.5;
            auto trial = layoutAtFactor (sorted, windowStart, windowEnd, g, mid);
            if (trial.ok)
            {
                attempt = std::move (trial);
                hi = mid;
            }
            else
            {
                lo = mid;
            }
        }
    }

    solution.solved = true;
    solution.status = CueLayoutStatus::ok;
    solution.intervals = std::move (attempt.intervals);
    return solution;
}

// Recomputes the rules from the finished intervals instead of relying on the solver. Equal kinds
// may follow each other, a NaN ratio fails the range test, and a solved layout without cues
// passes.
bool validateSolvedIntervals (const BarLayoutSolution& solution, int64_t windowStart, int64_t windowEnd, int64_t gap,
                              juce::String& message)
{
    message.clear ();
    if (!solution.solved || windowStart >= windowEnd)
    {
        message = solution.error.isNotEmpty () ? solution.error : juce::String ("Unsolved cue layout");
        return false;
    }

    const auto g = std::max<int64_t> (0, gap);
    const auto& intervals = solution.intervals;
    for (size_t i = 0; i < intervals.size (); ++i)
    {
        const auto& current = intervals[i];
        const auto earliest = i == 0 ? windowStart : intervals[i - 1].end + g;
        const bool kindInOrder = i == 0 || current.kind >= intervals[i - 1].kind;
        const bool inside = current.start >= earliest && current.end > current.start && current.end <= windowEnd;
        const bool ratioInRange = current.ratio >= kMinCueRatio && current.ratio <= kMaxCueRatio;
        if (!kindInOrder || !inside || !ratioInRange)
        {
            message = barPrefix (solution.bar) + ": solved cue intervals failed strict validation";
            return false;
        }
    }
    return true;
}

BarLayoutSolution solveBarCueLayout (int32_t bar, int64_t windowStart, int64_t windowEnd,
                                     const std::vector<CueInterval>& intervals, int64_t gap)
{
    auto solution = attemptCueLayout (bar, windowStart, windowEnd, intervals, gap);
    if (solution.solved)
        return solution;

    auto remaining = intervals;
    bool tempoDropped = false;
    bool timeSigDropped = false;
    // Only a lack of room is answered by dropping previews; pinning faults and missing durations
    // are reported as they are.
    if (solution.status == CueLayoutStatus::doesNotFit)
    {
        // Both kinds are removed before the single retry, not one after the other.
        tempoDropped = dropUnpinnedPreviews (remaining, CueKind::Tempo);
        timeSigDropped = dropUnpinnedPreviews (remaining, CueKind::TimeSig);
        if (tempoDropped || timeSigDropped)
        {
            solution = attemptCueLayout (bar, windowStart, windowEnd, remaining, gap);
            // The retry returns a fresh solution, so the flags can only be set after it.
            solution.tempoPreviewDropped = tempoDropped;
            solution.timeSigPreviewDropped = timeSigDropped;
        }
    }

    if (solution.solved)
    {
        // Reached only after a successful retry, because a first success has already returned; the
        // notice tells what was left out.
        solution.notice = textPreviewsOmitted (timeSigDropped, tempoDropped, holdsBarCue (remaining));
        return solution;
    }

    // Fault kind 0 also covers a layout rejected by validation, which names no cue. The specific
    // text is used only if no bar cue is pinned in start or length.
    if (!holdsPinnedBarCue (remaining) && solution.status == CueLayoutStatus::doesNotFit && solution.faultKind == 0)
        solution.error = textBarCueDoesNotFit (bar);
    // A bar without a layout reports no omitted previews, even if the retry ran without them.
    solution.timeSigPreviewDropped = false;
    solution.tempoPreviewDropped = false;
    solution.notice = solution.error;
    return solution;
}

} // namespace quillbeat
