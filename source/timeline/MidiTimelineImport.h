#pragma once

// Reads a song's bar map from a Standard MIDI file: tempo and time-signature events, a "1.1" marker and
// note-on positions become a ProjectTimeline at the project's sample rate. Safe on any thread; never throws.

#include "timeline/ProjectTimeline.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quillbeat
{

constexpr int kMaxMidiEvents = 100000;
constexpr int kMaxMidiBars = 20000;
constexpr std::int64_t kMaxMidiTickQuarters = 256LL * 20000LL; // time stamps up to ticksPerQuarter times this
// Files within the event limit are far smaller; larger ones are refused before the reader allocates for them.
constexpr std::int64_t kMaxMidiFileBytes = 2 * 1024 * 1024;

// Outcome of a timeline import: a timeline on success, else an error; warnings are kept either way.
struct MidiImportResult
{
    std::optional<ProjectTimeline> timeline;
    juce::String error;
    juce::StringArray warnings;

    MidiImportResult () = default;
    MidiImportResult (const MidiImportResult&) = default;
    MidiImportResult& operator= (const MidiImportResult&) = default;
    MidiImportResult (MidiImportResult&& other) noexcept;
    MidiImportResult& operator= (MidiImportResult&& other) noexcept;
};

void importMidiTimeline (MidiImportResult& out, const juce::File& file, double projectSampleRate);
void parseMidiTimeline (MidiImportResult& out, juce::InputStream& stream, double projectSampleRate);

struct MarkerPosition
{
    int bar = 0;
    int beat = 0;
};

// "1.1", "1.1.1.0", "1.0.1.0" and "1 1" read as bar 1, beat 1; texts that are not positions give nothing.
std::optional<MarkerPosition> parseMarkerPosition (const juce::String& text);

} // namespace quillbeat
