/*
 * Turns a Standard MIDI file into a project timeline of bar positions in samples, tempo changes
 * and meter changes. importMidiTimeline reads the file and hands the bytes to parseMidiTimeline,
 * which lets JUCE decode them; parseReadFile then merges the tracks by tick, picks the tick of bar
 * one, sorts the events into lists and builds the MidiTickGrid that answers the later bar and time
 * questions. Notes count only by their ticks, to judge the end of the song and the plausibility of
 * the grid. The steps share one MidiImportResult: warnings pile up in it, while a failure goes
 * through fail and leaves an error without a timeline.
 */
#include "timeline/MidiTimelineImport.h"

#include "common/RegularFileRead.h"
#include "common/UiTexts.h"
#include "timeline/MidiTickGrid.h"
#include "timeline/TimelineServices.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace quillbeat
{

namespace
{
const char* const kEventLimitText = "resource_limit: MIDI event limit exceeded";
const char* const kTickRangeText = "resource_limit: MIDI tick range exceeded";
const char* const kBarLimitText = "resource_limit: MIDI bar limit exceeded";
const char* const kFileSizeLimitText = "resource_limit: MIDI file size limit exceeded";
const char* const kOutOfMemoryText = "resource_limit: out of memory while reading the MIDI file";

constexpr int kMetaMarker = 0x06;
constexpr int kMetaTempo = 0x51;
constexpr int kMetaTimeSignature = 0x58;
// 2^6 = 1/64 notes; larger exponents are no meter (and 1 << 31 or more would not even be a number).
constexpr int kMaxMeterDenominatorPower = 6;
constexpr int kMaxMeterPlacementSteps = 100000;
constexpr int kMinNotesForExportCheck = 16;
constexpr int kExportCheckHead = 8;
constexpr double kSameTempoBpm = 0.01;
// Faster than any host's tempo range; a bar at such a tempo is too short to speak in. Tempo 0 reads as
// 1 microsecond per quarter note, 60,000,000 BPM.
constexpr int kMaxMidiTempoBpm = 1000;
// 60,000,000 / 1000 = 60000 microseconds, so a tempo of exactly 1000 BPM is still accepted and
// 59999 microseconds is refused.
constexpr std::int64_t kMinMicrosPerQuarter = 60'000'000 / kMaxMidiTempoBpm;

struct MergedEvent
{
    std::int64_t tick = 0;
    // Points into the juce::MidiFile being parsed and owns nothing, so the file has to outlive the
    // merged list.
    const juce::MidiMessage* message = nullptr;
};

struct BarOneAnchor
{
    std::int64_t tick = 0;
    bool fromMarker = false;
    bool fromMeter = false;
    bool meterAtTickZero = false;
};

struct MeterRead
{
    bool valid = false;
    int num = 0;
    int den = 0;
    juce::String text; // as the event wrote it, for the warning when it is not valid
};

// An event the import leaves out, kept to be named in a warning once bars are known.
struct IgnoredEvent
{
    std::int64_t tick = 0;
    bool isTempo = false;
    std::int64_t microsPerQuarter = 0;
    juce::String meter;
};

bool isTimeSignatureEvent (const juce::MidiMessage& m)
{
    return m.getMetaEventType () == kMetaTimeSignature;
}

// Reads like getTimeSignatureInfo, but refuses data too short for it and denominators beyond 1/64.
MeterRead readMeter (const juce::MidiMessage& m)
{
    if (m.getMetaEventLength () < 2)
        return {false, 0, 0, "?"};
    const auto* data = m.getMetaEventData ();
    const int power = data[1];
    // The shift is done only while the result fits a signed 64-bit number. The text is built
    // before the range check so that a refused meter can still be named: data bytes 4 and 7 read
    // as "4/128".
    const auto denominator =
        power < 63 ? juce::String (static_cast<juce::int64> (1LL << power)) : "2^" + juce::String (power);
    const auto text = juce::String (static_cast<int> (data[0])) + "/" + denominator;
    if (power > kMaxMeterDenominatorPower)
        return {false, 0, 0, text};
    int num = 0;
    int den = 0;
    m.getTimeSignatureInfo (num, den);
    return {num != 0 && den > 0, num, den, text};
}

// The tempo as the event stores it: 24 bits of microseconds per quarter note.
std::int64_t rawMicrosPerQuarter (const juce::MidiMessage& m)
{
    const auto* data = m.getMetaEventData ();
    return (static_cast<std::int64_t> (data[0]) << 16) | (static_cast<std::int64_t> (data[1]) << 8) | data[2];
}

bool isUsableTempoEvent (const juce::MidiMessage& m)
{
    return m.getMetaEventType () == kMetaTempo && m.getMetaEventLength () >= 3;
}

bool isSoundingNoteOn (const juce::MidiMessage& m)
{
    const auto* data = m.getRawData ();
    // A note-on with velocity 0 is a note-off by MIDI convention, so it does not count as a note.
    return m.getRawDataSize () >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0;
}

// atoi's leading integer, saturated instead of overflowing.
int leadingInt (const juce::String& piece)
{
    // Clamping after each digit keeps the value at or below the int maximum, so the next
    // multiplication by ten fits easily in 64 bits however long the digits run.
    std::int64_t value = 0;
    for (auto p = piece.getCharPointer (); !p.isEmpty () && juce::CharacterFunctions::isDigit (*p); ++p)
        value = std::min<std::int64_t> (value * 10 + (*p - '0'), std::numeric_limits<int>::max ());
    return static_cast<int> (value);
}

bool onlyCharacters (const juce::String& text, const char* allowed)
{
    return text.containsOnly (allowed);
}

// Chooses the tick where bar 1 begins. The earliest marker reading bar 1, beat 1 wins, even over a
// meter at tick 0; without one, the earliest meter event counts, but only if no meter stands at
// tick 0; otherwise bar 1 begins at tick 0.
BarOneAnchor findBarOneAnchor (const std::vector<MergedEvent>& events)
{
    BarOneAnchor result;
    std::optional<std::int64_t> earliestMeter;
    std::optional<std::int64_t> marker;
    for (const auto& event : events)
    {
        const auto& m = *event.message;
        if (isTimeSignatureEvent (m))
        {
            if (event.tick <= 0)
                result.meterAtTickZero = true;
            else if (!earliestMeter || event.tick < *earliestMeter)
                earliestMeter = event.tick;
        }
        else if (m.getMetaEventType () == kMetaMarker)
        {
            const auto position = parseMarkerPosition (m.getTextFromTextMetaEvent ());
            if (position && position->bar == 1 && position->beat == 1 && (!marker || event.tick < *marker))
                marker = event.tick;
        }
    }
    if (marker)
    {
        result.tick = *marker;
        result.fromMarker = true;
    }
    else if (!result.meterAtTickZero && earliestMeter)
    {
        result.tick = *earliestMeter;
        result.fromMeter = true;
    }
    return result;
}

// Every bar n starts at barStartTick (n); the first one, which holds tick 0, starts at tick 0.
std::vector<std::int64_t> barStartsFromTickZero (const MidiTickGrid& grid, std::int64_t lastTick, size_t maxCount,
                                                 int& firstBar)
{
    // With the anchor at 2880 in 4/4 and 480 ticks per quarter, bar 0 starts at 960 and bar -1
    // would start at -960. firstBar becomes -1 and the list reads 0, 960, 2880, so the first bar
    // is a shortened one.
    int n = grid.barIndexAtTick (0);
    std::int64_t start = grid.barStartTick (n);
    while (n <= 0 && start > 0)
    {
        const auto length = grid.barLengthAt (start - 1);
        if (length <= 0 || std::max<std::int64_t> (start - length, 0) >= start)
            break;
        start = std::max<std::int64_t> (start - length, 0);
        --n;
    }
    firstBar = n;
    std::vector<std::int64_t> starts;
    while (start <= lastTick && starts.size () < maxCount)
    {
        starts.push_back (start);
        const auto next = grid.barStartTick (n + 1);
        // The grid repeats its last start once it cannot walk further; without this test the loop
        // would add that start again until maxCount.
        if (next <= start)
            break;
        start = next;
        ++n;
    }
    return starts;
}

// Looks for a file with one note per bar whose notes drift away from the computed bars, a sign
// that tempo or meter changes are absent from it. The i-th distinct note tick is paired with the
// i-th bar start, so a file with several note ticks per bar fails the opening test and is left
// alone.
bool noteDownbeatsDisagree (const std::vector<std::int64_t>& notes, const MidiTickGrid& grid)
{
    if (notes.size () < static_cast<size_t> (kMinNotesForExportCheck) || grid.ticksPerQuarter () <= 0)
        return false;
    int firstBar = 0;
    const auto bars = barStartsFromTickZero (grid, notes.back (), notes.size () + 4, firstBar);
    if (bars.size () < static_cast<size_t> (kMinNotesForExportCheck))
        return false;
    const auto count = std::min (bars.size (), notes.size ());
    const auto head = std::min (count, static_cast<size_t> (kExportCheckHead));
    size_t matches = 0;
    for (size_t i = 0; i < head; ++i)
        matches += notes[i] == bars[i] ? 1 : 0;
    // At least three quarters of the opening pairs must agree, 6 of 8, before the notes are taken
    // for downbeats at all.
    if (4 * matches < 3 * head)
        return false;
    size_t mismatches = 0;
    for (size_t i = 0; i < count; ++i)
        mismatches += notes[i] != bars[i] ? 1 : 0;
    // Two mismatches are the minimum and a tenth of the pairs the threshold: 16 pairs need 2
    // mismatches, 40 pairs need 4.
    return mismatches >= 2 && 10 * mismatches >= count;
}

// Tells whether each meter change lies a whole number of bars of the preceding meter after that
// meter's own tick. With 4/4 at tick 0 and 1920 ticks per bar, a change at 7680 passes as 4 bars
// and one at 7000 does not. The list must already be sorted; entries on the same tick are not
// compared.
bool metersOnPreviousDownbeats (const std::vector<MidiMeterEntry>& meters, const MidiTickGrid& grid)
{
    for (size_t i = 1; i < meters.size (); ++i)
    {
        const auto& previous = meters[i - 1];
        const auto nextTick = meters[i].tick;
        if (previous.tick > nextTick)
            return false;
        if (previous.tick == nextTick)
            continue;
        const auto length = grid.barLengthOf (previous);
        const auto distance = nextTick - previous.tick;
        if (length <= 0 || distance % length != 0 || distance / length > kMaxMeterPlacementSteps)
            return false;
    }
    return true;
}

std::int64_t samplesAtTick (const MidiTickGrid& grid, std::int64_t tick, double sampleRate)
{
    const auto tpq = grid.ticksPerQuarter ();
    if (sampleRate <= 0.0 || tpq <= 0)
        return 0;
    // ticksToMicros returns microseconds multiplied by ticks per quarter, hence both divisors.
    // Tick 1920 at 480 ticks per quarter and 120 BPM is 960,000,000 / 480,000,000 = 2 seconds, or
    // 96000 samples at 48 kHz. Each position is rounded from its absolute time, so rounding errors
    // do not add up from bar to bar.
    const double seconds = static_cast<double> (grid.ticksToMicros (tick)) / (static_cast<double> (tpq) * 1000000.0);
    return std::llround (seconds * sampleRate);
}

// Drops the timeline but keeps the warnings gathered so far. It returns void so that callers can
// leave with a single return statement.
void fail (MidiImportResult& out, const juce::String& error)
{
    out.timeline.reset ();
    out.error = error;
}

bool readWithinSizeCap (juce::InputStream& stream, juce::MemoryBlock& data)
{
    // A JUCE stream of unknown length reports a negative number here and passes, so the read below
    // enforces the cap as well.
    const auto remaining = stream.getNumBytesRemaining ();
    if (remaining > kMaxMidiFileBytes)
        return false;
    // One byte beyond the cap is requested: a file of exactly the permitted size stays
    // distinguishable from a longer one, and no more than that is held in memory.
    stream.readIntoMemoryBlock (data, static_cast<ssize_t> (kMaxMidiFileBytes + 1));
    return static_cast<std::int64_t> (data.getSize ()) <= kMaxMidiFileBytes;
}

// Everything the parse collected from the merged events.
struct ScannedEvents
{
    std::int64_t lastTick = 0;
    std::vector<std::int64_t> notes;
    std::vector<MidiTempoEntry> tempos;
    // The meters the grid and the timeline are built from, with a 4/4 default at tick 0 when bar 1
    // begins there.
    std::vector<MidiMeterEntry> workingMeters;
    // The valid meters just as the file has them, without defaults and with repeats, for judging
    // how the file was written.
    std::vector<MidiMeterEntry> allMeters;
    int tempoEventCount = 0; // the tempo events used
    // Counts refused meters too, unlike tempoEventCount, so the warning about absent time
    // signatures appears only when the file holds none.
    int meterEventCount = 0;
    std::vector<IgnoredEvent> ignored;
};

ScannedEvents scanEvents (const std::vector<MergedEvent>& events, const BarOneAnchor& anchor)
{
    ScannedEvents s;
    // With a later anchor no default is put at tick 0, because the grid then borrows the meter at
    // the anchor for the bars before it.
    if (anchor.tick <= 0)
        s.workingMeters.push_back ({0, 4, 4});
    for (const auto& event : events)
    {
        const auto& m = *event.message;
        s.lastTick = std::max (s.lastTick, event.tick);
        if (isSoundingNoteOn (m))
            s.notes.push_back (event.tick);
        else if (isUsableTempoEvent (m))
        {
            const auto micros = rawMicrosPerQuarter (m);
            if (micros < kMinMicrosPerQuarter)
            {
                s.ignored.push_back ({event.tick, true, micros, {}});
                continue;
            }
            ++s.tempoEventCount;
            s.tempos.push_back ({event.tick, micros});
        }
        else if (isTimeSignatureEvent (m))
        {
            ++s.meterEventCount;
            const auto meter = readMeter (m);
            if (!meter.valid)
            {
                s.ignored.push_back ({event.tick, false, 0, meter.text});
                continue;
            }
            const MidiMeterEntry entry{event.tick, meter.num, meter.den};
            s.allMeters.push_back (entry);
            // Only an exact repeat of the last entry is dropped, such as a 4/4 event at tick 0
            // after the default. A different meter on the same tick is appended and takes
            // precedence, since the grid uses the last entry at a tick.
            if (s.workingMeters.empty () || s.workingMeters.back ().tick != entry.tick ||
                s.workingMeters.back ().num != entry.num || s.workingMeters.back ().den != entry.den)
                s.workingMeters.push_back (entry);
        }
    }
    // A chord counts as one tick. Both the pairing in noteDownbeatsDisagree and the binary search
    // for a note at the end need the list sorted.
    std::sort (s.notes.begin (), s.notes.end ());
    s.notes.erase (std::unique (s.notes.begin (), s.notes.end ()), s.notes.end ());
    return s;
}

// The sort must be stable: on equal ticks the grid lets the last entry win, and that has to remain
// the last one in merged file order.
template<typename List> void sortByTick (List& list)
{
    std::stable_sort (list.begin (), list.end (), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
}

void addTempoChanges (ProjectTimeline& timeline, const MidiTickGrid& grid, const std::vector<MidiTempoEntry>& tempos)
{
    for (const auto& entry : tempos)
    {
        const double bpm = 60000000.0 / static_cast<double> (entry.microsPerQuarter);
        const int bar = grid.barIndexAtTick (entry.tick);
        const auto barStart = grid.barStartTick (bar);
        const auto meter = grid.meterAtTick (barStart);
        // A beat is one unit of the meter's denominator, not a quarter note. In 6/8 at 480 ticks
        // per quarter it has 1920 / 8 = 240 ticks, so a tempo event 720 ticks into the bar lands
        // on beat 4.
        const double beatTicks =
            static_cast<double> (grid.ticksPerQuarter () * 4) / static_cast<double> (std::max (meter.den, 1));
        const double beatInBar =
            beatTicks <= 1e-9 ? 1.0 : static_cast<double> (entry.tick - barStart) / beatTicks + 1.0;
        // The comparison is with the last tempo kept, not the last one read, so a slow drift in
        // tiny steps is still recorded once it adds up to more than the tolerance.
        if (!timeline.tempoChanges.empty () && std::abs (timeline.tempoChanges.back ().bpm - bpm) <= kSameTempoBpm)
            continue;
        timeline.tempoChanges.push_back ({bar, beatInBar, bpm, bpm});
    }
}

void addTimeSigChanges (ProjectTimeline& timeline, const MidiTickGrid& grid, const std::vector<MidiMeterEntry>& meters)
{
    // No accepted meter has a numerator of 0, so the first entry is always written; after that
    // only real changes are.
    int previousNum = 0;
    int previousDen = 0;
    for (const auto& entry : meters)
    {
        if (entry.num == previousNum && entry.den == previousDen)
            continue;
        timeline.timeSigChanges.push_back ({grid.barIndexAtTick (entry.tick), entry.num, entry.den});
        previousNum = entry.num;
        previousDen = entry.den;
    }
}

void parseReadFile (MidiImportResult& out, const juce::MidiFile& file, double sampleRate)
{
    // JUCE reports ticks per quarter as a positive number and SMPTE formats as a negative one; the
    // bar grid needs quarter notes.
    const std::int64_t tpq = file.getTimeFormat ();
    if (tpq <= 0)
        return fail (out, textMIDIWithSMPTETimecodeFormat ());

    const double maxTick = static_cast<double> (tpq * kMaxMidiTickQuarters);
    int totalEvents = 0;
    std::vector<MergedEvent> events;
    for (int t = 0; t < file.getNumTracks (); ++t)
    {
        const auto& track = *file.getTrack (t);
        totalEvents += track.getNumEvents ();
        // The count is tested before a track's events are copied, so an oversized track adds
        // nothing to the merged list.
        if (totalEvents > kMaxMidiEvents)
            return fail (out, kEventLimitText);
        for (const auto* holder : track)
        {
            const double stamp = holder->message.getTimeStamp ();
            // The range is tested on the double, because converting NaN or a value too large for
            // the integer type is undefined.
            if (!std::isfinite (stamp) || stamp < 0.0 || stamp > maxTick)
                return fail (out, kTickRangeText);
            events.push_back ({static_cast<std::int64_t> (stamp), &holder->message});
        }
    }
    // Events on the same tick stay in track order, which decides which of two tempos or meters
    // there takes effect.
    std::stable_sort (events.begin (), events.end (), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
    if (events.empty ())
        return fail (out, textMIDIFileIsEmpty ());

    // The anchor has to be known before the scan, which decides by it whether to add the default
    // meter.
    const auto anchor = findBarOneAnchor (events);
    auto scanned = scanEvents (events, anchor);

    // A file whose only tempo events were refused hears of those, not that it had none.
    const bool tempoRefused = std::any_of (scanned.ignored.begin (), scanned.ignored.end (),
                                           [] (const IgnoredEvent& event) { return event.isTempo; });
    if (scanned.tempoEventCount == 0 && !tempoRefused)
        out.warnings.add (textNoTempoEventsDefaultedTo ());
    if (scanned.meterEventCount == 0)
        out.warnings.add (textNoTimeSignatureEventsDefaulted ());
    if (anchor.fromMeter && !anchor.fromMarker)
        out.warnings.add (textNo11MarkerBar ());

    // The defaults go in only after the warnings above. 500000 microseconds per quarter is 120
    // BPM.
    if (scanned.tempos.empty ())
        scanned.tempos.push_back ({0, 500000});
    if (scanned.workingMeters.empty ())
        scanned.workingMeters.push_back ({std::max<std::int64_t> (anchor.tick, 0), 4, 4});
    sortByTick (scanned.tempos);
    sortByTick (scanned.workingMeters);
    sortByTick (scanned.allMeters);

    // The grid searches these lists by bisection and has to be built after they are sorted. It is
    // also the first point where a tick can be given a bar number.
    const MidiTickGrid grid (anchor.tick, tpq, scanned.workingMeters, scanned.tempos);
    for (const auto& event : scanned.ignored)
        out.warnings.add (event.isTempo ? textMidiTempoIgnored (grid.barIndexAtTick (event.tick),
                                                                event.microsPerQuarter, kMaxMidiTempoBpm)
                                        : textMidiMeterIgnored (grid.barIndexAtTick (event.tick), event.meter));
    if (scanned.allMeters.size () >= 2 && !metersOnPreviousDownbeats (scanned.allMeters, grid))
        out.warnings.add (textTimeSignatureChangesAreNot ());

    // More bars than the limit between tick 0 and the last event can only end in the bar-limit error.
    const bool withinBarLimit = grid.coverUpTo (scanned.lastTick, kMaxMidiBars + 2);
    // Only a file with at most one used tempo and one meter can have lost its later changes, so
    // others skip the comparison. The bar limit is tested first because the comparison walks the
    // bars itself.
    if (withinBarLimit && scanned.allMeters.size () <= 1 && scanned.tempoEventCount <= 1 &&
        noteDownbeatsDisagree (scanned.notes, grid))
        out.warnings.add (textOnlyStartTempoMeterBut ());
    if (!withinBarLimit)
        return fail (out, kBarLimitText);

    std::int64_t endTick = scanned.lastTick;
    // With everything at tick 0 the song would have no length, so it is given one bar.
    if (endTick <= 0)
        endTick = std::max<std::int64_t> (1, grid.barLengthAt (anchor.tick));

    ProjectTimeline timeline;
    timeline.sampleRate = sampleRate;
    timeline.analysisStartSample = 0;
    timeline.analysisStartBar = 1;

    // A last event exactly on a bar start, with no note there, would open an empty bar. Stepping
    // back one tick avoids it: with 1920 ticks per bar, an end at 7680 becomes 7679 and the song
    // keeps bars 1 to 4.
    if (endTick > 0 && grid.barStartTick (grid.barIndexAtTick (endTick)) == endTick &&
        !std::binary_search (scanned.notes.begin (), scanned.notes.end (), endTick))
        --endTick;

    int firstBar = 0;
    // One bar more than permitted is requested, so that a list cut off by maxCount can be told
    // from one that just fits.
    const auto starts = barStartsFromTickZero (grid, endTick, static_cast<size_t> (kMaxMidiBars) + 1, firstBar);
    if (starts.size () > static_cast<size_t> (kMaxMidiBars))
        return fail (out, kBarLimitText);
    if (starts.empty ())
        return fail (out, textCannotDeriveBarsFromMIDI ());
    for (size_t i = 0; i < starts.size (); ++i)
        timeline.barSampleMap.push_back (
            {firstBar + static_cast<int> (i), samplesAtTick (grid, starts[i], sampleRate)});
    const auto lastBar = firstBar + static_cast<int> (starts.size ()) - 1;
    const auto afterLastBar = grid.barStartTick (lastBar + 1);
    // If the grid cannot go past the last bar, its own start serves as the end.
    const auto builderEnd = afterLastBar > starts.back () ? afterLastBar : starts.back ();

    timeline.totalBars = timeline.barSampleMap.back ().bar;
    if (endTick > 0)
    {
        // Rounds the end up to a full bar, which also undoes the step back above: 7679 becomes
        // 7680 again.
        const auto nextStart = grid.barStartTick (grid.barIndexAtTick (endTick) + 1);
        if (nextStart > endTick)
            endTick = nextStart;
    }
    // At least one sample follows the last bar's start, even where rounding puts both ends on the
    // same sample.
    timeline.totalSamples = std::max (samplesAtTick (grid, std::max (builderEnd, endTick), sampleRate),
                                      timeline.barSampleMap.back ().sample + 1);

    if (timeline.totalBars < 2)
        out.warnings.add (textFewerThan2PositiveBars ());

    addTempoChanges (timeline, grid, scanned.tempos);
    addTimeSigChanges (timeline, grid, scanned.workingMeters);

    // The local timeline is checked before it is indexed and moved into the result, so the caller
    // gets either a complete one or none.
    if (!isTimelineValid (timeline))
        return fail (out, textImportedTimelineInvalid ());
    timeline.buildLookupIndex ();
    out.timeline = std::move (timeline);
}
} // namespace

MidiImportResult::MidiImportResult (MidiImportResult&& other) noexcept
    : timeline (std::move (other.timeline)), error (std::move (other.error)), warnings (std::move (other.warnings))
{
    // A moved-from std::optional still counts as holding a value. Clearing it leaves the source
    // plainly empty rather than with a hollow timeline.
    other.timeline.reset ();
    other.error.clear ();
    other.warnings.clear ();
}

MidiImportResult& MidiImportResult::operator= (MidiImportResult&& other) noexcept
{
    // Without this test, assigning an object to itself would end in the resets below and erase its
    // contents.
    if (this != &other)
    {
        timeline = std::move (other.timeline);
        error = std::move (other.error);
        warnings = std::move (other.warnings);
        other.timeline.reset ();
        other.error.clear ();
        other.warnings.clear ();
    }
    return *this;
}

std::optional<MarkerPosition> parseMarkerPosition (const juce::String& rawText)
{
    const auto text = rawText.trim ();
    if (text.isEmpty ())
        return std::nullopt;
    if (onlyCharacters (text, "0123456789."))
    {
        juce::StringArray pieces;
        pieces.addTokens (text, ".", "");
        pieces.removeEmptyStrings ();
        if (pieces.size () >= 2)
        {
            MarkerPosition position{leadingInt (pieces[0]), leadingInt (pieces[1])};
            if (pieces.size () == 4 && position.beat == 0)
                position.beat = 1;
            return position;
        }
    }
    if (onlyCharacters (text, "0123456789 "))
    {
        juce::StringArray pieces;
        pieces.addTokens (text, " ", "");
        pieces.removeEmptyStrings ();
        if (pieces.size () >= 2)
            return MarkerPosition{leadingInt (pieces[0]), leadingInt (pieces[1])};
    }
    return std::nullopt;
}

void parseMidiTimeline (MidiImportResult& out, juce::InputStream& stream, double projectSampleRate)
{
    if (!std::isfinite (projectSampleRate) || projectSampleRate <= 0.0)
        return fail (out, textProjectSampleRateIsInvalid ());

    juce::MemoryBlock data;
    if (!readWithinSizeCap (stream, data))
        return fail (out, kFileSizeLimitText);

    // Matching note-offs are not needed and their pairing is quadratic on unmatched note-ons.
    juce::MidiFile file;
    // The stream reads from data without copying it, so data must stay alive and unchanged until
    // readFrom is done.
    juce::MemoryInputStream memory (data, false);
    if (!file.readFrom (memory, false))
        return fail (out, textInvalidMIDIFileFormat ());
    parseReadFile (out, file, projectSampleRate);
}

void importMidiTimeline (MidiImportResult& out, const juce::File& file, double projectSampleRate)
{
    // Starts from an empty result, so neither a timeline nor warnings of an earlier import can
    // show up beside this one.
    out = MidiImportResult ();
    try
    {
        // Read whole without blocking, so a FIFO or device named as the song fails at once.
        FileReadRules rules;
        rules.maxBytes = kMaxMidiFileBytes;
        std::vector<std::uint8_t> bytes;
        switch (readRegularFile (file, rules, bytes))
        {
        case FileReadStatus::ok:
            break;
        case FileReadStatus::missing:
        case FileReadStatus::folder:
            return fail (out, textMIDIFileNotFound ());
        case FileReadStatus::notRegular:
            return fail (out, textMIDIFileNotRegular ());
        case FileReadStatus::sizeOutsideLimit:
            return fail (out, kFileSizeLimitText);
        case FileReadStatus::cannotOpen:
        case FileReadStatus::shortRead:
        case FileReadStatus::changedWhileReading:
            return fail (out, textCannotReadMIDIFile ());
        }
        // The stream borrows the bytes, which live until the end of the try block and thus outlast
        // the parse.
        juce::MemoryInputStream stream (bytes.data (), bytes.size (), false);
        parseMidiTimeline (out, stream, projectSampleRate);
    }
    // The import is a job of its own: nothing it throws may end the caller's thread, and each kind of
    // failure keeps a message of its own.
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc derives from std::exception, so this handler must stay ahead of the
        // general one to keep its own message.
        fail (out, kOutOfMemoryText);
    }
    catch (const std::exception& failure)
    {
        fail (out, textCannotReadMIDIFile () + ": " + juce::String (failure.what ()));
    }
    catch (...)
    {
        fail (out, textCannotReadMIDIFile () + ": unknown exception");
    }
}

} // namespace quillbeat
