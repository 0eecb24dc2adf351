// The session's timeline: adopted from a recording pass, an import or a saved state, reset, or cleared with
// the session's cue files, and whether it matches the engine's rate.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
// Replaces or drops the recorded timeline and brings everything derived from it into line.
// clearSession resets the session and then deletes its cue files; adoptTimeline swaps in a new
// timeline, adjusts cue edits and bar range to it, and publishes the result. Each replacement
// raises timelineRevision and recordedTimelineChanges, the latter being what makes
// currentPublishedTimeline rebuild its copy.
void QuillbeatAudioProcessor::clearSession ()
{
    const juce::ScopedLock sl (stateLock);
    DiagnosticLog::instance ().add ("Session cleared", {});
    generationActive.exchange (false);
    int slot = 0;
    juce::String path;
    {
        const juce::ScopedLock ol (outputLock);
        // Slot and path are noted now because resetSessionState sets cueSlotId to 0 and clears
        // output facts, and the deletion afterwards needs the old values.
        slot = cueSlotId;
        path = status.outputPath;
    }
    resetSessionState ();
    deleteOwnCueOutputs (slot, path);
}

void QuillbeatAudioProcessor::resetSessionState ()
{
    const juce::ScopedLock sl (stateLock);
    stopAudition ();
    generationCounter->fetch_add (1);
    {
        const juce::ScopedLock cl (captureLock);
        resetRecordPassCapture (recordCapture);
        recordPassActive = false;
        wasHostPlaying = false;
        recordPassActiveNotified = false;
    }

    timelineRevision.fetch_add (1);
    recordedTimeline = RecordedTimeline{};
    ++recordedTimelineChanges;

    publishedCues.clear ();
    cueOverrides.clear ();
    // Auto-optimise starts out on exactly when the rate step is the automatic one.
    fineTuneAutoOptimize = settings.announceRateStep == kAutomaticRateStep;
    cueSlotId = 0;
    loadedCueSlotId = 0;
    loadedCueSlotOwnerId.clear ();
    {
        const juce::ScopedLock ol (outputLock);
        clearOutputFacts (status);
        status.timelineSummary.clear ();
        status.barEventCount = 0;
        status.tempoChangeCount = 0;
        status.timeSigChangeCount = 0;
        status.hasTimeline = false;
    }
    player.setOutputReady (false);
    outputWavPath.clear ();

    clearThumbnail ();
    closeAndWait ("resetSessionState");
    // Published after the timeline, overrides and cue slot are cleared, so document and audio
    // thread receive the empty session.
    refreshOutputState ();
    scheduleCuePlanAnalysis ();
    setSessionState (SessionState::Idle, textExportMidiAdvice ());
}

// The order matters: the timeline is stored first, since migration and range clamping read it, and
// refreshOutputState comes last so that it publishes the adjusted values.
void QuillbeatAudioProcessor::adoptTimeline (const RecordedTimeline& timeline)
{
    const juce::ScopedLock sl (stateLock);
    timelineRevision.fetch_add (1);
    analysisCounter.fetch_add (1);
    clearClickTrack ();
    clearOutputPreview ();

    recordedTimeline = timeline;
    recordedTimeline.buildLookupIndex ();
    ++recordedTimelineChanges;
    copyTimelineIntoStatus ();
    if (isTimelineValid (recordedTimeline))
        migrateGridPlacements (cueOverrides, recordedTimeline, settings.announceRateStep);

    // The old range may not fit the new timeline. An enabled end bar of 80 becomes 32 when the new
    // one has 32 bars and the start lies no later.
    settings.barCues = normaliseBarRange (settings.barCues);
    copySettingsIntoStatus ();
    if (!stateLoadInProgress && fineTuneAutoOptimize)
        scheduleCuePlanAnalysis ();
    refreshOutputState ();
}

// Takes outputLock alone; the caller must already hold stateLock, which guards recordedTimeline.
void QuillbeatAudioProcessor::copyTimelineIntoStatus ()
{
    const juce::ScopedLock ol (outputLock);
    const auto& t = recordedTimeline;
    status.hasTimeline = isTimelineValid (t);
    status.timelineSummary = formatRecordingSummary (t);
    status.barEventCount = t.barEventCount;
    // The first entry is the starting tempo, not a change: three entries count as 2, and an empty
    // list gives 0 rather than -1. Time signatures are counted likewise.
    status.tempoChangeCount = juce::jmax (0, static_cast<int> (t.tempoChanges.size ()) - 1);
    status.timeSigChangeCount = juce::jmax (0, static_cast<int> (t.timeSigChanges.size ()) - 1);
    status.analysisStartBar = t.analysisStartBar;
    status.totalBars = t.totalBars;
    status.totalSamples = t.totalSamples;
    status.sampleRate = t.sampleRate;
    status.settings.speechVoicePack = settings.speechVoicePack;
}

// Before the engine is prepared there is no rate to compare with, so a valid timeline counts as
// matching.
bool QuillbeatAudioProcessor::timelineMatchesEngineRate ()
{
    const juce::ScopedLock sl (stateLock);
    return isTimelineValid (recordedTimeline) &&
           (!isPrepared || isSameSampleRate (recordedTimeline.sampleRate, engineSampleRate));
}

bool QuillbeatAudioProcessor::hasTimeline ()
{
    const juce::ScopedLock sl (stateLock);
    return isTimelineValid (recordedTimeline);
}
} // namespace quillbeat
