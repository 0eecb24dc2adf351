/*
 * Starts render jobs, settles them and answers requests about them. A job remembers the generation
 * id the owner gave it; refreshJobStates compares that id with the owner's counters and either
 * copies the published report into the job or records why it ended. Status, result and cancel then
 * work from this stored state. Only a running job changes its status, so an ended one keeps its
 * outcome whatever the owner does next. The table is used without a lock, which relies on the
 * message thread being the only caller.
 */
#include "processor/automation/AutomationJobOperations.h"

#include "processor/automation/AutomationEnvelope.h"
#include "processor/automation/JsonObject.h"
#include "processor/automation/LocalPathText.h"

#include <cstdint>

namespace quillbeat::Automation
{

namespace
{
const juce::String kStatusRunning = "running";
const juce::String kStatusSucceeded = "succeeded";

// The job's succeeded state, from the report its generation published.
void succeed (AutomationJob& job, const juce::var& report)
{
    const auto artifact = report.getProperty ("artifact", {});
    job.artifact.path = artifact.getProperty ("path", {}).toString ();
    job.artifact.sha256 = artifact.getProperty ("sha256", {}).toString ();
    // Going through text accepts the count as a string or as an integer; a missing one becomes 0.
    job.artifact.bytes = artifact.getProperty ("bytes", {}).toString ().getLargeIntValue ();
    job.report = report;
    job.status = kStatusSucceeded;
}

// The failure stored here is what describeJob reports. A cancelled job does not pass through here
// and therefore has none.
void end (AutomationJob& job, const juce::String& status, const juce::String& code, const juce::String& path,
          const juce::String& message)
{
    job.status = status;
    setError (job.failure, code, path, message, 0);
}

// The order of the tests matters. With job generation 5, a published result for 5 means success
// even if the counter already stands at 6; without that result, counter 6 means the job was
// replaced. Finished ids are compared as unsigned, so the order survives a step from 2147483647 to
// the negative ints.
void refreshJob (AutomationJob& job, const AutomationJobProgress& progress, std::int64_t currentRevision)
{
    if (job.generation == progress.automationJobId && progress.automationJobResult.isObject ())
        return succeed (job, progress.automationJobResult);
    if (job.generation != progress.generationJobCounter)
        return end (job, "interrupted", "generation_superseded", "$.jobId", "Another generation replaced this job");
    // The generation thread has not finished it yet.
    if (static_cast<std::uint32_t> (progress.lastFinishedJobId) < static_cast<std::uint32_t> (job.generation) ||
        progress.generating)
        return;
    // The generation has finished without a result, and the revision tells why. A job frozen at
    // revision 7 failed by itself if the document is still at 7; at 8 its result was discarded as
    // stale.
    if (currentRevision == job.documentRevision)
        return end (job, "failed", "render_failed", "$.jobId", withoutLocalPaths (progress.statusText));
    end (job, "failed", "stale_document", "$.documentRevision",
         "The frozen result was discarded after the document changed");
}

// An absent member gives the fallback; the dispatcher has checked the range of a present one.
int pagination (const juce::var& params, const char* name, int fallback)
{
    // The dispatcher's limits keep the value at 100000 or less, so narrowing to int loses nothing.
    return params.hasProperty (name) ? static_cast<int> (static_cast<juce::int64> (params[name])) : fallback;
}

// The report without its events, then one page of them and where the next page starts.
juce::var reportPage (const juce::var& report, int offset, int limit)
{
    // A new object is filled because copies of a var share one DynamicObject: replacing the events
    // in the given report would cut them from the stored job as well.
    auto page = juce::var (new juce::DynamicObject ());
    auto* object = page.getDynamicObject ();
    if (auto* source = report.getDynamicObject ())
        for (const auto& member : source->getProperties ())
            if (member.name.toString () != "events")
                object->setProperty (member.name, member.value);

    // The var returned here is a temporary, but its array is reference-counted and also held by
    // report, which keeps the pointer valid.
    const auto* events = report.getProperty ("events", {}).getArray ();
    const int eventCount = events != nullptr ? events->size () : 0;
    juce::Array<juce::var> pageEvents;
    for (int i = offset; i < eventCount && pageEvents.size () < limit; ++i)
        pageEvents.add (events->getReference (i));
    // With 250 events and limit 100, offset 100 gives nextOffset 200; offset 200 gives the last 50
    // events and a void nextOffset. An offset past the end gives an empty page, also with a void
    // nextOffset.
    const int next = offset + pageEvents.size ();
    object->setProperty ("events", pageEvents);
    object->setProperty ("eventCount", eventCount);
    object->setProperty ("offset", offset);
    object->setProperty ("nextOffset", next < eventCount ? juce::var (next) : juce::var ());
    return page;
}

juce::var artifactToVar (const AutomationArtifacts::ArtifactReceipt& artifact)
{
    return makeJsonObject ({{"path", artifact.path},
                            {"sha256", artifact.sha256},
                            {"bytes", static_cast<juce::int64> (artifact.bytes)},
                            {"verified", true}});
}

juce::var describeJob (const AutomationJob& job, const juce::var& params, bool withEvents,
                       const DocumentSnapshot& document)
{
    auto answer = makeJsonObject ({{"jobId", job.jobId},
                                   {"requestId", job.requestId},
                                   {"status", job.status},
                                   {"documentId", job.documentId},
                                   {"documentRevision", static_cast<juce::int64> (job.documentRevision)},
                                   {"settingsDigest", job.settingsDigest},
                                   {"stale", job.documentRevision != document.documentRevision}});
    auto* object = answer.getDynamicObject ();
    if (job.status == kStatusSucceeded)
    {
        // A status answer uses limit 0: it shows the report and its eventCount but no events.
        const auto limit = withEvents ? pagination (params, "limit", kDefaultReportPageSize) : 0;
        object->setProperty ("report", reportPage (job.report, pagination (params, "offset", 0), limit));
        object->setProperty ("artifact", artifactToVar (job.artifact));
    }
    else if (job.failure.code.isNotEmpty ())
    {
        object->setProperty ("failure", errorToVar (job.failure));
    }
    return answer;
}

juce::var cancelJob (AutomationBridgeState& state, AutomationJob& job)
{
    // A job that failed, was interrupted or was already cancelled gets an ok answer with its
    // status unchanged and cancelRequested false, so a cancel can be repeated.
    if (job.status == kStatusSucceeded)
        return errorEnvelope ("cancel_too_late", "$.params.jobId", "The validated artifact has already been published");
    bool cancelRequested = false;
    if (job.status == kStatusRunning)
    {
        ErrorInfo error;
        if (!state.owner->cancelAutomationJob (job.generation, error))
            return errorEnvelope (error);
        // Set only after the owner agreed, so a refused cancel leaves the job running. It has to
        // be set right away: a cancel moves the owner's counter, and the next refresh would
        // otherwise call this job interrupted.
        job.status = "cancelled";
        cancelRequested = true;
    }
    return okEnvelope (
        makeJsonObject ({{"jobId", job.jobId}, {"status", job.status}, {"cancelRequested", cancelRequested}}));
}
} // namespace

juce::String makeAutomationJobId ()
{
    return "gui-job-" + juce::Uuid ().toString ();
}

void refreshJobStates (AutomationBridgeState& state)
{
    bool anyRunning = false;
    for (const auto& [jobId, job] : state.jobs)
        anyRunning = anyRunning || job.status == kStatusRunning;
    // Spares the owner two calls when there is nothing to settle.
    if (!anyRunning)
        return;
    const auto currentRevision = state.owner->getDocumentSnapshot ().documentRevision;
    const auto progress = state.owner->getAutomationJobProgress ();
    for (auto& [jobId, job] : state.jobs)
        if (job.status == kStatusRunning)
            refreshJob (job, progress, currentRevision);
}

juce::var startRenderJob (AutomationBridgeState& state, const juce::var& request, std::int64_t expectedRevision,
                          const juce::var& params, const DocumentSnapshot& document)
{
    // An automation client cannot choose where the program writes.
    if (!hasOnlyKeys (params, {}))
        return errorEnvelope ("unsupported", "$.params", "Standalone writes to its managed application cache");

    const auto requestId = request["requestId"].toString ();
    // Looked up before the limit and before the start, so a repeated request launches no second
    // render and is answered even when the table is full. An id first used at revision 4 returns
    // its job at 4, ended or not, and conflicts at 5.
    if (const auto* job = findJobByRequestId (state.jobs, requestId))
    {
        if (job->documentRevision == expectedRevision && job->documentId == document.documentId)
            return okEnvelope (makeJsonObject ({{"jobId", job->jobId}, {"status", job->status}, {"reused", true}}));
        return errorEnvelope ("request_conflict", "$.requestId", "Request ID already names another frozen revision");
    }
    // Checked before the owner is asked, since a generation started and then refused would run
    // with no job to follow it.
    if (jobLimitReached (state.jobs))
        return errorEnvelope ("resource_limit", "$.requestId", "Standalone session job/report limit reached");

    int generation = 0;
    ErrorInfo error;
    if (!state.owner->startAutomationJob (expectedRevision, generation, error))
        return errorEnvelope (error);

    AutomationJob job;
    job.jobId = makeAutomationJobId ();
    job.requestId = requestId;
    job.status = kStatusRunning;
    job.settingsDigest = document.settingsDigest;
    job.documentId = document.documentId;
    job.documentRevision = expectedRevision;
    job.generation = generation;
    // Stored only once the owner has accepted, so a refused start leaves no entry and its request
    // id can be used again.
    state.jobs[job.jobId] = job;
    return okEnvelope (makeJsonObject ({{"jobId", job.jobId},
                                        {"status", kStatusRunning},
                                        {"reused", false},
                                        {"documentRevision", static_cast<juce::int64> (expectedRevision)}}));
}

juce::var answerJobOperation (AutomationBridgeState& state, const juce::String& operation, AutomationJob& job,
                              const juce::var& params, const DocumentSnapshot& document)
{
    if (operation == "render.cancel")
        return cancelJob (state, job);
    // Marked retryable because waiting is enough. Past this line a result request concerns an
    // ended job, and one that did not succeed is described without a report.
    if (operation == "render.result" && job.status == kStatusRunning)
        return errorEnvelope ("busy", "$.params.jobId", "Generation is still running", true);
    return okEnvelope (describeJob (job, params, operation == "render.result", document));
}

} // namespace quillbeat::Automation
