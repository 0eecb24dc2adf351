/*
 * Builds small MIDI files in memory, imports them and compares the resulting bar map, meters,
 * tempos, warnings and errors with tables of expected values. Messages stamped in ticks go through
 * smf, or raw bytes through oneTrackFile where JUCE's writer can't produce the wanted content, and
 * parse feeds the block to parseMidiTimeline. The tests about paths, permissions and threads write
 * real files and call importMidiTimeline instead. A refused import leaves an error and no
 * timeline; a file with unusable or absent tempo or meter events still gives a timeline, with
 * warnings in a fixed order.
 */
#include "common/UiTexts.h"
#include "timeline/MidiTimelineImport.h"
#include "timeline/TimelineServices.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kTpq = 480;
// At 120 BPM, 480 ticks per quarter and 48 kHz one tick lasts 50 samples.
constexpr std::int64_t kSamplesPerTick = 50;

// The time stamp is an absolute tick from the start of the track; JUCE turns it into delta times
// when the file is written.
juce::MidiMessage at (juce::MidiMessage m, double tick)
{
    m.setTimeStamp (tick);
    return m;
}

// The file stores whole microseconds per quarter, so a tempo may come back slightly changed: 120
// BPM is exactly 500000, but 90 BPM is rounded to 666667.
juce::MidiMessage tempo (double tick, double bpm)
{
    return at (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), tick);
}

// Sets the stored value directly, for tempos that no sensible BPM would give, such as 0 or 1
// microsecond.
juce::MidiMessage tempoMicros (double tick, int micros)
{
    return at (juce::MidiMessage::tempoMetaEvent (micros), tick);
}

// The denominator is written as a power of two, so den has to be one: 8 is stored as 3.
juce::MidiMessage meter (double tick, int num, int den)
{
    return at (juce::MidiMessage::timeSignatureMetaEvent (num, den), tick);
}

// Meta event type 6 is the marker type of the MIDI file format.
juce::MidiMessage marker (double tick, const char* text)
{
    return at (juce::MidiMessage::textMetaEvent (6, text), tick);
}

juce::MidiMessage note (double tick)
{
    return at (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), tick);
}

juce::MidiMessage noteOff (double tick)
{
    return at (juce::MidiMessage::noteOff (1, 60), tick);
}

juce::MemoryBlock smf (const std::vector<std::vector<juce::MidiMessage>>& tracks, int tpq = kTpq)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (tpq);
    for (const auto& events : tracks)
    {
        juce::MidiMessageSequence sequence;
        // addEvent keeps the sequence sorted by time stamp, so callers may list a late event
        // before earlier ones, as the note-off at 10080 is.
        for (const auto& m : events)
            sequence.addEvent (m);
        file.addTrack (sequence);
    }
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock ();
}

MidiImportResult parse (const juce::MemoryBlock& bytes, double rate = kRate)
{
    MidiImportResult result;
    // The stream reads the caller's block without copying it, so bytes has to outlive the stream,
    // as it does here.
    juce::MemoryInputStream in (bytes, false);
    parseMidiTimeline (result, in, rate);
    return result;
}

juce::MemoryBlock rawBytes (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (auto b : bytes)
    {
        const auto byte = static_cast<char> (b);
        block.append (&byte, 1);
    }
    return block;
}

// Header of a format-1 file with one track, then one track chunk holding the given body.
juce::MemoryBlock oneTrackFile (std::initializer_list<int> body, int division = kTpq)
{
    // Numbers in the header are stored high byte first: a division of 480 becomes the bytes 1 and
    // 224.
    auto block = rawBytes ({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, (division >> 8) & 0xff, division & 0xff});
    // Only the low two bytes of the chunk length are filled in, so a body may hold at most 65535
    // bytes.
    const auto size = static_cast<int> (body.size ());
    block.append (rawBytes ({'M', 'T', 'r', 'k', 0, 0, (size >> 8) & 0xff, size & 0xff}).getData (), 8);
    block.append (rawBytes (body).getData (), body.size ());
    return block;
}

// Puts one note on each bar start and moves those from bar index firstOffBar on, counted from 0,
// by offsetFromBar. With (20, 1920, 240, 8) the first eight notes stay on the grid and the ninth
// lands at 15360 + 240 = 15600. The default of 1000 lies beyond the bar counts used here, so
// nothing moves.
std::vector<juce::MidiMessage> downbeatNotes (int bars, int barTicks, int offsetFromBar = 0, int firstOffBar = 1000)
{
    std::vector<juce::MidiMessage> notes;
    for (int b = 0; b < bars; ++b)
        notes.push_back (note (b * barTicks + (b >= firstOffBar ? offsetFromBar : 0)));
    return notes;
}

std::vector<juce::MidiMessage> join (std::vector<juce::MidiMessage> a, const std::vector<juce::MidiMessage>& b)
{
    a.insert (a.end (), b.begin (), b.end ());
    return a;
}

// An expected bar start in ticks. It is turned into samples with kSamplesPerTick, so it may only
// be used for bars reached at 120 BPM throughout.
struct AnchorTick
{
    int bar;
    std::int64_t tick;
};

// The file and the warnings are functions, so they run inside the loop, under the trace that names
// the case, and not while the table is built.
struct ImportCase
{
    const char* name;
    std::function<juce::MemoryBlock ()> file;
    int totalBars;
    std::vector<AnchorTick> firstAnchors; // leading entries of barSampleMap, in ticks
    std::vector<TimeSigChange> meters;
    std::vector<TempoChange> tempos; // bar, beatInBar, bpm
    std::function<juce::StringArray ()> warnings;
};

juce::StringArray list (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}
} // namespace

// Bar 1 is where a "1.1" marker stands or, without one, where the first meter does; bars before it
// count down through 0 and -1. totalBars is the number of the last bar, not a count, so count-in
// bars don't add to it.
TEST (MidiTimelineImport, BuildsTheBarMapOfEachFileShape)
{
    const std::vector<ImportCase> cases = {
        {"3/4 at 480 ticks per quarter, ends on the bar line with a note",
         [] {
             // The last note is at 7 * 1440 = 10080, which opens bar 8. The expected meters hold a
             // 4/4 entry and then the file's 3/4 for the same bar; the bar length of 1440 shows
             // that the later one applies.
             return smf ({join ({tempo (0, 120), meter (0, 3, 4)}, downbeatNotes (8, 1440))});
         },
         8,
         {{1, 0}, {2, 1440}, {8, 10080}},
         {{1, 4, 4}, {1, 3, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"3/4 ending on the bar line with only a note-off there",
         [] {
             // The last note-on, at 6 * 1440 = 8640, starts bar 7. The note-off on the next bar
             // line must not open an eighth bar.
             return smf ({join ({tempo (0, 120), meter (0, 3, 4), noteOff (10080)}, downbeatNotes (7, 1440))});
         },
         7,
         {{1, 0}, {7, 8640}},
         {{1, 4, 4}, {1, 3, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"a 1.1 marker after a one-bar count-in",
         [] {
             // The marker makes the bar before it bar 0. Counting on from 1920, the note at 7680
             // starts bar 4.
             return smf ({{tempo (0, 120), meter (0, 4, 4), marker (1920, "1.1"), note (1920 * 4)}});
         },
         4,
         {{0, 0}, {1, 1920}, {2, 3840}},
         {{0, 4, 4}},
         {{0, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"a 1.1 marker one and a half bars in",
         [] {
             // One full bar back from the marker is 2880 - 1920 = 960, where bar 0 starts. The 960
             // ticks left over at the front become a short bar -1.
             return smf ({{tempo (0, 120), meter (0, 4, 4), marker (2880, "1.1"), note (2880 + 1920 * 2)}});
         },
         3,
         {{-1, 0}, {0, 960}, {1, 2880}, {2, 4800}, {3, 6720}},
         {{-1, 4, 4}},
         {{-1, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"the first meter after a one-beat pickup, no marker",
         [] {
             // The single beat before the meter is a short bar 0. From 480 on, bars last 1920
             // ticks, so the last note at 6240 opens bar 4.
             return smf ({{tempo (0, 120), note (0), meter (480, 4, 4), note (480), note (480 + 1920 * 3)}});
         },
         4,
         {{0, 0}, {1, 480}, {2, 2400}, {4, 6240}},
         {{1, 4, 4}},
         {{0, 1.0, 120.0, 120.0}},
         [] { return list ({textNo11MarkerBar ()}); }},
        {"the first meter at tick 960 makes bar 1 start there",
         [] {
             // Here the stretch before the first meter is two beats long and still only bar 0.
             // Bars of 1440 ticks follow, and the note at 3840 opens bar 3.
             return smf ({{tempo (0, 120), meter (960, 3, 4), note (960 + 1440 * 2)}});
         },
         3,
         {{0, 0}, {1, 960}, {2, 2400}},
         {{1, 3, 4}},
         {{0, 1.0, 120.0, 120.0}},
         [] { return list ({textNo11MarkerBar ()}); }},
        {"a meter change off the bar line",
         [] {
             // The change at 2400 falls inside bar 2, which runs from 1920 to 3840 and keeps that
             // length. It is listed for bar 2, but the first bar of 1440 ticks is bar 3, so bar 4
             // starts at 5280.
             return smf ({{tempo (0, 120), meter (0, 4, 4), meter (2400, 3, 4), note (5280)}});
         },
         4,
         {{1, 0}, {2, 1920}, {3, 3840}, {4, 5280}},
         {{1, 4, 4}, {2, 3, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return list ({textTimeSignatureChangesAreNot ()}); }},
        {"a tempo change in the middle of a bar",
         [] {
             // 720 ticks are one and a half beats, so the change sits at beat 2.5 of bar 2. Later
             // anchors are not listed, because at 60 BPM a tick lasts 100 samples.
             return smf ({{tempo (0, 120), meter (0, 4, 4), tempo (1920 + 720, 60), note (1920 * 3)}});
         },
         4,
         {{1, 0}, {2, 1920}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}, {2, 2.5, 60.0, 60.0}},
         [] { return juce::StringArray (); }},
        {"a tempo within 0.01 BPM of the previous one is dropped",
         [] {
             // 499983 microseconds is about 120.004 BPM, close enough to 120 for no second entry
             // to appear.
             return smf ({{tempoMicros (0, 500000), meter (0, 4, 4), tempoMicros (1920, 499983), note (1920)}});
         },
         2,
         {{1, 0}, {2, 1920}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"a click-only export whose notes leave the bar grid",
         [] {
             // The notes of bars 1 to 8 are on the downbeat, those from bar 9 on are half a beat
             // late, and this must raise the warning.
             return smf ({join ({tempo (0, 120), meter (0, 4, 4)}, downbeatNotes (20, 1920, 240, 8))});
         },
         20,
         {{1, 0}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return list ({textOnlyStartTempoMeterBut ()}); }},
        {"notes on every downbeat are no click-only export",
         [] {
             // The same file without the shift: it must pass with no warning, so a plain note on
             // each downbeat is not enough to raise it.
             return smf ({join ({tempo (0, 120), meter (0, 4, 4)}, downbeatNotes (20, 1920))});
         },
         20,
         {{1, 0}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return juce::StringArray (); }},
        {"no tempo and no meter: defaults and both warnings",
         [] {
             return smf ({{note (0), note (1920)}});
         },
         2,
         {{1, 0}, {2, 1920}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] {
             // StringArray compares item by item, so the tempo warning has to come before the
             // meter warning. The absent "1.1" marker is not reported in this case.
             return list ({textNoTempoEventsDefaultedTo (), textNoTimeSignatureEventsDefaulted ()});
         }},
        {"everything at tick 0 gives one bar",
         [] {
             // With nothing after tick 0 the song would have no length, yet one bar is still
             // expected, along with a warning.
             return smf ({{tempo (0, 120), meter (0, 4, 4)}});
         },
         1,
         {{1, 0}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         [] { return list ({textFewerThan2PositiveBars ()}); }},
        {"a meter whose denominator byte is 31 is no meter, and says so",
         [] {
             // Raw bytes are needed because the denominator byte is an exponent: 31 means 2 to the
             // power of 31, which the int parameter of meter can't hold. The delta 0x83 0x60 is 3
             // * 128 + 96 = 480 ticks.
             return oneTrackFile ({0, 0xff, 0x58, 4, 3, 31, 24, 8, 0x83, 0x60, 0x90, 60, 100, 0, 0xff, 0x2f, 0});
         },
         1,
         {{1, 0}},
         {{1, 4, 4}},
         {{1, 1.0, 120.0, 120.0}},
         []
         {
             // The ignored meter gets its own warning, and the one about defaulting for lack of a
             // meter is not expected beside it.
             return list ({textNoTempoEventsDefaultedTo (), textMidiMeterIgnored (1, "3/2147483648"),
                           textFewerThan2PositiveBars ()});
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = parse (c.file ());
        // An ASSERT leaves the whole test, so later cases don't run after a failure here; the
        // timeline is dereferenced right below and has to exist.
        ASSERT_TRUE (result.error.isEmpty ()) << result.error;
        ASSERT_TRUE (result.timeline.has_value ());
        const auto& t = *result.timeline;
        EXPECT_EQ (t.totalBars, c.totalBars);
        EXPECT_EQ (t.sampleRate, kRate);
        EXPECT_TRUE (isTimelineValid (t));
        ASSERT_GE (t.barSampleMap.size (), c.firstAnchors.size ());
        for (size_t i = 0; i < c.firstAnchors.size (); ++i)
        {
            const auto& expected = c.firstAnchors[i];
            // The lookup is by bar number, so a case may name bars 1, 2 and 8 and skip those
            // between.
            const auto found = std::find_if (t.barSampleMap.begin (), t.barSampleMap.end (),
                                             [&] (const BarAnchor& a) { return a.bar == expected.bar; });
            ASSERT_NE (found, t.barSampleMap.end ()) << "bar " << expected.bar;
            // For example, bar 2 of the first case starts at tick 1440, which is sample 72000.
            EXPECT_EQ (found->sample, expected.tick * kSamplesPerTick) << "bar " << expected.bar;
        }
        // Whatever number the first bar has, 1, 0 or -1, the map starts at sample 0 and ends with
        // the start of the last bar.
        EXPECT_EQ (t.barSampleMap.front ().sample, 0);
        EXPECT_EQ (t.barSampleMap.back ().bar, t.totalBars);
        // The sizes are compared first and with ASSERT, since the loop indexes both lists by the
        // expected size.
        ASSERT_EQ (t.timeSigChanges.size (), c.meters.size ());
        for (size_t i = 0; i < c.meters.size (); ++i)
        {
            EXPECT_EQ (t.timeSigChanges[i].bar, c.meters[i].bar);
            EXPECT_EQ (t.timeSigChanges[i].num, c.meters[i].num);
            EXPECT_EQ (t.timeSigChanges[i].den, c.meters[i].den);
        }
        ASSERT_EQ (t.tempoChanges.size (), c.tempos.size ());
        for (size_t i = 0; i < c.tempos.size (); ++i)
        {
            EXPECT_EQ (t.tempoChanges[i].bar, c.tempos[i].bar);
            EXPECT_DOUBLE_EQ (t.tempoChanges[i].beatInBar, c.tempos[i].beatInBar);
            EXPECT_DOUBLE_EQ (t.tempoChanges[i].bpm, c.tempos[i].bpm);
            EXPECT_EQ (t.tempoChanges[i].announceBpm, t.tempoChanges[i].bpm);
        }
        EXPECT_EQ (result.warnings, c.warnings ());
    }
}

TEST (MidiTimelineImport, EveryBarStartsWhereTheTimelineSaysItDoes)
{
    // With a pickup off the whole-bar grid, the anchors must agree with the tempo integration of the
    // same bars; otherwise every cue would be spoken early.
    const auto result = parse (smf (
        {{tempo (0, 120), meter (0, 4, 4), marker (2880, "1.1"), tempo (2880 + 1920, 90), note (2880 + 1920 * 2)}}));
    ASSERT_TRUE (result.timeline.has_value ());
    const auto& t = *result.timeline;
    // Bars -1, 0, 1, 2 and 3 start at ticks 0, 960, 2880, 4800 and 6720; the 90 BPM tempo begins
    // exactly with bar 2.
    EXPECT_EQ (t.totalBars, 3);
    EXPECT_EQ (t.sampleAt (1, 1.0), 2880 * kSamplesPerTick);
    EXPECT_EQ (t.tempoChanges.back ().bar, 2);
    EXPECT_DOUBLE_EQ (t.tempoChanges.back ().beatInBar, 1.0);
    // Bar 1 lasts four quarters at 120 BPM (2 s), bar 2 four at 90 BPM.
    EXPECT_EQ (t.sampleAt (2, 1.0) - t.sampleAt (1, 1.0), 96000);
    // Four quarters of 666667 microseconds are 128000.064 samples, so the stored tempo's rounding
    // disappears in whole samples.
    EXPECT_EQ (t.sampleAt (3, 1.0) - t.sampleAt (2, 1.0), 128000);
    // The last bar counts in full, although its only note sits on its first beat.
    EXPECT_EQ (t.totalSamples, t.sampleAt (3, 1.0) + 128000);
    // The pickup bar ends where bar 1 begins.
    EXPECT_EQ (t.sampleAt (0, 1.0), 960 * kSamplesPerTick);
    // Beat 4.9 is 3.9 beats after the bar start, and 3.9 * 480 = 1872 ticks.
    EXPECT_EQ (t.sampleAt (0, 4.9), (960 + 1872) * kSamplesPerTick);
    // Beat 5.5 lies past the end of a 4/4 bar. The position is held at the bar's last sample,
    // 143999, and doesn't run into bar 1.
    EXPECT_EQ (t.sampleAt (0, 5.5), t.sampleAt (1, 1.0) - 1);
}

TEST (MidiTimelineImport, RefusesBadInputWithItsReason)
{
    struct ErrorCase
    {
        const char* name;
        std::function<juce::MemoryBlock ()> file;
        double rate;
        std::function<juce::String ()> error;
    };
    // A valid file, so the three cases that use it can only fail because of the sample rate.
    const auto simple = [] { return smf ({{tempo (0, 120), note (1920)}}); };
    const std::vector<ErrorCase> cases = {
        {"sample rate 0", simple, 0.0, [] { return textProjectSampleRateIsInvalid (); }},
        {"sample rate NaN", simple, std::nan (""), [] { return textProjectSampleRateIsInvalid (); }},
        {"sample rate infinite", simple, HUGE_VAL, [] { return textProjectSampleRateIsInvalid (); }},
        {"empty file", [] { return juce::MemoryBlock (); }, kRate, [] { return textInvalidMIDIFileFormat (); }},
        {"not a MIDI file",
         [] {
             return rawBytes ({'R', 'I', 'F', 'X', 0, 0});
         },
         kRate, [] { return textInvalidMIDIFileFormat (); }},
        {"truncated track",
         []
         {
             auto b = oneTrackFile ({0, 0x90, 60, 100, 0, 0xff, 0x2f, 0});
             // Cuts off the three bytes of the end-of-track event, while the chunk header still
             // promises eight bytes and only five remain.
             b.setSize (b.getSize () - 3);
             return b;
         },
         kRate, [] { return textInvalidMIDIFileFormat (); }},
        {"SMPTE division",
         [] {
             // A division with its top bit set means SMPTE time instead of ticks per quarter, and
             // 0xe728 has that bit set.
             return oneTrackFile ({0, 0x90, 60, 100, 0, 0xff, 0x2f, 0}, 0xe728);
         },
         kRate, [] { return textMIDIWithSMPTETimecodeFormat (); }},
        {"division 0",
         [] {
             return oneTrackFile ({0, 0x90, 60, 100, 0, 0xff, 0x2f, 0}, 0);
         },
         kRate, [] { return textMIDIWithSMPTETimecodeFormat (); }},
        {"no tracks",
         [] {
             // The header is well formed but announces zero tracks, which is reported as empty and
             // not as an invalid format.
             return rawBytes ({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 1, 0xe0});
         },
         kRate, [] { return textMIDIFileIsEmpty (); }},
        {"a file far larger than any within the event limit",
         []
         {
             // One byte over the limit and filled with zeros. That isn't a MIDI file either, so
             // the expected error shows that size is tested before format.
             juce::MemoryBlock b (static_cast<size_t> (kMaxMidiFileBytes) + 1, true);
             return b;
         },
         kRate, [] { return juce::String ("resource_limit: MIDI file size limit exceeded"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = parse (c.file (), c.rate);
        EXPECT_FALSE (result.timeline.has_value ());
        EXPECT_EQ (result.error, c.error ());
    }
}

TEST (MidiTimelineImport, LimitsHoldAtTheirEdgeAndFailJustPast)
{
    const auto notesAtZero = [] (int count)
    {
        std::vector<juce::MidiMessage> events;
        for (int i = 0; i < count; ++i)
            events.push_back (note (0));
        return events;
    };
    // Each track also carries its end-of-track event.
    const auto events = [] (const juce::MemoryBlock& bytes)
    {
        juce::MidiFile file;
        juce::MemoryInputStream in (bytes, false);
        // false turns off JUCE's matching of note-offs, which would insert one between repeated
        // note-ons of the same key and so raise the count.
        file.readFrom (in, false);
        int total = 0;
        for (int t = 0; t < file.getNumTracks (); ++t)
            total += file.getTrack (t)->getNumEvents ();
        return total;
    };
    // 60000 + 39998 notes and two end-of-track events make exactly the permitted number.
    const auto atLimit = smf ({notesAtZero (60000), notesAtZero (39998)});
    ASSERT_EQ (events (atLimit), kMaxMidiEvents);
    EXPECT_TRUE (parse (atLimit).timeline.has_value ());

    // The crossing track also holds an out-of-range tick: the event limit is told first.
    auto crossing = notesAtZero (39999);
    crossing.push_back (note (256.0 * 20000 + 1));
    const auto pastLimit = smf ({notesAtZero (60000), crossing}, 1);
    // 60000 + 40000 notes and two end-of-track events are two over the limit. At one tick per
    // quarter the highest tick is 5120000, and the added note lies one past it.
    ASSERT_EQ (events (pastLimit), kMaxMidiEvents + 2);
    EXPECT_EQ (parse (pastLimit).error, "resource_limit: MIDI event limit exceeded");

    // Ticks: up to ticksPerQuarter * 256 * 20000. Bars of 255/1 keep the bar count within the limit.
    const int tpq = 1;
    const double lastTick = 256.0 * 20000;
    // A 255/1 bar is 1020 ticks at one tick per quarter, so the last tick falls near bar 5020, and
    // only the tick limit is being tested.
    const auto tickEdge = parse (smf ({{meter (0, 255, 1), note (lastTick)}}, tpq));
    EXPECT_TRUE (tickEdge.timeline.has_value ()) << tickEdge.error;
    EXPECT_EQ (parse (smf ({{meter (0, 255, 1), note (lastTick + 1)}}, tpq)).error,
               "resource_limit: MIDI tick range exceeded");

    // Bars: 4 ticks each at one tick per quarter; a note on the start of bar 20,000 is the last one allowed.
    const auto barEdge = parse (smf ({{meter (0, 4, 4), note (4.0 * 19999)}}, tpq));
    ASSERT_TRUE (barEdge.timeline.has_value ()) << barEdge.error;
    // Bar 20000 starts at 4 * 19999 = 79996. Four ticks later, at 80000, a note would open bar
    // 20001, which the next check expects to be refused.
    EXPECT_EQ (barEdge.timeline->totalBars, kMaxMidiBars);
    EXPECT_EQ (parse (smf ({{meter (0, 4, 4), note (4.0 * 20000)}}, tpq)).error,
               "resource_limit: MIDI bar limit exceeded");
    // Far past the limit with bars of four ticks: refused without walking every bar.
    EXPECT_EQ (parse (smf ({{meter (0, 1, 4), note (lastTick)}}, 4)).error, "resource_limit: MIDI bar limit exceeded");
}

TEST (MidiTimelineImport, MarkerTextsThatNameBarOneBeatOne)
{
    struct MarkerCase
    {
        const char* text;
        bool parses;
        int bar;
        int beat;
    };
    // Parsing only reads a position, so "1.0" and "2.1" succeed without naming bar 1 beat 1. Outer
    // spaces and doubled dots are accepted, while a lone number, trailing letters or a space after
    // a dot are not. A number too large for an int is held at 2147483647.
    const MarkerCase cases[] = {
        {"1.1", true, 1, 1},     {" 1.1 ", true, 1, 1}, {"1.1.1.0", true, 1, 1},
        {"1.0.1.0", true, 1, 1}, {"1 1", true, 1, 1},   {"1..1", true, 1, 1},
        {"1.0", true, 1, 0},     {"2.1", true, 2, 1},   {"1.0.0", true, 1, 0},
        {"1", false, 0, 0},      {"", false, 0, 0},     {"Intro", false, 0, 0},
        {"1.1a", false, 0, 0},   {"1. 1", false, 0, 0}, {"99999999999.1", true, 2147483647, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto position = parseMarkerPosition (c.text);
        ASSERT_EQ (position.has_value (), c.parses);
        if (position)
        {
            EXPECT_EQ (position->bar, c.bar);
            EXPECT_EQ (position->beat, c.beat);
        }
    }
}

TEST (MidiTimelineImport, ReadsRealFilesAndTellsMissingOnes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("midi-import");
    ASSERT_TRUE (folder.createDirectory ());
    const auto song = folder.getChildFile ("song.mid");
    const auto bytes = smf ({{tempo (0, 100), meter (0, 4, 4), note (1920 * 3)}});
    ASSERT_TRUE (song.replaceWithData (bytes.getData (), bytes.getSize ()));

    MidiImportResult result;
    // Old content is planted to show that an import clears the error and the warnings before it
    // fills the result.
    result.error = "stale";
    result.warnings.add ("stale");
    importMidiTimeline (result, song, 44100.0);
    ASSERT_TRUE (result.timeline.has_value ()) << result.error;
    EXPECT_TRUE (result.error.isEmpty ());
    EXPECT_TRUE (result.warnings.isEmpty ());
    EXPECT_EQ (result.timeline->totalBars, 4);
    EXPECT_EQ (result.timeline->sampleAt (2, 1.0), 105840); // 2.4 s at 100 BPM

    // The result still holds the imported song on the first pass, so a failed import must also
    // remove an earlier timeline. An empty path and a folder count as not found, just like an
    // absent file.
    for (const auto& missing : {juce::File (), folder.getChildFile ("absent.mid"), folder})
    {
        importMidiTimeline (result, missing, 44100.0);
        EXPECT_FALSE (result.timeline.has_value ());
        EXPECT_EQ (result.error, textMIDIFileNotFound ());
    }
}

TEST (MidiTimelineImport, OnlyARegularFileIsRead)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("midi-not-regular");
    // mkfifo fails when the name already exists, so anything left by an earlier run has to go
    // first.
    folder.deleteRecursively ();
    ASSERT_TRUE (folder.createDirectory ());
    const auto song = folder.getChildFile ("song.mid");
    const auto bytes = smf ({{tempo (0, 100), meter (0, 4, 4), note (1920 * 3)}});
    ASSERT_TRUE (song.replaceWithData (bytes.getData (), bytes.getSize ()));
    const auto link = folder.getChildFile ("link.mid");
    // A link is judged by its target: this one leads to a regular file and must import.
    ASSERT_TRUE (song.createSymbolicLink (link, true));
    // Opened as the framework opens files, a FIFO without a writer would block the import forever.
    const auto fifo = folder.getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);
    const auto huge = folder.getChildFile ("huge.mid");
    ASSERT_TRUE (huge.create ());
    // truncate gives the file its size without writing any data, so the limit is tested without
    // filling the disk.
    ASSERT_EQ (::truncate (huge.getFullPathName ().toRawUTF8 (), kMaxMidiFileBytes + 1), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String error; // empty: imported
    };
    // Reading /dev/zero never reaches an end, so it has to be refused by its type and not after
    // reading it through.
    const Case cases[] = {
        {"a link to a song", link, {}},
        {"a FIFO", fifo, textMIDIFileNotRegular ()},
        {"a character device", juce::File ("/dev/zero"), textMIDIFileNotRegular ()},
        {"a file past the size limit", huge, "resource_limit: MIDI file size limit exceeded"},
        {"a name in a missing folder", folder.getChildFile ("absent/song.mid"), textMIDIFileNotFound ()},
    };
    for (const auto& c : cases)
    {
        MidiImportResult result;
        importMidiTimeline (result, c.file, kRate);
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (result.timeline.has_value (), c.error.isEmpty ()) << c.name;
    }
}

TEST (MidiTimelineImport, UnusableTemposAndMetersAreIgnoredAndSaySo)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        std::vector<TempoChange> tempos;
        std::vector<TimeSigChange> meters;
        std::function<juce::StringArray ()> warnings;
    };
    // An ignored tempo is left out of the list, and if no usable one remains, 120 BPM applies with
    // only the "ignored" warning. 59999 microseconds is about 1000.02 BPM and is refused; 60000 is
    // exactly 1000 and is used from tick 480, which is beat 2.
    const Case cases[] = {
        {"a tempo of 0 at the start",
         smf ({{tempoMicros (0, 0), meter (0, 4, 4), note (1920 * 3)}}),
         {{1, 1.0, 120.0, 120.0}},
         {{1, 4, 4}},
         [] { return list ({textMidiTempoIgnored (1, 0, 1000)}); }},
        {"a tempo of 1 microsecond, the only one",
         smf ({{tempoMicros (0, 1), meter (0, 4, 4), note (1920 * 3)}}),
         {{1, 1.0, 120.0, 120.0}},
         {{1, 4, 4}},
         [] { return list ({textMidiTempoIgnored (1, 1, 1000)}); }},
        {"1 microsecond per quarter in bar 2",
         smf ({{tempo (0, 100), meter (0, 4, 4), tempoMicros (1920, 1), note (1920 * 3)}}),
         {{1, 1.0, 100.0, 100.0}},
         {{1, 4, 4}},
         [] { return list ({textMidiTempoIgnored (2, 1, 1000)}); }},
        {"just faster than 1000 BPM is ignored, 1000 BPM is used",
         smf ({{tempoMicros (0, 59'999), tempoMicros (480, 60'000), meter (0, 4, 4), note (480 * 16)}}),
         {{1, 2.0, 1000.0, 1000.0}},
         {{1, 4, 4}},
         [] { return list ({textMidiTempoIgnored (1, 59'999, 1000)}); }},
        {"meters of 3/128 and 0/4",
         smf ({{tempo (0, 120), meter (0, 4, 4), meter (1920, 3, 128), meter (3840, 0, 4), note (1920 * 3)}}),
         {{1, 1.0, 120.0, 120.0}},
         {{1, 4, 4}},
         [] {
             // Ticks 1920 and 3840 start bars 2 and 3, the numbers given in the warnings. A meter
             // with numerator 0 would give a bar of no length.
             return list ({textMidiMeterIgnored (2, "3/128"), textMidiMeterIgnored (3, "0/4")});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = parse (c.file);
        ASSERT_TRUE (result.timeline.has_value ()) << result.error;
        EXPECT_EQ (result.warnings, c.warnings ());
        ASSERT_EQ (result.timeline->tempoChanges.size (), c.tempos.size ());
        for (size_t i = 0; i < c.tempos.size (); ++i)
        {
            EXPECT_EQ (result.timeline->tempoChanges[i].bar, c.tempos[i].bar);
            EXPECT_DOUBLE_EQ (result.timeline->tempoChanges[i].beatInBar, c.tempos[i].beatInBar);
            EXPECT_DOUBLE_EQ (result.timeline->tempoChanges[i].bpm, c.tempos[i].bpm);
        }
        // Only the last meter is compared, the one in force at the end of the song; the length of
        // the list is not checked here.
        const auto& meters = result.timeline->timeSigChanges;
        ASSERT_FALSE (meters.empty ());
        EXPECT_EQ (meters.back ().num, c.meters.back ().num);
        EXPECT_EQ (meters.back ().den, c.meters.back ().den);
    }
}

TEST (MidiTimelineImport, ConcurrentImportsOfOneFileAgree)
{
    const auto song = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("shared.mid");
    // A 7/8 bar is 7 * 240 = 1680 ticks, and the tempo changes at tick 3000, inside bar 2, so the
    // sample positions depend on two tempos.
    const auto bytes = smf ({join ({tempo (0, 120), meter (0, 7, 8), tempo (3000, 133)}, downbeatNotes (64, 1680))});
    ASSERT_TRUE (song.replaceWithData (bytes.getData (), bytes.getSize ()));

    // Sized before the threads start, because each one keeps a reference to its own element and a
    // growing vector would move them.
    std::vector<MidiImportResult> results (4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back (
            [&r, &song]
            {
                for (int i = 0; i < 10; ++i)
                    importMidiTimeline (r, song, 48000.0);
            });
    for (auto& t : threads)
        t.join ();

    ASSERT_TRUE (results[0].timeline.has_value ());
    for (const auto& r : results)
    {
        ASSERT_TRUE (r.timeline.has_value ());
        EXPECT_EQ (r.timeline->totalSamples, results[0].timeline->totalSamples);
        EXPECT_EQ (r.timeline->barSampleMap.size (), results[0].timeline->barSampleMap.size ());
        EXPECT_EQ (r.timeline->barSampleMap.back ().sample, results[0].timeline->barSampleMap.back ().sample);
        EXPECT_EQ (r.warnings, results[0].warnings);
    }
}

TEST (MidiTimelineImport, ResultMovesLeaveTheSourceEmpty)
{
    auto result = parse (smf ({{note (0), note (1920)}}));
    ASSERT_TRUE (result.timeline.has_value ());
    ASSERT_FALSE (result.warnings.isEmpty ());
    // A successful parse leaves the error empty, so it is set by hand to give all three fields
    // something to move.
    result.error = "kept";
    MidiImportResult moved (std::move (result));
    EXPECT_TRUE (moved.timeline.has_value ());
    EXPECT_EQ (moved.error, "kept");
    // Moving a std::optional leaves the source still holding a moved-from value, so a plain
    // memberwise move would fail here; the source has to be reset as well.
    EXPECT_FALSE (result.timeline.has_value ()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (result.error.isEmpty ());
    EXPECT_TRUE (result.warnings.isEmpty ());
}

// Takes away, on this thread, root's power to open files whatever their permissions say.
class ScopedNoPermissionOverride
{
public:
    // Both calls act on the calling thread alone, since the zeroed header names no other one, so
    // the file must be opened on the thread that made this object.
    ScopedNoPermissionOverride ()
    {
        // This version of the interface passes the capabilities as two 32-bit blocks, which is why
        // saved and reduced have two elements.
        header.version = _LINUX_CAPABILITY_VERSION_3;
        ::syscall (SYS_capget, &header, saved);
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // Both bits have to go, as either one lets a thread read a file against its mode. Only the
        // effective set is reduced; the permitted set keeps them, so the destructor can bring them
        // back.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall (SYS_capset, &header, reduced);
    }
    ~ScopedNoPermissionOverride () { ::syscall (SYS_capset, &header, saved); }
    // A copy would restore the saved state a second time, perhaps while the first object is still
    // meant to hold it back.
    ScopedNoPermissionOverride (const ScopedNoPermissionOverride&) = delete;
    ScopedNoPermissionOverride& operator= (const ScopedNoPermissionOverride&) = delete;

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
};

TEST (MidiTimelineImport, AFileThatCannotBeOpenedIsUnreadable)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("midi-unreadable");
    ASSERT_TRUE (folder.createDirectory ());
    const auto song = folder.getChildFile ("song.mid");
    const auto bytes = smf ({{tempo (0, 100), meter (0, 4, 4), note (1920 * 3)}});
    ASSERT_TRUE (song.replaceWithData (bytes.getData (), bytes.getSize ()));
    // With mode 0 the file exists and is regular but can't be opened, which must be told apart
    // from a missing file.
    ASSERT_EQ (::chmod (song.getFullPathName ().toRawUTF8 (), 0), 0);

    MidiImportResult result;
    {
        // The object needs a name to live until the end of the block; an unnamed temporary would
        // give the rights back before the import runs.
        const ScopedNoPermissionOverride asAnyUser;
        importMidiTimeline (result, song, kRate);
    }
    ::chmod (song.getFullPathName ().toRawUTF8 (), 0644);
    EXPECT_FALSE (result.timeline.has_value ());
    EXPECT_EQ (result.error, textCannotReadMIDIFile ());
}

TEST (MidiTimelineImport, ASongThatEndsBeforeItsBarOneIsInvalid)
{
    // The "1.1" marker names bar 1, but nothing sounds from there on: every bar of the file is a count-in
    // bar, so the timeline has no bar 1 to play.
    const auto result = parse (smf ({{tempo (0, 120), meter (0, 4, 4), note (0), marker (1920 * 2, "1.1")}}));
    // Counting back from the marker at 3840, bar 0 starts at 1920 and bar -1 at 0, so the only
    // note lies in bar -1.
    EXPECT_FALSE (result.timeline.has_value ());
    EXPECT_EQ (result.error, textImportedTimelineInvalid ());
}
