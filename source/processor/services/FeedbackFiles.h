#pragma once

#include <juce_core/juce_core.h>

// The saved copies of feedback reports: one file per report in the user's own feedback folder,
// of which only the newest kKeptFeedbackReports remain.
namespace quillbeat
{
inline constexpr int kKeptFeedbackReports = 10;

// <application data>/Quillbeat/feedback, created owner-only when missing.
juce::File feedbackFolder ();

// Writes "quillbeat-feedback-%Y%m%d-%H%M%S.txt" (UTF-8 without BOM, CRLF line ends) in the folder;
// a second report within the same second gets "-2", "-3"... rather than replacing the first.
// Then prunes. A file that could not be written is returned as a path that does not exist.
juce::File saveFeedbackReport (const juce::String& reportText, const juce::File& folder);
juce::File saveFeedbackReport (const juce::String& reportText);

// Deletes all but the newest kKeptFeedbackReports plain files named "quillbeat-feedback-*.txt";
// nothing else in the folder is touched.
void pruneFeedbackReports (const juce::File& folder);

// -1 when a was written later than b, 1 when earlier, 0 when at the same time; a file whose
// time cannot be read counts as the oldest.
int compareFilesNewestFirst (const juce::File& a, const juce::File& b);
} // namespace quillbeat
