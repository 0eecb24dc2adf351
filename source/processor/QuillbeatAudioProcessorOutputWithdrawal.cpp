// Taking the output away: a change that makes it stale deletes this project's slot files and withdraws the
// status; a timeline or a state that replaces the session closes its preview; an engine at another rate than
// the timeline's withdraws it until the rate matches again.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "processor/BackgroundFileRelease.h"
#include "processor/MessageThread.h"
#include "speech/CueFiles.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
// Withdrawal stops the player, bumps generationCounter so that loads in flight go stale, then
// clears the status and closes the stream. The bump must come before clearThumbnail and
// closeAndWait: off the message thread these post themselves with the counter they read, and a
// later bump would cancel them. Only invalidateGeneratedOutput deletes files; clearOutputPreview
// and sampleRateMismatch leave them on disk. stateLock is taken before outputLock.
void QuillbeatAudioProcessor::clearOutputPreview ()
{
    const juce::ScopedLock sl (stateLock);
    generationCounter->fetch_add (1);
    player.setOutputReady (false);
    player.pauseStandalone ();
    outputWavPath.clear ();
    loadedOutputSampleRate = 0.0;
    {
        const juce::ScopedLock ol (outputLock);
        clearOutputFacts (status);
        if (isTimelineValid (recordedTimeline) && status.sessionState == SessionState::Ready)
            status.sessionState = SessionState::Recorded;
    }
    clearThumbnail ();
    closeAndWait ("clearOutputPreview");
}

// The posted clearing is dropped if the counter has moved, so it cannot wipe the waveform of a
// newer load.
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
            if (generationCounter->load () == counter)
                clearThumbnail ();
        });
}

// status.outputPath is kept, which lets refreshAfterStateLoad open the same output once the rates
// agree.
void QuillbeatAudioProcessor::sampleRateMismatch ()
{
    const juce::ScopedLock sl (stateLock);
    player.setOutputReady (false);
    player.pauseStandalone ();
    stopAudition ();
    generationCounter->fetch_add (1);
    // Without this, the check for an already loaded output would skip the reload.
    outputWavPath.clear ();
    loadedOutputSampleRate = 0.0;
    closeAndWait ("sampleRateMismatch");

    const juce::ScopedLock ol (outputLock);
    status.outputAvailable = false;
    status.waveformLoading = false;
    status.rateMismatch = true;
    // During a generation only the flags change; its state and text stay.
    if (status.sessionState != SessionState::Generating)
    {
        status.sessionState = SessionState::Recorded;
        status.statusText = textSampleRateDiffers ();
    }
}

void QuillbeatAudioProcessor::invalidateOutputAndRefresh ()
{
    const juce::ScopedLock sl (stateLock);
    // The new revision makes earlier results fail isResultCurrent and earlier load notices return.
    timelineRevision.fetch_add (1);
    analysisCounter.fetch_add (1);
    clearClickTrack ();
    stopAudition ();
    invalidateGeneratedOutput ();
    refreshOutputState ();
}

void QuillbeatAudioProcessor::invalidateGeneratedOutput ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isTimelineValid (recordedTimeline))
        return;

    SessionState oldState;
    bool present = false;
    juce::String oldPath;
    const int oldSlot = cueSlotId;
    {
        const juce::ScopedLock ol (outputLock);
        oldState = status.sessionState;
        // A path alone counts as an output, even while its load has not reached Ready.
        present = oldState == SessionState::Ready || status.outputPath.isNotEmpty ();
        oldPath = status.outputPath;
        if (present)
        {
            status.outputPath.clear ();
            status.outputAvailable = false;
            status.outputMaxProjectBar = 0;
            status.hasWaveform = false;
            status.waveformLoading = false;
            status.emittedCueCount = 0;
            ++status.thumbnailSerial;
        }
        // Runs without an output too, so a recorded session still shows that its settings changed.
        if (oldState == SessionState::Ready || oldState == SessionState::Recorded)
        {
            status.sessionState = SessionState::Recorded;
            status.statusText = textSettingsUpdated ();
        }
    }
    if (!present)
        return;

    generationCounter->fetch_add (1);
    publishedCues.clear ();
    player.setOutputReady (false);
    outputWavPath.clear ();
    clearThumbnail ();
    reportPreviewStreamMisses ();
    closeAndWait ("invalidateGeneratedOutput");
    // While a generation runs, the status and preview are withdrawn but the files are left in
    // place.
    if (oldState == SessionState::Generating)
        return;
    BackgroundFileRelease release;
    if (oldSlot > 0)
    {
        // A restored slot may belong to another project; its folder must not be deleted.
        if (isCueSlotOurs (oldSlot))
        {
            release.holdFilesIn (cueSlotFolder (oldSlot));
            deleteCueSlotFolder (oldSlot);
        }
    }
    else if (oldPath.isNotEmpty ())
    {
        // With no slot id the slot is derived from the path, and just the WAV is removed, not its
        // folder.
        const juce::File old (oldPath);
        if (old.existsAsFile () && isCueSlotOurs (cueSlotFromWavPath (old)))
        {
            release.hold (old);
            old.deleteFile ();
        }
    }
}
} // namespace quillbeat
