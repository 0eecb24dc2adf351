#pragma once

// The automatic rate step of a bar: the slowest rung at which its cues, measured with the voice's real
// audio, fit the bar comfortably.

#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/CueStretchRatios.h"

#include <vector>

namespace quillbeat
{

struct ProjectTimeline;
class SpeechAssetLibrary;
struct CueRenderContext;
class CueLengthMemo;

// The slowest rate step at which every cue of the bar stays within the comfortable ratio and all of them
// fit before the end of the bar's cue window; 5 when none does. Lengths measured through the context are
// looked up in and added to the memo, when there is one.
int chooseAutoRateStep (const std::vector<const CueEvent*>& cues, const ProjectTimeline& timeline, int32_t bar,
                        const BarCueOverride* override, int globalStep, SpeechAssetLibrary& library,
                        const CueLayoutLimits& limits, CueRenderContext* context, CueLengthMemo* memo = nullptr);

} // namespace quillbeat
