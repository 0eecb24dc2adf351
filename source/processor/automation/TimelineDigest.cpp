/*
 * Turns a project timeline into a JSON object and hashes that object into a digest.
 * timelineDigestToVar decides what is covered, using one small converter per list element type,
 * and timelineDigest hands the result to computeSettingsDigest.
 */
#include "processor/automation/TimelineDigest.h"

#include "processor/automation/JsonDigest.h"
#include "processor/automation/JsonObject.h"

namespace quillbeat
{

namespace
{
// Sample counts go in as text because a JSON reader that uses doubles is exact only up to 2^53:
// 9007199254740993 would become 9007199254740992.
juce::var decimal (std::int64_t value)
{
    return juce::String (value);
}

juce::var tempoToVar (const TempoChange& change)
{
    return makeJsonObject (
        {{"bar", change.bar}, {"beat", change.beatInBar}, {"bpm", change.bpm}, {"announceBpm", change.announceBpm}});
}

juce::var meterToVar (const TimeSigChange& change)
{
    return makeJsonObject ({{"bar", change.bar}, {"numerator", change.num}, {"denominator", change.den}});
}

juce::var anchorToVar (const BarAnchor& anchor)
{
    return makeJsonObject ({{"bar", anchor.bar}, {"sample", decimal (anchor.sample)}});
}

// Keeps the order of the items, so the same entries in another order make a different array.
template<typename List, typename Convert> juce::var listToVar (const List& items, Convert convert)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (items.size ()));
    for (const auto& item : items)
        list.add (convert (item));
    return list;
}
} // namespace

// The digest covers just these members: a ProjectTimeline field left out here can change without
// changing it, and renaming a key alters the hashed object.
juce::var timelineDigestToVar (const ProjectTimeline& t, const juce::String& sourceDigest)
{
    return makeJsonObject ({{"sampleRate", t.sampleRate},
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
    return computeSettingsDigest (timelineDigestToVar (timeline, sourceDigest));
}

} // namespace quillbeat
