// The processor's side of the online services: the update check started for the editor and the
// feedback report, from the session's facts to the mail hand-off.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/ProductInfo.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "processor/ModulePin.h"
#include "processor/services/FeedbackFiles.h"
#include "processor/services/FeedbackReport.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// Copies the session's facts under their locks and turns them into a support report or its
// preview, and passes update checks and link opening to helper objects. collectDiagnostics merges
// status, timeline and transport into one snapshot, with reportedWorkflowOf flattening the status
// part. submitFeedbackReport takes that snapshot on the calling thread and lets a background job
// build and save the text; finishFeedbackSubmission then hands it off and runs the caller's
// callback. Where locks nest, stateLock is taken first and outputLock or transportLock inside it.
ReportedWorkflow reportedWorkflowOf (const ProcessorStatusSnapshot& status)
{
    ReportedWorkflow w;
    w.stateName = sessionStateName (status.sessionState);
    w.statusText = status.statusText;
    w.hasTimeline = status.hasTimeline;
    w.timelineSummary = status.timelineSummary;
    w.barEventCount = status.barEventCount;
    w.tempoChangeCount = status.tempoChangeCount;
    w.timeSigChangeCount = status.timeSigChangeCount;
    w.analysisStartBar = status.analysisStartBar;
    w.totalBars = status.totalBars;
    w.totalSamples = status.totalSamples;
    w.sampleRate = status.sampleRate;
    w.emittedCueCount = status.emittedCueCount;
    w.outputPath = status.outputPath;

    const auto& cues = status.settings.barCues;
    w.announceBars = cues.announceBars;
    w.useCardinalBarReading = cues.useCardinalBarReading;
    w.useCustomStartBar = cues.useCustomStartBar;
    w.customStartBar = cues.customStartBar;
    w.useCustomEndBar = cues.useCustomEndBar;
    w.customEndBar = cues.customEndBar;
    w.announceTempoPreview = status.settings.announceTempoPreview;
    w.announceTimeSigPreview = status.settings.announceTimeSigPreview;
    w.announceRateStep = status.announceRateStep;
    return w;
}
} // namespace

void QuillbeatAudioProcessor::checkForUpdates (UpdateCallback callback, bool tryAllEndpoints)
{
    const juce::ScopedLock sl (stateLock);
    if (callback == nullptr)
        return;
    // The worker may outlive this processor; its code must stay loaded.
    pinModuleOnce ();
    // The token goes along with the callback because the check can finish after this processor is
    // gone.
    updateChecker.check (kVersionString, std::move (callback), getAliveToken (), tryAllEndpoints);
}

// Returns copies, so the result stays usable after the locks are released. outputLock and
// transportLock are held one after the other here, not together, each just long enough for its own
// copy.
DiagnosticsSnapshot QuillbeatAudioProcessor::collectDiagnostics ()
{
    const juce::ScopedLock sl (stateLock);
    DiagnosticsSnapshot snapshot;
    snapshot.appVersion = kVersionString;
    snapshot.buildNumber = buildNumber ();
    snapshot.hostName = juce::PluginHostType ().getHostDescription ();
    snapshot.operatingSystem = juce::SystemStats::getOperatingSystemName ();
    snapshot.engineSampleRate = engineSampleRate.load ();
    {
        const juce::ScopedLock ol (outputLock);
        snapshot.workflow = reportedWorkflowOf (status);
    }
    snapshot.timeline = recordedTimeline;
    {
        const juce::ScopedLock tl (transportLock);
        TransportDisplayInfo shown;
        // The label formatters take the display type, so the host part is copied into an otherwise
        // default object. Position and length are not filled in, unlike in getTransportDisplay.
        static_cast<HostTransportInfo&> (shown) = hostTransport;
        snapshot.displayedBar = hostTransport.displayedBar;
        snapshot.tempoLabel = formatTempoLabel (shown);
        snapshot.timeSignatureLabel = formatTimeSignatureLabel (shown);
    }
    return snapshot;
}

// Decides whether a timeline would be included by taking the same snapshot the report is built
// from, so preview and report judge it by the same data. The nested collectDiagnostics call takes
// stateLock again, which works because the lock is re-entrant.
juce::String QuillbeatAudioProcessor::describeFeedbackContents (const juce::String& description)
{
    const juce::ScopedLock sl (stateLock);
    const bool withTimeline = isTimelineValid (collectDiagnostics ().timeline);
    return textIssueReportPreview (description, serviceSettings.supportMailboxAddress, withTimeline);
}

// Does nothing without a callback. Otherwise the callback is reached through a posted completion,
// both when the job ran and when it could not be launched, so it has one path to handle.
void QuillbeatAudioProcessor::submitFeedbackReport (const juce::String& description, FeedbackCallback callback)
{
    if (callback == nullptr)
        return;

    const juce::ScopedLock sl (stateLock);
    // Snapshot, log text and service settings are copied before the launch. The job works on these
    // copies, so the session may change or be cleared while the report is being written.
    const auto snapshot = collectDiagnostics ();
    const auto logText = DiagnosticLog::instance ().joined ();
    const auto token = getAliveToken ();
    // Raised before the launch, so a quick completion cannot lower it first.
    // finishFeedbackSubmission lowers it again.
    taskPending.exchange (true);

    // The job touches no member: the completion reaches the processor only through the token's
    // check on the message thread.
    const bool launched =
        launchIfAlive (token,
                       [this, token, description, snapshot, logText, callback, settings = serviceSettings]
                       {
                           const auto reportText = buildFeedbackReport (description, snapshot, logText, settings,
                                                                        LocalFolders::ofThisUser ());
                           const auto reportFile = saveFeedbackReport (reportText);
                           postIfAlive (token, [this, description, reportText, reportFile, callback]
                                        { finishFeedbackSubmission (description, reportText, reportFile, callback); });
                       });

    // Without its job no report exists, which the completion says.
    if (!launched)
        postIfAlive (token,
                     [this, description, callback] { finishFeedbackSubmission (description, {}, {}, callback); });
}

// Empty report text together with a default file stands for a job that was not launched.
void QuillbeatAudioProcessor::finishFeedbackSubmission (const juce::String& description, const juce::String& reportText,
                                                        const juce::File& reportFile, const FeedbackCallback& callback)
{
    const juce::ScopedLock sl (stateLock);
    taskPending.exchange (false);
    // The namespace must be spelled out: inside the class the plain name finds this method, which
    // hides the free function. taskPending is already lowered when the callback runs.
    callback (quillbeat::finishFeedbackSubmission (description, reportText, reportFile, feedbackHandOff,
                                                   serviceSettings, LocalFolders::ofThisUser ()));
}

void QuillbeatAudioProcessor::cancelStartupWork ()
{
    // The breadcrumb comes before the cancel, so the trace shows this step was reached even if the
    // cancel does not return.
    appendShutdownBreadcrumb ("startup-cancel");
    updateChecker.cancel ();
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

// Returns false without trying when no link opener is set or the address is empty; otherwise the
// opener's own result is passed on.
bool QuillbeatAudioProcessor::openAddress (const juce::String& address)
{
    return feedbackHandOff.openLink != nullptr && address.isNotEmpty () && feedbackHandOff.openLink (address);
}
} // namespace quillbeat
