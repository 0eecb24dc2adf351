#pragma once

#include "timeline/ClickTrack.h"

#include <cstdint>

// Which cue-plan analysis a result belongs to, and the click track it publishes for the audio thread.
namespace quillbeat
{
struct CuePlanAnalysisKey
{
    int32_t counter = 0;
    int64_t timelineRevision = 0;
    bool valid = false;
};

struct PublishedClickTrack
{
    ClickTrack clicks;
    int64_t timelineRevision = 0;
    double sampleRate = 0.0;
};
} // namespace quillbeat
