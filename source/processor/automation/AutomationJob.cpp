/*
 * Searches the job table by request id and measures it against the session limits, both by a plain
 * walk over the few jobs it can hold.
 */
#include "processor/automation/AutomationJob.h"

namespace quillbeat::Automation
{

const AutomationJob* findJobByRequestId (const AutomationJobTable& jobs, const juce::String& requestId)
{
    for (const auto& [jobId, job] : jobs)
        if (job.requestId == requestId)
            return &job;
    return nullptr;
}

bool jobLimitReached (const AutomationJobTable& jobs)
{
    if (jobs.size () >= static_cast<std::size_t> (kMaxSessionJobs))
        return true;
    std::int64_t retainedEvents = 0;
    for (const auto& [jobId, job] : jobs)
    {
        const auto events = job.report.getProperty ("events", {});
        if (const auto* list = events.getArray ())
            retainedEvents += list->size ();
    }
    // Exactly 100000 retained events still admit another job, 100001 do not.
    return retainedEvents > kMaxRetainedReportEvents;
}

} // namespace quillbeat::Automation
