#include "processor/automation/AutomationDispatch.h"

#include "processor/automation/DocumentOnlyOwner.h"
#include "processor/automation/JsonObject.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::Automation;
using namespace quillbeat::testing;

namespace
{
// The answers of render.start that come before a render is asked of the owner: reuse of a request id and the
// session limits, on a job table filled with real job records.
class RenderStartTest : public ::testing::Test
{
protected:
    RenderStartTest () : state (owner, std::chrono::milliseconds (20000)) {}

    AutomationJob& addJob (const juce::String& requestId, const juce::String& status, int events = 0)
    {
        AutomationJob job;
        job.jobId = "gui-job-" + juce::Uuid ().toString ();
        job.requestId = requestId;
        job.status = status;
        job.documentId = owner.documentId;
        job.documentRevision = 1;
        if (events > 0)
        {
            juce::Array<juce::var> list;
            list.resize (events);
            job.report = makeJsonObject ({{"schema", "quillbeat.desktop-render-result/1"}, {"events", list}});
        }
        return state.jobs[job.jobId] = job;
    }

    // A valid envelope of that operation, with the members given added.
    juce::var ask (const juce::String& operation, const JsonMembers& members)
    {
        auto request = makeJsonObject ({{"schemaVersion", 1},
                                        {"operation", operation},
                                        {"requestId", "request"},
                                        {"instanceId", state.instanceId}});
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

    static juce::String errorCode (const juce::var& answer) { return answer["error"]["code"].toString (); }

    DocumentOnlyOwner owner;
    AutomationBridgeState state;
};
} // namespace

TEST_F (RenderStartTest, TheSameRequestIdAndRevisionAnswersTheJobItStarted)
{
    const auto& job = addJob ("render-1", "succeeded");
    const auto answer = start ("render-1");
    EXPECT_EQ (toSingleLineJson (answer),
               R"({"ok": true, "result": {"jobId": ")" + job.jobId + R"(", "status": "succeeded", "reused": true}})");
    EXPECT_EQ (state.jobs.size (), 1u);
}

TEST_F (RenderStartTest, TheSameRequestIdForAnotherRevisionOrDocumentIsAConflict)
{
    addJob ("render-1", "running");
    auto& otherDocument = addJob ("render-2", "failed");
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

TEST_F (RenderStartTest, TheThirtyThirdJobIsRefusedEvenWhenEveryJobHasEnded)
{
    for (int i = 0; i < kMaxSessionJobs - 1; ++i)
        addJob ("render-" + juce::String (i), i % 2 == 0 ? "succeeded" : "cancelled");
    // With room left the request goes on to the render, which this bridge does not reach yet.
    EXPECT_EQ (errorCode (start ("one-more")), "unsupported_operation");

    addJob ("render-31", "failed");
    const auto refused = start ("one-more");
    EXPECT_EQ (errorCode (refused), "resource_limit");
    EXPECT_EQ (refused["error"]["path"], juce::var ("$.requestId"));
    EXPECT_EQ (refused["error"]["message"], juce::var ("Standalone session job/report limit reached"));
    // A request id already in the table is still answered.
    EXPECT_EQ (start ("render-7")["result"]["reused"], juce::var (true));
}

TEST_F (RenderStartTest, ReportsHoldingMoreThanTheRetainedEventsStopNewJobs)
{
    addJob ("render-1", "succeeded", kMaxRetainedReportEvents / 2);
    addJob ("render-2", "succeeded", kMaxRetainedReportEvents / 2);
    EXPECT_EQ (errorCode (start ("render-3")), "unsupported_operation");

    addJob ("render-3", "succeeded", 1);
    EXPECT_EQ (errorCode (start ("render-4")), "resource_limit");
}

TEST_F (RenderStartTest, CapabilitiesAdvertiseTheLimitsThatAreEnforced)
{
    const auto result = ask ("capabilities", {})["result"];
    EXPECT_EQ (result["maxSessionJobs"], juce::var (kMaxSessionJobs));
    EXPECT_EQ (result["maxRetainedReportEvents"], juce::var (kMaxRetainedReportEvents));
}

TEST_F (RenderStartTest, AJobOperationOnAKnownJobSaysWhatIsNotServed)
{
    const auto& job = addJob ("render-1", "succeeded", 3);
    const juce::String notProvided = "Operation is not provided by the standalone bridge";
    for (const auto& [operation, message] : {std::pair{"render.status", notProvided},
                                             {"render.result", notProvided},
                                             {"render.cancel", notProvided},
                                             {"render.delete", juce::String ("Unsupported operation")}})
    {
        SCOPED_TRACE (operation);
        const auto error = ask (operation, {{"params", makeJsonObject ({{"jobId", job.jobId}})}})["error"];
        EXPECT_EQ (error["code"], juce::var ("unsupported_operation"));
        EXPECT_EQ (error["path"], juce::var ("$.operation"));
        EXPECT_EQ (error["message"], juce::var (message));
    }
}
