#pragma once

#include "processor/GenerationSettings.h"
#include "processor/SessionState.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The copy of the session's status that the editor, the panels, the feedback report and automation
// read instead of the processor's members: state and status line, settings as shown, timeline and
// output facts.
namespace quillbeat
{
struct ProcessorStatusSnapshot
{
    // Empty in the processor's own copy; getStatusSnapshot fills them from the document.
    juce::String documentId;
    int64_t documentRevision = 0;
    int64_t settingsRevision = 0;

    SessionState sessionState = SessionState::Idle;

    // The generation settings as shown.
    SpokenCueSettings settings;

    bool hasTimeline = false;
    juce::String timelineSummary;
    juce::String statusText;

    int barEventCount = 0;
    int tempoChangeCount = 0;
    int timeSigChangeCount = 0;
    int analysisStartBar = 1;
    int totalBars = 0;
    int emittedCueCount = 0;

    int64_t totalSamples = 0;
    double sampleRate = 44100.0;

    juce::String outputPath;
    int outputJobId = 0;
    juce::String artifactPath;
    juce::String artifactSha256;
    int64_t artifactBytes = 0;
    juce::var renderReport;
    int outputMaxProjectBar = 0;

    bool outputAvailable = false;
    // The engine runs at another sample rate than the timeline's.
    bool rateMismatch = false;

    int unfitBarCount = 0;
    int unfitReportSerial = 0;

    bool hasWaveform = false;
    bool waveformLoading = false;
    // Moves whenever the output, its path or its thumbnail changes: the waveform must be redrawn.
    int thumbnailSerial = 0;

    bool previewMuted = false;
    int32_t announceRateStep = kAutomaticRateStep;
};

// Withdraws the output from the status: no path, nothing available or shown, the waveform to be redrawn.
inline void clearOutputFacts (ProcessorStatusSnapshot& s)
{
    s.outputPath.clear ();
    s.outputMaxProjectBar = 0;
    s.emittedCueCount = 0;
    s.outputAvailable = false;
    s.rateMismatch = false;
    s.hasWaveform = false;
    s.waveformLoading = false;
    ++s.thumbnailSerial;
}
} // namespace quillbeat
