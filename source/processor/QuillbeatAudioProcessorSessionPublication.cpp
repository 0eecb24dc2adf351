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
    const bool hasRate = isTimelineValid (timeline) && timeline.sampleRate > 0.0;
    out.outputSampleRate = hasRate ? static_cast<int> (std::trunc (timeline.sampleRate)) : kOutputRateWithoutTimeline;
    return out;
}

juce::String editStateDigest (const std::vector<BarCueOverride>& overrides, bool autoOptimize)
{
    return computeSettingsDigest (
        makeJsonObject ({{"overrides", writeCueOverrides (overrides)}, {"autoOptimize", autoOptimize}}));
}
} // namespace

void QuillbeatAudioProcessor::applyDocumentState ()
{
    const juce::ScopedLock sl (stateLock);
    if (documentId.isEmpty ())
        return;
    DocumentSnapshot current;
    ErrorInfo error;
    if (!documentService.getDocument (documentId, current, error))
        return;

    const bool valid = isTimelineValid (recordedTimeline);
    const auto timeline =
        valid ? std::make_shared<const ProjectTimeline> (static_cast<const ProjectTimeline&> (recordedTimeline))
              : std::shared_ptr<const ProjectTimeline> ();
    const auto sourceDigest =
        valid ? computeSettingsDigest (writeRecordedTimeline (recordedTimeline)) : juce::String ();

    DocumentSnapshot out;
    if (documentService.applyDesktopState (documentId, current.documentRevision,
                                           desktopSettingsFrom (settings, recordedTimeline), timeline, sourceDigest,
                                           editStateDigest (cueOverrides, fineTuneAutoOptimize), out, error))
        return;

    applySettingsToProcessor (current.settings);
    DiagnosticLog::instance ().add ("Document state rejected: " + error.code + " " + error.path, {});
}

void QuillbeatAudioProcessor::refreshOutputState ()
{
    const juce::ScopedLock sl (stateLock);
    if (!stateLoadInProgress && !documentApplyInProgress)
        applyDocumentState ();
    publishPlaybackSnapshot ();
}

void QuillbeatAudioProcessor::publishPlaybackSnapshot ()
{
    auto snapshot = std::make_unique<PlaybackSnapshot> ();
    snapshot->timeline = recordedTimeline;
    snapshot->timeline.buildLookupIndex ();
    snapshot->recordedAtMs = recordedTimeline.recordedAtMs;
    snapshot->barEventCount = recordedTimeline.barEventCount;
    snapshot->announce = settings.barCues;
    snapshot->timelineRevision = timelineRevision.load ();
    playbackSlot.publish (std::move (snapshot));
}
} // namespace quillbeat
