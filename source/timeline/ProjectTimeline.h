#pragma once

// The bar map of a song: where every bar starts in samples, which tempo and meter are in force where,
// and how long the song is. A plain value; every query is a pure function of its contents.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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

// Lists are kept in ascending order by their producers; the queries rely on it. A timeline is replaced,
// never edited once it has been queried or shared.
struct ProjectTimeline
{
    double sampleRate = 44100.0;
    std::int64_t totalSamples = 0;
    std::int64_t analysisStartSample = 0;
    int analysisStartBar = 1;
    int totalBars = 0;
    std::vector<TempoChange> tempoChanges;
    std::vector<TimeSigChange> timeSigChanges;
    std::vector<BarAnchor> barSampleMap;
    std::map<int, std::vector<BeatPoint>> beatMaps;
    std::map<int, BarWindow> barWindows;

    ProjectTimeline () = default;
    ProjectTimeline (const ProjectTimeline& other);
    ProjectTimeline (ProjectTimeline&& other) noexcept;
    ProjectTimeline& operator= (const ProjectTimeline& other);
    ProjectTimeline& operator= (ProjectTimeline&& other) noexcept;
    ~ProjectTimeline () = default;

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
    struct LookupCache
    {
        LookupCache () = default;
        LookupCache (const LookupCache&) {}
        LookupCache& operator= (const LookupCache&) { return *this; }

        std::mutex lock;
        std::shared_ptr<const TimelineLookupIndex> index;
    };

    // Sorted-list flags, suffix minima and segment sums, built on first use and rebuilt when the lists change.
    std::shared_ptr<const TimelineLookupIndex> lookups () const;

    mutable LookupCache cache;
};

// (points, beat) -> sample by linear interpolation between beat points.
std::int64_t interpolateBeatMap (const std::vector<BeatPoint>& points, double beat);

} // namespace quillbeat
