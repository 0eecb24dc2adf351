#pragma once

// English songs rendered by quillbeat-render and heard cue by cue by the recogniser.
#include "support/CueRecognition.h"
#include "support/SongFixtures.h"

#include <vector>

namespace quillbeat::testing
{
// What one cue said, what was heard, and how the layout stretched it.
struct HeardCue
{
    int bar = 0;
    CueKind kind = CueKind::Bar;
    double stretchRatio = 1.0;
    juce::StringArray expected;
    juce::StringArray heard;
};

struct HeardSong
{
    juce::String name;
    std::vector<SongSection> sections;
    int lastBar = 0;
};

// A long song in 4/4 at 120 BPM (bar numbers of one to three digits), and one whose meter and tempo change
// every four bars, so that the previews are heard too.
std::vector<HeardSong> intelligibilitySongs ();

// Renders the song in English with the voice ("male" or "female"), reading and rate step, cuts out every
// emitted cue by its interval in the report and appends what the recogniser heard in each to cues.
// Empty, or what failed.
juce::String hearRenderedSong (const HeardSong& song, const juce::String& voice, BarReadingMode reading, int rateStep,
                               std::vector<HeardCue>& cues);
} // namespace quillbeat::testing
