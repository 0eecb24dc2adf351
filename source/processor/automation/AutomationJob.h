#pragma once

// One render started through automation and the table the bridge keeps them in for its whole life. Jobs are
// never saved and never removed, so the table and the reports it keeps are capped.

#include "processor/automation/ArtifactReceipt.h"
#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace quillbeat::Automation
{

// Both limits are checked before a job is added; capabilities advertise exactly these values.
constexpr int kMaxSessionJobs = 32;
constexpr int kMaxRetainedReportEvents = 100000;

struct AutomationJob
{
    juce::String jobId;     // "gui-job-" + 32 lowercase hexadecimal digits
    juce::String requestId; // at most one job per request id
    juce::String status;    // "running", "succeeded", "failed", "interrupted" or "cancelled"
    juce::String settingsDigest;
    juce::String documentId;
    std::int64_t documentRevision = 0; // the revision the render froze
    int generation = 0;                // the owner's generation id of the render
    AutomationArtifacts::ArtifactReceipt artifact;
    ErrorInfo failure;
    juce::var report; // void until succeeded
};

// Ordered by job id; touched only on the message thread.
using AutomationJobTable = std::map<juce::String, AutomationJob>;

const AutomationJob* findJobByRequestId (const AutomationJobTable& jobs, const juce::String& requestId);

// True when no further job may start: the table is full, or its reports already hold more events than kept.
bool jobLimitReached (const AutomationJobTable& jobs);

} // namespace quillbeat::Automation
