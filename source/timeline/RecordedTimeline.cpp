#include "timeline/RecordedTimeline.h"

#include "common/JsonReading.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{

namespace
{
constexpr double kDownbeatWriteTolerance = 0.001;

juce::var tempoChangeToVar (const TempoChange& change)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("bar", change.bar);
    if (std::abs (change.beatInBar - 1.0) > kDownbeatWriteTolerance)
        object->setProperty ("beatInBar", change.beatInBar);
    object->setProperty ("bpm", change.bpm);
    object->setProperty ("announceBpm", change.announceBpm);
    return juce::var (object);
}

juce::var timeSigChangeToVar (const TimeSigChange& change)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("bar", change.bar);
    object->setProperty ("num", change.num);
    object->setProperty ("den", change.den);
    return juce::var (object);
}

juce::var anchorToVar (const BarAnchor& anchor)
{
    juce::Array<juce::var> pair;
    pair.add (anchor.bar);
    pair.add (static_cast<juce::int64> (anchor.sample));
    return juce::var (pair);
}

// Reads numbers as the framework converts them, but remembers when one was not finite or did not fit:
// such a value restores nothing rather than becoming an undefined conversion.
struct NumberReader
{
    bool fits = true;

    template<typename T> T get (std::optional<T> number)
    {
        fits = fits && number.has_value ();
        return number.value_or (T{});
    }

    double real (const juce::var& value) { return get (jsonDouble (value)); }
    std::int64_t int64 (const juce::var& value) { return get (jsonInt64 (value)); }
    int int32 (const juce::var& value) { return get (jsonInt32 (value)); }
};

void readTempoChanges (const juce::var& value, std::vector<TempoChange>& out, NumberReader& read)
{
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
        {
            if (item.getDynamicObject () == nullptr)
                continue;
            TempoChange change;
            change.bar = read.int32 (item.getProperty ("bar", {}));
            change.beatInBar = read.real (item.getProperty ("beatInBar", {}));
            if (!(change.beatInBar > 0.0))
                change.beatInBar = 1.0;
            change.bpm = read.real (item.getProperty ("bpm", {}));
            change.announceBpm = read.real (item.getProperty ("announceBpm", {}));
            out.push_back (change);
        }
}

void readTimeSigChanges (const juce::var& value, std::vector<TimeSigChange>& out, NumberReader& read)
{
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
            if (item.getDynamicObject () != nullptr)
            {
                TimeSigChange change;
                change.bar = read.int32 (item.getProperty ("bar", {}));
                change.num = read.int32 (item.getProperty ("num", {}));
                change.den = read.int32 (item.getProperty ("den", {}));
                out.push_back (change);
            }
}

void readAnchors (const juce::var& value, std::vector<BarAnchor>& out, NumberReader& read)
{
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
            if (const auto* pair = item.getArray (); pair != nullptr && pair->size () >= 2)
                out.push_back ({read.int32 ((*pair)[0]), read.int64 ((*pair)[1])});
}

bool isRestorableBar (int bar)
{
    return bar >= -kMaxRestoredBars && bar <= kMaxRestoredBars;
}

// Inside the timeline's own range: a sample from 0 to totalSamples, or -1 for a bar whose downbeat was
// not given; so no limit computed from anchors can leave the 64-bit range.
bool anchorsWithinTimeline (const std::vector<BarAnchor>& anchors, std::int64_t totalSamples)
{
    return std::all_of (anchors.begin (), anchors.end (),
                        [totalSamples] (const BarAnchor& a)
                        { return isRestorableBar (a.bar) && a.sample >= -1 && a.sample <= totalSamples; });
}

bool anchorsInOrder (const std::vector<BarAnchor>& anchors)
{
    std::int64_t lastSample = 0;
    for (size_t i = 0; i < anchors.size (); ++i)
    {
        if (i > 0 && anchors[i].bar <= anchors[i - 1].bar)
            return false;
        if (anchors[i].sample < 0)
            continue; // a bar whose downbeat was not given
        if (anchors[i].sample < lastSample)
            return false;
        lastSample = anchors[i].sample;
    }
    return true;
}

// A restored timeline feeds loops over its bars, beats and changes; hostile values must not blow them up.
bool withinRestoreLimits (const RecordedTimeline& t)
{
    if (!std::isfinite (t.sampleRate) || t.sampleRate <= 0.0 || t.sampleRate > kMaxRestoredSampleRate)
        return false;
    if (t.totalBars <= 0 || t.totalBars > kMaxRestoredBars || t.totalSamples <= 0 ||
        t.totalSamples > kMaxRestoredSamples)
        return false;
    if (t.analysisStartSample < 0 || t.analysisStartSample > t.totalSamples || t.recordedAtMs < 0 ||
        t.barEventCount < 0)
        return false;
    if (!isRestorableBar (t.analysisStartBar))
        return false;
    if (t.barSampleMap.size () > static_cast<size_t> (kMaxRestoredBars) ||
        !anchorsWithinTimeline (t.barSampleMap, t.totalSamples) || !anchorsInOrder (t.barSampleMap))
        return false;
    if (t.tempoChanges.size () > static_cast<size_t> (kMaxRestoredChanges) ||
        t.timeSigChanges.size () > static_cast<size_t> (kMaxRestoredChanges))
        return false;
    for (const auto& change : t.tempoChanges)
        if (!isRestorableBar (change.bar) || !std::isfinite (change.bpm) || change.bpm <= 0.0 ||
            !std::isfinite (change.beatInBar) || !std::isfinite (change.announceBpm))
            return false;
    for (const auto& change : t.timeSigChanges)
        if (!isRestorableBar (change.bar) || change.num < 1 || change.num > kMaxRestoredMeterNum || change.den < 1 ||
            change.den > kMaxRestoredMeterDen)
            return false;
    return true;
}
} // namespace

juce::var writeRecordedTimeline (const RecordedTimeline& t)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("version", 1);
    object->setProperty ("sampleRate", t.sampleRate);
    object->setProperty ("totalSamples", static_cast<juce::int64> (t.totalSamples));
    object->setProperty ("analysisStartSample", static_cast<juce::int64> (t.analysisStartSample));
    object->setProperty ("analysisStartBar", t.analysisStartBar);
    object->setProperty ("totalBars", t.totalBars);
    object->setProperty ("barEventCount", t.barEventCount);
    object->setProperty ("recordedAtMs", static_cast<juce::int64> (t.recordedAtMs));

    juce::Array<juce::var> tempo;
    for (const auto& change : t.tempoChanges)
        tempo.add (tempoChangeToVar (change));
    juce::Array<juce::var> meters;
    for (const auto& change : t.timeSigChanges)
        meters.add (timeSigChangeToVar (change));
    juce::Array<juce::var> anchors;
    for (const auto& anchor : t.barSampleMap)
        anchors.add (anchorToVar (anchor));
    object->setProperty ("tempoChanges", juce::var (tempo));
    object->setProperty ("timeSigChanges", juce::var (meters));
    object->setProperty ("barSampleMap", juce::var (anchors));
    return juce::var (object);
}

RecordedTimeline readRecordedTimeline (const juce::var& value, bool& ok)
{
    ok = false;
    RecordedTimeline t;
    if (value.getDynamicObject () == nullptr)
        return t;

    NumberReader read;
    t.sampleRate = read.real (value.getProperty ("sampleRate", {}));
    t.totalSamples = read.int64 (value.getProperty ("totalSamples", {}));
    t.analysisStartSample = read.int64 (value.getProperty ("analysisStartSample", {}));
    t.analysisStartBar = read.int32 (value.getProperty ("analysisStartBar", {}));
    t.totalBars = read.int32 (value.getProperty ("totalBars", {}));
    t.barEventCount = read.int32 (value.getProperty ("barEventCount", {}));
    t.recordedAtMs = read.int64 (value.getProperty ("recordedAtMs", {}));
    readTempoChanges (value.getProperty ("tempoChanges", {}), t.tempoChanges, read);
    readTimeSigChanges (value.getProperty ("timeSigChanges", {}), t.timeSigChanges, read);
    readAnchors (value.getProperty ("barSampleMap", {}), t.barSampleMap, read);

    if (!read.fits)
        return {};
    if (!isTimelineValid (t))
        return t;
    if (!withinRestoreLimits (t))
        return {};
    t.buildLookupIndex ();
    ok = true;
    return t;
}

} // namespace quillbeat
