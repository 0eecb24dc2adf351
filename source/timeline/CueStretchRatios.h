#pragma once

// How a cue's rate step and stretch ratio are chosen: global setting, the bar's fine-tune override and
// the automatic step of the bar, the slot estimate of a cue, and the snapping of a ratio to the bar's grid.

#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/StretchRatio.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;

// The fixed numbers of the cue layout; every caller uses these values.
struct CueLayoutLimits
{
    double preferredMaxRatio = 2.2; // the highest ratio the automatic rate step accepts
    double maxRatio = kMaxCueRatio;
    double timeSigMaxCompression = 1.8;
    double atomMs = 100.0;
    double atomGapMs = 15.0;
};

// Samples from the bar's downbeat to the next one (to the end of the song for the last bar), at least 1.
int64_t cueBarLengthSamples (const ProjectTimeline& timeline, int32_t bar);

// -1 stays automatic, other negative steps count as the slowest rung, steps past the ladder as the fastest.
int clampStepKeepingAuto (int step);

// The bar's own rate for this cue kind, if the override pins one.
std::optional<int32_t> kindRate (const BarCueOverride* override, int32_t kind);

// Per-kind rate, then the bar's rate, then the global step, then the automatic step.
int effectiveRateStep (int globalStep, const BarCueOverride* override, int32_t kind, int autoStep);

// The same precedence without the per-kind rate.
int barRateStep (int globalStep, std::optional<int32_t> rateOverride, int autoStep);

bool isManualStretch (const BarCueOverride& override, int32_t kind);

CueStretch effectiveStretch (int globalStep, const BarCueOverride* override, int32_t kind, int autoStep);

// The compression a cue needs to fit a slot sized from its atom count, 1.0..maxRatio.
double naturalStretchRatio (const CueEvent& cue, const ProjectTimeline& timeline, int32_t bar, int64_t length,
                            const CueLayoutLimits& limits);

// The ratio that makes a cue of this length end on the bar's grid, never longer than at the asked ratio
// and never shorter than at 3.0.
double gridFitRatio (const ProjectTimeline& timeline, int32_t bar, int64_t length, double ratio, int step);

} // namespace quillbeat
