// Renders started, stopped and collected by automation: the same generation road, with the document
// revision the caller last read and a report kept for the job's id.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
// Lets a caller start, cancel and poll a generation by number, using generationJobCounter as the
// job id. Starting runs the ordinary startSpeechGeneration once the revision, busy and
// prepareRender checks have passed; cancelling works only for the id the counter still holds. Each
// method holds stateLock throughout, so the checks and the changes that follow them act as one
// step.
bool QuillbeatAudioProcessor::startAutomationJob (int64_t expectedRevision, int& generation, ErrorInfo& error)
{
    const juce::ScopedLock sl (stateLock);
    const auto current = getDocumentSnapshot ().documentRevision;
    if (expectedRevision != current)
        return setError (error, "revision_conflict", "$.expectedRevision", "Document changed before generation",
                         current, true);
    if (isClosing || isThreadRunning () || isGenerating ())
        return setError (error, "busy", "$.documentId", "A generation is already active or the processor is closing",
                         current, true);

    // Only prepareRender's verdict matters here; the scratch snapshot is not read afterwards.
    DocumentSnapshot scratch;
    if (!documentService.prepareRender (documentId, expectedRevision, scratch, error))
        return false;

    // Whether a generation began is read from the counter: 7 before and 8 after gives job id 8,
    // while 7 both times means it did not start.
    const auto before = generationJobCounter.load ();
    startSpeechGeneration ();
    const auto after = generationJobCounter.load ();
    if (after == before)
        return setError (error, "render_unavailable", "$.documentId",
                         "Generation could not start at the current engine rate",
                         getDocumentSnapshot ().documentRevision);

    generation = after;
    automationJobId = after;
    // Cleared so that a poll can't pair the new id with the previous job's report.
    automationJobResult = juce::var ();
    error = {};
    return true;
}

bool QuillbeatAudioProcessor::cancelAutomationJob (int generation, ErrorInfo& error)
{
    const juce::ScopedLock sl (stateLock);
    const auto current = getDocumentSnapshot ().documentRevision;
    if (generation != generationJobCounter.load () || !isGenerating ())
        return setError (error, "cancel_too_late", "$.jobId", "Generation has completed or is no longer current",
                         current);

    // This only asks the thread to stop and doesn't wait, so startAutomationJob may still answer
    // "busy" for a while after a cancel.
    signalThreadShouldExit ();
    generationActive.exchange (false);
    generationRestartPending.exchange (false);
    // Retires the id: once 8 has become 9, a second cancel of job 8 gets "cancel_too_late".
    generationJobCounter.fetch_add (1);
    // Auditions and cue plan analyses begun under the old revision now count as stale when they
    // arrive.
    timelineRevision.fetch_add (1);
    setSessionState (isTimelineValid (recordedTimeline) ? SessionState::Recorded : SessionState::Idle,
                     textSettingsUpdated ());
    player.setOutputReady (false);
    error = {};
    return true;
}

Automation::AutomationJobProgress QuillbeatAudioProcessor::getAutomationJobProgress ()
{
    const juce::ScopedLock sl (stateLock);
    Automation::AutomationJobProgress out;
    out.automationJobId = automationJobId;
    out.automationJobResult = automationJobResult;
    out.generationJobCounter = generationJobCounter.load ();
    out.lastFinishedJobId = lastFinishedJobId.load ();
    out.generating = isGenerating ();
    // Taken inside stateLock, the same order auditionCue uses.
    const juce::ScopedLock ol (outputLock);
    out.statusText = status.statusText;
    return out;
}
} // namespace quillbeat
