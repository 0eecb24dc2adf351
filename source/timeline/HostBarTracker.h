#pragma once

#include "timeline/HostKinds.h"
#include "timeline/ProjectTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Which bar the host is playing, which timeline sample its play head stands for, and whether
// the cue track may play there. Everything here runs on the audio thread in every block:
// no allocation, no lock. A timeline argument of nullptr means "no valid timeline".
namespace quillbeat
{
using HostPosition = juce::AudioPlayHead::PositionInfo;

struct HostBarReading
{
    juce::int32 bar = 0;
    bool isDownbeat = false;
    double barLengthQuarters = 4.0;
};

// Counts bars from the play head for hosts that give no bar count. Owned by one audio thread.
struct HostBarTracker
{
    double lastBarStartPpq = -1.0;
    double lastPpq = -1.0;
    juce::int32 bar = 0;
    bool hasBar = false;
    bool inDownbeatWindow = false;
    bool followHostBarCount = true;

    void reset ();
    // A backward jump of more than a quarter of a quarter note (a loop, a relocation) starts over.
    void noteHostPpq (double ppq);
    void countBar (const HostPosition& position);
    std::optional<HostBarReading> update (const HostPosition& position);
};

// A recorded timeline may start later than the host's sample 0.
juce::int64 hostToTimelineSample (juce::int64 hostSample, const ProjectTimeline& timeline);

std::optional<juce::int32> resolveBarNumberLogic (const HostPosition& position, const ProjectTimeline* timeline,
                                                  juce::int64 hostSample, bool hasSample, HostBarTracker& tracker);
std::optional<juce::int32> resolveBarNumberCubase (const HostPosition& position, const ProjectTimeline* timeline,
                                                   juce::int64 hostSample, bool hasSample, HostBarTracker& tracker);
std::optional<juce::int32> resolveBarNumberProTools (const HostPosition& position, const ProjectTimeline* timeline,
                                                     juce::int64 hostSample, bool hasSample, HostBarTracker& tracker);
// The resolver of the host kind; no bar for an unknown kind.
std::optional<juce::int32> resolveBarNumber (HostKind kind, const HostPosition& position,
                                             const ProjectTimeline* timeline, juce::int64 hostSample, bool hasSample,
                                             HostBarTracker& tracker);

// The play head lies in the first bar, less than 12 % of a beat past its start.
bool isNearProjectStart (const HostPosition& position);

// Whether the cue track may play at the host's position. The timeline's lookup index must be current
// (every producer builds it, see ProjectTimeline): bar 1's downbeat is then found without a lock or an
// allocation.
bool shouldPlayAtHostPosition (HostKind kind, const HostPosition& position, juce::int64 hostSample,
                               const ProjectTimeline* timeline, double sampleRate);
// The same with bar 1's downbeat computed when the timeline was published.
bool shouldPlayAtHostPosition (HostKind kind, const HostPosition& position, juce::int64 hostSample,
                               const ProjectTimeline* timeline, double sampleRate, juce::int64 barOneSample);

juce::int64 barOneDownbeatSample (const ProjectTimeline& timeline);
} // namespace quillbeat
