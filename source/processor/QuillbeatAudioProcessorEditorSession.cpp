// The window's seam: everything one refresh reads, taken in one go under the processor's locks, and the few
// reads and writes that only the window asks for.
#include "processor/QuillbeatAudioProcessor.h"

#include "speech/SpeechPackPath.h"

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
    out.previewMetronome = previewMetronome.load ();
    out.audition = getAuditionState ();
    out.standalone = isStandaloneWrapper ();
    return out;
}

juce::File QuillbeatAudioProcessor::getSpeechPackFile () const
{
    return speechPackForTesting == juce::File () ? speechPackPath () : speechPackForTesting;
}

bool QuillbeatAudioProcessor::isVersionSkipped (const juce::String& version)
{
    return updateChecker.isVersionSkipped (version);
}

void QuillbeatAudioProcessor::skipVersion (const juce::String& version)
{
    // Stored normalised, and saved.
    updateChecker.setSkippedVersion (version);
}
} // namespace quillbeat
