/*
 * Builds the feedback report as one string, appending bracketed sections in a fixed order from the
 * description, the snapshot and the log. Workflow status, recording summary and log lines pass
 * through redactLocalPaths, and the output path through displayReportPath, as they are appended.
 * The build number, summary and timeline are left out when there is nothing to show, while an
 * empty description or log gets a placeholder.
 */
#include "processor/services/FeedbackReport.h"

#include "common/JsonWriter.h"
#include "processor/services/LogLineText.h"

namespace quillbeat
{
namespace
{
juce::String onOff (bool on)
{
    return on ? "on" : "off";
}

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

bool isValidTimeline (const ProjectTimeline& timeline)
{
    // All three must be positive for the timeline to be written; a NaN sample rate fails the
    // comparison too.
    return timeline.totalBars > 0 && timeline.totalSamples > 0 && timeline.sampleRate > 0.0;
}

// Log lines come from everywhere, server answers and file names included: each is redacted,
// kept to one line and bounded.
juce::String reportedLog (const juce::String& logText, const LocalFolders& folders)
{
    juce::StringArray lines;
    lines.addLines (logText);
    // Redaction has to come before the cut: a limit falling inside "/home/al" would leave
    // "/home/a", which no longer matches the folder and would stay readable. Escaping comes last
    // and is not counted, so a line of 1000 tabs is kept whole and grows to 2000 characters.
    // Splitting into lines first keeps the real line ends from being escaped.
    for (auto& line : lines)
        line = cutAndEscapeForLog (redactLocalPaths (line, folders), kMaxReportLogLineCharacters);
    return lines.joinIntoString ("\n");
}
} // namespace

juce::String formatBarOptions (const ReportedWorkflow& workflow)
{
    juce::String text =
        "announceBars=" + onOff (workflow.announceBars) + ", cardinal=" + onOff (workflow.useCardinalBarReading);
    // A custom bar is shown only while its option is on, so a number left over from a switched-off
    // option cannot mislead the reader. With only the end set, the text finishes "cardinal=off,
    // customEnd=12".
    if (workflow.useCustomStartBar)
        text << ", customStart=" << workflow.customStartBar;
    if (workflow.useCustomEndBar)
        text << ", customEnd=" << workflow.customEndBar;
    return text;
}

juce::String formatPreviewOptions (bool announceTempoPreview, bool announceTimeSigPreview)
{
    return "tempo=" + onOff (announceTempoPreview) + ", timesig=" + onOff (announceTimeSigPreview);
}

juce::String buildFeedbackReport (const juce::String& description, const DiagnosticsSnapshot& snapshot,
                                  const juce::String& logText, const ServiceSettings& settings,
                                  const LocalFolders& folders)
{
    const auto& w = snapshot.workflow;
    const auto userText = description.trim ();
    juce::String r;

    r << "Quillbeat Feedback Report\n" << juce::String::repeatedString ("=", 26) << "\n\n";
    r << "[User]\n" << (userText.isEmpty () ? juce::String ("(no description)") : userText) << "\n\n";

    r << "[App]\nversion: " << snapshot.appVersion << "\n";
    if (snapshot.buildNumber.isNotEmpty ())
        r << "recordBuild: " << snapshot.buildNumber << "\n";
    r << "support: " << settings.supportMailboxAddress << "\n\n";

    r << "[System]\nos: " << snapshot.operatingSystem << "\nhost: " << snapshot.hostName
      << "\nengineSampleRate: " << oneDecimal (snapshot.engineSampleRate) << " Hz\n\n";

    r << "[Transport UI]\ndisplayBar: " << snapshot.displayedBar << "\ndisplayBpm: " << snapshot.tempoLabel
      << "\ndisplayTimeSig: " << snapshot.timeSignatureLabel << "\n\n";

    // These lines are written even without a recording, so hasCachedRecording tells the reader
    // whether the counts below it describe one. The bar range reads like "1..64".
    r << "[Workflow]\n"
      << "state: " << w.stateName << "\n"
      << "status: " << redactLocalPaths (w.statusText, folders) << "\n"
      << "hasCachedRecording: " << (w.hasTimeline ? "yes" : "no") << "\n"
      << "recordedBarEvents: " << w.barEventCount << "\n"
      << "tempoChanges: " << w.tempoChangeCount << "\n"
      << "timeSigChanges: " << w.timeSigChangeCount << "\n"
      << "analysisBars: " << w.analysisStartBar << ".." << w.totalBars << "\n"
      << "projectLengthSamples: " << w.totalSamples << "\n"
      << "recordedSampleRate: " << oneDecimal (w.sampleRate) << "\n"
      << "generatedCueCount: " << w.emittedCueCount << "\n"
      << "outputWav: " << displayReportPath (w.outputPath, folders) << "\n"
      << "barOptions: " << formatBarOptions (w) << "\n"
      << "previewOptions: " << formatPreviewOptions (w.announceTempoPreview, w.announceTimeSigPreview) << "\n"
      << "announceRateStep: " << w.announceRateStep << "\n\n";

    if (w.timelineSummary.isNotEmpty ())
        r << "[Recording Summary]\n" << redactLocalPaths (w.timelineSummary, folders) << "\n\n";

    // Written as a single line, so the JSON stays one block that can be copied out of the report.
    if (isValidTimeline (snapshot.timeline))
        r << "[Timeline JSON]\n" << toSingleLineJson (writeRecordedTimeline (snapshot.timeline)) << "\n\n";

    r << "[Runtime Log]\n" << (logText.isEmpty () ? juce::String ("(empty)") : reportedLog (logText, folders)) << "\n";
    return r;
}

juce::String buildFeedbackReport (const juce::String& description, const DiagnosticsSnapshot& snapshot,
                                  const juce::String& logText)
{
    // The empty braces stand for default ServiceSettings, which supply the support address; the
    // user's folders are looked up afresh on each call.
    return buildFeedbackReport (description, snapshot, logText, {}, LocalFolders::ofThisUser ());
}
} // namespace quillbeat
