/*
 * Runs two steps in a fixed order: the cue list is built from the timeline, then moved into the
 * override step, whose result is returned unchanged.
 */
#include "timeline/CuePlan.h"

#include "timeline/CueList.h"

namespace quillbeat
{
std::vector<CueEvent> makeCuePlan (const ProjectTimeline& timeline, const CuePlanSettings& settings,
                                   const std::vector<BarCueOverride>& overrides)
{
    auto cues = buildCueList (timeline, settings.readingMode, settings.barCues, settings.previews, settings.language);
    return applyOverridesToCues (std::move (cues), overrides, timeline, settings.readingMode, settings.barCues,
                                 settings.language);
}
} // namespace quillbeat
