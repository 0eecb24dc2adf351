#pragma once

#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"

#include <cstdint>

// What the audio thread plays from for one block: a copy of the session's timeline and the announce
// settings, made on the message thread (its lookup index built there) and handed over through the
// processor's playback slot. The audio thread only reads it.
namespace quillbeat
{
struct PlaybackSnapshot
{
    ProjectTimeline timeline;
    int64_t recordedAtMs = 0;
    int barEventCount = 0;
    CueListSettings announce;
    // The processor's timeline revision when the snapshot was made.
    int64_t timelineRevision = 0;
};

inline bool isPlaybackSnapshotValid (const PlaybackSnapshot& snapshot)
{
    return snapshot.timeline.sampleRate > 0.0 && snapshot.timeline.totalSamples > 0 && snapshot.timeline.totalBars > 0;
}
} // namespace quillbeat
