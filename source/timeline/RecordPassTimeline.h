#pragma once

#include "timeline/ProjectTimeline.h"
#include "timeline/RecordPassCapture.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The timeline of a finished recording pass: bar starts from the numbered bar events, a tempo per bar from
// the recorded tempo events and the bar spacing, and the time signatures.
namespace quillbeat
{
// One beat or a quarter of the bar's span after its start, whichever is shorter.
juce::int64 earlyWindowEnd (juce::int64 barStart, juce::int64 nextBarStart, double rate, const RecordedBarEvent& bar);
double tempoForBar (const RecordPassCapture& capture, juce::int64 barStart, juce::int64 nextBarStart, double rate,
                    const RecordedBarEvent& bar);
// The tempo a tempo cue speaks for the bar: the first change against the previous bar's tempo.
double announceTempoForBar (const RecordPassCapture& capture, juce::int64 barStart, juce::int64 nextBarStart,
                            double rate, double previousBpm, const RecordedBarEvent& bar);

std::optional<ProjectTimeline> buildTimelineFromBoundaries (const RecordPassCapture& capture,
                                                            const std::vector<RecordedBarEvent>& bars, double rate);
// Message thread, on a finished private copy of the capture; no timeline for an unusable pass.
std::optional<ProjectTimeline> finishRecordPass (const RecordPassCapture& capture, double sampleRate);
} // namespace quillbeat
