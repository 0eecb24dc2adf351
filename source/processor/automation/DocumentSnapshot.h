#pragma once

// One versioned settings document: its settings, the timeline last applied to it, their fingerprints and
// the revisions that move with every real change. A plain value; copies share the (immutable) timeline.

#include "processor/automation/AutomationSettings.h"

#include "timeline/ProjectTimeline.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace quillbeat
{

// The largest integer a JSON number carries exactly (2^53 - 1); no revision goes beyond it.
constexpr std::int64_t kMaxDocumentRevision = 9007199254740991;

struct DocumentSnapshot
{
    juce::String documentId; // "document." + 32 lowercase hexadecimal digits
    std::int64_t documentRevision = 0;
    std::int64_t timelineRevision = 0;
    std::int64_t settingsRevision = 0;
    std::int64_t savedRevision = 0; // the document revision last saved with the project
    AutomationSettings settings;
    std::shared_ptr<const ProjectTimeline> projectTimeline; // null until a timeline is applied
    juce::String timelineDigest;                            // empty exactly when there is no timeline
    juce::String editStateDigest;                           // the processor's fine-tune edits, as handed in
    juce::String settingsDigest;                            // always settingsDigest (settings)

    bool isDirty () const { return documentRevision != savedRevision; }
};

} // namespace quillbeat
