/*
 * Turns a document snapshot into the ordered JSON object that answers a caller, with its settings
 * and timeline nested inside. Nothing is checked or hashed here: the digests are copied from the
 * snapshot as stored, and the order of the listed members becomes the order of the keys.
 */
#include "processor/automation/DocumentJson.h"

#include "processor/automation/JsonObject.h"

namespace quillbeat
{

namespace
{
juce::var timelineToVar (const DocumentSnapshot& document)
{
    // Without a timeline the result is a void var, so the "timeline" key is still present and its
    // value is null.
    if (document.projectTimeline == nullptr)
        return {};
    const auto& t = *document.projectTimeline;
    return makeJsonObject ({{"kind", "legacy-midi-host"},
                            {"contentHash", document.timelineDigest},
                            {"referenceSampleRate", t.sampleRate},
                            {"barCount", t.totalBars},
                            {"analysisStartBar", t.analysisStartBar},
                            {"analysisStartSample", juce::String (t.analysisStartSample)},
                            {"totalSamples", juce::String (t.totalSamples)}});
}

// On 64-bit Linux std::int64_t is long while juce::int64 is long long, and juce::var has no
// constructor for long; the cast picks the 64-bit integer one.
juce::var revision (std::int64_t value)
{
    return static_cast<juce::int64> (value);
}
} // namespace

juce::var documentToVar (const DocumentSnapshot& document)
{
    // "dirty" is worked out at this moment from two counters: document revision 5 with saved
    // revision 4 gives true.
    return makeJsonObject ({{"documentId", document.documentId},
                            {"documentRevision", revision (document.documentRevision)},
                            {"timelineRevision", revision (document.timelineRevision)},
                            {"settingsRevision", revision (document.settingsRevision)},
                            {"savedRevision", revision (document.savedRevision)},
                            {"dirty", document.isDirty ()},
                            {"requestedSettings", settingsToVar (document.settings)},
                            {"effectiveSettings", settingsToVar (document.settings)},
                            {"settingsDigest", document.settingsDigest},
                            {"timeline", timelineToVar (document)},
                            {"effectiveRenderRange", juce::var ()}});
}

} // namespace quillbeat
