/*
 * Turns a recorded timeline into a tree of juce::var values and back. On writing, tempo and meter
 * changes become objects and anchors become two-element arrays. On reading, missing properties
 * turn into zeros and list items of the wrong shape are dropped, so the reading itself never stops
 * halfway. The result then has to pass isTimelineValid and after it withinRestoreLimits; only a
 * timeline that passes both gets its lookup index and sets ok.
 */
#include "timeline/RecordedTimeline.h"

#include "timeline/TimelineServices.h"

#include <cmath>

namespace quillbeat
{

namespace
{
// A beat this close to 1 is left out of the saved object, and readTempoChanges puts 1.0 in its
// place. So 1.0005 comes back as exactly 1.0, while 1.5 is written and kept.
constexpr double kDownbeatWriteTolerance = 0.001;

juce::var tempoChangeToVar (const TempoChange& change)
{
    // DynamicObject is reference counted: the var returned below takes it over, so it must not be
    // deleted here.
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
    // The cast picks the 64-bit constructor of var; where std::int64_t is long, the plain value
    // would be ambiguous between several of them.
    pair.add (static_cast<juce::int64> (anchor.sample));
    return juce::var (pair);
}

void readTempoChanges (const juce::var& value, std::vector<TempoChange>& out)
{
    // getArray gives null for a missing or mistyped property, which leaves out empty instead of
    // failing.
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
        {
            if (item.getDynamicObject () == nullptr)
                continue;
            TempoChange change;
            change.bar = static_cast<int> (item.getProperty ("bar", {}));
            change.beatInBar = static_cast<double> (item.getProperty ("beatInBar", {}));
            // Written as a negation so that NaN is caught too. A missing beat converts to 0.0 and
            // becomes 1.0, as does -2.0; infinity passes here and is refused by
            // withinRestoreLimits.
            if (!(change.beatInBar > 0.0))
                change.beatInBar = 1.0;
            // No default is filled in for a missing tempo: it reads as 0, which keeps the whole
            // timeline from being restored.
            change.bpm = static_cast<double> (item.getProperty ("bpm", {}));
            change.announceBpm = static_cast<double> (item.getProperty ("announceBpm", {}));
            out.push_back (change);
        }
}

// A missing field reads as 0, which lies below the minimum of 1 for num and den, so one incomplete
// meter rejects the timeline rather than just the entry.
void readTimeSigChanges (const juce::var& value, std::vector<TimeSigChange>& out)
{
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
            if (item.getDynamicObject () != nullptr)
                out.push_back ({static_cast<int> (item.getProperty ("bar", {})),
                                static_cast<int> (item.getProperty ("num", {})),
                                static_cast<int> (item.getProperty ("den", {}))});
}

// Items that are not arrays or have fewer than two elements are dropped; elements after the second
// are ignored.
void readAnchors (const juce::var& value, std::vector<BarAnchor>& out)
{
    if (const auto* items = value.getArray ())
        for (const auto& item : *items)
            if (const auto* pair = item.getArray (); pair != nullptr && pair->size () >= 2)
                out.push_back (
                    {static_cast<int> ((*pair)[0]), static_cast<std::int64_t> (static_cast<juce::int64> ((*pair)[1]))});
}

// Bars must strictly ascend, while known samples may repeat but not go back. {1, 0}, {2, -1}, {3,
// 48000} passes; {1, 48000}, {2, -1}, {3, 0} fails, because lastSample still holds 48000 when bar
// 3 is compared.
bool anchorsInOrder (const std::vector<BarAnchor>& anchors)
{
    std::int64_t lastSample = 0;
    for (size_t i = 0; i < anchors.size (); ++i)
    {
        // Tested before the sample, so that bars without a known downbeat must keep the order as
        // well.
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
    if (t.totalBars <= 0 || t.totalBars > kMaxRestoredBars || t.totalSamples <= 0)
        return false;
    if (t.analysisStartSample < 0 || t.recordedAtMs < 0 || t.barEventCount < 0)
        return false;
    // The start bar may be zero or negative, unlike totalBars, so it is bounded on both sides.
    if (t.analysisStartBar < -kMaxRestoredBars || t.analysisStartBar > kMaxRestoredBars)
        return false;
    // The size is tested first, so an oversized list is refused without being walked.
    if (t.barSampleMap.size () > static_cast<size_t> (kMaxRestoredBars) || !anchorsInOrder (t.barSampleMap))
        return false;
    if (t.tempoChanges.size () > static_cast<size_t> (kMaxRestoredChanges) ||
        t.timeSigChanges.size () > static_cast<size_t> (kMaxRestoredChanges))
        return false;
    // beatInBar needs only the finite test, since readTempoChanges has already replaced values
    // that are not above zero.
    for (const auto& change : t.tempoChanges)
        if (!std::isfinite (change.bpm) || change.bpm <= 0.0 || !std::isfinite (change.beatInBar) ||
            !std::isfinite (change.announceBpm))
            return false;
    for (const auto& change : t.timeSigChanges)
        if (change.num < 1 || change.num > kMaxRestoredMeterNum || change.den < 1 || change.den > kMaxRestoredMeterDen)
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
    // Cleared before anything else, so that each early return reports failure.
    ok = false;
    RecordedTimeline t;
    if (value.getDynamicObject () == nullptr)
        return t;

    t.sampleRate = static_cast<double> (value.getProperty ("sampleRate", {}));
    t.totalSamples = static_cast<juce::int64> (value.getProperty ("totalSamples", {}));
    t.analysisStartSample = static_cast<juce::int64> (value.getProperty ("analysisStartSample", {}));
    t.analysisStartBar = static_cast<int> (value.getProperty ("analysisStartBar", {}));
    t.totalBars = static_cast<int> (value.getProperty ("totalBars", {}));
    t.barEventCount = static_cast<int> (value.getProperty ("barEventCount", {}));
    t.recordedAtMs = static_cast<juce::int64> (value.getProperty ("recordedAtMs", {}));
    readTempoChanges (value.getProperty ("tempoChanges", {}), t.tempoChanges);
    readTimeSigChanges (value.getProperty ("timeSigChanges", {}), t.timeSigChanges);
    readAnchors (value.getProperty ("barSampleMap", {}), t.barSampleMap);

    // Here the values come back as they were read, whereas broken limits give a default timeline;
    // callers have to go by ok, not by the fields.
    if (!isTimelineValid (t))
        return t;
    if (!withinRestoreLimits (t))
        return {};
    // Runs after both checks, once the lists are final; changing them later would leave the index
    // describing the old ones.
    t.buildLookupIndex ();
    ok = true;
    return t;
}

} // namespace quillbeat
