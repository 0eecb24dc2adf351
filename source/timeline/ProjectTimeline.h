#pragma once

// The bar map of a song: where every bar starts in samples, which tempo and meter are in force where,
// and how long the song is. A plain value; every query is a pure function of its contents.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quillbeat
{

constexpr double kDefaultTimelineBpm = 120.0;
constexpr int kDefaultMeterNum = 4;
constexpr int kDefaultMeterDen = 4;

// A tempo taking effect at (bar, beatInBar); beat 1.0 is the downbeat. Tempos count quarters per minute.
struct TempoChange
{
    int bar = 1;
    double beatInBar = 1.0;
    double bpm = kDefaultTimelineBpm;
    double announceBpm = kDefaultTimelineBpm;
};

// A meter taking effect at the downbeat of a bar.
struct TimeSigChange
{
    int bar = 1;
    int num = kDefaultMeterNum;
    int den = kDefaultMeterDen;
};

// The sample of a bar's downbeat; a negative sample means "not given" (tempo integration places the bar).
struct BarAnchor
{
    int bar = 1;
    std::int64_t sample = 0;
};

struct BeatPoint
{
    double beat = 1.0;
    std::int64_t sample = 0;
};

struct BarWindow
{
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;
};

struct Meter
{
    int num = kDefaultMeterNum;
    int den = kDefaultMeterDen;
};

// (beat, bpm) of a tempo change inside one bar.
struct TempoPoint
{
    double beat = 1.0;
    double bpm = kDefaultTimelineBpm;
};

// One bar's lookups done once, for callers that evaluate many positions inside the same bar.
struct BarTimeInfo
{
    double sampleRate = 44100.0;
    std::int64_t anchorSample = -1;
    std::int64_t nextAnchorSample = 0;
    bool beforeFirstBar = false;
    double secondsToBarStart = 0.0;
    int beatUnit = kDefaultMeterDen;
    double downbeatTempo = kDefaultTimelineBpm;
    std::vector<TempoPoint> tempoPoints;
    std::vector<BeatPoint> beatMap;

    std::int64_t sampleAt (double beat) const;
};

struct TimelineLookupIndex;

// One list of a timeline. Reading it is free; every way of changing it marks the timeline's lookup index
// stale, so a query never answers from a list that has changed since the index was built.
template<typename T> class TimelineList
{
public:
    using value_type = T;
    using size_type = typename std::vector<T>::size_type;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    TimelineList () = default;
    TimelineList (std::initializer_list<T> values) : items (values) {}
    TimelineList (std::vector<T> values) : items (std::move (values)) {}
    TimelineList (const TimelineList&) = default;
    TimelineList (TimelineList&& other) noexcept : items (std::move (other.items)), edited (other.edited)
    {
        other.items.clear ();
        other.edited = true;
    }
    TimelineList& operator= (const TimelineList& other)
    {
        items = other.items;
        edited = true;
        return *this;
    }
    TimelineList& operator= (TimelineList&& other) noexcept
    {
        items = std::move (other.items);
        other.items.clear ();
        other.edited = edited = true;
        return *this;
    }
    TimelineList& operator= (std::initializer_list<T> values)
    {
        edit () = values;
        return *this;
    }
    TimelineList& operator= (std::vector<T> values)
    {
        edit () = std::move (values);
        return *this;
    }

    const std::vector<T>& values () const noexcept { return items; }
    operator const std::vector<T>& () const noexcept { return items; }
    size_type size () const noexcept { return items.size (); }
    bool empty () const noexcept { return items.empty (); }
    const_iterator begin () const noexcept { return items.begin (); }
    const_iterator end () const noexcept { return items.end (); }
    const_iterator cbegin () const noexcept { return items.cbegin (); }
    const_iterator cend () const noexcept { return items.cend (); }
    const T& front () const { return items.front (); }
    const T& back () const { return items.back (); }
    const T& operator[] (size_type i) const { return items[i]; }
    const T* data () const noexcept { return items.data (); }

    // Editing access. A reference or iterator taken here must not be written through after the timeline's
    // next buildLookupIndex.
    std::vector<T>& edit () noexcept
    {
        edited = true;
        return items;
    }
    operator std::vector<T>& () noexcept { return edit (); }
    iterator begin () noexcept { return edit ().begin (); }
    iterator end () noexcept { return edit ().end (); }
    T& front () { return edit ().front (); }
    T& back () { return edit ().back (); }
    T& operator[] (size_type i) { return edit ()[i]; }
    void push_back (const T& value) { edit ().push_back (value); }
    void push_back (T&& value) { edit ().push_back (std::move (value)); }
    void pop_back () { edit ().pop_back (); }
    template<typename... Args> T& emplace_back (Args&&... args)
    {
        return edit ().emplace_back (std::forward<Args> (args)...);
    }
    void clear () noexcept { edit ().clear (); }
    void reserve (size_type count) { items.reserve (count); }
    void resize (size_type count) { edit ().resize (count); }
    iterator insert (const_iterator at, const T& value) { return edit ().insert (at, value); }
    iterator erase (const_iterator at) { return edit ().erase (at); }
    iterator erase (const_iterator first, const_iterator last) { return edit ().erase (first, last); }

private:
    friend struct ProjectTimeline;
    std::vector<T> items;
    bool edited = true; // changed since the owner's index was built
};

// Lists are kept in ascending order by their producers; the queries rely on it. A timeline is a plain value:
// its producer builds the lookup index once it is made (buildLookupIndex), copies share that index, and no
// query takes a lock or changes anything. A list edited after that makes the queries build a temporary
// index each time (right, but slow, and allocating) until buildLookupIndex is called again; once a timeline
// has been handed to another thread it is never edited.
struct ProjectTimeline
{
    double sampleRate = 44100.0;
    std::int64_t totalSamples = 0;
    std::int64_t analysisStartSample = 0;
    int analysisStartBar = 1;
    int totalBars = 0;
    TimelineList<TempoChange> tempoChanges;
    TimelineList<TimeSigChange> timeSigChanges;
    TimelineList<BarAnchor> barSampleMap;
    std::map<int, std::vector<BeatPoint>> beatMaps;
    std::map<int, BarWindow> barWindows;

    ProjectTimeline () = default;
    ProjectTimeline (const ProjectTimeline& other);
    ProjectTimeline (ProjectTimeline&& other) noexcept;
    ProjectTimeline& operator= (const ProjectTimeline& other);
    ProjectTimeline& operator= (ProjectTimeline&& other) noexcept;
    ~ProjectTimeline () = default;

    // Prepares the sorted-list flags, anchor limits and tempo-integration sums from the three lists as
    // they are now.
    void buildLookupIndex ();
    // True when an index exists and no list has been edited since it was built: every query is then
    // lock-free and its downbeat lookups allocate nothing.
    bool hasCurrentLookupIndex () const noexcept;

    // Musical position to sample; beat 1.0 is the bar's downbeat, beats below 1 (or NaN) count as 1.
    std::int64_t sampleAt (int bar, double beat) const;
    double tempoAtBarStart (int bar) const;
    // Where a bar's spoken material must end: the first marked tempo jump inside it, else the next bar.
    std::int64_t firstTempoChangeSample (int bar) const;
    BarTimeInfo barTimeInfo (int bar) const;

    Meter meterAtBar (int bar) const;
    int firstTimelineBar () const;
    double secondsFromTimelineStart (int bar, double beat) const;
    double secondsBetweenBeats (int bar, double fromBeat, double toBeat) const;
    std::vector<TempoPoint> tempoPointsInBar (int bar, double fromBeat, double toBeat) const;

    // Bar ticks: 960 per beat of the bar's meter, tick 0 the downbeat.
    std::int64_t tickToSample (int bar, int tick) const;
    std::int64_t sampleAtBarTick (int bar, int tick) const;
    std::int64_t tickSpanSamples (int bar, int startTick, int tickCount) const;
    int sampleToTick (int bar, std::int64_t sample) const;
    int ticksForLength (int bar, int startTick, std::int64_t lengthSamples, bool upward) const;
    bool hasMonotonicTicks (int bar, int barTicks) const;
    bool isPlacementInsideBar (int bar, int startTicks, int durationTicks, bool hasDuration) const;
    // Any placement record with startTicks, durationTicks and hasDuration.
    template<typename Placement> bool isPlacementInsideBar (int bar, const Placement& placement) const
    {
        return isPlacementInsideBar (bar, placement.startTicks, placement.durationTicks, placement.hasDuration);
    }
    std::int64_t cueWindowEnd (int bar) const;
    // Downbeat of the next bar, or totalSamples for the last bar.
    std::int64_t nextBarStartSample (int bar) const;

private:
    friend struct TimelineLookups;
    void takeListsFrom (ProjectTimeline& other) noexcept;

    std::shared_ptr<const TimelineLookupIndex> lookupIndex; // never changed once built, so copies share it
};

// (points, beat) -> sample by linear interpolation between beat points.
std::int64_t interpolateBeatMap (const std::vector<BeatPoint>& points, double beat);

} // namespace quillbeat
