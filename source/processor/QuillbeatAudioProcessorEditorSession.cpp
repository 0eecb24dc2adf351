// The window's snapshot: everything one refresh reads, taken in one go under the processor's locks.
#include "processor/QuillbeatAudioProcessor.h"

namespace quillbeat
{
EditorSnapshot QuillbeatAudioProcessor::takeEditorSnapshot ()
{
    const juce::ScopedLock sl (stateLock);
    EditorSnapshot out;
    getStatusSnapshot (out.status);
    getTransportDisplay (out.transport);
    out.generation.startedCount = generationJobCounter.load ();
    out.generation.finishedCount = lastFinishedJobId.load ();
    // A request waiting for the thread, or the thread still in its pass.
    out.generation.running = generationActive.load () || isThreadRunning ();
    out.closing = isClosing.load ();
    out.taskPending = taskPending.load ();
    out.rateStep = rateStepMirror.load ();
    out.fineTuneAutoOptimize = fineTuneAutoOptimize;
    out.announcementLanguageOverride = settings.announcementLanguageOverride;
    out.previewMetronome = player.isPreviewMetronomeOn ();
    out.audition = getAuditionState ();
    out.standalone = isStandaloneWrapper ();
    return out;
}

} // namespace quillbeat
