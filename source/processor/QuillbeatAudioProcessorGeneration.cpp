// The generation road: a start freezes the document into a request, the processor's own thread renders
// it, and whatever the pass produced goes back to the message thread for publication.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "processor/RenderReport.h"
#include "speech/CueTrackRenderer.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/TimelineServices.h"

#include <limits>

namespace quillbeat
{
namespace
{
// Carries one speech render from start to delivery. The start copies timeline, settings and
// overrides into a request under stateLock and leaves it in pendingRequest with generationActive
// set; the thread takes both under the same lock, then renders from its own copy without holding
// it. A finished pass posts its result for publication, a cancelled one posts the deferred work. A
// start that arrives during a job just leaves a flag, which that deferred work turns into a new
// start.
std::unique_ptr<GenerationRequest> makeRequest (const DocumentSnapshot& frozen, const GenerationSettings& s,
                                                const std::vector<BarCueOverride>& overrides)
{
    auto request = std::make_unique<GenerationRequest> ();
    if (frozen.projectTimeline != nullptr)
        request->timeline = *frozen.projectTimeline;
    request->document = frozen;
    request->cuePlan = cuePlanSettingsOf (s);
    request->speechVoicePack = s.speechVoicePack;
    request->announceRateStep = s.announceRateStep;
    request->cueOverrides = overrides;
    return request;
}
} // namespace

// The token is taken when the predicate is made, so work polling it stops on a thread exit request
// or once that token is dead.
std::function<bool ()> QuillbeatAudioProcessor::makeCancelPredicate ()
{
    return [this, token = getAliveToken ()] { return threadShouldExit () || !isTokenAlive (token); };
}

void QuillbeatAudioProcessor::startSpeechGeneration ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isTimelineValid (recordedTimeline))
        return;
    if (isThreadRunning () || isGenerating ())
    {
        // A flag, not a queue: several starts during one job lead to a single restart.
        generationRestartPending.exchange (true);
        return;
    }
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }

    applyDocumentState ();
    DocumentSnapshot frozen;
    ErrorInfo error;
    if (!documentService.prepareRender (documentId, getDocumentSnapshot ().documentRevision, frozen, error))
    {
        setSessionState (SessionState::Error, error.message);
        return;
    }
    // Must come before the request is built, which reads the processor's settings and would
    // otherwise miss the frozen ones.
    applySettingsToProcessor (frozen.settings);

    auto request = makeRequest (frozen, settings, cueOverrides);
    const auto output = slotOutputWavPath ();
    removeLeftoverRenderFiles (output.getParentDirectory ());
    request->outputPath = output.getFullPathName ();
    // The render gets its own file name beside the output, so an unfinished file does not sit
    // under the output's name.
    request->renderPath = output.getParentDirectory ().getChildFile (makeRenderFileName ()).getFullPathName ();
    request->timelineRevision = timelineRevision.load ();
    // fetch_add returns the old value: a counter at 4 gives job 5 and then equals the newest job's
    // number.
    request->jobId = generationJobCounter.fetch_add (1) + 1;

    pendingRequest = std::move (request);
    generationActive.exchange (true);

    player.setOutputReady (false);
    {
        const juce::ScopedLock ol (outputLock);
        status.outputAvailable = false;
    }
    bumpGenerationCounter ();
    outputWavPath.clear ();
    setSessionState (SessionState::Generating, textGeneratingSpeech ());
    reportPreviewStreamMisses ();
    closeAndWait ("startSpeechGeneration");
    // Comes last, with the request and flag in place. The thread's first step needs stateLock, so
    // it waits until this method lets go.
    startThread ();
}

void QuillbeatAudioProcessor::run ()
{
    std::unique_ptr<GenerationRequest> request;
    {
        const juce::ScopedLock sl (stateLock);
        // Taking the flag and the request under one lock means a request is consumed once.
        if (!generationActive.exchange (false))
            return;
        request = std::move (pendingRequest);
    }
    if (request == nullptr)
        return;

    const auto cancel = makeCancelPredicate ();
    const auto packFile = getSpeechPackFile ();
    auto cues = makeCuePlan (request->timeline, request->cuePlan, request->cueOverrides);
    SpeechAssetLibrary library;
    CueRenderReport report;
    std::vector<int32_t> unfitBars;
    juce::String error;
    AutomationArtifacts::ArtifactReceipt receipt;
    bool success = false;

    if (!cancel ())
    {
        if (library.loadVoicePackFrom (request->speechVoicePack, packFile))
            success = renderCueTrack (juce::File (request->renderPath), request->timeline, cues, library, error, cancel,
                                      request->announceRateStep, request->cueOverrides, &unfitBars, &report);
        else
            error = library.getLastError ();
    }
    // Only a verified render is hashed, and a failed hash turns the success into a failure. An
    // unverified one goes on with an empty receipt and no report text.
    if (success && report.verified && !cancel ())
    {
        ErrorInfo hashError;
        if (!AutomationArtifacts::hashArtifact (request->renderPath, receipt, hashError,
                                                std::numeric_limits<int64_t>::max (), cancel))
        {
            success = false;
            error = hashError.message;
        }
    }
    // Set before the cancel check, so a cancelled job counts as finished too.
    lastFinishedJobId.exchange (request->jobId);

    // The partial file is removed here because no result is published for it; the posted call
    // picks up a restart requested meanwhile.
    if (cancel ())
    {
        juce::File (request->renderPath).deleteFile ();
        postToMessageThread ([this] { runDeferredWork (); });
        return;
    }

    auto result = std::make_shared<RenderResult> ();
    result->cues = std::move (cues);
    result->unfitBars = std::move (unfitBars);
    result->report = std::move (report);
    result->receipt = receipt;
    result->error = error;
    result->success = success;
    if (success && result->report.verified)
        result->reportJson = buildRenderReport (request->document, result->report, receipt, request->outputPath,
                                                request->timeline.sampleRate);
    // Moved last, since the report above still reads the request.
    result->request = std::move (request);
    postToMessageThread ([this, result] { publishGeneratedOutput (result); });
}

void QuillbeatAudioProcessor::runDeferredWork ()
{
    const juce::ScopedLock sl (stateLock);
    if (isThreadRunning () || isGenerating ())
        return;
    // Cleared before restarting, so one request gives one restart; the early return above leaves
    // it set for a later call.
    if (generationRestartPending.exchange (false))
        restartGenerationIfTimeline ();
}

void QuillbeatAudioProcessor::restartGenerationIfTimeline ()
{
    const juce::ScopedLock sl (stateLock);
    if (isTimelineValid (recordedTimeline))
        startSpeechGeneration ();
}

// Answers from the session state rather than the thread, and takes stateLock before outputLock,
// the order used throughout.
bool QuillbeatAudioProcessor::isGenerating ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    return status.sessionState == SessionState::Generating;
}

} // namespace quillbeat
