#pragma once

// The few timeline services the processor shares with the timeline's producers and consumers.

#include "timeline/ProjectTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace quillbeat
{

// True when the timeline has bars, a length and a sample rate; consumers treat anything else as absent.
bool isTimelineValid (const ProjectTimeline& timeline);

// The play-head position in samples: the host's sample time, else its seconds at sampleRate, else 0.
std::int64_t positionToSamples (const juce::AudioPlayHead::PositionInfo& position, double sampleRate);

// What an asynchronous MIDI import was started for; a result whose context no longer matches is dropped.
struct MidiImportContext
{
    std::int64_t requestId = 0;
    double sampleRate = 0.0;
};

} // namespace quillbeat
