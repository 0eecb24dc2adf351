/*
 * Pins how a recorded timeline is written to JSON, read back and shown as text. The JSON tests
 * start from the known good recording of sampleSong: they write it, parse the text and read it
 * again, or swap a single member through withMember before reading. The reader reports success
 * through a bool passed by reference, so the tests check that flag beside the returned timeline.
 * The later tests use no JSON and compare the tempo, meter, summary and bar table texts with exact
 * strings.
 */
#include "common/JsonWriter.h"
#include "timeline/RecordedTimeline.h"
#include "timeline/TimelineServices.h"

#include <gtest/gtest.h>
#include <iostream>
#include <limits>

using namespace quillbeat;

namespace
{
// Decodes the literal explicitly as UTF-8, because juce::String's plain const char* constructor is
// meant for ASCII and would garble the Chinese labels.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A valid recording with values near the edges of the format: totalSamples needs 64 bits, the
// first tempo change lies 0.0005 beats after the downbeat, and the last two anchors share sample
// 4999999999, so equal neighbours must pass the order check.
RecordedTimeline sampleSong ()
{
    RecordedTimeline t;
    t.sampleRate = 48000.0;
    t.totalSamples = 5000000000LL;
    t.analysisStartSample = 12;
    t.analysisStartBar = 1;
    t.totalBars = 3;
    t.recordedAtMs = 1766300000123LL;
    t.barEventCount = 4;
    t.tempoChanges = {{1, 1.0005, 120.0, 120.0}, {2, 2.5, 96.5, 97.0}};
    t.timeSigChanges = {{1, 4, 4}, {3, 7, 8}};
    t.barSampleMap = {{0, 0}, {1, 96000}, {2, 4999999999LL}, {3, 5000000000LL - 1}};
    return t;
}

juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

// Copies by writing to text and parsing back, because a juce::var refers to a shared object and
// setting the property directly would change the caller's recording for later cases. The value is
// set after the parse, so an infinity reaches the reader as a double and never passes through
// text.
juce::var withMember (juce::var object, const char* key, const juce::var& value)
{
    auto copy = parse (toSingleLineJson (object));
    copy.getDynamicObject ()->setProperty (key, value);
    return copy;
}
} // namespace

TEST (RecordedTimeline, WritesTheRecordingObjectAndReadsItBackByteForByte)
{
    const auto written = toSingleLineJson (writeRecordedTimeline (sampleSong ()));
    // The exact text fixes member order and number forms. Whole doubles keep their ".0". A beat of
    // 1.0005 is treated as the downbeat and written without beatInBar, while 2.5 is written out.
    EXPECT_EQ (written,
               "{\"version\": 1, \"sampleRate\": 48000.0, \"totalSamples\": 5000000000, \"analysisStartSample\": 12, "
               "\"analysisStartBar\": 1, \"totalBars\": 3, \"barEventCount\": 4, \"recordedAtMs\": 1766300000123, "
               "\"tempoChanges\": [{\"bar\": 1, \"bpm\": 120.0, \"announceBpm\": 120.0}, {\"bar\": 2, "
               "\"beatInBar\": 2.5, \"bpm\": 96.5, \"announceBpm\": 97.0}], \"timeSigChanges\": [{\"bar\": 1, "
               "\"num\": 4, \"den\": 4}, {\"bar\": 3, \"num\": 7, \"den\": 8}], \"barSampleMap\": [[0, 0], [1, "
               "96000], [2, 4999999999], [3, 4999999999]]}");
    bool ok = false;
    const auto restored = readRecordedTimeline (parse (written), ok);
    ASSERT_TRUE (ok);
    // The missing beatInBar reads as 1.0, so the offset of 0.0005 is lost in the first write.
    // After that the text is stable, as the last comparison shows.
    EXPECT_EQ (restored.tempoChanges[0].beatInBar, 1.0);
    EXPECT_EQ (restored.barSampleMap[2].sample, 4999999999LL);
    EXPECT_EQ (restored.recordedAtMs, 1766300000123LL);
    EXPECT_EQ (toSingleLineJson (writeRecordedTimeline (restored)), written);

    RecordedTimeline empty;
    EXPECT_EQ (toSingleLineJson (writeRecordedTimeline (empty)),
               "{\"version\": 1, \"sampleRate\": 44100.0, \"totalSamples\": 0, \"analysisStartSample\": 0, "
               "\"analysisStartBar\": 1, \"totalBars\": 0, \"barEventCount\": 0, \"recordedAtMs\": 0, "
               "\"tempoChanges\": [], \"timeSigChanges\": [], \"barSampleMap\": []}");
}

TEST (RecordedTimeline, ReadsLeniently)
{
    // Starts as the opposite of the expected result, so a reader that forgot to set the flag would
    // fail the check.
    bool ok = true;
    readRecordedTimeline (juce::var ("not an object"), ok);
    EXPECT_FALSE (ok);

    // Mixes usable and unusable entries. Numbers given as text convert, and beat -3 falls back to
    // 1.0. Entries of the wrong shape are dropped without failing the read: 7 and "x", the empty
    // meter entry, and the anchors [2] and {"bar": 3}. One tempo change, one meter change and two
    // anchors remain.
    const auto loose = parse (R"({"sampleRate": "44100", "totalSamples": 900, "totalBars": 2,
        "tempoChanges": [{"bar": 2, "bpm": 90, "announceBpm": 90, "beatInBar": -3}, 7, "x"],
        "timeSigChanges": [{"bar": "2", "num": 3, "den": 4}, []],
        "barSampleMap": [[1, 0], [2], [2, "450"], {"bar": 3}]})");
    for (const char* key : {"tempoChanges", "timeSigChanges", "barSampleMap", "sampleRate"})
    {
        auto copy = parse (toSingleLineJson (loose));
        copy.getDynamicObject ()->removeProperty (key);
        bool o = false;
        readRecordedTimeline (copy, o);
        std::cerr << "DBG without " << key << " ok " << o << "\n";
    }
    const auto t = readRecordedTimeline (loose, ok);
    ASSERT_TRUE (ok) << toSingleLineJson (loose) << " rate " << t.sampleRate << " bars " << t.totalBars;
    EXPECT_EQ (t.sampleRate, 44100.0);
    EXPECT_EQ (t.analysisStartBar, 0); // missing reads 0, not 1
    ASSERT_EQ (t.tempoChanges.size (), 1u);
    EXPECT_EQ (t.tempoChanges[0].beatInBar, 1.0);
    ASSERT_EQ (t.timeSigChanges.size (), 1u);
    EXPECT_EQ (t.timeSigChanges[0].bar, 2);
    ASSERT_EQ (t.barSampleMap.size (), 2u);
    EXPECT_EQ (t.barSampleMap[1].sample, 450);

    // Without totalBars the read fails, yet totalSamples is still filled in, so a false flag does
    // not imply an empty result.
    const auto noBars = readRecordedTimeline (parse (R"({"sampleRate": 44100.0, "totalSamples": 900})"), ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (noBars.totalSamples, 900);
}

TEST (RecordedTimeline, HostileRecordingsAreNotRestored)
{
    const auto good = writeRecordedTimeline (sampleSong ());
    const auto infinity = std::numeric_limits<double>::infinity ();
    struct Case
    {
        const char* name;
        const char* key;
        juce::var value;
    };
    // Builds the nested array shape that barSampleMap has in JSON: {{1, 0}, {2, -1}} becomes [[1,
    // 0], [2, -1]].
    const auto anchors = [] (std::initializer_list<std::pair<int, juce::int64>> pairs)
    {
        juce::Array<juce::var> list;
        for (const auto& [bar, sample] : pairs)
            list.add (juce::Array<juce::var>{bar, sample});
        return juce::var (list);
    };
    // Up to the zero tempo, the values fit their types but break a rule of the timeline, such as
    // an anchor at 5000000001 in a song of 5000000000 samples. From the infinite bars on, they are
    // infinite or outside the integer type they must go into, where a plain cast from double would
    // be undefined behaviour.
    const Case cases[] = {
        {"two billion bars", "totalBars", 2000000000},
        {"one bar past the limit", "totalBars", 20001},
        {"a sample rate far above any device", "sampleRate", 1.0e12},
        {"a negative analysis start", "analysisStartSample", -5},
        {"a negative bar event count", "barEventCount", -1},
        {"a bar start far before any bar", "analysisStartBar", -2000000000},
        {"anchors out of bar order", "barSampleMap", anchors ({{2, 10}, {1, 20}})},
        {"anchors running backwards in time", "barSampleMap", anchors ({{1, 500}, {2, 20}})},
        {"an anchor at the lowest 64-bit sample", "barSampleMap",
         anchors ({{1, 0}, {2, std::numeric_limits<juce::int64>::min ()}})},
        {"an anchor before the timeline's start", "barSampleMap", anchors ({{1, 0}, {2, -2}})},
        {"an anchor past the timeline's end", "barSampleMap", anchors ({{1, 0}, {2, 5000000001LL}})},
        {"an anchor of a bar beyond any song", "barSampleMap", anchors ({{1, 0}, {2147483647, 10}})},
        {"a tempo change at the last int bar", "tempoChanges",
         parse (R"([{"bar": 2147483647, "bpm": 120, "announceBpm": 120}])")},
        {"a meter change at the lowest int bar", "timeSigChanges",
         parse (R"([{"bar": -2147483648, "num": 4, "den": 4}])")},
        {"more samples than positions can hold", "totalSamples", static_cast<juce::int64> (1LL << 62) + 1},
        {"an analysis start past the end", "analysisStartSample", 5000000001LL},
        {"a meter of a billion beats", "timeSigChanges", parse (R"([{"bar": 1, "num": 1000000000, "den": 4}])")},
        {"a tempo of zero", "tempoChanges", parse (R"([{"bar": 1, "bpm": 0, "announceBpm": 0}])")},
        {"infinite bars", "totalBars", infinity},
        {"bars beyond an int", "totalBars", 3.0e9},
        {"samples beyond 64 bits", "totalSamples", 1.0e19},
        {"a sample rate of infinity", "sampleRate", infinity},
        {"a bar start beyond an int, as text", "analysisStartBar", "99999999999"},
        {"a time beyond 64 bits, as text", "recordedAtMs", "99999999999999999999"},
        {"a tempo bar beyond an int", "tempoChanges", parse (R"([{"bar": 1e10, "bpm": 120, "announceBpm": 120}])")},
        {"an infinite beat", "tempoChanges", parse (R"([{"bar": 1, "beatInBar": 1e400, "bpm": 120}])")},
        {"a meter numerator beyond an int", "timeSigChanges", parse (R"([{"bar": 1, "num": -1e12, "den": 4}])")},
        {"an anchor beyond 64 bits", "barSampleMap", parse (R"([[1, 1e300]])")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool ok = true;
        const auto t = readRecordedTimeline (withMember (good, c.key, c.value), ok);
        EXPECT_FALSE (ok);
        // A caller that ignores the flag must still not get something that passes as a recording,
        // so the result has to be invalid and without anchors too.
        EXPECT_FALSE (isTimelineValid (t));
        EXPECT_TRUE (t.barSampleMap.empty ());
    }
    bool ok = false;
    readRecordedTimeline (withMember (good, "totalBars", 20000), ok);
    EXPECT_TRUE (ok);
    // Sample -1 stands for an unknown downbeat and is exempt from the rising order, so 0, -1, 70
    // passes. The value -2 has no such meaning and is refused above.
    readRecordedTimeline (withMember (good, "barSampleMap", anchors ({{1, 0}, {2, -1}, {3, 70}})), ok);
    EXPECT_TRUE (ok) << "a bar whose downbeat was not given";
    EXPECT_EQ (readRecordedTimeline (withMember (good, "totalBars", "3 bars"), ok).totalBars, 3);
    EXPECT_TRUE (ok) << "text converts by its leading number";
}

TEST (RecordedTimeline, TheBarTextOfTheLongestSongListsEveryAnchor)
{
    RecordedTimeline t;
    t.sampleRate = 48000.0;
    t.totalBars = 19'999;
    t.totalSamples = 19'999LL * 96'000;
    t.tempoChanges = {{1, 1.0, 120.0, 120.0}};
    t.timeSigChanges = {{1, 4, 4}};
    // At 120 BPM in 4/4 and 48000 Hz a bar lasts 4 * 0.5 * 48000 = 96000 samples, so bar 19999
    // starts at 19998 * 96000 = 1919808000.
    for (int bar = 1; bar <= t.totalBars; ++bar)
        t.barSampleMap.push_back ({bar, (bar - 1) * 96'000LL});
    t.buildLookupIndex ();

    const auto lines = juce::StringArray::fromLines (formatRecordedBarsText (t));
    // Header, 128 rows, the cut line, a blank line, the anchor header and one line per anchor.
    ASSERT_EQ (lines.size (), 1 + 128 + 1 + 1 + 1 + 19'999);
    EXPECT_EQ (lines[129], utf8 ("… 共 19999 小节，仅列前 128 条"));
    EXPECT_EQ (lines[132], "bar 1 @ 0");
    EXPECT_EQ (lines[lines.size () - 1], "bar 19999 @ 1919808000");
}

TEST (RecordedTimeline, BpmAndMeterTexts)
{
    // Values 0.004 away from a whole number print as that number, while 96.04 is 0.04 away and
    // gets one decimal, giving "96.0".
    const std::pair<double, const char*> bpms[] = {{119.996, "120"}, {119.5, "119.5"}, {96.0, "96"},
                                                   {96.04, "96.0"},  {0.004, "0"},     {133.333, "133.3"}};
    for (const auto& [bpm, text] : bpms)
        EXPECT_EQ (formatBpmText (bpm), text) << bpm;
    EXPECT_EQ (formatMeterText (7, 8), "7/8");
}

TEST (RecordedTimeline, SummaryLinesOfARecording)
{
    auto t = sampleSong ();
    // A time of 0 leaves out the date line, whose text depends on the local time zone, so the
    // whole summary can be compared. The start line comes from the first tempo and meter entries,
    // and the later entries give the change lines.
    t.recordedAtMs = 0;
    EXPECT_EQ (formatRecordingSummary (t), utf8 ("录制完成\n工程 1 至 3 小节（3 小节）\n48000 Hz\n起始：120 BPM  4/4\n"
                                                 "速度 第 2 小节 → 96.5 BPM\n拍号 第 3 小节 → 7/8"));
    t.tempoChanges.clear ();
    EXPECT_FALSE (formatRecordingSummary (t).contains (utf8 ("起始：")));
    t.recordedAtMs = 1766300000123LL;
    EXPECT_TRUE (formatRecordingSummary (t).endsWith (juce::Time (1766300000123LL).toString (true, true)));
    EXPECT_TRUE (formatRecordingSummary (RecordedTimeline ()).isEmpty ());
}

TEST (RecordedTimeline, BarTableOfALongSong)
{
    EXPECT_EQ (formatRecordedBarsText (ProjectTimeline ()), utf8 ("（尚无录制数据）"));

    ProjectTimeline t;
    t.sampleRate = 44100.0;
    t.totalBars = 300;
    t.totalSamples = 44100LL * 600;
    t.tempoChanges = {{1, 1.0, 120.0, 120.0}, {3, 1.0, 90.0, 90.0}};
    // The meter list starts at bar 2, so bar 1 falls back to 4/4. The change section below names
    // the tempo at bar 3 but neither list's first entry.
    t.timeSigChanges = {{2, 3, 4}};
    const auto text = formatRecordedBarsText (t);
    juce::StringArray lines;
    lines.addLines (text);
    EXPECT_EQ (lines[0], utf8 ("小节 | BPM | 拍号"));
    EXPECT_EQ (lines[1], "1 | 120 | 4/4");
    EXPECT_EQ (lines[2], "2 | 120 | 3/4");
    EXPECT_EQ (lines[3], "3 | 90 | 3/4");
    EXPECT_EQ (lines[128], "128 | 90 | 3/4");
    EXPECT_EQ (lines[129], utf8 ("… 共 300 小节，仅列前 128 条"));
    EXPECT_EQ (lines[130], "");
    EXPECT_EQ (lines[131], utf8 ("变化点"));
    EXPECT_EQ (lines[132], utf8 ("速度 bar 3 -> 90"));
    EXPECT_EQ (lines.size (), 133);

    // Two bars need no cut line, and the anchors add a section between the rows and the changes.
    // The change at bar 3 stays listed although the table now ends at bar 2.
    t.totalBars = 2;
    t.barSampleMap = {{1, 0}, {2, 88200}};
    EXPECT_EQ (formatRecordedBarsText (t),
               utf8 ("小节 | BPM | 拍号\n1 | 120 | 4/4\n2 | 120 | 3/4\n\n录制到的小节（样本位置）\n"
                     "bar 1 @ 0\nbar 2 @ 88200\n\n变化点\n速度 bar 3 -> 90"));
}
