#pragma once

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The account of one render: an outcome for every planned cue, with the counts.
namespace quillbeat
{
enum class CueRenderStatus : std::int32_t
{
    pending = 0,
    emitted = 1,
    excluded = 2,
    unfit = 3,
    failed = 4
};

// "emitted", "excluded", "unfit", "failed"; "pending" only inside the renderer.
juce::String cueRenderStatusWord (CueRenderStatus status);

struct CueRenderEvent
{
    std::int32_t projectBar = 0;
    std::int32_t kind = 0;
    juce::String text;
    std::int64_t preferredStartSample = 0;
    std::int64_t solvedStartSample = -1;
    std::int64_t actualStartSample = -1;
    std::int64_t endSample = -1;
    std::int64_t naturalDurationSamples = 0;
    std::int32_t effectiveRateStep = 0;
    double stretchRatio = 1.0;
    CueRenderStatus status = CueRenderStatus::pending;
    juce::String reason;
};

struct CueRenderReport
{
    std::vector<CueRenderEvent> events;
    std::uint64_t expectedCues = 0;
    std::uint64_t emittedCues = 0;
    std::uint64_t excludedCues = 0;
    std::uint64_t unfitCues = 0;
    std::uint64_t failedCues = 0;
    std::int64_t sampleCount = 0;
    bool verified = false;
    std::int32_t writeBlockSamples = 0;
    std::int64_t longestBarSpeechSamples = 0;
    std::int64_t longestPlacedCueSamples = 0;
};

// The event a cue starts with: pending, or excluded as "disabled".
CueRenderEvent makeCueRenderEvent (const CueEvent& cue);

// Gives every pending event an outcome (failed, with the error or "not_completed") and adds up the counts.
void finishRenderReport (CueRenderReport& report, const juce::String& error);
} // namespace quillbeat
