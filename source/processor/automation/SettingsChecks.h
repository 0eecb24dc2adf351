#pragma once

// What a valid patch may still ask for and the desktop renderer cannot produce, and a custom end bar
// beyond the timeline the document renders.

#include "processor/automation/AutomationSettings.h"
#include "processor/automation/ErrorInfo.h"

#include "timeline/ProjectTimeline.h"

#include <cstdint>

namespace quillbeat
{

bool checkSupported (const AutomationSettings& settings, ErrorInfo& error, std::int64_t observedRevision);

// Without a valid timeline only bar 1 can end a render.
bool checkEndBar (const AutomationSettings& settings, const ProjectTimeline* timeline, ErrorInfo& error,
                  std::int64_t observedRevision);

} // namespace quillbeat
