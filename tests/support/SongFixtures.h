/*
 * Writes a song as one track of meter, tempo and end-of-track events, without notes, and imports
 * it as a timeline. makeSong chains writeSongMidi and importSong through a file in the temporary
 * folder. Failures to write or import are thrown, so a caller that gets a result can use it.
 */
#pragma once

// Songs for tests and benchmarks: Standard MIDI files written with JUCE and read back through the
// product's own import, so every fixture timeline is one a user could drop on the window.
#include "timeline/MidiTimelineImport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace quillbeat::testing
{
struct SongSection
{
    // Sections go in rising order of firstBar. The first is placed at tick 0 whatever its number,
    // so it should start at bar 1.
    int firstBar = 1;
    int numerator = 4;
    int denominator = 4;
    double bpm = 0.0; // 0 keeps the tempo in force
};

inline juce::File writeSongMidi (const juce::File& file, const std::vector<SongSection>& sections, int lastBar,
                                 int ticksPerQuarter = 480)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    for (size_t i = 0; i < sections.size (); ++i)
    {
        const auto& section = sections[i];
        // One past the section's last bar: a section from bar 61 with lastBar 64 ends at 65 and
        // lasts four bars.
        const int end = i + 1 < sections.size () ? sections[i + 1].firstBar : lastBar + 1;
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (section.numerator, section.denominator), tick);
        // MIDI stores tempo as microseconds per quarter note: 120 BPM becomes 500000.
        if (section.bpm > 0.0)
            track.addEvent (
                juce::MidiMessage::tempoMetaEvent (static_cast<int> (std::lround (60'000'000.0 / section.bpm))), tick);
        // At 480 ticks per quarter, a 6/8 bar is 480 * 6 * 4 / 8 = 1440 ticks.
        const double barTicks = ticksPerQuarter * section.numerator * 4.0 / section.denominator;
        tick += barTicks * (end - section.firstBar);
    }
    // With no notes in the track, this event alone marks where the last section ends.
    track.addEvent (juce::MidiMessage::endOfTrack (), tick);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    // FileOutputStream appends to an existing file, so an old song has to go first.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    if (!out.openedOk () || !midi.writeTo (out))
        throw std::runtime_error ("cannot write the test song");
    return file;
}

inline ProjectTimeline importSong (const juce::File& file, double sampleRate)
{
    MidiImportResult result;
    importMidiTimeline (result, file, sampleRate);
    if (!result.timeline.has_value ())
        throw std::runtime_error (("cannot import the test song: " + result.error).toStdString ());
    return *result.timeline;
}

inline ProjectTimeline makeSong (const juce::String& name, const std::vector<SongSection>& sections, int lastBar,
                                 double sampleRate)
{
    // The name decides the path, so a second song of the same name replaces the first file.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".mid");
    return importSong (writeSongMidi (file, sections, lastBar), sampleRate);
}

inline juce::File demoSongFile ()
{
    return juce::File (QUILLBEAT_SOURCE_DIR).getChildFile ("resources/demo/demo-song.mid");
}
} // namespace quillbeat::testing
