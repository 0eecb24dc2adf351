#pragma once

#include <cstdint>

namespace quillbeat
{

// Resource budgets of a cue render. The cue-track renderer makes one with these values; other callers
// pass none, and assembly then bounds a clip only by kUnboundedClipSamples.
struct CueRenderLimits
{
    int64_t maxTotalSamples = 2073600000;
    int64_t maxOutputBytes = 4294901759; // 0xFFFEFFFF
    int32_t blockSamples = 16384;
    int64_t maxCues = 100000;
    int64_t maxClipSamples = 4194304;
    int64_t maxAtomsPerCue = 128;
    double maxSampleRate = 192000.0;
};

// The highest timeline rate a render or audition accepts at all; the budget is maxSampleRate.
inline constexpr double kMaxTimelineSampleRate = 1073741823.0;

// The clip bound when no limits are given: the int32 maximum.
inline constexpr int64_t kUnboundedClipSamples = 2147483647;

} // namespace quillbeat
