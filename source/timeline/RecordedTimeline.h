#pragma once

// The timeline a session works with, as kept in the host project under "recording": a ProjectTimeline plus
// when it was recorded or imported and how many bar events it came from; and the texts that describe it.

#include "timeline/ProjectTimeline.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat
{

struct RecordedTimeline : ProjectTimeline
{
    std::int64_t recordedAtMs = 0; // ms since 1970-01-01 UTC; 0 = none
    int barEventCount = 0;
};

// Limits a restored timeline must keep; the same bounds the MIDI import works within.
constexpr double kMaxRestoredSampleRate = 192000.0;
constexpr int kMaxRestoredBars = 20000;
constexpr int kMaxRestoredChanges = 100000;
constexpr int kMaxRestoredMeterNum = 255;
constexpr int kMaxRestoredMeterDen = 64;
// Sample positions, and the offsets the queries add to them (themselves clamped to 2^62), stay in 64 bits.
constexpr std::int64_t kMaxRestoredSamples = std::int64_t (1) << 62;

juce::var writeRecordedTimeline (const RecordedTimeline& timeline);

// Never fails; ok says whether a valid timeline was restored. A value that breaks the limits above, or a
// number that is not finite or does not fit its field, restores nothing (the default, invalid timeline).
RecordedTimeline readRecordedTimeline (const juce::var& value, bool& ok);

// The recording status shown to the user (Chinese with fixed ASCII pieces); empty for an invalid timeline.
juce::String formatRecordingSummary (const RecordedTimeline& timeline);
// Bar, tempo and meter rows for the diagnostic log.
juce::String formatRecordedBarsText (const ProjectTimeline& timeline);

juce::String formatMeterText (int num, int den);
// The whole number within 0.01 of it, else one decimal.
juce::String formatBpmText (double bpm);

} // namespace quillbeat
