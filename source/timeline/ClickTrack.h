#pragma once

// The preview metronome: a click schedule derived from a timeline, and the synthesis that adds the
// clicks into an audio block on the audio thread.

#include "timeline/ProjectTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quillbeat
{

constexpr double kClickSeconds = 0.022;
constexpr float kClickCeiling = 0.96f;

struct ClickEvent
{
    std::int64_t sample = 0;
    std::uint8_t level = 0; // accent 0..3, 3 the strongest
};

struct ClickTrack
{
    double sampleRate = 44100.0;
    std::int64_t totalSamples = 0;
    std::vector<ClickEvent> clicks; // ascending by sample
};

// (bar number, grid subdivision); only the bar number is used.
using ClickBarEntry = std::pair<int, int>;

ClickTrack buildClickTrack (const ProjectTimeline& timeline, const std::vector<ClickBarEntry>& bars);

// One click per sample; a second click at the same sample only ever raises the level.
void addClick (std::map<std::int64_t, std::uint8_t>& clicks, std::int64_t sample, std::uint8_t level);

// Audio thread: adds the clicks overlapping [blockStartSample, blockStartSample + numSamples) to every
// channel. No allocation, no lock; splitting a block gives the same samples.
void mixClicks (juce::AudioBuffer<float>& buffer, const ClickTrack& track, std::int64_t blockStartSample);

std::uint8_t clickLevelForBeat (int num, int den, int beatIndex);

// 22 ms at the rate, halves to even, at least one sample.
std::int64_t clickLengthSamples (double sampleRate);

} // namespace quillbeat
