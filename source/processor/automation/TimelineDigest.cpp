#include "processor/automation/TimelineDigest.h"

#include "processor/automation/JsonDigest.h"
#include "processor/automation/JsonObject.h"

#include <charconv>
#include <cmath>

namespace quillbeat
{

namespace
{
// Hashed JSON carries at most 15 decimal places. A double rounded to 15 places and written in its
// shortest form never shows more.
constexpr int kHashedDecimalPlaces = 15;

double roundedForDigest (double value)
{
    if (!std::isfinite (value) || std::abs (value) >= 1.0e15)
        return value;
    char text[64];
    const auto written =
        std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, kHashedDecimalPlaces);
    double rounded = value;
    std::from_chars (text, written.ptr, rounded);
    return rounded;
}

juce::var decimal (std::int64_t value)
{
    return juce::String (value);
}

juce::var tempoToVar (const TempoChange& change)
{
    return makeJsonObject ({{"bar", change.bar},
                            {"beat", roundedForDigest (change.beatInBar)},
                            {"bpm", roundedForDigest (change.bpm)},
                            {"announceBpm", roundedForDigest (change.announceBpm)}});
}

juce::var meterToVar (const TimeSigChange& change)
{
    return makeJsonObject ({{"bar", change.bar}, {"numerator", change.num}, {"denominator", change.den}});
}

juce::var anchorToVar (const BarAnchor& anchor)
{
    return makeJsonObject ({{"bar", anchor.bar}, {"sample", decimal (anchor.sample)}});
}

template<typename Item, typename Convert> juce::var listToVar (const std::vector<Item>& items, Convert convert)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (items.size ()));
    for (const auto& item : items)
        list.add (convert (item));
    return list;
}
} // namespace

juce::var timelineDigestToVar (const ProjectTimeline& t, const juce::String& sourceDigest)
{
    return makeJsonObject ({{"sampleRate", roundedForDigest (t.sampleRate)},
                            {"totalSamples", decimal (t.totalSamples)},
                            {"analysisStartSample", decimal (t.analysisStartSample)},
                            {"analysisStartBar", t.analysisStartBar},
                            {"totalBars", t.totalBars},
                            {"tempos", listToVar (t.tempoChanges, tempoToVar)},
                            {"meters", listToVar (t.timeSigChanges, meterToVar)},
                            {"anchors", listToVar (t.barSampleMap, anchorToVar)},
                            {"sourceDigest", sourceDigest}});
}

juce::String timelineDigest (const ProjectTimeline& timeline, const juce::String& sourceDigest)
{
    return digestOfJson (timelineDigestToVar (timeline, sourceDigest));
}

} // namespace quillbeat
