#pragma once

#include "processor/automation/ArtifactReceipt.h"
#include "processor/automation/DocumentSnapshot.h"
#include "speech/CueRenderReport.h"

#include <juce_core/juce_core.h>

// The machine-readable account of one rendered cue track: the frozen document it was made from, the
// published file with its SHA-256, the counts and one event per planned cue. 64-bit values travel as
// decimal text so that no JSON reader rounds them.
namespace quillbeat
{
inline constexpr const char* kRenderReportSchema = "quillbeat.desktop-render-result/1";

juce::var buildRenderReport (const DocumentSnapshot& frozen, const CueRenderReport& report,
                             const AutomationArtifacts::ArtifactReceipt& receipt, const juce::String& outputPath,
                             double sampleRate);
} // namespace quillbeat
