// The state the host keeps in its project: written from the session, and read back into it. A state that
// cannot be read is refused before anything changes; a readable one replaces the whole session.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "processor/CueSlotOwnerMark.h"
#include "processor/SavedOutputRestore.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
SavedProjectState QuillbeatAudioProcessor::captureProjectState ()
{
    SavedProjectState state;
    state.render = settings;
    state.render.announceRateStep = rateStepMirror.load ();
    state.fineTuneAutoOptimize = fineTuneAutoOptimize;
    state.cueOverrides = cueOverrides;
    if (isTimelineValid (recordedTimeline))
        state.recording = recordedTimeline;
    state.cueSlotOwner = savedCueSlotOwnerId ();

    const juce::ScopedLock ol (outputLock);
    state.cueSlotId = juce::jmax (0, cueSlotId);
    const auto& path = status.outputPath;
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
    {
        state.outputWav = path;
        state.outputMaxProjectBar = status.outputMaxProjectBar;
    }
    return state;
}

void QuillbeatAudioProcessor::applyLoadedState (const SavedProjectState& state)
{
    // Whatever was made for the session before the load is stale from here on.
    stateLoadInProgress = true;
    timelineRevision.fetch_add (1);
    generationActive.exchange (false);
    generationRestartPending.exchange (false);
    analysisCounter.fetch_add (1);
    signalThreadShouldExit ();

    // The reader already applied the load defaults and its clamps; the timeline normalises the range again.
    settings = state.render;
    rateStepMirror = settings.announceRateStep;
    setSessionState (SessionState::Idle, textExportMidiAdvice ());
    stopAudition ();
    clearOutputPreview ();
    cueSlotId = 0;
    copySettingsIntoStatus ();

    cueOverrides = state.cueOverrides;
    fineTuneAutoOptimize = state.fineTuneAutoOptimize;
    if (state.recording)
    {
        adoptTimeline (*state.recording);
        setSessionState (SessionState::Recorded, textLoadedRecordingData ());
    }
    else
    {
        resetSessionState ();
    }

    const bool restored = restoreSavedOutput (state);
    copySettingsIntoStatus ();
    if (!restored && isTimelineValid (recordedTimeline))
        setSessionState (SessionState::Recorded, textSettingsUpdated ());

    stateLoadInProgress = false;
    settings.announcementLanguageOverride = true;
    refreshOutputState ();

    ErrorInfo ignored;
    documentService.markSaved (documentId, getDocumentSnapshot ().documentRevision, ignored);
    postRefreshAfterStateLoad ();
}

// Takes back the saved slot and output only when the saved output covers the range and lies in a slot
// folder the state's owner mark names; the slot is played from then on, never written into or emptied.
bool QuillbeatAudioProcessor::restoreSavedOutput (const SavedProjectState& state)
{
    const auto owner = state.cueSlotOwner.isNotEmpty () ? state.cueSlotOwner : cueSlotOwnerId;
    const bool legacy = state.cueSlotOwner.isEmpty ();
    const auto isOwnSlot = [owner, legacy] (const juce::File& folder)
    { return isSlotOwnedBy (folder, owner) || (legacy && folder.isDirectory () && !hasSlotOwnerMark (folder)); };

    const auto chosen = chooseRestoredOutput (state, isOwnSlot);
    const bool restored = chosen.restored && chosen.outputPath != juce::File ();
    restoreCueSlot (restored ? chosen.cueSlotId : 0, state.cueSlotOwner);
    if (!restored)
        return false;

    const juce::ScopedLock ol (outputLock);
    status.outputPath = chosen.outputPath.getFullPathName ();
    status.outputMaxProjectBar = chosen.outputMaxProjectBar;
    return true;
}

// Runs later on the message thread, and only when nothing has replaced the loaded timeline meanwhile.
void QuillbeatAudioProcessor::postRefreshAfterStateLoad ()
{
    const auto revision = timelineRevision.load ();
    postToMessageThread (
        [this, revision]
        {
            if (timelineRevision.load () != revision)
                return;
            refreshAfterStateLoad ();
            scheduleCuePlanAnalysis ();
        });
}

void QuillbeatAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock sl (stateLock);
    const auto text = writeProjectState (captureProjectState ());
    destination.replaceAll (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}

// A state that cannot be read as a whole is refused before anything of the session changes.
void QuillbeatAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl (stateLock);
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const auto reading = readProjectState (data, static_cast<std::size_t> (sizeInBytes), isEnglishUi () ? 1 : 0);
    if (reading.ok)
        applyLoadedState (reading.state);
}
} // namespace quillbeat
