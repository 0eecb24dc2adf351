// The session published to its two readers after every change: the settings document, which follows the
// processor's own state (the master copy), and the audio thread's playback snapshot.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "processor/VoicePackIds.h"
#include "processor/automation/JsonDigest.h"
#include "processor/automation/JsonObject.h"
#include "timeline/TimelineServices.h"

#include <cmath>

namespace quillbeat
{
namespace
{
// Pushes the processor's settings, timeline and cue edits out to the document and the audio
// thread. refreshOutputState is the entry point: it first brings the document up to date through
// applyDocumentState, unless a state load or a document change is under way, then publishes a
// fresh playback snapshot. Both steps draw on currentPublishedTimeline, which caches an indexed
// copy and its digest until recordedTimelineChanges moves on.
constexpr int kOutputRateWithoutTimeline = 48000;

AutomationSettings desktopSettingsFrom (const GenerationSettings& s, const RecordedTimeline& timeline)
{
    AutomationSettings out;
    out.announceBars = s.barCues.announceBars;
    out.cardinal = s.barCues.useCardinalBarReading;
    out.readingMode = s.barReadingMode;
    out.language = s.announcementLanguage;
    out.voicePackId = voicePackIdForIndex (s.speechVoicePack);
    out.rateStep = s.announceRateStep;
    out.announceTempo = s.announceTempoPreview;
    out.announceTimeSignature = s.announceTimeSigPreview;
    out.desktop = DesktopSettings{s.barCues.useCustomStartBar, s.barCues.useCustomEndBar, s.barCues.customStartBar,
                                  s.barCues.customEndBar};
    // The rate needs both a valid timeline and a positive value. A recorded 44100.0 gives 44100, a
    // fraction is cut off, and without a usable timeline the result is 48000.
    const bool hasRate = isTimelineValid (timeline) && timeline.sampleRate > 0.0;
    out.outputSampleRate = hasRate ? static_cast<int> (std::trunc (timeline.sampleRate)) : kOutputRateWithoutTimeline;
    return out;
}

// Reduces the cue edits to one string, so the document can notice a changed override or
// auto-optimise flag without holding the edits themselves.
juce::String editStateDigest (const std::vector<BarCueOverride>& overrides, bool autoOptimize)
{
    return computeSettingsDigest (
        makeJsonObject ({{"overrides", writeCueOverrides (overrides)}, {"autoOptimize", autoOptimize}}));
}
} // namespace

// The cache is valid while its change count equals recordedTimelineChanges, so code that replaces
// recordedTimeline must also raise that count or readers keep getting the old copy. The returned
// reference points at a member: use it under stateLock.
const QuillbeatAudioProcessor::PublishedTimeline& QuillbeatAudioProcessor::currentPublishedTimeline ()
{
    const juce::ScopedLock sl (stateLock);
    if (publishedTimeline.changes == recordedTimelineChanges)
        return publishedTimeline;

    // Copied and indexed once per timeline: the document and every playback snapshot share this one.
    auto indexed = std::make_shared<ProjectTimeline> (static_cast<const ProjectTimeline&> (recordedTimeline));
    // The index is built while this copy is still private, before others can share it.
    indexed->buildLookupIndex ();
    const bool valid = isTimelineValid (recordedTimeline);
    // An invalid timeline gets an empty digest, matching the null timeline that applyDocumentState
    // passes for it.
    publishedTimeline = {recordedTimelineChanges, std::move (indexed),
                         valid ? computeSettingsDigest (writeRecordedTimeline (recordedTimeline)) : juce::String ()};
    return publishedTimeline;
}

// Reads the current revision first and applies the state against it, all under stateLock. With no
// document id, or an unknown one, nothing happens.
void QuillbeatAudioProcessor::applyDocumentState ()
{
    const juce::ScopedLock sl (stateLock);
    if (documentId.isEmpty ())
        return;
    DocumentSnapshot current;
    ErrorInfo error;
    if (!documentService.getDocument (documentId, current, error))
        return;

    const auto& published = currentPublishedTimeline ();
    const bool valid = isTimelineValid (recordedTimeline);
    DocumentSnapshot out;
    if (documentService.applyDesktopState (documentId, current.documentRevision,
                                           desktopSettingsFrom (settings, recordedTimeline),
                                           valid ? published.timeline : nullptr, published.sourceDigest,
                                           editStateDigest (cueOverrides, fineTuneAutoOptimize), out, error))
        return;

    // After a rejection the processor takes back the document's settings, so the two do not drift
    // apart.
    applySettingsToProcessor (current.settings);
    DiagnosticLog::instance ().add ("Document state rejected: " + error.code + " " + error.path, {});
}

void QuillbeatAudioProcessor::refreshOutputState ()
{
    const juce::ScopedLock sl (stateLock);
    // While a patch is being applied the document is the source, and writing back would be
    // circular. The playback snapshot below is published in either case.
    if (!stateLoadInProgress && !documentApplyInProgress)
        applyDocumentState ();
    publishPlaybackSnapshot ();
}

void QuillbeatAudioProcessor::publishPlaybackSnapshot ()
{
    const juce::ScopedLock sl (stateLock);
    auto snapshot = std::make_unique<PlaybackSnapshot> ();
    // A copy of its own, for the audio thread reads it; it shares the published lookup index.
    snapshot->timeline = *currentPublishedTimeline ().timeline;
    snapshot->recordedAtMs = recordedTimeline.recordedAtMs;
    snapshot->barEventCount = recordedTimeline.barEventCount;
    snapshot->announce = settings.barCues;
    snapshot->timelineRevision = timelineRevision.load ();
    playbackSlot.publish (std::move (snapshot));
}
} // namespace quillbeat
