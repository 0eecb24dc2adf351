/*
 * Renders a song with the command-line renderer, cuts the spoken cues out of the track and has
 * them recognised. hearRenderedSong leads: it writes the MIDI file, renderTrack turns that into a
 * track and a JSON report, readTrack loads the track, and the report's intervals say where to cut.
 * The cuts of one song go to recogniseCues in a single run. Working files share one scratch folder
 * per process, under names built from the song and its settings. An empty string means success,
 * and a step that fails ends the work with its message.
 */
#include "support/HeardSongs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdlib>

namespace quillbeat::testing
{
namespace
{
constexpr int kRenderTimeoutMs = 300'000;

// The run's scratch folder: made with mkdtemp, so no other process or run shares its names, and removed at exit.
class RunScratchFolder
{
public:
    RunScratchFolder ()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("quillbeat-heard-XXXXXX")
                           .getFullPathName ()
                           .toStdString ();
        // mkdtemp writes the real name over the X's in place, hence the modifiable std::string. If
        // it fails, folder stays an empty File.
        if (mkdtemp (pattern.data ()) != nullptr)
            folder = juce::File (pattern);
    }
    ~RunScratchFolder () { folder.deleteRecursively (); }
    juce::File folder;
};

juce::File scratch (const juce::String& name)
{
    // Made on the first call and shared by later ones; as a static it is destroyed, and the folder
    // removed, at normal process exit.
    static RunScratchFolder run;
    return run.folder.getChildFile (name);
}

juce::String renderTrack (const juce::File& midi, const juce::File& wav, const juce::File& report,
                          const juce::String& voice, BarReadingMode reading, int rateStep)
{
    // The renderer is expected in the same directory as the running test program.
    const auto tool =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat-render");
    const juce::StringArray command{tool.getFullPathName (),
                                    "--midi",
                                    midi.getFullPathName (),
                                    "--out",
                                    wav.getFullPathName (),
                                    "--report",
                                    report.getFullPathName (),
                                    "--language",
                                    "en",
                                    "--voice",
                                    voice,
                                    "--reading",
                                    reading == BarReadingMode::military ? "military" : "concise",
                                    "--rate-step",
                                    juce::String (rateStep)};
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "cannot start quillbeat-render";
    // Empties the pipe before waiting, since a full one would block the renderer.
    const auto output = process.readAllProcessOutput ();
    if (!process.waitForProcessToFinish (kRenderTimeoutMs) || process.getExitCode () != 0)
        return "quillbeat-render failed: " + output;
    return {};
}

std::optional<juce::AudioBuffer<float>> readTrack (const juce::File& wav, double& rate)
{
    juce::WavAudioFormat format;
    // The reader takes over the released stream, and the last argument has the stream deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (wav.createInputStream ().release (), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> track (1, static_cast<int> (reader->lengthInSamples));
    // Only the left channel is read, into the one channel of the buffer.
    reader->read (&track, 0, track.getNumSamples (), 0, true, false);
    rate = reader->sampleRate;
    return track;
}

} // namespace

// A long song in 4/4 at 120 BPM (bar numbers of one to three digits), and one whose meter and tempo change
// every four bars, so that the previews are heard too.
std::vector<HeardSong> intelligibilitySongs ()
{
    std::vector<SongSection> changes;
    const std::pair<int, int> meters[] = {{3, 4}, {6, 8}, {7, 8}, {5, 4}, {2, 4}, {12, 8}, {9, 8}, {4, 4}};
    const double tempos[] = {100.0, 140.0, 140.0, 90.0, 160.0, 120.0, 120.0, 96.0};
    // Sixteen sections of four bars start at bars 1, 5 and so on to 61, which is why the song ends
    // at bar 64.
    for (int i = 0; i < 16; ++i)
    {
        const auto& [numerator, denominator] = meters[i % 8];
        // Stepping by 3 through eight tempos visits each before repeating: 100, 90, 120, 140, 160,
        // 96, 140, 120. Neighbouring sections thus differ in tempo, which the list order with its
        // paired 140s and 120s would not give.
        changes.push_back ({1 + 4 * i, numerator, denominator, tempos[(i * 3) % 8]});
    }
    return {{"long", {{1, 4, 4, 120.0}}, 200}, {"changes", changes, 64}};
}

// Entries are appended before recognition runs, so after a failure cues may hold some of this song
// without heard words and should not be scored.
juce::String hearRenderedSong (const HeardSong& song, const juce::String& voice, BarReadingMode reading, int rateStep,
                               std::vector<HeardCue>& cues)
{
    // Adding 1 turns a rate step of -1 into 0, which keeps a second minus sign out of the file
    // names.
    const auto tag =
        song.name + "-" + voice + "-" + juce::String (static_cast<int> (reading)) + "-" + juce::String (rateStep + 1);
    const auto midi = writeSongMidi (scratch (tag + ".mid"), song.sections, song.lastBar);
    const auto wav = scratch (tag + ".wav");
    const auto reportFile = scratch (tag + ".json");
    if (const auto failure = renderTrack (midi, wav, reportFile, voice, reading, rateStep); failure.isNotEmpty ())
        return failure;

    double rate = 0.0;
    const auto track = readTrack (wav, rate);
    // Taken before the file goes, because the failure message below reports it.
    const auto trackBytes = wav.getSize ();
    wav.deleteFile (); // tracks of long songs are large; only the cuts are kept until they are heard
    const auto report = juce::JSON::parse (reportFile);
    // Null if the report could not be parsed or its events are not an array.
    const auto* events = report["events"].getArray ();
    if (!track)
        return "unreadable render of " + tag + ": the track (" + juce::String (trackBytes) + " bytes) cannot be read";
    if (events == nullptr)
        return "unreadable render of " + tag + ": the report (" + juce::String (reportFile.getSize ()) +
               " bytes) lists no events";

    std::vector<std::vector<float>> audio;
    for (const auto& event : *events)
    {
        if (event["status"].toString () != "emitted")
            continue;
        const auto start = static_cast<int> (static_cast<juce::int64> (event["actualStartSample"]));
        // A cue running past the end of the track is cut there; one that starts beyond it then
        // fails the interval check.
        const auto end =
            std::min (track->getNumSamples (), static_cast<int> (static_cast<juce::int64> (event["endSample"])));
        if (start < 0 || end <= start)
            return "a cue of " + tag + " has no interval";
        // Each pass adds one entry to audio and one to cues, which keeps the two in step for the
        // matching below.
        audio.push_back (resampleForRecogniser (track->getReadPointer (0, start), end - start, rate));
        const auto kind = static_cast<CueKind> (static_cast<int> (event["kind"]));
        const auto bar = static_cast<int> (event["projectBar"]);
        cues.push_back ({bar,
                         kind,
                         static_cast<double> (event["stretchRatio"]),
                         englishCueWords (kind, bar, event["text"].toString (), reading),
                         {}});
    }

    juce::String error;
    const auto heard = recogniseCues (audio, englishCueGrammar (reading), scratch (tag), error);
    // Removes the raw cuts whether or not recognition succeeded.
    scratch (tag).deleteRecursively ();
    if (!heard)
        return error;
    // cues may hold earlier songs, so this one's entries are the last ones: with 30 before and 200
    // new, i = 0 lands on 230 - 200 = 30.
    for (size_t i = 0; i < heard->size (); ++i)
        cues[cues.size () - heard->size () + i].heard = (*heard)[i];
    return {};
}

} // namespace quillbeat::testing
