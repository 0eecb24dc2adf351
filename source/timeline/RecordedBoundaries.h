#pragma once

#include "timeline/RecordPassCapture.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Repair of the raw bar boundaries that deferred hosts report during a recording pass: they report a new
// bar late, twice, not at all, or with a position span that does not fit the meter. Pure functions over
// boundary lists; the recorded tempo and meter events are read from the finished capture.
namespace quillbeat
{
// Tempo and meter of one bar, for the bar-length arithmetic of a meter change.
struct BarShape
{
    double bpm = 120.0;
    juce::int32 num = 4;
    juce::int32 den = 4;
};

// num x 4 / den, or 4 quarters for a degenerate meter.
double quartersPerBar (juce::int32 num, juce::int32 den);
// Bar length in samples at the rate; 0 when tempo or rate is not above 0.
juce::int64 barLengthSamples (juce::int32 num, juce::int32 den, double bpm, double rate);
juce::int64 barLengthSamples (const BarShape& shape, double rate);
// Bpm of the last tempo event at or before the sample, else the fallback.
double tempoAtSample (const std::vector<RecordedTempoEvent>& tempoEvents, juce::int64 sample, double fallback);
// 50 ms and 80 ms in samples (4096 and 8192 without a rate).
juce::int64 meterWindowSamples (double rate);
juce::int64 wideMeterWindowSamples (double rate);

// 2, 4 or 6 beats of the tempo that best match the gap within 18 %, else 0.
int beatCountBySpacing (juce::int64 gapSamples, double rate, double bpm);
// True when two boundaries lie far too close in samples for the position span between them.
bool isSpuriousBoundaryGap (const RecordedBoundary& earlier, const RecordedBoundary& later, double rate);
std::optional<RecordedMeterEvent> meterEventNear (const std::vector<RecordedMeterEvent>& meterEvents,
                                                  juce::int64 sample, juce::int64 window);

void normaliseBoundaryMeters (const RecordPassCapture& capture, std::vector<RecordedBoundary>& list, double rate);
std::vector<RecordedBoundary> mergeBoundaries (std::vector<RecordedBoundary> list, double rate);
void regridAfterMeterChange (std::vector<RecordedBoundary>& list, RecordedBoundary anchor, const BarShape& before,
                             const BarShape& after, double rate);
// Inserts the bars a host skipped; returns how many were inserted.
int fillMissingBars (const RecordPassCapture& capture, std::vector<RecordedBoundary>& list, double rate);

// The boundaries of a finished deferred pass as bar events numbered 1, 2, 3, ... in sample order.
std::vector<RecordedBarEvent> repairRecordPassBoundaries (const RecordPassCapture& capture);
} // namespace quillbeat
