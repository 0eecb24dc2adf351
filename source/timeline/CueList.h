#pragma once

// Plans the cues of a song: one bar-number cue per bar of the chosen range, a time-signature preview in the
// bar before each real meter change, and a tempo preview in the bar before each tempo change worth
// announcing.

#include "timeline/CueEvent.h"

#include <cstdint>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;

// Sorted by (startSample, bar, order); empty for an unusable timeline. Switched-off kinds are planned
// with enabled false.
std::vector<CueEvent> buildCueList (const ProjectTimeline& timeline, BarReadingMode readingMode,
                                    const CueListSettings& settings, const CuePreviewSwitches& previews,
                                    AnnouncementLanguage language);

// The first bar of the list: bar 1 when it has an anchor, else the earliest of the analysis start and
// the anchored bars, at least 1.
int32_t firstCueBar (const ProjectTimeline& timeline);

// The number a project bar is spoken as: renumbered from customStartBar when useCustomStartBar is set.
int32_t spokenBarNumber (int32_t bar, const CueListSettings& settings);

} // namespace quillbeat
