/*
 * Holds ProjectTimeline to its rules for turning a bar and beat into a sample, and for the lookup
 * index built over its lists. Expected values are either worked by hand in the case tables or
 * computed by the slow scans in namespace reference, which borrow only the lists, the totals and
 * firstTimelineBar from the class. Songs from the small builders are queried through sampleAt and
 * barTimeInfo, edited, then queried again. An index made by buildLookupIndex counts as current
 * until a list is edited; answers must stay right between that edit and the next build, and across
 * copies, moves and threads.
 */
#include "support/SongFixtures.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RecordedTimeline.h"
#include "timeline/TimelineServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using namespace quillbeat;

namespace
{
// The lists stay empty, so the song runs in 4/4 at 120 BPM: a bar lasts 2 seconds, or 96000
// samples at 48 kHz. Most expected numbers below build on that.
ProjectTimeline makeTimeline (double rate, int bars, std::int64_t samples)
{
    ProjectTimeline t;
    t.sampleRate = rate;
    t.totalBars = bars;
    t.totalSamples = samples;
    return t;
}

// Straight from the written rules, scanning every list on every call: what the fast lookups must match.
namespace reference
{
double tempoFrom (const ProjectTimeline& t, int bar, double from)
{
    double tempo = 120.0;
    for (const auto& c : t.tempoChanges)
    {
        // Stopping at the first later bar gives the right tempo for a list sorted by bar. For a
        // list out of order it fixes which entries count at all, and the reversed random songs
        // hold the timeline to that same answer.
        if (c.bar > bar)
            break;
        // A change in an earlier bar counts whatever its beat; one in this bar counts only once
        // its beat is reached. The 1e-9 lets a change on the very beat asked for count in spite of
        // rounding.
        if (c.bar < bar || from + 1e-9 >= c.beatInBar)
            tempo = c.bpm;
    }
    return tempo;
}

int denAt (const ProjectTimeline& t, int bar)
{
    int den = 4;
    for (const auto& c : t.timeSigChanges)
    {
        if (c.bar > bar)
            break;
        den = c.den;
    }
    return den;
}

int numAt (const ProjectTimeline& t, int bar)
{
    int num = 4;
    for (const auto& c : t.timeSigChanges)
    {
        if (c.bar > bar)
            break;
        num = c.num;
    }
    return num;
}

// Adds up the time between two beats of one bar, piece by piece between its tempo changes. In 4/4,
// going from 120 to 60 BPM at beat 3 gives 2 beats of 0.5 s plus 2 of 1 s, so beats 1 to 5 take 3
// seconds.
double secondsBetween (const ProjectTimeline& t, int bar, double from, double to)
{
    if (to <= from + 1e-12)
        return 0.0;
    const int den = std::max (1, denAt (t, bar));
    // BPM counts quarter notes while a beat is one unit of the meter's denominator, hence 4 / den:
    // an eighth at 120 BPM lasts 0.25 s. The floor of 1 on den keeps the division defined.
    double spb = (4.0 / den) * (60.0 / tempoFrom (t, bar, from));
    std::vector<double> beats;
    // Both ends are left out: a change at the start is already in spb, and one at the end has no
    // time left to act on.
    for (const auto& c : t.tempoChanges)
        if (c.bar == bar && from + 1e-9 < c.beatInBar && c.beatInBar < to - 1e-12)
            beats.push_back (c.beatInBar);
    std::sort (beats.begin (), beats.end ());
    beats.erase (std::unique (beats.begin (), beats.end ()), beats.end ());
    double position = from;
    double seconds = 0.0;
    for (double beat : beats)
    {
        double tempo = 120.0;
        // Runs through the whole list without a break, so among the changes reached by this beat
        // the last one in list order wins, even if its beat is the smaller.
        for (const auto& c : t.tempoChanges)
            if (c.bar < bar || (c.bar == bar && c.beatInBar <= beat + 1e-9))
                tempo = c.bpm;
        seconds += spb * (beat - position);
        position = beat;
        spb = (4.0 / den) * (60.0 / tempo);
    }
    return seconds + spb * (to - position);
}

// Splits the song into runs of bars of equal length and multiplies each run by the length of its
// first bar. For bar 7 with a jump from 120 to 60 BPM at bar 5 beat 3, the list is 1, 5, 6, 7: 4
// bars of 2 s, one of 3 s and one of 4 s make 15 s.
double secondsFromStart (const ProjectTimeline& t, int bar, double beat)
{
    const int first = t.firstTimelineBar ();
    if (bar < first)
        return 0.0;
    std::vector<std::int64_t> list{first, bar};
    for (const auto& c : t.tempoChanges)
    {
        if (c.bar > first && c.bar < bar)
            list.push_back (c.bar);
        // A change after the downbeat gives its own bar a mixed length, so the bar after it must
        // open a new run; otherwise the mixed length would be multiplied over the bars that
        // follow.
        if (c.beatInBar > 1.0 && c.bar >= first && c.bar + 1 < bar)
            list.push_back (c.bar + 1);
    }
    for (const auto& c : t.timeSigChanges)
        if (c.bar > first && c.bar < bar)
            list.push_back (c.bar);
    std::sort (list.begin (), list.end ());
    list.erase (std::unique (list.begin (), list.end ()), list.end ());
    double seconds = 0.0;
    for (size_t i = 0; i + 1 < list.size (); ++i)
    {
        const int b = static_cast<int> (list[i]);
        seconds += secondsBetween (t, b, 1.0, numAt (t, b) + 1.0) * static_cast<double> (list[i + 1] - list[i]);
    }
    return seconds + secondsBetween (t, bar, 1.0, std::max (1.0, beat));
}

std::int64_t sampleAt (const ProjectTimeline& t, int bar, double beat)
{
    // Written as a comparison that NaN fails, so NaN lands on the downbeat together with beats
    // below 1.
    beat = beat >= 1.0 ? beat : 1.0;
    for (const auto& anchor : t.barSampleMap)
    {
        if (anchor.bar != bar)
            continue;
        // A negative anchor counts as no anchor: the bar is then timed from the start of the song.
        if (anchor.sample < 0)
            break;
        if (beat <= 1.000000001)
            return anchor.sample;
        const std::int64_t offset = std::llround (t.sampleRate * secondsBetween (t, bar, 1.0, beat));
        std::int64_t limit = t.totalSamples;
        // Beats may not run into the next anchored bar. With anchors at 1000 and 30000, beat 3
        // would fall on 1000 + 48000 = 49000 and is held at 29999. The result never drops below
        // the bar's own anchor.
        for (const auto& other : t.barSampleMap)
            if (other.bar > bar)
                limit = std::min (limit, other.sample);
        return std::min (anchor.sample + offset, std::max (anchor.sample, limit - 1));
    }
    return std::llround (secondsFromStart (t, bar, beat) * t.sampleRate);
}
} // namespace reference

// Fills the lists by chance, without beat maps, which the reference scans do not know. Bars mostly
// get an anchor, and about a quarter of those anchors are -1 to exercise the fallback to counted
// time.
ProjectTimeline randomTimeline (std::mt19937& random)
{
    auto t = makeTimeline (48000.0, 40, 48000LL * 200);
    std::uniform_int_distribution<int> coin (0, 3);
    std::uniform_real_distribution<double> bpm (50.0, 200.0);
    const int nums[] = {2, 3, 4, 5, 6, 7, 12};
    const int dens[] = {2, 4, 8, 16};
    for (int bar = 1; bar <= 40; ++bar)
    {
        if (coin (random) == 0)
            t.tempoChanges.push_back ({bar, 1.0 + coin (random) * 0.75, bpm (random), 0.0});
        // Comes after the change above even when that one lies at beat 1.75, 2.5 or 3.25, so list
        // order and beat order can disagree within a bar, and two changes can share a downbeat.
        if (coin (random) == 0)
            t.tempoChanges.push_back ({bar, 1.0, bpm (random), 0.0});
        if (coin (random) == 0)
            t.timeSigChanges.push_back ({bar, nums[random () % 7], dens[random () % 4]});
        if (coin (random) != 0)
            t.barSampleMap.push_back ({bar, coin (random) == 0 ? -1 : 48000LL * bar * 2 + coin (random) * 1000});
    }
    return t;
}
} // namespace

// Asks each case twice, directly and through barTimeInfo, because both paths must give the same
// sample. In the case after the last anchor, 288000 is 3 bars of 96000 from bar 1; the anchors at
// 5000 and 101000 play no part. In the beat map cases the map outranks the anchor: the downbeat of
// bar 2 answers 100000, not 97000.
TEST (ProjectTimeline, AnswersTheWrittenExamples)
{
    struct Case
    {
        const char* name;
        ProjectTimeline timeline;
        int bar;
        double beat;
        std::int64_t sample;
    };
    auto anchored = makeTimeline (48000.0, 4, 48000 * 20);
    anchored.barSampleMap = {{1, 1000}, {2, 97000}, {3, 193000}};
    auto tightAnchors = anchored;
    tightAnchors.barSampleMap = {{1, 1000}, {2, 30000}};
    auto lateAnchors = anchored;
    lateAnchors.barSampleMap = {{3, 5000}, {4, 101000}};
    auto afterAnchors = anchored;
    afterAnchors.barSampleMap = {{1, 5000}, {2, 101000}};
    auto tempoJump = makeTimeline (48000.0, 8, 48000 * 40);
    tempoJump.tempoChanges = {{1, 1.0, 120.0, 120.0}, {5, 3.0, 60.0, 60.0}};
    auto sixEight = makeTimeline (48000.0, 4, 48000 * 20);
    sixEight.timeSigChanges = {{1, 6, 8}};
    auto beatMapped = anchored;
    beatMapped.beatMaps[2] = {{1.0, 100000}, {3.0, 140000}};

    const std::vector<Case> cases = {
        {"default timeline, downbeat of bar 1", ProjectTimeline (), 1, 1.0, 0},
        {"downbeat is the anchor", anchored, 2, 1.0, 97000},
        {"beat 3 lies one second after the anchor", anchored, 1, 3.0, 49000},
        {"a sooner next anchor stops one sample before it", tightAnchors, 1, 3.0, 29999},
        {"a bar before the first anchor answers 0", lateAnchors, 2, 3.0, 0},
        {"a bar after the last anchor counts from the first bar", afterAnchors, 4, 1.0, 288000},
        {"beat 0.5 is the downbeat", anchored, 2, 0.5, 97000},
        {"NaN is the downbeat", anchored, 2, std::nan (""), 97000},
        {"bar 5 before its tempo jump", tempoJump, 5, 3.0, 48000 * 9},
        {"bar 6 after a 3-second bar 5", tempoJump, 6, 1.0, 48000 * 11},
        {"bar 7 after a 4-second bar 6", tempoJump, 7, 1.0, 48000 * 15},
        {"6/8 bars of 1.5 seconds", sixEight, 3, 1.0, 48000 * 3},
        {"6/8 beat 4 lies 0.75 s into the bar", sixEight, 1, 4.0, 36000},
        {"a beat map interpolates", beatMapped, 2, 2.0, 120000},
        {"a beat map answers its first point before it", beatMapped, 2, 1.0, 100000},
        {"past the last point of a beat map", beatMapped, 2, 4.0, 140000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.timeline.sampleAt (c.bar, c.beat), c.sample);
        EXPECT_EQ (c.timeline.barTimeInfo (c.bar).sampleAt (c.beat), c.sample);
    }
}

// Bar 3 has two changes on its downbeat, and the later in the list, 80, wins. The change to 70 at
// beat 2 comes too late for the start of bar 3 and first shows at bar 4. Bar 9 lies past the 8
// bars of the song and still takes the last meter.
TEST (ProjectTimeline, TempoAtBarStartAndTheLaterOfTwoEqualChanges)
{
    auto t = makeTimeline (48000.0, 8, 48000 * 40);
    EXPECT_EQ (t.tempoAtBarStart (3), 120.0);
    t.tempoChanges = {{1, 1.0, 100.0, 100.0}, {3, 1.0, 90.0, 90.0}, {3, 1.0, 80.0, 80.0}, {3, 2.0, 70.0, 70.0}};
    EXPECT_EQ (t.tempoAtBarStart (2), 100.0);
    EXPECT_EQ (t.tempoAtBarStart (3), 80.0);
    EXPECT_EQ (t.tempoAtBarStart (4), 70.0);
    EXPECT_EQ (t.meterAtBar (1).num, 4);
    t.timeSigChanges = {{2, 3, 4}, {5, 7, 8}};
    EXPECT_EQ (t.meterAtBar (1).num, 4);
    EXPECT_EQ (t.meterAtBar (4).num, 3);
    EXPECT_EQ (t.meterAtBar (9).den, 8);
}

// A change marks the bar only if it moves the tempo by at least 8 BPM and lies after beat 1.01;
// otherwise the answer is the next downbeat.
TEST (ProjectTimeline, FirstTempoChangeSampleMarksOnlyRealJumps)
{
    struct Case
    {
        const char* name;
        double beat;
        double bpm;
        bool shortens;
    };
    const Case cases[] = {
        {"7.9 BPM is no jump", 3.0, 127.9, false},
        {"8 BPM is a jump", 3.0, 128.0, true},
        {"a slower jump", 3.0, 60.0, true},
        {"at beat 1.01 the bar keeps its length", 1.01, 60.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto t = makeTimeline (48000.0, 4, 48000 * 8);
        t.tempoChanges = {{1, 1.0, 120.0, 120.0}, {2, c.beat, c.bpm, c.bpm}};
        // Read after the change is in place, since a tempo change inside bar 2 also moves the
        // start of bar 3.
        const auto bar3 = t.sampleAt (3, 1.0);
        EXPECT_EQ (t.firstTempoChangeSample (2), c.shortens ? t.sampleAt (2, c.beat) : bar3);
    }
    EXPECT_EQ (ProjectTimeline ().firstTempoChangeSample (1), 0);
    auto last = makeTimeline (48000.0, 2, 500000);
    // The last bar has no next downbeat and answers the end of the song, here 500000, although 2
    // bars at 120 BPM would end at 192000.
    EXPECT_EQ (last.firstTempoChangeSample (2), 500000);
    EXPECT_EQ (last.firstTempoChangeSample (0), 0);
}

// Compares both query paths with the scans. The bars run from -1 to 42 to pass both ends of a
// 40-bar song, and beat 7.0 lies beyond the end of the shorter bars. The seed is fixed so that a
// failing song can be produced again.
TEST (ProjectTimeline, FastLookupsMatchTheWrittenScansOnRandomSongs)
{
    std::mt19937 random (20261221);
    for (int song = 0; song < 30; ++song)
    {
        auto t = randomTimeline (random);
        if (song % 3 == 2)
            std::reverse (t.tempoChanges.begin (), t.tempoChanges.end ()); // out of order: the plain scans answer
        for (int bar = -1; bar <= 42; ++bar)
            for (double beat : {1.0, 1.5, 2.0, 2.75, 3.0, 4.5, 7.0})
            {
                const auto expected = reference::sampleAt (t, bar, beat);
                ASSERT_EQ (t.sampleAt (bar, beat), expected) << "song " << song << " bar " << bar << " beat " << beat;
                ASSERT_EQ (t.barTimeInfo (bar).sampleAt (beat), expected) << "song " << song << " bar " << bar;
            }
    }
}

// Only the first query has a current index; the edits after it are never followed by a rebuild.
// Comparing list sizes or addresses could not notice the first two edits.
TEST (ProjectTimeline, EditsBetweenQueriesAreSeen)
{
    auto t = makeTimeline (48000.0, 8, 48000 * 40);
    t.tempoChanges = {{1, 1.0, 120.0, 120.0}};
    t.buildLookupIndex ();
    EXPECT_EQ (t.sampleAt (2, 1.0), 96000);
    t.tempoChanges = {{1, 1.0, 60.0, 60.0}}; // same size, same storage
    EXPECT_EQ (t.sampleAt (2, 1.0), 192000);
    t.tempoChanges[0].bpm = 240.0;
    EXPECT_EQ (t.sampleAt (2, 1.0), 48000);
    t.barSampleMap.push_back ({2, 7});
    EXPECT_EQ (t.sampleAt (2, 1.0), 7);
}

// A song of 300 bars with a tempo change on every downbeat: its tenth tempo moves bar 300 by seconds.
ProjectTimeline threeHundredTempos ()
{
    auto t = makeTimeline (48000.0, 300, 48000LL * 60 * 20);
    // The tempos cycle through 100 to 160 BPM. Bar 10 has 130, so slowing it to 40 stretches it
    // from about 1.85 s to 6 s and pushes bar 300 back by roughly 4.15 s.
    for (int bar = 1; bar <= 300; ++bar)
        t.tempoChanges.push_back ({bar, 1.0, 100.0 + (bar % 7) * 10.0, 0.0});
    t.buildLookupIndex ();
    return t;
}

TEST (ProjectTimeline, AnEditInPlaceIsSeenByTheNextQuery)
{
    // Covers the different ways to change a list: by element, by edit (), by iterator, by
    // appending and by assignment. A new way to write to a list needs a row here, since a missed
    // one would leave an outdated index in use.
    const struct
    {
        const char* name;
        void (*edit) (ProjectTimeline&);
    } edits[] = {
        {"tempo 10 of 300 slowed", [] (ProjectTimeline& t) { t.tempoChanges[9].bpm = 40.0; }},
        {"tempo 10 of 300 through edit ()", [] (ProjectTimeline& t) { t.tempoChanges.edit ()[9].bpm = 40.0; }},
        {"tempo 10 of 300 through an iterator", [] (ProjectTimeline& t) { (t.tempoChanges.begin () + 9)->bpm = 40.0; }},
        {"a meter added",
         [] (ProjectTimeline& t) {
             t.timeSigChanges.push_back ({10, 7, 8});
         }},
        {"an anchor added",
         [] (ProjectTimeline& t) {
             t.barSampleMap.push_back ({300, 12345});
         }},
        {"the tempo list replaced",
         [] (ProjectTimeline& t) {
             t.tempoChanges = {{1, 1.0, 60.0, 60.0}};
         }},
    };
    for (const auto& e : edits)
    {
        auto t = threeHundredTempos ();
        ASSERT_TRUE (t.hasCurrentLookupIndex ()) << e.name;
        const auto before = t.sampleAt (300, 1.0);
        ASSERT_EQ (before, reference::sampleAt (t, 300, 1.0)) << e.name;

        e.edit (t);
        EXPECT_FALSE (t.hasCurrentLookupIndex ()) << e.name;
        const auto expected = reference::sampleAt (t, 300, 1.0);
        // Guards the test itself: if an edit did not move bar 300, an outdated index would give
        // the right answer too and the checks below would prove nothing.
        EXPECT_NE (expected, before) << e.name << ": the edit moves bar 300";
        EXPECT_EQ (t.sampleAt (300, 1.0), expected) << e.name << ", before the index is built again";
        EXPECT_EQ (t.barTimeInfo (300).sampleAt (2.0), reference::sampleAt (t, 300, 2.0)) << e.name;

        t.buildLookupIndex ();
        EXPECT_TRUE (t.hasCurrentLookupIndex ()) << e.name;
        EXPECT_EQ (t.sampleAt (300, 1.0), expected) << e.name << ", after the index is built again";
    }
}

TEST (ProjectTimeline, ReadingAndCopyingKeepTheIndex)
{
    // Const, so the loop below reads through const iterators; a mutable iterator is a way to edit,
    // as the iterator case above shows.
    const auto original = threeHundredTempos ();
    const auto answer = original.sampleAt (300, 1.0);
    double sum = 0.0;
    for (const auto& change : original.tempoChanges)
        sum += change.bpm;
    EXPECT_GT (sum, 0.0);
    EXPECT_TRUE (original.hasCurrentLookupIndex ()) << "reading a list edits nothing";

    auto copy = original;
    EXPECT_TRUE (copy.hasCurrentLookupIndex ()) << "a copy shares the index";
    copy.tempoChanges[9].bpm = 40.0;
    EXPECT_FALSE (copy.hasCurrentLookupIndex ());
    EXPECT_TRUE (original.hasCurrentLookupIndex ()) << "an edit of the copy leaves the original alone";
    EXPECT_EQ (original.sampleAt (300, 1.0), answer);

    // If the mark were lost in the move, the new owner would take the index built for the old
    // tempos as current.
    ProjectTimeline moved (std::move (copy));
    EXPECT_FALSE (moved.hasCurrentLookupIndex ()) << "a move keeps the edit mark";
    // Starts with an index of its own, so the assignment has to replace an existing index together
    // with the lists.
    auto assigned = threeHundredTempos ();
    assigned = original;
    EXPECT_TRUE (assigned.hasCurrentLookupIndex ());
    EXPECT_EQ (assigned.sampleAt (300, 1.0), answer);
    EXPECT_FALSE (ProjectTimeline ().hasCurrentLookupIndex ()) << "nothing is built before it is asked for";
}

// The source of a move must end up empty, which is more than the usual "valid but unspecified"
// state. The last assignment goes to a timeline that already holds data, so the old tempo of 90
// must give way to 45.
TEST (ProjectTimeline, CopiesAreDeepAndMovesEmptyTheSource)
{
    auto t = makeTimeline (44100.0, 3, 1000);
    t.tempoChanges = {{1, 1.0, 90.0, 90.0}};
    t.timeSigChanges = {{1, 3, 4}};
    t.barSampleMap = {{1, 0}, {2, 400}};
    t.beatMaps[1] = {{1.0, 0}};
    t.barWindows[2] = {10, 20};
    const auto before = t.sampleAt (1, 2.0);

    ProjectTimeline copy (t);
    copy.tempoChanges[0].bpm = 45.0;
    EXPECT_EQ (t.tempoChanges[0].bpm, 90.0);
    EXPECT_EQ (t.sampleAt (1, 2.0), before);

    ProjectTimeline moved (std::move (t));
    EXPECT_TRUE (t.tempoChanges.empty ()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (t.barSampleMap.empty ());
    EXPECT_TRUE (t.beatMaps.empty ());
    EXPECT_TRUE (t.barWindows.empty ());
    EXPECT_EQ (moved.barWindows.at (2).endSample, 20);
    EXPECT_EQ (moved.sampleAt (1, 2.0), before);

    ProjectTimeline assigned;
    assigned = moved;
    EXPECT_EQ (assigned.timeSigChanges.size (), 1u);
    assigned = std::move (copy);
    EXPECT_EQ (assigned.tempoChanges[0].bpm, 45.0);
    EXPECT_TRUE (copy.tempoChanges.empty ()); // NOLINT(bugprone-use-after-move)
}

TEST (ProjectTimeline, SharedTimelineAnswersAlikeOnManyThreads)
{
    std::mt19937 random (7);
    auto song = randomTimeline (random);
    // Built before the song becomes const and shared, so the threads only read.
    song.buildLookupIndex ();
    const auto shared = std::make_shared<const ProjectTimeline> (std::move (song));
    ASSERT_TRUE (shared->hasCurrentLookupIndex ());
    std::vector<std::int64_t> expected;
    for (int bar = 1; bar <= 40; ++bar)
        expected.push_back (reference::sampleAt (*shared, bar, 2.5));

    std::vector<std::thread> threads;
    // One slot per thread: no two threads write the same element, and the main thread reads the
    // counts only after joining. The index i is captured by value because the loop goes on
    // changing it.
    std::vector<int> mismatches (4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back (
            [&, i]
            {
                for (int round = 0; round < 50; ++round)
                    for (int bar = 1; bar <= 40; ++bar)
                        mismatches[static_cast<size_t> (i)] +=
                            shared->sampleAt (bar, 2.5) != expected[static_cast<size_t> (bar - 1)];
            });
    for (auto& thread : threads)
        thread.join ();
    for (int m : mismatches)
        EXPECT_EQ (m, 0);
    EXPECT_TRUE (shared->hasCurrentLookupIndex ());
}

TEST (ProjectTimeline, EveryProducerHandsOverAnIndexedTimeline)
{
    const auto imported = quillbeat::testing::makeSong ("indexed", {{1, 4, 4, 120.0}, {3, 6, 8, 90.0}}, 6, 48000.0);
    EXPECT_TRUE (imported.hasCurrentLookupIndex ()) << "MIDI import";

    RecordedTimeline recorded;
    // Copies only the timeline part; whatever RecordedTimeline adds keeps its defaults.
    static_cast<ProjectTimeline&> (recorded) = imported;
    bool ok = false;
    const auto restored = readRecordedTimeline (writeRecordedTimeline (recorded), ok);
    ASSERT_TRUE (ok);
    EXPECT_TRUE (restored.hasCurrentLookupIndex ()) << "a saved recording read back";
    EXPECT_EQ (restored.sampleAt (5, 2.0), imported.sampleAt (5, 2.0));
}

// Each invalid timeline has a single zero among rate, bars and samples, so each of the three is
// shown to be required. A position without time or samples, or a rate of 0, gives 0.
TEST (ProjectTimeline, ValidityAndPlayHeadPositions)
{
    EXPECT_FALSE (isTimelineValid (ProjectTimeline ()));
    EXPECT_TRUE (isTimelineValid (makeTimeline (44100.0, 1, 1)));
    EXPECT_FALSE (isTimelineValid (makeTimeline (0.0, 1, 1)));
    EXPECT_FALSE (isTimelineValid (makeTimeline (44100.0, 0, 1)));
    EXPECT_FALSE (isTimelineValid (makeTimeline (44100.0, 1, 0)));

    juce::AudioPlayHead::PositionInfo position;
    EXPECT_EQ (positionToSamples (position, 48000.0), 0);
    position.setTimeInSeconds (1.5);
    EXPECT_EQ (positionToSamples (position, 48000.0), 72000);
    EXPECT_EQ (positionToSamples (position, 0.0), 0);
    position.setTimeInSeconds (1.25); // 2.5 samples at 2 Hz: halves away from zero
    EXPECT_EQ (positionToSamples (position, 2.0), 3);
    position.setTimeInSeconds (-1.25);
    EXPECT_EQ (positionToSamples (position, 2.0), -3);
    // The time of -1.25 s is still set and would give -60000 at 48 kHz, so this shows that a
    // sample position takes precedence over a time.
    position.setTimeInSamples (12345);
    EXPECT_EQ (positionToSamples (position, 48000.0), 12345);
}
