/*
 * Sends request envelopes through dispatchRequest and compares the JSON that comes back, whole
 * where the wire form matters. Jobs get into the table in two ways: addJob writes ready-made
 * records straight into state.jobs, while an accepted start goes through ScriptedJobOwner, whose
 * counters the test then moves by hand. The table learns of such moves when the job states are
 * refreshed, so a test changes the owner first and asks afterwards. The last test stands apart and
 * checks how local paths are cut out of text.
 */
#include "processor/automation/AutomationDispatch.h"

#include "processor/automation/AutomationJobOperations.h"
#include "processor/automation/DocumentOnlyOwner.h"
#include "processor/automation/JsonObject.h"
#include "processor/automation/LocalPathText.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::Automation;
using namespace quillbeat::testing;

namespace
{
// A real document with generations played by the test: starts hand out the next id, the progress is what
// the test sets, cancels are counted.
class ScriptedJobOwner final : public AutomationOwner
{
public:
    DocumentSnapshot getDocumentSnapshot () override { return documents.getDocumentSnapshot (); }
    bool applyAutomationSettingsPatch (std::int64_t expectedRevision, const juce::var& patch, DocumentSnapshot& out,
                                       ErrorInfo& error) override
    {
        return documents.applyAutomationSettingsPatch (expectedRevision, patch, out, error);
    }
    bool startAutomationJob (std::int64_t, int& generation, ErrorInfo& error) override
    {
        // Refuses before the counter moves, so a refused start uses up no generation number.
        if (!startsRenders)
            return setError (error, "render_unavailable", "$.documentId", "This owner renders nothing", 0);
        generation = ++progress.generationJobCounter;
        progress.automationJobId = generation;
        // A report left from an earlier generation would otherwise pass for the result of this
        // one.
        progress.automationJobResult = juce::var ();
        progress.generating = true;
        return true;
    }
    bool cancelAutomationJob (int generation, ErrorInfo& error) override
    {
        // Counted ahead of the check, so refused calls count too. A total of 1 after two cancel
        // requests therefore means that the second one never got here.
        ++cancels;
        if (generation != progress.generationJobCounter || !progress.generating)
            return setError (error, "cancel_too_late", "$.jobId", "Generation has completed or is no longer current",
                             1);
        // Retires the cancelled number: after generation 1 is cancelled the counter stands at 2,
        // and the next start hands out 3.
        ++progress.generationJobCounter;
        progress.generating = false;
        return true;
    }
    AutomationJobProgress getAutomationJobProgress () override { return progress; }

    // The generation thread finished the current generation, publishing the report or not.
    void finish (const juce::var& report)
    {
        // Takes the counter as it stands, so call this before the counter is moved on; an empty
        // report stands for a generation that ended without publishing.
        progress.lastFinishedJobId = progress.generationJobCounter;
        progress.generating = false;
        progress.automationJobResult = report;
    }

    DocumentOnlyOwner documents;
    // Refers to the string inside documents, which is declared above it and so is constructed
    // first.
    const juce::String& documentId = documents.documentId;
    AutomationJobProgress progress;
    // Off by default: a start that passes the dispatcher's own checks then comes back as
    // render_unavailable, which the limit tests read as "let through".
    bool startsRenders = false;
    int cancels = 0;
};

// A render report as publication stores it, with so many events.
juce::var renderReport (int events)
{
    // The events are named e0, e1 and so on by position, so the first event of a page shows the
    // offset it was cut at.
    juce::Array<juce::var> list;
    for (int i = 0; i < events; ++i)
        list.add (makeJsonObject ({{"eventId", "e" + juce::String (i)}}));
    // The byte count is text here and too large for 32 bits, so the paging test can see it come
    // out whole as a JSON number. Repeating "ab" 32 times gives the 64 digits of a SHA-256.
    const auto artifact = makeJsonObject ({{"artifactId", ""},
                                           {"path", "/cues/slot.wav"},
                                           {"sha256", juce::String::repeatedString ("ab", 32)},
                                           {"bytes", "9876543210"}});
    return makeJsonObject ({{"schemaVersion", "quillbeat.desktop-render-result/1"},
                            {"artifact", artifact},
                            {"counts", makeJsonObject ({{"expectedCues", events}})},
                            {"events", list}});
}

// The answers of render.start that come before a render is asked of the owner: reuse of a request id and the
// session limits, on a job table filled with real job records.
class RenderStartTest : public ::testing::Test
{
protected:
    RenderStartTest () : state (owner, std::chrono::milliseconds (20000)) {}

    // Bypasses the dispatcher and its limits. The job is of revision 1, the revision that start
    // asks for by default, so the same request id matches it unless the test changes one of the
    // two.
    AutomationJob& addJob (const juce::String& requestId, const juce::String& status, int events = 0)
    {
        AutomationJob job;
        job.jobId = "gui-job-" + juce::Uuid ().toString ();
        job.requestId = requestId;
        job.status = status;
        job.documentId = owner.documentId;
        job.documentRevision = 1;
        // Without events the job keeps its default report and adds nothing to the retained events.
        if (events > 0)
        {
            juce::Array<juce::var> list;
            // The elements stay empty values; the limit test needs their number, not their
            // content.
            list.resize (events);
            job.report = makeJsonObject ({{"schema", "quillbeat.desktop-render-result/1"}, {"events", list}});
        }
        // Yields a reference to the record in the table, not to the local copy, so a test can go
        // on to change the stored job.
        return state.jobs[job.jobId] = job;
    }

    // A valid envelope of that operation, with the members given added.
    juce::var ask (const juce::String& operation, const JsonMembers& members)
    {
        auto request = makeJsonObject ({{"schemaVersion", 1},
                                        {"operation", operation},
                                        {"requestId", "request"},
                                        {"instanceId", state.instanceId}});
        // Set after the defaults, so a member of the same name replaces the default: start puts
        // its own requestId over "request".
        for (const auto& [name, value] : members)
            request.getDynamicObject ()->setProperty (name, value);
        return dispatchRequest (state, request);
    }

    juce::var start (const juce::String& requestId, juce::int64 expectedRevision = 1)
    {
        return ask (
            "render.start",
            {{"requestId", requestId}, {"documentId", owner.documentId}, {"expectedRevision", expectedRevision}});
    }

    // A successful answer has no error member, and reading through the missing one gives an empty
    // string.
    static juce::String errorCode (const juce::var& answer) { return answer["error"]["code"].toString (); }

    // A job operation on that job with those params.
    juce::var onJob (const juce::String& operation, const juce::String& jobId, const JsonMembers& params = {})
    {
        // Job operations take their arguments inside params, whereas start puts its members at the
        // top of the envelope. The copy is needed because jobId is added in front.
        auto members = params;
        members.insert (members.begin (), {"jobId", jobId});
        return ask (operation, {{"params", makeJsonObject (members)}});
    }

    // The state is built from the owner, so the owner is declared first: it is constructed before
    // the state and destroyed after it.
    ScriptedJobOwner owner;
    AutomationBridgeState state;
};
} // namespace

// A repeated request is answered from the table even though the job has long ended. The answer
// carries the job's present status and, unlike that of a fresh start, no documentRevision.
TEST_F (RenderStartTest, TheSameRequestIdAndRevisionAnswersTheJobItStarted)
{
    const auto& job = addJob ("render-1", "succeeded");
    const auto answer = start ("render-1");
    EXPECT_EQ (toSingleLineJson (answer),
               R"({"ok": true, "result": {"jobId": ")" + job.jobId + R"(", "status": "succeeded", "reused": true}})");
    // Still one record, so the repeat started nothing.
    EXPECT_EQ (state.jobs.size (), 1u);
}

// A request id is bound to a document and a revision together. The first pair asks for revision 2
// where the job holds 1; the second asks for the right revision, but the stored job belongs to
// another document.
TEST_F (RenderStartTest, TheSameRequestIdForAnotherRevisionOrDocumentIsAConflict)
{
    addJob ("render-1", "running");
    auto& otherDocument = addJob ("render-2", "failed");
    // Keeps the form of a document id but can't equal the owner's, whose version 4 id has a 4
    // among its digits.
    otherDocument.documentId = "document." + juce::String::repeatedString ("0", 32);

    for (const auto& [requestId, revision] : {std::pair{"render-1", 2}, {"render-2", 1}})
    {
        SCOPED_TRACE (requestId);
        const auto answer = start (requestId, revision);
        EXPECT_EQ (toSingleLineJson (answer["error"]),
                   R"({"code": "request_conflict", "path": "$.requestId", "message": )"
                   R"("Request ID already names another frozen revision", "retryable": false, )"
                   R"("observedDocumentRevision": 0})");
    }
}

// Ended jobs keep their place in the table, so the limit counts records and not running work. The
// loop fills all places but one, the last addJob takes that one, and the next new request id is
// refused.
TEST_F (RenderStartTest, TheThirtyThirdJobIsRefusedEvenWhenEveryJobHasEnded)
{
    for (int i = 0; i < kMaxSessionJobs - 1; ++i)
        addJob ("render-" + juce::String (i), i % 2 == 0 ? "succeeded" : "cancelled");
    // With room left the request goes on to the owner's render, and its refusal comes back.
    EXPECT_EQ (errorCode (start ("one-more")), "render_unavailable");

    addJob ("render-31", "failed");
    // Also shows that the earlier render_unavailable left no record behind: a job stored under
    // "one-more" would have been answered as a reuse.
    const auto refused = start ("one-more");
    EXPECT_EQ (errorCode (refused), "resource_limit");
    EXPECT_EQ (refused["error"]["path"], juce::var ("$.requestId"));
    EXPECT_EQ (refused["error"]["message"], juce::var ("Standalone session job/report limit reached"));
    // A request id already in the table is still answered.
    EXPECT_EQ (start ("render-7")["result"]["reused"], juce::var (true));
}

// The limit is on the sum of events over the stored reports, not on a single one. Two halves reach
// the limit without passing it, so the next start still gets through to the owner.
TEST_F (RenderStartTest, ReportsHoldingMoreThanTheRetainedEventsStopNewJobs)
{
    addJob ("render-1", "succeeded", kMaxRetainedReportEvents / 2);
    addJob ("render-2", "succeeded", kMaxRetainedReportEvents / 2);
    EXPECT_EQ (errorCode (start ("render-3")), "render_unavailable");

    // One event more takes the sum past the limit. The id is free because the refused start above
    // stored no job.
    addJob ("render-3", "succeeded", 1);
    EXPECT_EQ (errorCode (start ("render-4")), "resource_limit");
}

// Compares against the same constants that the limit tests fill the table with, so the advertised
// numbers can't drift from the enforced ones.
TEST_F (RenderStartTest, CapabilitiesAdvertiseTheLimitsThatAreEnforced)
{
    const auto result = ask ("capabilities", {})["result"];
    EXPECT_EQ (result["maxSessionJobs"], juce::var (kMaxSessionJobs));
    EXPECT_EQ (result["maxRetainedReportEvents"], juce::var (kMaxRetainedReportEvents));
}

// Follows an accepted start into the table: the answer, the id, the owner's generation number and
// the settings digest must all be in step.
TEST_F (RenderStartTest, AnAcceptedStartAddsARunningJobOfTheRevisionItFroze)
{
    owner.startsRenders = true;
    const auto answer = start ("render-1");
    ASSERT_EQ (state.jobs.size (), 1u);
    const auto& job = state.jobs.begin ()->second;
    EXPECT_EQ (toSingleLineJson (answer), R"({"ok": true, "result": {"jobId": ")" + job.jobId +
                                              R"(", "status": "running", "reused": false, "documentRevision": 1}})");
    EXPECT_TRUE (job.jobId.startsWith ("gui-job-"));
    // Eight characters of "gui-job-" and the 32 hex digits of a UUID without hyphens.
    EXPECT_EQ (job.jobId.length (), 8 + 32);
    EXPECT_TRUE (job.jobId.substring (8).containsOnly ("0123456789abcdef"));
    EXPECT_EQ (job.requestId, "render-1");
    // The number the owner handed out, the first one its counter gives. Later refreshes compare
    // the job with the owner's progress by this number.
    EXPECT_EQ (job.generation, 1);
    EXPECT_EQ (job.settingsDigest, owner.getDocumentSnapshot ().settingsDigest);
    EXPECT_NE (makeAutomationJobId (), makeAutomationJobId ());
}

// Each case gets its own owner and state, starts generation 1, changes the owner through happen
// and then refreshes. The expected status follows from the counters, the presence of a report and
// the document's revision, so the same missing report can end as interrupted, failed or stale.
TEST_F (RenderStartTest, ARunningJobFollowsTheOwnersGenerationCounters)
{
    struct Case
    {
        const char* name;
        std::function<void (ScriptedJobOwner&)> happen;
        const char* status;
        const char* failureCode;
        const char* failurePath;
        const char* failureMessage;
    };
    const Case cases[] = {
        {"still rendering", [] (ScriptedJobOwner&) {}, "running", "", "", ""},
        {"finished, not yet settled", [] (ScriptedJobOwner& o) { o.progress.lastFinishedJobId = 0; }, "running", "", "",
         ""},
        {"published", [] (ScriptedJobOwner& o) { o.finish (renderReport (3)); }, "succeeded", "", "", ""},
        {"another generation started",
         [] (ScriptedJobOwner& o)
         {
             // Generation 1 ends and the counter goes on to 2, so the missing report is put down
             // to the newer generation and not to a failed render.
             o.finish ({});
             ++o.progress.generationJobCounter;
         },
         "interrupted", "generation_superseded", "$.jobId", "Another generation replaced this job"},
        {"ended without a report",
         [] (ScriptedJobOwner& o)
         {
             o.finish ({});
             // The owner's status text becomes the failure message. The path is replaced up to the
             // next blank, which leaves "(disk full)" readable.
             o.progress.statusText = "Render failed: cannot write /home/someone/cues/.render-1.wav (disk full)";
         },
         "failed", "render_failed", "$.jobId", "Render failed: cannot write [local path] (disk full)"},
        {"ended without a report after the document moved",
         [] (ScriptedJobOwner& o)
         {
             o.finish ({});
             DocumentSnapshot moved;
             ErrorInfo error;
             // Moves the document from revision 1 to 2 while the job is frozen at 1. The change
             // has to be a real one, since a patch that alters nothing leaves the revision alone.
             o.applyAutomationSettingsPatch (1, makeJsonObject ({{"rateStep", 2}}), moved, error);
         },
         "failed", "stale_document", "$.documentRevision",
         "The frozen result was discarded after the document changed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedJobOwner caseOwner;
        caseOwner.startsRenders = true;
        AutomationBridgeState caseState (caseOwner, std::chrono::milliseconds (20000));
        auto request = makeJsonObject ({{"schemaVersion", 1},
                                        {"operation", "render.start"},
                                        {"requestId", "r"},
                                        {"instanceId", caseState.instanceId},
                                        {"documentId", caseOwner.documentId},
                                        {"expectedRevision", 1}});
        // Stops the test if no job was started, because the code below takes the first record of
        // the table.
        ASSERT_EQ (dispatchRequest (caseState, request)["ok"], juce::var (true));
        c.happen (caseOwner);
        refreshJobStates (caseState);
        // A reference, so the checks after the second refresh see the record as that refresh left
        // it.
        const auto& job = caseState.jobs.begin ()->second;
        EXPECT_EQ (job.status, c.status);
        EXPECT_EQ (job.failure.code, c.failureCode);
        EXPECT_EQ (job.failure.path, c.failurePath);
        EXPECT_EQ (job.failure.message, c.failureMessage);
        // A final state stays, whatever the owner does next.
        ++caseOwner.progress.generationJobCounter;
        refreshJobStates (caseState);
        // The running cases are left out: the counter has just moved past their generation, so
        // they have no final state to keep.
        if (juce::String (c.status) != "running")
        {
            EXPECT_EQ (job.status, c.status);
        }
    }
}

// Reads one 250-event report through render.result and render.status with different offsets and
// limits. Each answer repeats the totals and the artifact, so a client can start from any page.
TEST_F (RenderStartTest, ASucceededJobHandsOutItsReportPageByPage)
{
    owner.startsRenders = true;
    const auto jobId = start ("render-1")["result"]["jobId"].toString ();
    // Asking for the result too early is an error, but one marked retryable; render.status answers
    // for the same job at the same moment.
    EXPECT_EQ (toSingleLineJson (onJob ("render.result", jobId)["error"]),
               R"({"code": "busy", "path": "$.params.jobId", "message": "Generation is still running", )"
               R"("retryable": true, "observedDocumentRevision": 0})");
    EXPECT_EQ (onJob ("render.status", jobId)["result"]["status"], juce::var ("running"));
    owner.finish (renderReport (250));

    struct Page
    {
        const char* operation;
        JsonMembers params;
        int first, count;
        // Left empty when no further page follows.
        juce::var nextOffset;
    };
    // A page ends at the last event: offset 200 with limit 100 gives 50 events and no next offset.
    // With no params the page is offset 0, limit 100. render.status hands out no events, so its
    // next offset is the offset asked for, 7 for 7, as long as events remain from there. An offset
    // of 300 is past the end and is echoed, not pulled back to 250.
    const Page pages[] = {{"render.result", {{"offset", 200}, {"limit", 100}}, 200, 50, {}},
                          {"render.result", {{"offset", 0}, {"limit", 100}}, 0, 100, 100},
                          {"render.result", {}, 0, 100, 100},
                          {"render.result", {{"offset", 250}}, 250, 0, {}},
                          {"render.status", {{"offset", 0}}, 0, 0, 0},
                          {"render.status", {{"offset", 7}, {"limit", 5}}, 7, 0, 7},
                          {"render.status", {{"offset", 300}}, 300, 0, {}}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE (juce::String (page.operation) + " " + juce::String (page.first));
        const auto result = onJob (page.operation, jobId, page.params)["result"];
        EXPECT_EQ (result["status"], juce::var ("succeeded"));
        const auto report = result["report"];
        const auto* events = report["events"].getArray ();
        ASSERT_NE (events, nullptr);
        ASSERT_EQ (events->size (), page.count);
        // An empty page has no first event to compare.
        if (page.count > 0)
        {
            EXPECT_EQ ((*events)[0]["eventId"], juce::var ("e" + juce::String (page.first)));
        }
        // The size of the whole report, whatever the page holds.
        EXPECT_EQ (report["eventCount"], juce::var (250));
        EXPECT_EQ (report["offset"], juce::var (page.first));
        EXPECT_TRUE (report["nextOffset"] == page.nextOffset) << toSingleLineJson (report["nextOffset"]);
        EXPECT_EQ (report["counts"]["expectedCues"], juce::var (250));
        // The artifact is rewritten on its way out: artifactId is dropped, bytes turns from text
        // into a number and verified is added.
        EXPECT_EQ (toSingleLineJson (result["artifact"]), R"({"path": "/cues/slot.wav", "sha256": ")" +
                                                              juce::String::repeatedString ("ab", 32) +
                                                              R"(", "bytes": 9876543210, "verified": true})");
    }
    // The job keeps the whole report.
    EXPECT_EQ (state.jobs.begin ()->second.report["events"].size (), 250);
}

// Cancels jobs in different states: running, already cancelled, refused by the owner, published
// and superseded. The owner's counters carry over from one part to the next, so the order of the
// steps matters.
TEST_F (RenderStartTest, ACancelStopsARunningJobOnceAndLeavesEndedJobsAlone)
{
    owner.startsRenders = true;
    const auto jobId = start ("render-1")["result"]["jobId"].toString ();
    EXPECT_EQ (toSingleLineJson (onJob ("render.cancel", jobId)["result"]),
               R"({"jobId": ")" + jobId + R"(", "status": "cancelled", "cancelRequested": true})");
    EXPECT_EQ (toSingleLineJson (onJob ("render.cancel", jobId)["result"]),
               R"({"jobId": ")" + jobId + R"(", "status": "cancelled", "cancelRequested": false})");
    // The second cancel was answered from the table without asking the owner again.
    EXPECT_EQ (owner.cancels, 1);
    const auto status = onJob ("render.status", jobId)["result"];
    EXPECT_EQ (status["status"], juce::var ("cancelled"));
    // A cancelled job ended as requested and so reports no failure.
    EXPECT_FALSE (status.hasProperty ("failure"));

    // The owner's refusal comes back and the job runs on until the refresh settles it.
    const auto second = start ("render-2", 1)["result"]["jobId"].toString ();
    owner.progress.generating = false;
    // The numbers so far are 1 for the first job, 2 after its cancel and 3 for this one, so the
    // last finished is set to 2. The refresh can't settle generation 3 yet, the cancel reaches the
    // owner, and the owner refuses because it is no longer generating.
    owner.progress.lastFinishedJobId = owner.progress.generationJobCounter - 1;
    EXPECT_EQ (onJob ("render.cancel", second)["error"]["code"], juce::var ("cancel_too_late"));
    EXPECT_EQ (state.jobs[second].status, "running");

    owner.progress.generating = true;
    // Takes the counter to 4, which leaves the second job, generation 3, superseded.
    const auto third = start ("render-3", 1)["result"]["jobId"].toString ();
    owner.finish (renderReport (1));
    // The report was there before the cancel, so the job counts as succeeded. This refusal comes
    // from the dispatcher, as its path $.params.jobId shows; the owner's own refusal names
    // $.jobId.
    EXPECT_EQ (toSingleLineJson (onJob ("render.cancel", third)["error"]),
               R"({"code": "cancel_too_late", "path": "$.params.jobId", "message": )"
               R"("The validated artifact has already been published", "retryable": false, )"
               R"("observedDocumentRevision": 0})");
    // A superseded job has ended without an artifact, so cancelling it is no error but simply
    // requests nothing.
    EXPECT_EQ (onJob ("render.cancel", second)["result"]["cancelRequested"], juce::var (false));
    EXPECT_EQ (onJob ("render.status", second)["result"]["failure"]["code"], juce::var ("generation_superseded"));
}

// An update answers with the same JSON that document.get gives afterwards, so a client needs no
// second read to learn the new revision.
TEST_F (RenderStartTest, SettingsUpdateAnswersTheDocumentItLeft)
{
    const auto changed =
        ask ("settings.update", {{"documentId", owner.documentId},
                                 {"expectedRevision", 1},
                                 {"params", makeJsonObject ({{"patch", makeJsonObject ({{"rateStep", 2}})}})}});
    EXPECT_EQ (changed["result"]["documentRevision"], juce::var (2));
    EXPECT_EQ (toSingleLineJson (changed["result"]),
               toSingleLineJson (ask ("document.get", {{"documentId", owner.documentId}})["result"]));
    // Both the revision and the params are wrong here; the conflict is what gets reported, with
    // the revision to read again.
    const auto conflict = ask ("settings.update", {{"documentId", owner.documentId}, {"expectedRevision", 1}});
    EXPECT_EQ (conflict["error"]["code"], juce::var ("revision_conflict"));
    EXPECT_EQ (conflict["error"]["observedDocumentRevision"], juce::var (2));
    // The revision is right this time, so the check reaches the params, where "settings" stands in
    // place of "patch".
    const auto extra = ask ("settings.update", {{"documentId", owner.documentId},
                                                {"expectedRevision", 2},
                                                {"params", makeJsonObject ({{"settings", juce::var ()}})}});
    EXPECT_EQ (toSingleLineJson (extra["error"]),
               R"({"code": "invalid_request", "path": "$.params", "message": "Expected patch", "retryable": false, )"
               R"("observedDocumentRevision": 0})");
}

// A path starts at a slash or tilde that doesn't follow a letter or digit, which spares "1/16" and
// "and/or". It runs to the next blank or quote: a colon doesn't end it, a closing bracket goes
// with it, and what follows a blank inside a path stays in the text.
TEST (LocalPathText, PathsInTextFromTheProcessorAreLeftOut)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Generation complete", "Generation complete"},
        {"Cannot open /home/a b/x.pak", "Cannot open [local path] b/x.pak"},
        {"Speech pack missing: ~/.config/Quillbeat/speech.pak", "Speech pack missing: [local path]"},
        {"file=\"/tmp/q/r.wav\" failed", "file=\"[local path]\" failed"},
        {"path=/var/x:/usr/y", "path=[local path]"},
        {"1/16 rate and/or 3/4", "1/16 rate and/or 3/4"},
        {"(/root/x) and [/srv/y]", "([local path] and [[local path]"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (withoutLocalPaths (text), expected) << text;
}
