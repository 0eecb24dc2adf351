/*
 * Takes a parsed request through a fixed chain of checks to one answer envelope. Envelope shape,
 * instance id and operation name are judged first; then the running jobs are brought up to date
 * and one document snapshot is taken, which the later steps share. Capabilities needs no further
 * identification, status, result and cancel find their job by its id, and the remaining operations
 * must name the current document. Mutations go to the owner, which has the last word on the
 * revision, and its errors go back to the client as they are.
 */
#include "processor/automation/AutomationDispatch.h"

#include "processor/automation/AutomationEnvelope.h"
#include "processor/automation/AutomationJobOperations.h"
#include "processor/automation/DocumentJson.h"
#include "processor/automation/JsonObject.h"

#include <algorithm>
#include <iterator>

namespace quillbeat::Automation
{

namespace
{
// The operations this bridge serves; capabilities advertise exactly these.
constexpr const char* kServedOperations[] = {"capabilities", "document.get",  "settings.get",  "settings.update",
                                             "render.start", "render.status", "render.result", "render.cancel"};

bool isServed (const juce::String& operation)
{
    return std::any_of (std::begin (kServedOperations), std::end (kServedOperations),
                        [&operation] (const char* name) { return operation == name; });
}

// An unknown name answers as unknown before any member is judged by what a known operation would need.
juce::var notServed (const juce::String& operation)
{
    // Only the message depends on the prefix: "render.pause" gets the short text, "document.save"
    // the longer one, both with the same code and path.
    if (operation.startsWith ("render."))
        return errorEnvelope ("unsupported_operation", "$.operation", "Unsupported operation");
    return errorEnvelope ("unsupported_operation", "$.operation", "Operation is not provided by the standalone bridge");
}

// Judges only the shape that all operations share. The types of instanceId, documentId,
// expectedRevision and params are left to later checks, which have their own error codes. A
// missing member reads as a void var and so fails the type tests below.
bool isValidEnvelope (const juce::var& request)
{
    if (!hasOnlyKeys (request, {"schemaVersion", "operation", "requestId", "instanceId", "documentId",
                                "expectedRevision", "params"}))
        return false;
    const auto schemaVersion = request["schemaVersion"];
    const auto& requestId = request["requestId"];
    // Counted in characters, not bytes: 128 pass, 129 do not.
    const auto requestIdLength = requestId.toString ().length ();
    return isJsonInteger (schemaVersion) && static_cast<juce::int64> (schemaVersion) == 1 &&
           request["operation"].isString () && requestId.isString () && requestIdLength >= 1 &&
           requestIdLength <= kMaxRequestIdLength;
}

bool isEmptyObject (const juce::var& value)
{
    return hasOnlyKeys (value, {});
}

juce::var capabilities (const AutomationBridgeState& state, const DocumentSnapshot& document)
{
    // Built from the same table that isServed searches, so the advertised list and the accepted
    // names cannot drift apart.
    juce::Array<juce::var> operations;
    for (const auto* name : kServedOperations)
        operations.add (name);
    return makeJsonObject ({{"instanceId", state.instanceId},
                            {"kind", "standalone"},
                            {"documentId", document.documentId},
                            {"operations", operations},
                            {"guiBridge", true},
                            {"outputPathPolicy", "managed_application_cache"},
                            {"jobPersistence", "owner_lifetime"},
                            {"maxSessionJobs", kMaxSessionJobs},
                            {"maxRetainedReportEvents", kMaxRetainedReportEvents},
                            {"mcp", false}});
}

// An absent member is in range; a present one must be an integer-typed number inside it.
bool paginationInRange (const juce::var& params, const char* name, int lowest, int highest, juce::var& refusal)
{
    if (!params.hasProperty (name))
        return true;
    const auto& value = params[name];
    if (isJsonInteger (value) && static_cast<juce::int64> (value) >= lowest &&
        static_cast<juce::int64> (value) <= highest)
        return true;
    refusal = errorEnvelope ("invalid_request", "$.params." + juce::String (name), "Pagination is out of range");
    return false;
}

juce::var dispatchJobOperation (AutomationBridgeState& state, const juce::String& operation, const juce::var& params,
                                const DocumentSnapshot& document)
{
    // All three job operations accept the pagination members, and a bad value is refused even for
    // a cancel, which does not use them. The request's documentId is not looked at, so a job stays
    // reachable after the document has changed.
    if (!hasOnlyKeys (params, {"jobId", "offset", "limit"}) || !params["jobId"].isString ())
        return errorEnvelope ("invalid_request", "$.params", "Expected jobId and optional pagination");
    juce::var refusal;
    // Offset may be 0 to 100000 and limit 1 to 1000. When both are out of range, the offset's
    // refusal is the answer.
    if (!paginationInRange (params, "offset", 0, kMaxReportOffset, refusal) ||
        !paginationInRange (params, "limit", 1, kMaxReportPageSize, refusal))
        return refusal;
    const auto job = state.jobs.find (params["jobId"].toString ());
    if (job == state.jobs.end ())
        return errorEnvelope ("job_not_found", "$.params.jobId", "Job does not belong to this instance");
    return answerJobOperation (state, operation, job->second, params, document);
}

juce::var updateSettings (AutomationBridgeState& state, std::int64_t expectedRevision, const juce::var& params)
{
    if (!hasOnlyKeys (params, {"patch"}))
        return errorEnvelope ("invalid_request", "$.params", "Expected patch");
    DocumentSnapshot updated;
    ErrorInfo error;
    // The answer must come from updated: the snapshot taken at the start of the request predates
    // the patch.
    if (!state.owner->applyAutomationSettingsPatch (expectedRevision, params["patch"], updated, error))
        return errorEnvelope (error);
    return okEnvelope (documentToVar (updated));
}

juce::var dispatchDocumentOperation (AutomationBridgeState& state, const juce::var& request,
                                     const juce::String& operation, const juce::var& params,
                                     const DocumentSnapshot& document)
{
    const auto& documentId = request["documentId"];
    // The empty test comes first because an empty documentId in the request would otherwise match
    // a document that has no id.
    if (document.documentId.isEmpty () || !documentId.isString () || documentId.toString () != document.documentId)
        return errorEnvelope ("document_not_found", "$.documentId", "Explicit current documentId is required");

    if (operation == "document.get" || operation == "settings.get")
    {
        // Presence alone is refused, so even a null expectedRevision fails a read.
        if (!isEmptyObject (params) || request.hasProperty ("expectedRevision"))
            return errorEnvelope ("invalid_request", "$", "Read operations do not accept revisions or parameters");
        return okEnvelope (documentToVar (document));
    }

    const auto& expectedRevision = request["expectedRevision"];
    // Refuses a missing revision, 0, and 2.0, which is a double. The value is not compared with
    // the current revision here: that would turn away a repeated render.start whose document has
    // since moved on, which startRenderJob answers with the existing job.
    if (!isJsonInteger (expectedRevision) || static_cast<juce::int64> (expectedRevision) < 1)
        return errorEnvelope ("invalid_revision", "$.expectedRevision", "Mutation requires positive document revision");
    const auto revision = static_cast<juce::int64> (expectedRevision);
    if (operation == "settings.update")
        return updateSettings (state, revision, params);
    // Reached by elimination, so render.start is whatever is left. A new name in kServedOperations
    // needs its own branch before this line, or it would start a render.
    return startRenderJob (state, request, revision, params, document);
}
} // namespace

juce::var dispatchRequest (AutomationBridgeState& state, const juce::var& request)
{
    if (!isValidEnvelope (request))
        return errorEnvelope ("invalid_request", "$", "Invalid standalone request envelope");
    const auto& instanceId = request["instanceId"];
    if (!instanceId.isString () || instanceId.toString () != state.instanceId)
        return errorEnvelope ("unsupported_instance", "$.instanceId", "Explicit standalone instanceId is required");

    const auto operation = request["operation"].toString ();
    if (!isServed (operation))
        return notServed (operation);

    // Must run before the operation. A render.start launches a new generation and a
    // settings.update can move the revision, and refreshJob judges by both; a job that has already
    // finished has to be settled against the values from before.
    refreshJobStates (state);
    // Absent params count as an empty object, while an explicit null stays void and is refused by
    // hasOnlyKeys.
    const auto params = request.hasProperty ("params") ? request["params"] : juce::var (new juce::DynamicObject ());
    const auto document = state.owner->getDocumentSnapshot ();

    if (operation == "capabilities")
    {
        if (!isEmptyObject (params))
            return errorEnvelope ("invalid_request", "$.params", "Expected empty params");
        return okEnvelope (capabilities (state, document));
    }
    // render.start goes the other way because it has no job id yet and needs the document and
    // revision checks.
    if (operation.startsWith ("render.") && operation != "render.start")
        return dispatchJobOperation (state, operation, params, document);
    return dispatchDocumentOperation (state, request, operation, params, document);
}

} // namespace quillbeat::Automation
