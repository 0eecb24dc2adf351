// The processor's control of a MIDI import: the request, the check that a result still fits the session,
// and its adoption as the session's timeline.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
MidiImportJob QuillbeatAudioProcessor::makeMidiImportJob ()
{
    const AliveToken token = aliveToken.load ();
    MidiImportJob::Hooks hooks;
    hooks.aliveToken = token;
    hooks.isGenerating = [this] { return isGenerating (); };
    // Asked only inside the posted completion, which runs while the processor lives.
    hooks.currentContext = [this] { return MidiImportContext{timelineRevision.load (), engineSampleRate.load ()}; };
    // The job's thread must not touch the processor: the token alone decides whether the completion runs.
    hooks.post = [this, token] (std::function<void ()> completion)
    {
        return postIfAlive (token,
                            [this, completion = std::move (completion)]
                            {
                                const juce::ScopedLock sl (stateLock);
                                completion ();
                            });
    };
    return MidiImportJob (std::move (hooks));
}

void QuillbeatAudioProcessor::importMidiFileAsync (const juce::String& path, MidiImportCallback callback)
{
    const juce::ScopedLock sl (stateLock);
    if (callback == nullptr)
        return;
    if (!isGenerating ())
        abortRecordPassForMidiImport ();
    const MidiImportContext context{timelineRevision.load (), engineSampleRate.load ()};
    makeMidiImportJob ().start (path, context, std::move (callback));
}

bool QuillbeatAudioProcessor::importStillFits (const MidiImportDelivery& result)
{
    const auto& context = result.context;
    const auto rate = engineSampleRate.load ();
    return isAlive () && !isClosing && timelineRevision.load () == context.requestId && result.timeline.has_value () &&
           isSameSampleRate (context.sampleRate, rate) &&
           isSameSampleRate (context.sampleRate, result.timeline->sampleRate);
}

juce::String QuillbeatAudioProcessor::applyMidiImportResult (const MidiImportDelivery& result, const juce::String& path)
{
    const juce::ScopedLock sl (stateLock);
    if (!importStillFits (result))
        return textProjectOrRateChanged ();
    if (isGenerating ())
        return textSpeechGeneratingTryLater ();
    const juce::ScopedLock cl (captureLock);
    abortRecordPassForMidiImport ();
    return adoptImportedTimeline (*result.timeline, path);
}

// Checked before anything is cleared, so a refused import keeps the old session; clearing bumps the
// revision, which is why the check cannot come after it.
juce::String QuillbeatAudioProcessor::replaceSessionWithMidiImport (const MidiImportDelivery& result,
                                                                    const juce::String& path)
{
    const juce::ScopedLock sl (stateLock);
    if (!importStillFits (result))
        return textProjectOrRateChanged ();
    if (isGenerating ())
        return textSpeechGeneratingTryLater ();
    abortRecordPassForMidiImport ();
    clearSession ();
    const juce::ScopedLock cl (captureLock);
    return adoptImportedTimeline (*result.timeline, path);
}

juce::String QuillbeatAudioProcessor::adoptImportedTimeline (const ProjectTimeline& timeline, const juce::String& path)
{
    const juce::ScopedLock sl (stateLock);
    RecordedTimeline recorded;
    static_cast<ProjectTimeline&> (recorded) = timeline;
    recorded.recordedAtMs = juce::Time::currentTimeMillis ();
    recorded.barEventCount = static_cast<int> (timeline.barSampleMap.size ());
    adoptTimeline (recorded);
    setSessionState (SessionState::Recorded, textTimelineImportedFromMidi ());

    auto& log = DiagnosticLog::instance ();
    log.add (midiImportLogLine (path, timeline), kMidiImportLogCategory);
    for (const auto& line : juce::StringArray::fromLines (formatRecordedBarsText (timeline)))
        if (line.trim ().isNotEmpty ())
            log.add (line.trim (), kMidiImportLogCategory);

    if (isTimelineValid (recordedTimeline))
        startSpeechGeneration ();
    return {};
}
} // namespace quillbeat
