// The processor's side of a recording pass: the per-block step around the capture, the two hand-overs to
// the message thread (a pass became active, a pass finished), the finishing of a pass into the timeline,
// and the abort a MIDI import asks for. The processor never lets the capture begin a pass, so in practice
// only the per-block step runs, and it only keeps the transport readout.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "processor/MessageThread.h"
#include "timeline/RecordPassTimeline.h"
#include "timeline/RecordedBoundaries.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// The audio thread steps the capture under a try-lock on captureLock, and postRecordPassCallbacks
// turns its state into one message for a start and one for a finish. armRecordPass reports the
// start; completeRecordPass copies the finished pass out, builds and adopts the timeline and
// starts speech generation. Both check the capture again, because an abort can come between
// posting and running. Where both locks are needed, stateLock is taken before captureLock.
constexpr const char* kStateCategory = "state";
constexpr const char* kRecordCategory = "record";
constexpr const char* kImportCategory = "import";

// Message thread only: the deferred engines count their repaired boundaries, which takes a copy.
int capturedEventCount (const RecordPassCapture& capture)
{
    if (!usesDeferredBoundaries (capture.hostKind))
        return static_cast<int> (capture.barEvents.size ());
    // If the repair yields nothing, the count falls back to the boundaries as captured.
    const auto repaired = repairRecordPassBoundaries (capture);
    return static_cast<int> (repaired.empty () ? capture.boundaries.size () : repaired.size ());
}

void logRecordedTimeline (const RecordedTimeline& timeline)
{
    auto& log = DiagnosticLog::instance ();
    // Line breaks are replaced so the summary stays one log entry; the bars follow with one entry
    // per line that is not blank.
    log.add (formatRecordingSummary (timeline).replace ("\n", " | "), kRecordCategory);
    for (const auto& line : juce::StringArray::fromLines (formatRecordedBarsText (timeline)))
        if (line.trim ().isNotEmpty ())
            log.add (line.trim (), kRecordCategory);
}
} // namespace

// Needs the snapshot set by processBlock and does nothing on the message thread. If captureLock is
// taken, the step is skipped for this block and the audio thread does not wait.
void QuillbeatAudioProcessor::captureRecordPassBlock (const juce::AudioPlayHead::PositionInfo* position)
{
    if (isClosing || audioTimeline == nullptr || isOnMessageThread ())
        return;
    const juce::ScopedTryLock cl (captureLock);
    if (!cl.isLocked ())
        return;

    // Declared at this level because position may point into it until the method ends.
    juce::Optional<juce::AudioPlayHead::PositionInfo> asked;
    if (position == nullptr)
    {
        if (auto* head = getPlayHead ())
            asked = head->getPosition ();
        if (asked)
            position = &*asked;
    }
    if (position == nullptr)
    {
        // During a pass the flag is kept, so a stop is still noticed at the next position the host
        // gives.
        if (!recordCapture.active)
            wasHostPlaying = false;
        postRecordPassCallbacks ();
        return;
    }

    const bool playing = position->getIsPlaying ();
    passPositionToRecordCapture (*position);
    if (recordCapture.active)
    {
        // Never allowed to begin a pass: so called, the capture only notices that the host stopped.
        captureHostPosition (recordCapture, *position, engineSampleRate.load (), false);
        // The pass ends on the change from playing to stopped, unless the call above has already
        // ended it.
        if (recordCapture.active && wasHostPlaying && !playing)
            endRecordPass (recordCapture, recordCapture.sampleRate);
    }
    // Updated only after the comparison, which needs the previous block's value.
    wasHostPlaying = playing;
    postRecordPassCallbacks ();
}

void QuillbeatAudioProcessor::postRecordPassCallbacks ()
{
    // Copies the state out of the capture, so playback can read it without captureLock.
    recordPassActive = recordCapture.active;
    if (isClosing)
    {
        resetRecordPassCapture (recordCapture);
        return;
    }
    // Posting allocates; it happens only on the two transitions of a pass, once each.
    if (recordCapture.active)
    {
        // exchange returns the old value: the first block of a pass gets false and posts, later
        // blocks get true and do not.
        if (!std::exchange (recordPassActiveNotified, true))
            postToMessageThread ([this] { armRecordPass (); });
        return;
    }
    recordPassActiveNotified = false;
    // The flag stays set until completeRecordPass runs, so a finished pass seen in many blocks is
    // posted once.
    if (recordCapture.finished && !recordPassCompletionPosted.exchange (true))
        postToMessageThread ([this] { completeRecordPass (); });
}

void QuillbeatAudioProcessor::armRecordPass ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isAlive ())
        return;

    juce::int64 startSample = 0;
    int events = 0;
    {
        const juce::ScopedLock cl (captureLock);
        // The pass may have ended before this message ran; the state must not then turn to
        // recording.
        if (!recordCapture.active)
            return;
        startSample = recordCapture.startSample;
        events = capturedEventCount (recordCapture);
    }
    DiagnosticLog::instance ().add (juce::String ("RecordPass active engine=") + recordEngineName (hostKind) +
                                        " startSample=" + juce::String (startSample) +
                                        " events=" + juce::String (events),
                                    kStateCategory);
    setSessionState (SessionState::RecordingActive, textRecording ());
}

void QuillbeatAudioProcessor::completeRecordPass ()
{
    const juce::ScopedLock sl (stateLock);
    // Cleared before any return, or a later pass could never post its completion.
    recordPassCompletionPosted = false;
    if (!isAlive ())
        return;

    const auto rate = engineSampleRate.load ();
    // Working on a copy keeps captureLock short; while it is held, the audio thread skips its
    // recording step.
    RecordPassCapture pass;
    {
        const juce::ScopedLock cl (captureLock);
        if (isClosing)
        {
            resetRecordPassCapture (recordCapture);
            return;
        }
        if (recordCapture.active || !recordCapture.finished)
            return;
        flushRecordPassLog (recordCapture);
        // Done before the copy, so that the copy holds the sealed boundaries.
        sealRecordPassBoundaries (recordCapture, rate);
        pass = recordCapture;
        resetRecordPassCapture (recordCapture);
        recordPassActive = false;
        // Set after the reset, so the emptied capture carries the processor's host kind whatever
        // the reset leaves there.
        recordCapture.hostKind = hostKind;
    }

    const auto events = capturedEventCount (pass);
    auto& log = DiagnosticLog::instance ();
    if (const auto timeline = finishRecordPass (pass, rate))
    {
        RecordedTimeline recorded;
        // Only the base part is assigned; the recording time and event count are filled in
        // separately.
        static_cast<ProjectTimeline&> (recorded) = *timeline;
        recorded.recordedAtMs = juce::Time::currentTimeMillis ();
        recorded.barEventCount = events;
        adoptTimeline (recorded);
        log.add (juce::String ("pass ok engine=") + recordEngineName (hostKind) + " events=" + juce::String (events) +
                     " samples=" + juce::String (recordedTimeline.totalSamples),
                 kRecordCategory);
        logRecordedTimeline (recordedTimeline);
        if (isTimelineValid (recordedTimeline))
            startSpeechGeneration ();
        return;
    }

    log.add (juce::String ("pass fail engine=") + recordEngineName (hostKind) + " events=" + juce::String (events) +
                 " maxSample=" + juce::String (pass.maxSample) + " startSample=" + juce::String (pass.startSample) +
                 " polls=" + juce::String (pass.pollCount) + " rate=" + juce::String (rate, 1),
             kRecordCategory);
    log.add ("finalizeTimeline failed", kRecordCategory);
    // A failed pass leaves an earlier timeline in place and shows an error; with none, the session
    // returns to idle and the import advice.
    if (isTimelineValid (recordedTimeline))
        setSessionState (SessionState::Error, textRecordingFailed ());
    else
        setSessionState (SessionState::Idle, textExportMidiAdvice ());
}

void QuillbeatAudioProcessor::abortRecordPassForMidiImport ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock cl (captureLock);
    if (!recordCapture.active && !recordCapture.finished)
        return;
    DiagnosticLog::instance ().add ("Aborting active recording pass for MIDI import", kImportCategory);
    // Messages already posted need no recall: they find the capture neither active nor finished
    // and return.
    resetRecordPassCapture (recordCapture);
    recordPassActive = false;
    // With the flags cleared, a following pass can announce its start and finish again.
    recordPassActiveNotified = false;
    recordPassCompletionPosted = false;
}
} // namespace quillbeat
