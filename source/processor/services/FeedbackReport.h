#pragma once

#include "processor/services/DiagnosticsSnapshot.h"
#include "processor/services/LocalPathRedaction.h"
#include "processor/services/ServiceSettings.h"

#include <juce_core/juce_core.h>

// The plain-text feedback report: the user's description, the product, the system, the
// transport, the session's workflow, the timeline and the redacted diagnostic log.
namespace quillbeat
{
// Longest log line the report keeps; a longer one is cut and marked with "...".
inline constexpr int kMaxReportLogLineCharacters = 1000;

// Lines end with "\n"; local paths and MIDI file names are redacted, and every log line is cut
// to kMaxReportLogLineCharacters and has its control characters escaped.
juce::String buildFeedbackReport (const juce::String& description, const DiagnosticsSnapshot& snapshot,
                                  const juce::String& logText, const ServiceSettings& settings,
                                  const LocalFolders& folders);
juce::String buildFeedbackReport (const juce::String& description, const DiagnosticsSnapshot& snapshot,
                                  const juce::String& logText);

// "announceBars=on, cardinal=off, customStart=5, customEnd=12"
juce::String formatBarOptions (const ReportedWorkflow& workflow);
// "tempo=on, timesig=off"
juce::String formatPreviewOptions (bool announceTempoPreview, bool announceTimeSigPreview);
} // namespace quillbeat
