#pragma once

#include <juce_core/juce_core.h>

// Texts of the update check and of the issue report.
namespace quillbeat
{
juce::String textSoftwareUpdateTitle ();
juce::String textSoftwareUpdate ();
juce::String textUpdateCheckFailed ();
juce::String textUpdateAvailable ();
juce::String textDownloadNow ();
juce::String textLater ();
juce::String textSkipThisVersion ();
juce::String textDownloadFailed ();
juce::String textReportIssueTitle ();
juce::String textIssueDescriptionHint ();
juce::String textIssuePlaceholder ();
juce::String textReportIssueButton ();
juce::String textPleaseBrieflyDescribeTheIssue ();
juce::String textSend ();
juce::String textCancelFeedback ();

// The sentence, a line break, then the releases page address.
juce::String textUpdateServerUnreachable ();
juce::String textCannotOpenBrowser ();

// The version between parentheses of the script, then a full stop.
juce::String textUpToDate (const juce::String& version);

// The version line, then "\n\n" and the notes when there are notes.
juce::String textUpdateAvailableDetails (const juce::String& current, const juce::String& latest,
                                         const juce::String& notes);

// The preview shown before a report goes to the mail program; the description's summary is
// trimmed and cut to kIssueSummaryMaxCodePoints code points followed by "...".
inline constexpr int kIssueSummaryMaxCodePoints = 180;
juce::String textIssueReportPreview (const juce::String& description, const juce::String& recipient, bool withTimeline);
} // namespace quillbeat
