/*
 * Turns a render report into JSON in two ways: as one var tree, or written to a stream event by
 * event. Both take the totals from totalsObject and the events from eventToVar, so a field added
 * there shows up in both forms. The events must stay the last member of the tree, because the
 * stream version can append them just after the totals.
 */
#include "speech/CueRenderReportJson.h"

#include "common/JsonWriter.h"

namespace quillbeat
{
namespace
{
juce::var eventToVar (const CueRenderEvent& event)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("projectBar", event.projectBar);
    object->setProperty ("kind", event.kind);
    object->setProperty ("text", event.text);
    // The casts pick var's 64-bit constructor; where std::int64_t is long, a plain value would
    // make the overload ambiguous.
    object->setProperty ("preferredStartSample", static_cast<juce::int64> (event.preferredStartSample));
    object->setProperty ("solvedStartSample", static_cast<juce::int64> (event.solvedStartSample));
    object->setProperty ("actualStartSample", static_cast<juce::int64> (event.actualStartSample));
    object->setProperty ("endSample", static_cast<juce::int64> (event.endSample));
    object->setProperty ("naturalDurationSamples", static_cast<juce::int64> (event.naturalDurationSamples));
    object->setProperty ("effectiveRateStep", event.effectiveRateStep);
    object->setProperty ("stretchRatio", event.stretchRatio);
    object->setProperty ("status", cueRenderStatusWord (event.status));
    object->setProperty ("reason", event.reason);
    return juce::var (object);
}

juce::var count (std::uint64_t value)
{
    return static_cast<juce::int64> (value);
}

// Returns a new object that nothing owns yet; the caller must wrap it in a var, whose reference
// count then frees it.
juce::DynamicObject* totalsObject (const CueRenderReport& report)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("expectedCues", count (report.expectedCues));
    object->setProperty ("emittedCues", count (report.emittedCues));
    object->setProperty ("excludedCues", count (report.excludedCues));
    object->setProperty ("unfitCues", count (report.unfitCues));
    object->setProperty ("failedCues", count (report.failedCues));
    object->setProperty ("sampleCount", static_cast<juce::int64> (report.sampleCount));
    object->setProperty ("verified", report.verified);
    object->setProperty ("writeBlockSamples", report.writeBlockSamples);
    object->setProperty ("longestBarSpeechSamples", static_cast<juce::int64> (report.longestBarSpeechSamples));
    object->setProperty ("longestPlacedCueSamples", static_cast<juce::int64> (report.longestPlacedCueSamples));
    return object;
}

bool writeText (juce::OutputStream& out, const juce::String& text)
{
    // The size is in UTF-8 bytes, not characters: a text of one "é" takes two.
    return out.write (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}
} // namespace

juce::var cueRenderReportToVar (const CueRenderReport& report)
{
    auto* object = totalsObject (report);
    juce::Array<juce::var> events;
    for (const auto& event : report.events)
        events.add (eventToVar (event));
    object->setProperty ("events", events);
    return juce::var (object);
}

bool writeCueRenderReportJson (juce::OutputStream& out, const CueRenderReport& report)
{
    // The totals as the writer puts them, opened again for "events", the last member.
    auto totals = toSingleLineJson (juce::var (totalsObject (report)));
    // Drops the closing brace, so {"a": 1} becomes {"a": 1 and goes on with the events. The comma
    // that follows is right because the totals always hold members.
    totals = totals.dropLastCharacters (1);
    if (!writeText (out, totals + ", \"events\": ["))
        return false;
    for (std::size_t i = 0; i < report.events.size (); ++i)
    {
        if (i > 0 && !writeText (out, ", "))
            return false;
        if (!writeText (out, toSingleLineJson (eventToVar (report.events[i]))))
            return false;
    }
    // With no events the loop writes nothing, and the array comes out as [].
    return writeText (out, "]}");
}
} // namespace quillbeat
