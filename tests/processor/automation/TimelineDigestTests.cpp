/*
 * Pins down the timeline digest in two ways. One test fixes the exact JSON text that is hashed and
 * has the system's sha256sum confirm the result over the same bytes. The other checks that equal
 * timelines agree and that a change to a single field gives a digest not seen before.
 */
#include "processor/automation/JsonDigest.h"
#include "processor/automation/TimelineDigest.h"

#include "common/JsonWriter.h"
#include "processor/automation/Sha256Sum.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Bar 2's anchor fits bar 1: four beats at 120 bpm last 2 seconds, or 96000 samples at 48000 Hz.
// The second tempo holds fractions with long decimal forms to exercise the rounding.
ProjectTimeline twoBars ()
{
    ProjectTimeline t;
    t.sampleRate = 48000.0;
    t.totalSamples = 192000;
    t.analysisStartSample = 0;
    t.analysisStartBar = 1;
    t.totalBars = 2;
    t.tempoChanges = {{1, 1.0, 120.0, 120.0}, {2, 7.0 / 3.0, 0.1 + 0.2, 90.5}};
    t.timeSigChanges = {{1, 4, 4}, {2, 7, 8}};
    t.barSampleMap = {{1, 0}, {2, 96000}};
    return t;
}
} // namespace

TEST (TimelineDigest, HashesTheDocumentedObjectWithAtMost15DecimalPlaces)
{
    // The text is compared whole, so key order and spacing are part of what the digest depends on.
    // Sample positions appear as quoted strings, bar numbers as plain numbers.
    const auto line = hashedJsonText (timelineDigestToVar (twoBars (), "source-1"));
    // 7/3 and 0.1 + 0.2 need 16 and 17 decimal places in their shortest form; hashed JSON carries 15.
    EXPECT_EQ (line,
               R"({"sampleRate": 48000.0, "totalSamples": "192000", "analysisStartSample": "0", )"
               R"("analysisStartBar": 1, "totalBars": 2, "tempos": [{"bar": 1, "beat": 1.0, "bpm": 120.0, )"
               R"("announceBpm": 120.0}, {"bar": 2, "beat": 2.333333333333333, "bpm": 0.3, "announceBpm": 90.5}], )"
               R"("meters": [{"bar": 1, "numerator": 4, "denominator": 4}, {"bar": 2, "numerator": 7, )"
               R"("denominator": 8}], "anchors": [{"bar": 1, "sample": "0"}, {"bar": 2, "sample": "96000"}], )"
               R"("sourceDigest": "source-1"})");

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("timeline-line.json");
    // Ties the digest to exactly this line's UTF-8 bytes with no newline at the end; one extra
    // byte would give another hash. The machine needs sha256sum for this to pass.
    EXPECT_EQ (timelineDigest (twoBars (), "source-1"), sha256sumOf (writeUtf8File (file, line)));
}

TEST (TimelineDigest, EqualTimelinesHashAlikeAndEveryChangeMovesIt)
{
    // The two songs differ just in the first argument to makeSong, so their equal digests show
    // that it has no part in the hash.
    const auto song = makeSong ("digest-song", {{1, 4, 4, 120.0}, {5, 3, 4, 96.0}, {9, 6, 8, 140.0}}, 16, 44100.0);
    const auto again =
        makeSong ("digest-song-again", {{1, 4, 4, 120.0}, {5, 3, 4, 96.0}, {9, 6, 8, 140.0}}, 16, 44100.0);
    const auto digest = timelineDigest (song, "midi");
    EXPECT_EQ (timelineDigest (again, "midi"), digest);
    EXPECT_TRUE (digest.length () == 64 && digest.containsOnly ("0123456789abcdef"));

    // Each entry alters one thing and gets both the timeline and the source digest, because the
    // latter is hashed too but is not a field of the timeline. A new value must differ from the
    // song's: 48000 works as a sample rate because the song is made at 44100.
    const std::pair<const char*, std::function<void (ProjectTimeline&, juce::String&)>> changes[] = {
        {"source digest", [] (ProjectTimeline&, juce::String& source) { source = "midi2"; }},
        {"sample rate", [] (ProjectTimeline& t, juce::String&) { t.sampleRate = 48000.0; }},
        {"total samples", [] (ProjectTimeline& t, juce::String&) { t.totalSamples += 1; }},
        {"analysis start sample", [] (ProjectTimeline& t, juce::String&) { t.analysisStartSample = 10; }},
        {"analysis start bar", [] (ProjectTimeline& t, juce::String&) { t.analysisStartBar = 2; }},
        {"total bars", [] (ProjectTimeline& t, juce::String&) { t.totalBars -= 1; }},
        {"tempo", [] (ProjectTimeline& t, juce::String&) { t.tempoChanges.back ().bpm += 0.001; }},
        {"announced tempo", [] (ProjectTimeline& t, juce::String&) { t.tempoChanges.back ().announceBpm = 141.0; }},
        {"tempo beat", [] (ProjectTimeline& t, juce::String&) { t.tempoChanges.back ().beatInBar = 1.5; }},
        {"meter", [] (ProjectTimeline& t, juce::String&) { t.timeSigChanges.back ().num = 9; }},
        {"anchor", [] (ProjectTimeline& t, juce::String&) { t.barSampleMap.back ().sample += 1; }},
        {"anchor dropped", [] (ProjectTimeline& t, juce::String&) { t.barSampleMap.pop_back (); }},
    };
    // Starts with the unchanged song's digest, so an insert fails both when a change has no effect
    // and when two changes give the same digest.
    std::set<juce::String> digests{digest};
    for (const auto& [name, change] : changes)
    {
        // A fresh copy each time keeps the changes from adding up; otherwise a field missing from
        // the hash could hide behind an earlier change.
        auto changed = song;
        juce::String source = "midi";
        change (changed, source);
        EXPECT_TRUE (digests.insert (timelineDigest (changed, source)).second) << name;
    }
}
