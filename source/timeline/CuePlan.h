#pragma once

// The cue plan a render speaks: the planned cue list of a song with the fine-tune overrides applied. Every
// caller that renders or measures cues makes it here, so that all of them plan the same cues.

#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"

#include <vector>

namespace quillbeat
{
struct ProjectTimeline;

// What shapes a plan besides the timeline.
struct CuePlanSettings
{
    BarReadingMode readingMode = BarReadingMode::concise;
    CueListSettings barCues;
    CuePreviewSwitches previews;
    AnnouncementLanguage language = AnnouncementLanguage::chinese;
};

// The cue list (buildCueList) with the overrides' mutes, speech texts and placements applied; the overrides'
// texts are read with the plan's own reading mode, bar range and language.
std::vector<CueEvent> makeCuePlan (const ProjectTimeline& timeline, const CuePlanSettings& settings,
                                   const std::vector<BarCueOverride>& overrides = {});
} // namespace quillbeat
