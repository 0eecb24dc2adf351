// A finished pass becomes the session's output: stale results are dropped, the render file replaces the
// slot WAV by one rename, and the output facts are recorded before the background load opens it.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "processor/BackgroundFileRelease.h"
#include "processor/services/SystemLauncher.h"
#include "speech/CueFiles.h"

#include <limits>

namespace quillbeat
{
namespace
{
// The output covers every bar of the timeline.
constexpr int kNoBarLimit = std::numeric_limits<int>::max ();
} // namespace

bool QuillbeatAudioProcessor::isResultCurrent (const GenerationRequest& request)
{
    return request.timelineRevision == timelineRevision.load () && request.jobId == generationJobCounter.load () &&
           getDocumentSnapshot ().documentRevision == request.document.documentRevision;
}

void QuillbeatAudioProcessor::publishGeneratedOutput (std::shared_ptr<RenderResult> result)
{
    const juce::ScopedLock sl (stateLock);
    if (result == nullptr || result->request == nullptr)
        return;
    const auto& request = *result->request;

    if (!isResultCurrent (request))
    {
        if (request.jobId == generationJobCounter.load () && isGenerating ())
            setSessionState (SessionState::Recorded, textSettingsUpdated ());
        return;
    }
    if (!result->success || !result->report.verified)
    {
        setSessionState (SessionState::Error,
                         result->error.isNotEmpty () ? result->error : textSpeechGenerationFailed ());
        runDeferredWork ();
        return;
    }

    closeAndWait ("publishGeneratedOutput");
    if (!moveRenderIntoSlot (request))
    {
        setSessionState (SessionState::Error, textSpeechGenerationFailed ());
        return;
    }
    publishedCues = result->cues;
    if (automationJobId == request.jobId)
        automationJobResult = result->reportJson;
    storeOutputFacts (*result);
    outputWavPath.clear ();
    ensureCuePlanAnalysis ();
    refreshAfterStateLoad ();
    runDeferredWork ();
}

// Only this project's slot is written, and only by renaming the verified render file over the WAV.
bool QuillbeatAudioProcessor::moveRenderIntoSlot (const GenerationRequest& request)
{
    const juce::File output (request.outputPath);
    if (!isCueSlotOurs (cueSlotFromWavPath (output)))
        return false;
    BackgroundFileRelease release;
    release.hold (output);
    return juce::File (request.renderPath).replaceFileIn (output);
}

void QuillbeatAudioProcessor::storeOutputFacts (const RenderResult& result)
{
    const auto& request = *result.request;
    const juce::ScopedLock ol (outputLock);
    status.outputPath = request.outputPath;
    status.artifactPath = request.outputPath;
    status.outputJobId = request.jobId;
    status.artifactSha256 = result.receipt.sha256;
    status.artifactBytes = result.receipt.bytes;
    status.renderReport = result.reportJson;
    status.outputMaxProjectBar = kNoBarLimit;
    status.emittedCueCount = static_cast<int> (result.report.emittedCues);
    status.unfitBarCount = static_cast<int> (result.unfitBars.size ());
    if (status.unfitBarCount != 0)
        ++status.unfitReportSerial;
    status.sessionState = SessionState::Recorded;
}

void QuillbeatAudioProcessor::revealOutputFile ()
{
    const juce::ScopedLock sl (stateLock);
    juce::String path;
    {
        const juce::ScopedLock ol (outputLock);
        path = status.outputPath;
    }
    if (path.isEmpty () || !juce::File (path).existsAsFile ())
        return;
    // The desktop's handler shows the folder that holds the file.
    openWithDesktopHandler (juce::File (path).getParentDirectory ().getFullPathName ());
}
} // namespace quillbeat
