#pragma once

#include "timeline/RecordedTimeline.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The copy of the session's facts that a feedback report is made from. The processor fills it
// on the message thread; everything after that works on the copy, on any thread.
namespace quillbeat
{
// The parts of the processor's status snapshot that the report's [Workflow] section shows.
struct ReportedWorkflow
{
    juce::String stateName = "Idle";
    juce::String statusText;
    bool hasTimeline = false;
    juce::String timelineSummary;
    int barEventCount = 0;
    int tempoChangeCount = 0;
    int timeSigChangeCount = 0;
    int analysisStartBar = 1;
    int totalBars = 0;
    std::int64_t totalSamples = 0;
    double sampleRate = 44100.0;
    int emittedCueCount = 0;
    juce::String outputPath;
    bool announceBars = true;
    bool useCardinalBarReading = true;
    bool useCustomStartBar = false;
    int customStartBar = 1;
    bool useCustomEndBar = false;
    int customEndBar = 1;
    bool announceTempoPreview = true;
    bool announceTimeSigPreview = true;
    int announceRateStep = -1; // -1 automatic, else 0 to 5
};

struct DiagnosticsSnapshot
{
    juce::String appVersion;
    juce::String buildNumber;
    juce::String hostName;
    juce::String operatingSystem;
    double engineSampleRate = 0.0;
    ReportedWorkflow workflow;
    RecordedTimeline timeline; // with its recordedAtMs and barEventCount
    juce::String tempoLabel;
    juce::String timeSignatureLabel;
    int displayedBar = 0;
};
} // namespace quillbeat
