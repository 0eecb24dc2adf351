/*
 * Feeds arbitrary bytes to the readers of outside data (songs, saved state, preferences, speech
 * packs, clips and release answers) and then uses whatever they accept much as the product would.
 * Input that a reader refuses ends the run early, and every target returns 0 either way. Results
 * are mostly dropped, because the point is that the calls run through, not what they answer.
 * Accepted timelines from MIDI, recordings and project state all go through useTimeline. The
 * preferences and speech pack targets work through files on disk, and the table at the end pairs
 * each target with its name.
 */
#include "FuzzTargets.h"

#include "common/JsonReading.h"
#include "common/JsonWriter.h"
#include "common/UserPrefs.h"
#include "common/Utf8Text.h"
#include "processor/ProjectStateJson.h"
#include "processor/SavedOutputRestore.h"
#include "processor/services/ReleaseVersion.h"
#include "processor/services/UpdateChecker.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechClipDecoder.h"
#include "speech/SpeechPackKey.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueList.h"
#include "timeline/MidiTimelineImport.h"
#include "timeline/RecordedTimeline.h"
#include "timeline/SpeechTextOverrides.h"

#include <unistd.h>

namespace quillbeat::fuzz
{
namespace
{
constexpr double kRate = 48000.0;

// What the product does with a timeline it was given: every bar's position, tempo and meter, the texts
// that describe it and the cue plans of both languages.
void useTimeline (const ProjectTimeline& timeline)
{
    // Runs one bar past the end on purpose, so that lookups just outside the song are tried as
    // well as those inside it.
    for (int bar = timeline.firstTimelineBar (); bar <= timeline.totalBars + 1; ++bar)
    {
        timeline.sampleAt (bar, 1.0);
        // A beat between two whole beats makes the lookup work out a position inside the beat; the
        // next line asks for the same place through the bar's own time info.
        timeline.sampleAt (bar, 2.5);
        timeline.barTimeInfo (bar).sampleAt (2.5);
        timeline.tempoAtBarStart (bar);
        timeline.firstTempoChangeSample (bar);
        timeline.barTimeInfo (bar);
        timeline.meterAtBar (bar);
        timeline.cueWindowEnd (bar);
    }
    formatRecordedBarsText (timeline);
    for (const auto language : {AnnouncementLanguage::chinese, AnnouncementLanguage::english})
        buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{}, language);
}

// Eight bars of 4/4 at 120 BPM: the song the overrides are applied to.
ProjectTimeline plainSong ()
{
    ProjectTimeline timeline;
    timeline.sampleRate = kRate;
    timeline.totalBars = 8;
    // Four beats at 120 BPM last 2 seconds, or 96,000 samples, so eight bars come to 768,000.
    timeline.totalSamples = 8 * 2 * static_cast<std::int64_t> (kRate);
    timeline.tempoChanges = {{1, 1.0, 120.0, 120.0}};
    timeline.timeSigChanges = {{1, 4, 4}};
    // Comes last because the index is built from the tempo and meter changes set above.
    timeline.buildLookupIndex ();
    return timeline;
}

std::vector<std::uint8_t> bytesOf (const std::uint8_t* data, std::size_t size)
{
    return std::vector<std::uint8_t> (data, data + size);
}

// Writes the lowest byte first and drops what does not fit: 258 in two bytes becomes 2, 1. The
// count must not exceed four, the width of the value.
void appendLe (std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

// A whole pack as given, or the bytes as the payload of the male voice's sub-pack inside a valid
// container, so that the fuzzer reaches the manifest and the clips past the gzip checksum.
std::vector<std::uint8_t> packFrom (const std::uint8_t* data, std::size_t size)
{
    // The size is checked first so that memcmp never reads past a short input. Bytes that already
    // carry the mark are kept whole, which lets the fuzzer damage the container's header too.
    if (size >= 4 && std::memcmp (data, "QMSP", 4) == 0)
        return bytesOf (data, size);

    juce::MemoryOutputStream compressed;
    {
        // The inner scope matters: the compressor writes the end of its stream when it is
        // destroyed, so reading the compressed data any earlier would give a truncated payload.
        // Window bits of 31 ask zlib for the gzip format, 15 for the window plus 16 for the
        // wrapper.
        juce::GZIPCompressorOutputStream gzip (compressed, 1, 31);
        gzip.write (data, size);
    }
    std::vector<std::uint8_t> scrambled (static_cast<const std::uint8_t*> (compressed.getData ()),
                                         static_cast<const std::uint8_t*> (compressed.getData ()) +
                                             compressed.getDataSize ());
    // The key goes over the compressed bytes in place, so it must follow compression, and the
    // length stays the same.
    applySpeechPackKey (scrambled.data (), scrambled.size ());

    const auto name = SpeechAssetLibrary::subPackNameFor (0).toStdString ();
    // Layout: the four-byte mark, two 2-byte numbers, the name's 2-byte length, the name, the
    // payload's 4-byte length, then the payload. With a 6-byte name the payload length starts at
    // offset 16 and the payload at 20.
    std::vector<std::uint8_t> pack{'Q', 'M', 'S', 'P'};
    appendLe (pack, 2, 2);
    appendLe (pack, 1, 2);
    appendLe (pack, static_cast<std::uint32_t> (name.size ()), 2);
    pack.insert (pack.end (), name.begin (), name.end ());
    appendLe (pack, static_cast<std::uint32_t> (scrambled.size ()), 4);
    pack.insert (pack.end (), scrambled.begin (), scrambled.end ());
    return pack;
}
} // namespace

int fuzzMidiImport (const std::uint8_t* data, std::size_t size)
{
    // The stream reads the caller's bytes without copying them, so they must outlive it, as they
    // do within this call.
    juce::MemoryInputStream stream (data, size, false);
    MidiImportResult result;
    parseMidiTimeline (result, stream, kRate);
    if (result.timeline.has_value ())
        useTimeline (*result.timeline);
    return 0;
}

int fuzzRecordedTimeline (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = parseJsonText (data, size);
    if (!parsed)
        return 0;
    bool ok = false;
    const auto timeline = readRecordedTimeline (*parsed, ok);
    // The reader returns a timeline even when it reports failure, and writing must cope with that
    // one too; only an accepted timeline goes on to the lookups below.
    toSingleLineJson (writeRecordedTimeline (timeline));
    if (ok)
    {
        formatRecordingSummary (timeline);
        useTimeline (timeline);
    }
    return 0;
}

int fuzzCueOverrides (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = parseJsonText (data, size);
    if (!parsed)
        return 0;
    auto overrides = readCueOverrides (*parsed);
    toSingleLineJson (writeCueOverrides (overrides));
    const auto song = plainSong ();
    // Migration changes the overrides in place. It follows the write, so the JSON holds them as
    // read, while both languages below get the migrated ones.
    migrateGridPlacements (overrides, song, -1);
    for (const auto language : {AnnouncementLanguage::chinese, AnnouncementLanguage::english})
    {
        const CueListSettings settings;
        // The cues are built anew for each language because applyOverridesToCues is handed the
        // list by move.
        auto cues = buildCueList (song, BarReadingMode::concise, settings, CuePreviewSwitches{}, language);
        applyOverridesToCues (std::move (cues), overrides, song, BarReadingMode::concise, settings, language);
    }
    return 0;
}

// The first byte picks language, reading and whole-number reading, the next two the bar number; the
// rest is the typed text, which reaches the reader only as UTF-8.
int fuzzTextOverrides (const std::uint8_t* data, std::size_t size)
{
    // The size test comes first, as size - 3 would wrap round for shorter input. Exactly three
    // bytes are accepted and give an empty text.
    if (size < 3 || !isWellFormedUtf8 (data + 3, size - 3))
        return 0;
    const auto flags = data[0];
    const auto language = (flags & 1) != 0 ? AnnouncementLanguage::english : AnnouncementLanguage::chinese;
    const auto reading = (flags & 2) != 0 ? BarReadingMode::military : BarReadingMode::concise;
    // The two bytes, low one first, give 0 to 65535; flag 4 shifts that to -32768 to 32767 to
    // reach negative bars. Bytes 5 and 128 make 32773, or 5 with the flag set.
    const auto bar = static_cast<std::int32_t> (data[1] | (data[2] << 8)) - ((flags & 4) != 0 ? 32768 : 0);
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 3), static_cast<int> (size - 3));
    juce::String message;
    overrideTextToAtoms (text, bar, reading, language, (flags & 8) != 0, message);
    return 0;
}

int fuzzUserPrefs (const std::uint8_t* data, std::size_t size)
{
    const auto file = userPrefsPath ();
    // The file cannot be written while its folder does not exist, as on a fresh system.
    file.getParentDirectory ().createDirectory ();
    // This replaces the file at the real preferences path and leaves it there afterwards. Empty
    // input removes the file instead, since JUCE's replaceWithData deletes it when given no bytes.
    if (file.replaceWithData (data, size))
        UserPrefs::reset ();
    return 0;
}

int fuzzSpeechPack (const std::uint8_t* data, std::size_t size)
{
    const auto pack = packFrom (data, size);
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // pack; runs within one process reuse the name.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("fuzz-" + juce::String (static_cast<int> (::getpid ())) + ".pak");
    if (!file.replaceWithData (pack.data (), pack.size ()))
        return 0;
    SpeechAssetLibrary::listVoicePacksFrom (file);
    for (const std::int32_t voice : {0, 1})
    {
        // A new library for each voice keeps the entries of one from showing up in the other. A
        // pack wrapped by packFrom holds only the sub-pack named for voice 0.
        SpeechAssetLibrary library;
        if (!library.loadVoicePackFrom (voice, file))
            continue;
        // Every entry is asked for its audio, so that clips are read as well as the manifest that
        // lists them.
        for (const auto& [key, entry] : library.getEntries ())
            library.getAtomAudio (juce::String::fromUTF8 (key.data (), static_cast<int> (key.size ())), 44100.0);
    }
    file.deleteFile ();
    return 0;
}

int fuzzClipDecoding (const std::uint8_t* data, std::size_t size)
{
    const auto bytes = bytesOf (data, size);
    // The bytes themselves decide the decoder, so anything not recognised as compressed is tried
    // as WAV.
    const auto clip = isCompressedClip (bytes) ? decodeSpeechClip (bytes) : decodeWavClip (bytes);
    if (clip.has_value ())
        resampleClip (clip->buffer, clip->sampleRate, 44100.0);
    return 0;
}

// A host's saved project: read, written back, and the output it would take back chosen (which only looks
// at files, never changes one).
int fuzzProjectState (const std::uint8_t* data, std::size_t size)
{
    const auto reading = readProjectState (data, size, 0);
    if (!reading.ok)
        return 0;
    writeProjectState (reading.state);
    // The predicate accepts every file it is asked about, so it never rules out a candidate.
    chooseRestoredOutput (reading.state, [] (const juce::File&) { return true; });
    if (reading.state.recording.has_value ())
        useTimeline (*reading.state.recording);
    return 0;
}

// An update server's answer body, made text as the HTTP request makes it, then judged as an error page and
// as a release record, whose version is compared with the running one.
int fuzzReleaseRecord (const std::uint8_t* data, std::size_t size)
{
    HttpResponse response;
    response.ok = true;
    response.body = textFromUtf8 (data, size).trim ();
    // The same body is judged under both statuses, so one input exercises the error path and the
    // release path.
    for (const auto status : {500, 200})
    {
        response.statusCode = status;
        if (const auto release = readReleaseAnswer (response, "https://release.maker.tld/v1/release/latest", {}))
            compareVersions (release->version, "2.5.0");
    }
    return 0;
}

const std::vector<FuzzTarget>& fuzzTargets ()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. A new target needs an entry here to be found by name.
    static const std::vector<FuzzTarget> targets{
        {"midi-import", fuzzMidiImport},       {"recorded-timeline", fuzzRecordedTimeline},
        {"cue-overrides", fuzzCueOverrides},   {"text-overrides", fuzzTextOverrides},
        {"user-prefs", fuzzUserPrefs},         {"speech-pack", fuzzSpeechPack},
        {"clip-decoding", fuzzClipDecoding},   {"project-state", fuzzProjectState},
        {"release-record", fuzzReleaseRecord},
    };
    return targets;
}
} // namespace quillbeat::fuzz
