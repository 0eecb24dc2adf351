#pragma once

#include "speech/CueRenderReport.h"

#include <juce_core/juce_core.h>

// The render report as a JSON object: the counts and totals, then "events", each field under its own name,
// sample positions as numbers and the status as its word.
namespace quillbeat
{
juce::var cueRenderReportToVar (const CueRenderReport& report);

// The same object as toSingleLineJson (cueRenderReportToVar (report)), byte for byte, written to the stream
// one event at a time: a long song's report is never held whole. False when the stream refuses a write.
bool writeCueRenderReportJson (juce::OutputStream& out, const CueRenderReport& report);
} // namespace quillbeat
