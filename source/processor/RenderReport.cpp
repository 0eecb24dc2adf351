/*
 * Turns the outcome of one cue render into a single JSON tree. buildRenderReport converts the
 * events one by one through eventToVar, gathers the artifact and count objects, and nests them
 * under the revisions and settings of the frozen document. The functions only read their arguments
 * and keep no state, so the result depends on what the caller passes in.
 */
#include "processor/RenderReport.h"

#include "processor/automation/AutomationSettings.h"
#include "processor/automation/JsonObject.h"

namespace quillbeat
{
namespace
{
// A JSON number is commonly read as a double, which is exact only up to 2^53: 9007199254740993
// would come back as 9007199254740992. As text it survives.
juce::String decimal (int64_t value)
{
    return juce::String (value);
}

// 0 gives "bar" and 2 gives "tempo"; "meter" is the fallback for 1 and for any other value.
juce::String kindText (int32_t kind)
{
    if (kind == 0)
        return "bar";
    return kind == 2 ? "tempo" : "meter";
}

// A cue still pending when the report is written did not make it into the track.
juce::String statusText (CueRenderStatus status)
{
    return status == CueRenderStatus::pending ? juce::String ("failed") : cueRenderStatusWord (status);
}

juce::var eventToVar (const juce::String& documentId, const CueRenderEvent& e)
{
    const auto kind = kindText (e.kind);
    // Document "d1", bar 12 and kind 2 give "d1:12:tempo". The id tells events apart only while a
    // bar has at most one event of a kind.
    return makeJsonObject ({{"eventId", documentId + ":" + juce::String (e.projectBar) + ":" + kind},
                            {"projectBar", e.projectBar},
                            {"kind", kind},
                            {"text", e.text},
                            {"status", statusText (e.status)},
                            {"reason", e.reason},
                            {"preferredStartSample", decimal (e.preferredStartSample)},
                            {"solvedStartSample", decimal (e.solvedStartSample)},
                            {"actualStartSample", decimal (e.actualStartSample)},
                            {"endSample", decimal (e.endSample)},
                            {"naturalDurationSamples", decimal (e.naturalDurationSamples)},
                            {"effectiveRateStep", e.effectiveRateStep},
                            {"stretchRatio", e.stretchRatio}});
}

// juce::var takes signed 64-bit integers but has no unsigned constructor, hence the cast. Unlike
// the values sent through decimal, counts appear as JSON numbers.
juce::var count (uint64_t value)
{
    return static_cast<juce::int64> (value);
}
} // namespace

juce::var buildRenderReport (const DocumentSnapshot& frozen, const CueRenderReport& report,
                             const AutomationArtifacts::ArtifactReceipt& receipt, const juce::String& outputPath,
                             double sampleRate)
{
    // Keeps the order of the report; without events the key is still written, with an empty array.
    juce::Array<juce::var> events;
    for (const auto& event : report.events)
        events.add (eventToVar (frozen.documentId, event));

    // Bit depth and channel count are constants here, not read from the file, so they have to
    // change together with the format that is rendered.
    const auto artifact = makeJsonObject ({{"artifactId", receipt.artifactId},
                                           {"path", outputPath},
                                           {"sha256", receipt.sha256},
                                           {"bytes", decimal (receipt.bytes)},
                                           {"sampleRate", sampleRate},
                                           {"sampleCount", decimal (report.sampleCount)},
                                           {"bitDepth", 16},
                                           {"channels", 1}});
    // Copied from the report, not recounted from the events: a pending cue that statusText shows
    // as "failed" does not raise failedCues here.
    const auto counts = makeJsonObject ({{"expectedCues", count (report.expectedCues)},
                                         {"emittedCues", count (report.emittedCues)},
                                         {"excludedCues", count (report.excludedCues)},
                                         {"unfitCues", count (report.unfitCues)},
                                         {"failedCues", count (report.failedCues)}});

    return makeJsonObject ({{"schemaVersion", kRenderReportSchema},
                            {"documentId", frozen.documentId},
                            {"documentRevision", decimal (frozen.documentRevision)},
                            {"timelineRevision", decimal (frozen.timelineRevision)},
                            {"settingsRevision", decimal (frozen.settingsRevision)},
                            {"settingsDigest", frozen.settingsDigest},
                            {"effectiveSettings", settingsToVar (frozen.settings)},
                            {"verified", report.verified},
                            {"humanListening", "not_performed"},
                            {"verificationScope", "production_layout_physical_wav_and_full_decode"},
                            {"artifact", artifact},
                            {"counts", counts},
                            {"events", events}});
}
} // namespace quillbeat
