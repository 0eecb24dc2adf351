#pragma once

// Places the cues of one bar inside the bar's cue window: kind order, a fixed gap between cues, pinned
// starts and lengths honoured, unpinned cues compressed together when they do not fit, previews dropped
// when even the strongest compression fails.

#include "timeline/BarCueOverrides.h"
#include "timeline/StretchRatio.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;

// One cue to be placed, in samples of the timeline.
struct CueInterval
{
    int32_t kind = 0;
    int64_t preferredStart = 0;
    int64_t naturalLength = 0;
    int64_t pinnedStart = 0;
    bool isPinned = false;
    int64_t pinnedDuration = 0;
    bool hasPinnedDuration = false;
    double ratio = 1.0;
    CueStretchSource source = CueStretchSource::follow;
};

// One placed cue; end is exclusive.
struct SolvedCueInterval
{
    int32_t kind = 0;
    int64_t start = 0;
    int64_t end = 0;
    double ratio = 1.0;
    CueStretchSource source = CueStretchSource::follow;
};

// Why a bar could not be laid out; the first fault found decides.
enum class CueLayoutStatus : int32_t
{
    ok = 0,
    invalidBounds = 1,
    missingDuration = 2,
    anchorOutOfBounds = 3,
    anchorOverlap = 4,
    pinnedTooShort = 5,
    pinnedTooLong = 6,
    doesNotFit = 7
};

// The layout of one bar, or the reason it failed.
struct BarLayoutSolution
{
    bool solved = false;
    CueLayoutStatus status = CueLayoutStatus::ok;
    int32_t bar = 0;
    int32_t faultKind = 0;
    juce::String error;
    std::vector<SolvedCueInterval> intervals;
    bool timeSigPreviewDropped = false;
    bool tempoPreviewDropped = false;
    juce::String notice;
};

// Outcome of one layout pass at a fixed compression factor.
struct CueLayoutAttempt
{
    bool ok = false;
    CueLayoutStatus failure = CueLayoutStatus::ok;
    int32_t faultKind = 0;
    std::vector<SolvedCueInterval> intervals;
};

// Gap between two cues of a bar: 4 ms at the timeline's rate.
int64_t cueLayoutGapSamples (double sampleRate);

// Moves the unpinned tempo preview to the bar's last beat (shortening it when that is all it takes to
// fit) and the unpinned time-signature preview to the beat before.
void setPreferredCuePositions (std::vector<CueInterval>& intervals, const ProjectTimeline& timeline, int32_t bar,
                               int64_t windowStart, int64_t windowEnd);

// One pass over intervals already sorted by kind, every unpinned ratio multiplied by factor.
CueLayoutAttempt layoutAtFactor (const std::vector<CueInterval>& sortedIntervals, int64_t windowStart,
                                 int64_t windowEnd, int64_t gap, double factor);

// The layout without validation and without dropping previews.
BarLayoutSolution solveCueIntervals (int32_t bar, int64_t windowStart, int64_t windowEnd,
                                     const std::vector<CueInterval>& intervals, int64_t gap);

bool validateSolvedIntervals (const BarLayoutSolution& solution, int64_t windowStart, int64_t windowEnd, int64_t gap,
                              juce::String& message);

// The full solve of a bar: validated, with the unpinned previews dropped (tempo first) when nothing else fits.
BarLayoutSolution solveBarCueLayout (int32_t bar, int64_t windowStart, int64_t windowEnd,
                                     const std::vector<CueInterval>& intervals, int64_t gap);

} // namespace quillbeat
