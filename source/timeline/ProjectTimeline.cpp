/*
 * Turns musical positions (bar and beat) into sample positions, and answers the tempo, meter and
 * elapsed-time questions behind that. A position comes from the most specific source there is: the
 * bar's beat map, else its anchor plus integrated tempo, else tempo integrated from the first bar.
 * Lookups go through an index of sortedness flags and running sums, which buildLookupIndex stores
 * after the last edit; a query that needs it and finds it stale builds a temporary one.
 * BarTimeInfo makes the same choices on a snapshot of one bar, so both sampleAt methods must
 * change together. Copying and moving keep lists, edit marks and index in step.
 */
#include "timeline/ProjectTimeline.h"

#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{

namespace
{
// Beats closer than this count as the same position, so a change at 1.0000000001 still belongs to
// the downbeat.
constexpr double kDownbeatTolerance = 1e-9;
constexpr double kBeatEpsilon = 1e-12;
constexpr double kMarkedTempoJumpBeat = 1.01;
constexpr double kMarkedTempoJumpBpm = 8.0;
constexpr double kPriorTempoBeatTolerance = 0.001;
// Rounded sample values stay far enough from the int64 range that sums of two cannot overflow.
constexpr std::int64_t kSampleClamp = std::int64_t (1) << 62;
// The range is checked before llround because its result is unspecified for values that do not
// fit; NaN gives 0.
std::int64_t roundSamples (double value)
{
    if (std::isnan (value))
        return 0;
    if (value >= static_cast<double> (kSampleClamp))
        return kSampleClamp;
    if (value <= -static_cast<double> (kSampleClamp))
        return -kSampleClamp;
    return std::llround (value);
}

double atLeastDownbeat (double beat)
{
    return beat >= 1.0 ? beat : 1.0; // NaN counts as the downbeat too
}

// Tempos count quarters, so the beat unit scales them: at 120 bpm a beat lasts 0.5 s with den 4
// and 0.25 s with den 8. A den below 1 is read as 1 to keep the division defined.
double secondsPerBeat (int den, double bpm)
{
    return (4.0 / static_cast<double> (std::max (den, 1))) * (60.0 / bpm);
}

template<typename List> bool barsAscending (const List& list)
{
    // Equal bars pass, and the beats inside a bar are not checked. Code that relies on the sorted
    // flags may therefore binary search by bar, but not by beat.
    return std::is_sorted (list.begin (), list.end (), [] (const auto& a, const auto& b) { return a.bar < b.bar; });
}

struct IndexRange
{
    size_t begin = 0;
    size_t end = 0;
};

// Half-open index range of the entries of one bar; the list must be ascending by bar. For bars 1,
// 3, 3, 7 it gives {1, 3} for bar 3 and the empty {3, 3} for bar 5. In both cases begin counts the
// entries of earlier bars, so begin - 1 is the last of them.
template<typename List> IndexRange sameBarRange (const List& list, int bar)
{
    const auto lower =
        std::lower_bound (list.begin (), list.end (), bar, [] (const auto& e, int b) { return e.bar < b; });
    const auto upper = std::upper_bound (lower, list.end (), bar, [] (int b, const auto& e) { return b < e.bar; });
    return {static_cast<size_t> (lower - list.begin ()), static_cast<size_t> (upper - list.begin ())};
}

} // namespace

// What the queries would otherwise scan for on every call.
struct TimelineLookupIndex
{
    bool tempoSorted = false;
    bool metersSorted = false;
    bool anchorsSorted = false;
    int firstBar = 1;
    // The sentinel is the largest int64, so a lookup past the last anchor leaves a minimum
    // unchanged.
    std::vector<std::int64_t> anchorSuffixMin; // min sample of anchors[i..], one sentinel at the end
    // Wider than int because the bar after a mid-bar change is stored too, and that would overflow
    // at the largest int.
    std::vector<std::int64_t> segmentBars;     // bars where tempo integration starts a new segment
    std::vector<double> segmentStartSeconds;   // seconds from the first bar to each segment bar
    std::vector<double> segmentBarSeconds;     // length of one bar of each segment
};

// ProjectTimeline names this type as a friend, which lets the free functions here reach its
// private index.
struct TimelineLookups
{
    static const TimelineLookupIndex* current (const ProjectTimeline& t) noexcept
    {
        return t.hasCurrentLookupIndex () ? t.lookupIndex.get () : nullptr;
    }
};

namespace
{
// A null index and an unsorted list look the same to the caller: both send it to the linear scan.
const TimelineLookupIndex* sortedOrNull (const TimelineLookupIndex* index, bool TimelineLookupIndex::*flag)
{
    return index != nullptr && index->*flag ? index : nullptr;
}

// The tempo reached at a bar when scanning from the front: changes of earlier bars, and changes of the
// bar itself that `accept` their beat, set it; the scan stops at the first later bar.
template<typename Accept>
double scanTempo (const ProjectTimeline& t, const TimelineLookupIndex* index, int bar, Accept accept)
{
    double tempo = kDefaultTimelineBpm;
    const auto& list = t.tempoChanges;
    if (sortedOrNull (index, &TimelineLookupIndex::tempoSorted) != nullptr)
    {
        // With bars ascending, only the last earlier entry and the bar's own entries can matter.
        // For 120 at bar 1, then 90 at bar 3 beat 1 and 140 at bar 3 beat 3, a downbeat query
        // gives 120 for bar 2 and 90 for bar 3.
        const auto range = sameBarRange (list, bar);
        if (range.begin > 0)
            tempo = list[range.begin - 1].bpm;
        for (size_t i = range.begin; i < range.end; ++i)
            if (accept (list[i].beatInBar))
                tempo = list[i].bpm;
        return tempo;
    }
    for (const auto& change : list)
    {
        if (change.bar > bar)
            break;
        if (change.bar < bar || accept (change.beatInBar))
            tempo = change.bpm;
    }
    return tempo;
}

// The last change at or before the bar wins, also among several for the same bar; a bar ahead of
// the first change gets the default 4/4.
Meter meterAt (const ProjectTimeline& t, const TimelineLookupIndex* index, int bar)
{
    const auto& list = t.timeSigChanges;
    if (sortedOrNull (index, &TimelineLookupIndex::metersSorted) != nullptr)
    {
        const auto upper =
            std::upper_bound (list.begin (), list.end (), bar, [] (int b, const auto& e) { return b < e.bar; });
        if (upper == list.begin ())
            return {};
        return {(upper - 1)->num, (upper - 1)->den};
    }
    Meter meter;
    for (const auto& change : list)
    {
        if (change.bar > bar)
            break;
        meter = {change.num, change.den};
    }
    return meter;
}

// Collects the tempo changes strictly between the two beats, in beat order and one per beat. A
// change at `from` itself is left out because secondsBetween already counts it in the starting
// tempo.
std::vector<TempoPoint> tempoPoints (const ProjectTimeline& t, const TimelineLookupIndex* index, int bar, double from,
                                     double to)
{
    const auto& list = t.tempoChanges;
    const auto* sorted = sortedOrNull (index, &TimelineLookupIndex::tempoSorted);
    const IndexRange range = sorted != nullptr ? sameBarRange (list, bar) : IndexRange{0, list.size ()};

    std::vector<TempoPoint> points;
    for (size_t i = range.begin; i < range.end; ++i)
    {
        const auto& change = list[i];
        // The bpm here is only a placeholder; the loop further down fills it in once the beats are
        // sorted and unique.
        if (change.bar == bar && from + kDownbeatTolerance < change.beatInBar && change.beatInBar < to - kBeatEpsilon)
            points.push_back ({change.beatInBar, kDefaultTimelineBpm});
    }
    std::sort (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.beat < b.beat; });
    points.erase (
        std::unique (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.beat == b.beat; }),
        points.end ());

    // Each point's tempo is found by replaying the list in its own order, because entries of one
    // bar need not be sorted by beat. The last entry that applies wins: 90 and then 140, both at
    // beat 3, leave one point with 140.
    for (auto& point : points)
    {
        double tempo = kDefaultTimelineBpm;
        if (sorted != nullptr && range.begin > 0)
            tempo = list[range.begin - 1].bpm;
        for (size_t i = range.begin; i < range.end; ++i)
        {
            const auto& change = list[i];
            if (change.bar < bar || (change.bar == bar && change.beatInBar <= point.beat + kDownbeatTolerance))
                tempo = change.bpm;
        }
        point.bpm = tempo;
    }
    return points;
}

// Adds up stretches of constant tempo; the points must be ascending and lie after `from`. From
// beat 1 to 5 with den 4, starting at 120 bpm and with a point of 60 bpm at beat 3, it gives 2 *
// 0.5 + 2 * 1.0 = 3 seconds.
double integrateSeconds (double startTempo, int den, const std::vector<TempoPoint>& points, double from, double to)
{
    if (to <= from + kBeatEpsilon)
        return 0.0;
    double spb = secondsPerBeat (den, startTempo);
    double position = from;
    double seconds = 0.0;
    for (const auto& point : points)
    {
        // Points at or past the end are skipped here, so barTimeInfo can hand over all points of a
        // bar for any target beat.
        if (!(point.beat < to - kBeatEpsilon))
            break;
        seconds += spb * (point.beat - position);
        position = point.beat;
        spb = secondsPerBeat (den, point.bpm);
    }
    return seconds + spb * (to - position);
}

double secondsBetween (const ProjectTimeline& t, const TimelineLookupIndex* index, int bar, double from, double to)
{
    if (to <= from + kBeatEpsilon)
        return 0.0;
    // This test is the exact complement of the lower bound in tempoPoints, so a change near `from`
    // is counted once, either as the starting tempo or as a point. Changing the tolerance in one
    // place only would drop or double such a change.
    const double startTempo =
        scanTempo (t, index, bar, [from] (double beat) { return from + kDownbeatTolerance >= beat; });
    const int den = meterAt (t, index, bar).den;
    return integrateSeconds (startTempo, den, tempoPoints (t, index, bar, from, to), from, to);
}

// The front anchor decides alone when there are anchors. Otherwise the result is at most 1, and
// lower if the first tempo or meter change lies before bar 1, as with a pickup bar 0. Only front
// entries are read, so this depends on the lists being ascending.
int firstBarOf (const ProjectTimeline& t)
{
    if (!t.barSampleMap.empty ())
        return t.barSampleMap.front ().bar;
    int first = 1;
    if (!t.tempoChanges.empty ())
        first = std::min (first, t.tempoChanges.front ().bar);
    if (!t.timeSigChanges.empty ())
        first = std::min (first, t.timeSigChanges.front ().bar);
    return first;
}

// Beats run from 1 to num + 1: at a steady 120 bpm a 4/4 bar lasts 2 s and a 7/8 bar 1.75 s.
double barSeconds (const ProjectTimeline& t, const TimelineLookupIndex* index, int bar)
{
    const int num = meterAt (t, index, bar).num;
    return secondsBetween (t, index, bar, 1.0, static_cast<double> (num) + 1.0);
}

// Bars at which the length of a bar may change, from the first bar on.
std::vector<std::int64_t> segmentBarsOf (const ProjectTimeline& t, int first)
{
    std::vector<std::int64_t> bars{first};
    for (const auto& change : t.tempoChanges)
    {
        if (change.bar > first)
            bars.push_back (change.bar);
        // A change inside a bar gives that bar a length of its own, so the next bar has to start
        // another segment. With first bar 1, a change at bar 5 beat 3 yields segments at 1, 5 and
        // 6.
        if (change.beatInBar > 1.0 && change.bar >= first)
            bars.push_back (static_cast<std::int64_t> (change.bar) + 1);
    }
    for (const auto& change : t.timeSigChanges)
        if (change.bar > first)
            bars.push_back (change.bar);
    std::sort (bars.begin (), bars.end ());
    bars.erase (std::unique (bars.begin (), bars.end ()), bars.end ());
    return bars;
}

std::unique_ptr<TimelineLookupIndex> makeIndex (const ProjectTimeline& t)
{
    auto index = std::make_unique<TimelineLookupIndex> ();
    // The flags come first because barSeconds below already searches through this unfinished
    // index.
    index->tempoSorted = barsAscending (t.tempoChanges);
    index->metersSorted = barsAscending (t.timeSigChanges);
    index->anchorsSorted = barsAscending (t.barSampleMap);
    index->firstBar = firstBarOf (t);

    const auto& anchors = t.barSampleMap;
    // Filled from the back, so each entry is the minimum of its own sample and everything after
    // it. This holds even when the samples do not rise with the bars.
    index->anchorSuffixMin.assign (anchors.size () + 1, std::numeric_limits<std::int64_t>::max ());
    for (size_t i = anchors.size (); i-- > 0;)
        index->anchorSuffixMin[i] = std::min (anchors[i].sample, index->anchorSuffixMin[i + 1]);

    index->segmentBars = segmentBarsOf (t, index->firstBar);
    const auto& bars = index->segmentBars;
    double seconds = 0.0;
    // Every bar of a segment has the same length, so one multiplication covers it. At 120 bpm in
    // 4/4 with 60 bpm from bar 5, the starts are 0 and 8 s and the bar lengths 2 and 4 s. Bars
    // beyond int are left out, since no query can name them.
    for (size_t i = 0; i < bars.size () && bars[i] <= std::numeric_limits<int>::max (); ++i)
    {
        const double length = barSeconds (t, index.get (), static_cast<int> (bars[i]));
        index->segmentStartSeconds.push_back (seconds);
        index->segmentBarSeconds.push_back (length);
        if (i + 1 < bars.size ())
            seconds += length * static_cast<double> (bars[i + 1] - bars[i]);
    }
    return index;
}

// The timeline's own index when it is current, else one built for this query alone.
class LookupRef
{
public:
    explicit LookupRef (const ProjectTimeline& t) : index (TimelineLookups::current (t))
    {
        if (index == nullptr)
        {
            owned = makeIndex (t);
            index = owned.get ();
        }
    }

    const TimelineLookupIndex* get () const noexcept { return index; }
    const TimelineLookupIndex& operator* () const noexcept { return *index; }
    const TimelineLookupIndex* operator->() const noexcept { return index; }

private:
    // Points either into the timeline or into `owned`, so it must not be used after this object or
    // the timeline is gone.
    const TimelineLookupIndex* index;
    std::unique_ptr<TimelineLookupIndex> owned;
};

struct AnchorHit
{
    bool found = false;
    std::int64_t sample = -1;
};

// The first anchor of a bar wins if there are several. A hit may still carry a negative sample,
// which callers have to test apart from `found`.
AnchorHit findAnchor (const ProjectTimeline& t, const TimelineLookupIndex& index, int bar)
{
    const auto& anchors = t.barSampleMap;
    if (index.anchorsSorted)
    {
        const auto range = sameBarRange (anchors, bar);
        if (range.begin < range.end)
            return {true, anchors[range.begin].sample};
        return {};
    }
    for (const auto& anchor : anchors)
        if (anchor.bar == bar)
            return {true, anchor.sample};
    return {};
}

// The smaller of totalSamples and the earliest sample of any anchor of a later bar.
std::int64_t anchorLimit (const ProjectTimeline& t, const TimelineLookupIndex& index, int bar)
{
    std::int64_t limit = t.totalSamples;
    const auto& anchors = t.barSampleMap;
    if (index.anchorsSorted)
    {
        const auto range = sameBarRange (anchors, bar);
        // range.end is the index of the first later bar, or of the sentinel when there is none,
        // which leaves totalSamples as the limit.
        return std::min (limit, index.anchorSuffixMin[range.end]);
    }
    for (const auto& anchor : anchors)
        if (anchor.bar > bar)
            limit = std::min (limit, anchor.sample);
    return limit;
}

// Keeps a position inside a bar at least one sample before the limit, but never ahead of its own
// anchor. With anchor 1000 and offset 600, a limit of 1500 gives 1499 and a limit of 900 gives
// 1000.
std::int64_t anchoredSample (std::int64_t anchor, std::int64_t offset, std::int64_t limit)
{
    return std::min (anchor + offset, std::max (anchor, limit - 1));
}

double secondsToBar (const ProjectTimeline& t, const TimelineLookupIndex& index, int bar)
{
    if (bar < index.firstBar)
        return 0.0;
    const auto& bars = index.segmentBars;
    const auto upper = std::lower_bound (bars.begin (), bars.end (), static_cast<std::int64_t> (bar));
    if (upper == bars.begin ())
        return 0.0; // bar is the first bar
    // The last segment that starts strictly before the bar. For segments at bars 1 and 5 with bar
    // lengths of 2 and 4 s, bar 5 is reached as 0 + 2 * 4 = 8 s and bar 7 as 8 + 4 * 2 = 16 s.
    const auto k = static_cast<size_t> (upper - bars.begin ()) - 1;
    if (k >= index.segmentBarSeconds.size ())
        return 0.0;
    juce::ignoreUnused (t);
    return index.segmentStartSeconds[k] + index.segmentBarSeconds[k] * static_cast<double> (bar - bars[k]);
}
} // namespace

// Expects points in ascending beat order. Beats outside the map are held at the first or last
// sample, not extrapolated; an empty map gives 0. Between (1, 0) and (2, 1000), beat 1.25 gives
// 250.
std::int64_t interpolateBeatMap (const std::vector<BeatPoint>& points, double beat)
{
    if (points.empty ())
        return 0;
    if (beat <= points.front ().beat)
        return points.front ().sample;
    for (size_t i = 1; i < points.size (); ++i)
    {
        const auto& point = points[i];
        if (std::abs (beat - point.beat) < kDownbeatTolerance)
            return point.sample;
        if (beat < point.beat)
        {
            const auto& previous = points[i - 1];
            // With ascending points the divisor cannot be zero: for two points on one beat, a
            // smaller beat has already returned at an earlier point.
            const double ratio = (beat - previous.beat) / (point.beat - previous.beat);
            return previous.sample + roundSamples (static_cast<double> (point.sample - previous.sample) * ratio);
        }
    }
    return points.back ().sample;
}

// Copying a list by construction keeps its edit mark, so the shared index stays current for the
// copy exactly when it was current for the source.
ProjectTimeline::ProjectTimeline (const ProjectTimeline& other)
    : sampleRate (other.sampleRate), totalSamples (other.totalSamples), analysisStartSample (other.analysisStartSample),
      analysisStartBar (other.analysisStartBar), totalBars (other.totalBars), tempoChanges (other.tempoChanges),
      timeSigChanges (other.timeSigChanges), barSampleMap (other.barSampleMap), beatMaps (other.beatMaps),
      barWindows (other.barWindows), lookupIndex (other.lookupIndex)
{
}

ProjectTimeline::ProjectTimeline (ProjectTimeline&& other) noexcept
    : sampleRate (other.sampleRate), totalSamples (other.totalSamples), analysisStartSample (other.analysisStartSample),
      analysisStartBar (other.analysisStartBar), totalBars (other.totalBars)
{
    takeListsFrom (other);
}

ProjectTimeline& ProjectTimeline::operator= (const ProjectTimeline& other)
{
    if (this != &other)
    {
        // Assigning list by list would mark each one as edited and make the index stale. Copying
        // first and then moving keeps the marks, and leaves this timeline untouched if the copy
        // throws.
        ProjectTimeline copy (other);
        *this = std::move (copy);
    }
    return *this;
}

ProjectTimeline& ProjectTimeline::operator= (ProjectTimeline&& other) noexcept
{
    // Without this check takeListsFrom would clear the lists it had just moved onto themselves.
    if (this == &other)
        return *this;
    sampleRate = other.sampleRate;
    totalSamples = other.totalSamples;
    analysisStartSample = other.analysisStartSample;
    analysisStartBar = other.analysisStartBar;
    totalBars = other.totalBars;
    takeListsFrom (other);
    return *this;
}

// The lists, their edit marks and the index that goes with them move together; the source is left empty.
void ProjectTimeline::takeListsFrom (ProjectTimeline& other) noexcept
{
    // Works on the list's private members because its own move assignment marks the target as
    // edited, which would throw away the index moved below.
    const auto take = [] (auto& to, auto& from)
    {
        to.items = std::move (from.items);
        to.edited = from.edited;
        from.items.clear ();
        from.edited = true;
    };
    take (tempoChanges, other.tempoChanges);
    take (timeSigChanges, other.timeSigChanges);
    take (barSampleMap, other.barSampleMap);
    beatMaps = std::move (other.beatMaps);
    barWindows = std::move (other.barWindows);
    other.beatMaps.clear ();
    other.barWindows.clear ();
    lookupIndex = std::move (other.lookupIndex);
    other.lookupIndex.reset ();
}

// Replaces the index instead of changing it, so copies that share the old one are not affected. It
// holds seconds and anchor samples only; sampleRate and totalSamples can change without a rebuild.
// The edit marks are cleared last, so a failed build leaves them as they were.
void ProjectTimeline::buildLookupIndex ()
{
    lookupIndex = makeIndex (*this);
    tempoChanges.edited = timeSigChanges.edited = barSampleMap.edited = false;
}

bool ProjectTimeline::hasCurrentLookupIndex () const noexcept
{
    return lookupIndex != nullptr && !tempoChanges.edited && !timeSigChanges.edited && !barSampleMap.edited;
}

Meter ProjectTimeline::meterAtBar (int bar) const
{
    // The temporary LookupRef lives until the end of the full expression, so the pointer stays
    // valid for the whole call.
    return meterAt (*this, LookupRef (*this).get (), bar);
}

int ProjectTimeline::firstTimelineBar () const
{
    return firstBarOf (*this);
}

double ProjectTimeline::secondsBetweenBeats (int bar, double fromBeat, double toBeat) const
{
    return secondsBetween (*this, LookupRef (*this).get (), bar, fromBeat, toBeat);
}

std::vector<TempoPoint> ProjectTimeline::tempoPointsInBar (int bar, double fromBeat, double toBeat) const
{
    return tempoPoints (*this, LookupRef (*this).get (), bar, fromBeat, toBeat);
}

// Follows tempo and meter alone: anchors affect it only by setting the first bar, and beat maps
// not at all. Positions before the first bar give 0.
double ProjectTimeline::secondsFromTimelineStart (int bar, double beat) const
{
    const LookupRef index (*this);
    if (bar < index->firstBar)
        return 0.0;
    return secondsToBar (*this, *index, bar) + secondsBetween (*this, index.get (), bar, 1.0, atLeastDownbeat (beat));
}

// Without a map or anchor, bar 3 beat 2 in 4/4 at 120 bpm and 44100 Hz, counted from bar 1, lies
// at 4 + 0.5 s, which is sample 198450. With bar 3 anchored at 100000 it is 100000 + 22050 =
// 122050, unless the next anchor or the song end comes first.
std::int64_t ProjectTimeline::sampleAt (int bar, double beat) const
{
    beat = atLeastDownbeat (beat);
    if (const auto map = beatMaps.find (bar); map != beatMaps.end () && !map->second.empty ())
        return interpolateBeatMap (map->second, beat);

    const LookupRef index (*this);
    const auto anchor = findAnchor (*this, *index, bar);
    // A negative anchor means "not given" and falls through to tempo integration.
    if (anchor.found && anchor.sample >= 0)
    {
        if (beat <= 1.0 + kDownbeatTolerance)
            return anchor.sample;
        const auto offset = roundSamples (sampleRate * secondsBetween (*this, index.get (), bar, 1.0, beat));
        return anchoredSample (anchor.sample, offset, anchorLimit (*this, *index, bar));
    }
    if (bar < index->firstBar)
        return 0;
    const double seconds = secondsToBar (*this, *index, bar) + secondsBetween (*this, index.get (), bar, 1.0, beat);
    return roundSamples (seconds * sampleRate);
}

double ProjectTimeline::tempoAtBarStart (int bar) const
{
    return scanTempo (*this, LookupRef (*this).get (), bar,
                      [] (double beat) { return beat <= 1.0 + kDownbeatTolerance; });
}

// Starts from the end of the bar and pulls it in to the earliest marked jump. A bar that begins at
// 120 bpm ends at beat 3 if the tempo falls to 100 there, but a step to 125 is too small to count.
// Bars below 1, and timelines isTimelineValid rejects, give 0.
std::int64_t ProjectTimeline::firstTempoChangeSample (int bar) const
{
    if (!isTimelineValid (*this) || bar <= 0)
        return 0;
    const auto start = sampleAt (bar, 1.0);
    auto end = bar < totalBars ? sampleAt (bar + 1, 1.0) : totalSamples;

    const LookupRef index (*this);
    const auto& list = tempoChanges;
    const IndexRange range = index->tempoSorted ? sameBarRange (list, bar) : IndexRange{0, list.size ()};
    for (size_t i = range.begin; i < range.end; ++i)
    {
        const auto& change = list[i];
        if (change.bar != bar || !(change.beatInBar > kMarkedTempoJumpBeat))
            continue;
        double prior = kDefaultTimelineBpm;
        // In a sorted list the entry just before the range already holds the tempo carried in from
        // earlier bars, so nothing further back is read. Entries within 0.001 beat of this change
        // do not count as its prior tempo.
        for (size_t k = index->tempoSorted && range.begin > 0 ? range.begin - 1 : 0; k < i; ++k)
        {
            const auto& earlier = list[k];
            if (earlier.bar < bar ||
                (earlier.bar == bar && earlier.beatInBar < change.beatInBar - kPriorTempoBeatTolerance))
                prior = earlier.bpm;
        }
        if (std::abs (change.bpm - prior) >= kMarkedTempoJumpBpm)
        {
            // A jump on the bar's first sample or beyond the current end is ignored, so list order
            // does not matter to the minimum.
            const auto s = sampleAt (bar, change.beatInBar);
            if (start < s && s < end)
                end = s;
        }
    }
    // The result is at least one sample past the bar start, even when the next downbeat falls on
    // the same sample.
    return std::max (end, start + 1);
}

// The result is a detached snapshot: later edits to the timeline do not reach it. With a beat map,
// only the map and the sample rate are filled in, since sampleAt then reads nothing else.
BarTimeInfo ProjectTimeline::barTimeInfo (int bar) const
{
    BarTimeInfo info;
    info.sampleRate = sampleRate;
    if (const auto map = beatMaps.find (bar); map != beatMaps.end () && !map->second.empty ())
    {
        info.beatMap = map->second;
        return info;
    }

    const LookupRef index (*this);
    const auto anchor = findAnchor (*this, *index, bar);
    if (anchor.found && anchor.sample >= 0)
    {
        info.anchorSample = anchor.sample;
        info.nextAnchorSample = anchorLimit (*this, *index, bar);
    }
    else
    {
        // A negative value here tells BarTimeInfo::sampleAt to place the bar by secondsToBarStart.
        info.anchorSample = anchor.found ? anchor.sample : -1;
        info.beforeFirstBar = bar < index->firstBar;
        if (info.beforeFirstBar)
            return info;
        info.secondsToBarStart = secondsToBar (*this, *index, bar);
    }
    info.beatUnit = std::max (1, meterAt (*this, index.get (), bar).den);
    info.downbeatTempo = tempoAtBarStart (bar);
    // The open upper bound keeps every change after the downbeat, because the beats to be asked
    // for are not known yet.
    info.tempoPoints = tempoPoints (*this, index.get (), bar, 1.0, std::numeric_limits<double>::infinity ());
    return info;
}

// Checks in the same order as ProjectTimeline::sampleAt, and rounds at the same points: an
// anchored bar rounds only the offset, an unanchored one the whole time from the first bar.
// Rounding the two parts separately could differ by a sample.
std::int64_t BarTimeInfo::sampleAt (double beat) const
{
    beat = atLeastDownbeat (beat);
    if (!beatMap.empty ())
        return interpolateBeatMap (beatMap, beat);
    if (beforeFirstBar)
        return 0;
    if (anchorSample >= 0 && beat <= 1.0 + kDownbeatTolerance)
        return anchorSample;
    const double seconds = integrateSeconds (downbeatTempo, beatUnit, tempoPoints, 1.0, beat);
    if (anchorSample < 0)
        return roundSamples ((seconds + secondsToBarStart) * sampleRate);
    return anchoredSample (anchorSample, roundSamples (seconds * sampleRate), nextAnchorSample);
}

} // namespace quillbeat
