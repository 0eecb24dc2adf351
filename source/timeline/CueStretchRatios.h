#pragma once

// How a cue's rate step and stretch ratio are chosen: global setting, the bar's fine-tune override and
// the automatic step of the bar, the slot estimate of a cue, and the snapping of a ratio to the bar's grid.

#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;
class SpeechAssetLibrary;
struct CueRenderContext;

// The fixed numbers of the cue layout; every caller uses these values.
struct CueLayoutLimits
{
    double preferredMaxRatio = 2.2; // the highest ratio the automatic rate step accepts
    double maxRatio = 3.0;
    double timeSigMaxCompression = 1.8;
    double atomMs = 100.0;
    double atomGapMs = 15.0;
};

// No ratio of the layout goes below this, whatever the limits say.
inline constexpr double kLowestStretchRatio = 0.75;

// Samples from the bar's downbeat to the next one (to the end of the song for the last bar), at least 1.
int64_t cueBarLengthSamples (const ProjectTimeline& timeline, int32_t bar);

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

// The slowest rate step at which every cue of the bar stays within the comfortable ratio and all of them
// fit before the end of the bar's cue window; 5 when none does.
int chooseAutoRateStep (const std::vector<const CueEvent*>& cues, const ProjectTimeline& timeline, int32_t bar,
                        const BarCueOverride* override, int globalStep, SpeechAssetLibrary& library,
                        const CueLayoutLimits& limits, CueRenderContext* context);

} // namespace quillbeat
