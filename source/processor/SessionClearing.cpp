// Replacing, resetting and clearing what the session holds, and publishing the result to the audio thread
// and the document.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "processor/MessageThread.h"
#include "speech/CueFiles.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// Callers hold outputLock while they pass status. The serial is raised, not reset, so its value
// differs after each clearing.
void clearOutputFacts (ProcessorStatusSnapshot& s)
{
    s.outputPath.clear ();
    s.outputMaxProjectBar = 0;
    s.emittedCueCount = 0;
    s.outputAvailable = false;
    s.rateMismatch = false;
    s.hasWaveform = false;
    s.waveformLoading = false;
    ++s.thumbnailSerial;
}
} // namespace

// Ends the session and deletes its cue output. Slot and path are copied first because
// resetSessionState empties both, and the deletion comes last, after the reset has closed the
// loaded output through closeAndWait.
void QuillbeatAudioProcessor::clearSession ()
{
    const juce::ScopedLock sl (stateLock);
    DiagnosticLog::instance ().add ("Session cleared", {});
    generationActive.exchange (false);
    int slot = 0;
    juce::String path;
    {
        const juce::ScopedLock ol (outputLock);
        slot = cueSlotId;
        path = status.outputPath;
    }
    resetSessionState ();
    deleteOwnCueOutputs (slot, path);
}

// Empties the session but leaves files alone. It takes stateLock again under clearSession, which
// works because juce::CriticalSection is re-entrant. captureLock and outputLock are each taken
// inside stateLock and released before the next step, so neither is held during closeAndWait.
void QuillbeatAudioProcessor::resetSessionState ()
{
    const juce::ScopedLock sl (stateLock);
    stopAudition ();
    // Has to precede clearThumbnail below: off the message thread that call remembers the current
    // count and drops its work if the count has moved on.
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

    publishedCues.clear ();
    cueOverrides.clear ();
    // Auto-optimise is on again exactly when the announcement rate setting is the automatic step.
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
    outputReady = false;
    outputWavPath.clear ();

    clearThumbnail ();
    closeAndWait ("resetSessionState");
    // Publishes the now empty timeline, so the playback snapshot no longer carries the old bars.
    refreshOutputState ();
    scheduleCuePlanAnalysis ();
    setSessionState (SessionState::Idle, textExportMidiAdvice ());
}

// Replaces the timeline and drops the output made from the old one. The preview is cleared before
// the new timeline is stored; lookup index, status, cue overrides and bar range then follow from
// the new data, and refreshOutputState publishes the finished result last.
void QuillbeatAudioProcessor::adoptTimeline (const RecordedTimeline& timeline)
{
    const juce::ScopedLock sl (stateLock);
    timelineRevision.fetch_add (1);
    analysisCounter.fetch_add (1);
    clearClickTrack ();
    clearOutputPreview ();

    recordedTimeline = timeline;
    recordedTimeline.buildLookupIndex ();
    copyTimelineIntoStatus ();
    // Moves the cue overrides to the new timeline's grid; an invalid timeline leaves them
    // untouched.
    if (isTimelineValid (recordedTimeline))
        migrateGridPlacements (cueOverrides, recordedTimeline, settings.announceRateStep);

    // The range is normalised before the settings are copied, so status and the published snapshot
    // show the corrected bars.
    settings.barCues = normaliseBarRange (settings.barCues);
    copySettingsIntoStatus ();
    if (!stateLoadInProgress && fineTuneAutoOptimize)
        scheduleCuePlanAnalysis ();
    refreshOutputState ();
}

// Reads recordedTimeline and settings, so the caller holds stateLock; outputLock guards only the
// status being written.
void QuillbeatAudioProcessor::copyTimelineIntoStatus ()
{
    const juce::ScopedLock ol (outputLock);
    const auto& t = recordedTimeline;
    status.hasTimeline = isTimelineValid (t);
    status.timelineSummary = formatRecordingSummary (t);
    status.barEventCount = t.barEventCount;
    // The first entry is not counted as a change: three entries give 2. The cast comes before the
    // subtraction so that an empty list gives -1, which jmax lifts to 0, instead of wrapping
    // around as unsigned.
    status.tempoChangeCount = juce::jmax (0, static_cast<int> (t.tempoChanges.size ()) - 1);
    status.timeSigChangeCount = juce::jmax (0, static_cast<int> (t.timeSigChanges.size ()) - 1);
    status.analysisStartBar = t.analysisStartBar;
    status.totalBars = t.totalBars;
    status.totalSamples = t.totalSamples;
    status.sampleRate = t.sampleRate;
    status.settings.speechVoicePack = settings.speechVoicePack;
}

// Drops the loaded output but keeps timeline, cue slot and files. The counter is raised first, so
// thumbnail work posted under the old count is discarded.
void QuillbeatAudioProcessor::clearOutputPreview ()
{
    const juce::ScopedLock sl (stateLock);
    generationCounter->fetch_add (1);
    outputReady = false;
    standalonePlaying = false;
    outputWavPath.clear ();
    loadedOutputSampleRate = 0.0;
    {
        const juce::ScopedLock ol (outputLock);
        clearOutputFacts (status);
        // Ready needs an output, so it falls back to Recorded when a valid timeline remains; other
        // states stay as they are.
        if (isTimelineValid (recordedTimeline) && status.sessionState == SessionState::Ready)
            status.sessionState = SessionState::Recorded;
    }
    clearThumbnail ();
    closeAndWait ("clearOutputPreview");
}

// Clears directly on the message thread and otherwise posts itself there, so callers on other
// threads must not expect the thumbnail to be empty on return.
void QuillbeatAudioProcessor::clearThumbnail ()
{
    if (isOnMessageThread ())
    {
        const juce::ScopedLock sl (stateLock);
        const juce::ScopedLock ol (outputLock);
        thumbnail.clear ();
        thumbnailCache.clear ();
        return;
    }
    const auto counter = generationCounter->load ();
    postToMessageThread (
        [this, counter]
        {
            // Posted at count 7 and run at count 8, the call does nothing, so a late clear cannot
            // wipe a newer generation's thumbnail.
            if (generationCounter->load () == counter)
                clearThumbnail ();
        });
}

void QuillbeatAudioProcessor::refreshOutputState ()
{
    const juce::ScopedLock sl (stateLock);
    // While a state load or a document apply is running, the document step is skipped; the
    // playback snapshot is still published.
    if (!stateLoadInProgress && !documentApplyInProgress)
        applyDocumentState ();
    publishPlaybackSnapshot ();
}

// Builds a complete copy before handing it over, lookup index included, because ownership passes
// to playbackSlot with the move. Callers hold stateLock, which keeps timeline and settings
// consistent with each other.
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

// Loads the saved output once engine and timeline are both known. It does nothing before the
// processor is prepared, without a valid timeline or during a generation, and a differing rate
// ends in sampleRateMismatch.
void QuillbeatAudioProcessor::refreshAfterStateLoad ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isPrepared || !isTimelineValid (recordedTimeline))
        return;
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }
    if (isGenerating ())
        return;
    {
        const juce::ScopedLock ol (outputLock);
        // The text is replaced only if a mismatch had been noted, so other status lines survive.
        if (status.rateMismatch && status.sessionState != SessionState::Generating)
            status.statusText = textLoadedRecordingData ();
        status.rateMismatch = false;
    }
    loadGeneratedOutputAsync ();
}

// Unloads the output but keeps the timeline. A running generation keeps its state and text; only
// the mismatch flag tells of the problem then.
void QuillbeatAudioProcessor::sampleRateMismatch ()
{
    const juce::ScopedLock sl (stateLock);
    outputReady = false;
    standalonePlaying = false;
    stopAudition ();
    generationCounter->fetch_add (1);
    outputWavPath.clear ();
    loadedOutputSampleRate = 0.0;
    closeAndWait ("sampleRateMismatch");

    const juce::ScopedLock ol (outputLock);
    status.outputAvailable = false;
    status.waveformLoading = false;
    status.rateMismatch = true;
    if (status.sessionState != SessionState::Generating)
    {
        status.sessionState = SessionState::Recorded;
        status.statusText = textSampleRateDiffers ();
    }
}

bool QuillbeatAudioProcessor::timelineMatchesEngineRate ()
{
    const juce::ScopedLock sl (stateLock);
    // Before preparation there is no engine rate to compare, so any valid timeline passes.
    // Afterwards 44100 matches 44100.5 but not 48000.
    return isTimelineValid (recordedTimeline) &&
           (!isPrepared || isSameSampleRate (recordedTimeline.sampleRate, engineSampleRate));
}
} // namespace quillbeat
