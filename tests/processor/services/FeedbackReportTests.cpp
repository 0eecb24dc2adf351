/*
 * Checks the plain-text feedback report built from a diagnostics snapshot, the runtime log, the
 * service settings and the user's folders. One test compares a full report character by character,
 * with real home and documents paths fed in to see them shortened. The others cover what is left
 * out or replaced when values are empty, how log lines are bounded and escaped, and how the option
 * lines are worded.
 */
#include "processor/services/FeedbackReport.h"

#include "common/JsonWriter.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
// Asked from the system at run time, so the full-report test works for whichever account runs it.
juce::String homePath ()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName ();
}

juce::String documentsPath ()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName ();
}

// Fills the values that optional lines and sections depend on, so that the full report shows them
// all. The timeline itself is added by the test.
DiagnosticsSnapshot fixedSnapshot ()
{
    DiagnosticsSnapshot s;
    s.appVersion = "2.5.0";
    s.buildNumber = "56";
    s.hostName = "Ardour 7";
    s.operatingSystem = "Linux";
    s.engineSampleRate = 48000.0;
    s.tempoLabel = "120";
    s.timeSignatureLabel = "4/4";
    s.displayedBar = 3;

    auto& w = s.workflow;
    w.stateName = "Ready";
    w.statusText = "Generation complete - press play";
    w.hasTimeline = true;
    w.timelineSummary = "bars 1-8";
    w.barEventCount = 8;
    w.tempoChangeCount = 1;
    w.timeSigChangeCount = 2;
    w.totalBars = 8;
    w.totalSamples = 768000;
    w.sampleRate = 48000.0;
    w.emittedCueCount = 8;
    // Lies below the real documents folder. Only that prefix is replaced, so the song folder's
    // name remains in the expected report.
    w.outputPath = documentsPath () + "/Quillbeat/Secret Song/cues.wav";
    // announceBars and the tempo preview are not set here, so the report shows their default, on.
    // The custom end bar is left off too, which is why barOptions has no customEnd.
    w.useCardinalBarReading = false;
    w.useCustomStartBar = true;
    w.customStartBar = 5;
    w.announceTimeSigPreview = false;
    w.announceRateStep = 2;
    return s;
}
} // namespace

TEST (FeedbackReport, GoldenReportWithHomeAndDocumentsRedacted)
{
    auto snapshot = fixedSnapshot ();
    // Assigning through the base reference replaces only the ProjectTimeline part of the timeline;
    // the recording's own values are set separately below.
    static_cast<ProjectTimeline&> (snapshot.timeline) =
        quillbeat::testing::makeSong ("report", {{1, 4, 4, 120.0}}, 8, 48000.0);
    // A fixed time keeps the output repeatable. It is too large for 32 bits, so the last check of
    // this test also shows that it is written as a whole number, without rounding or an exponent.
    snapshot.timeline.recordedAtMs = 1700000000000;
    snapshot.timeline.barEventCount = 8;

    // One line per kind of redaction: a MIDI file name, a path under documents and a path under
    // home. The last line has no line feed, yet the report must end with one.
    const auto log = "[2024-05-01 10:00:00] [import] MIDI Secret Song.mid | bars=8 | tempoChanges=1\n"
                     "[2024-05-01 10:00:01] [app] Output " +
                     documentsPath () +
                     "/Quillbeat/cues.wav\n"
                     "[2024-05-01 10:00:02] Home " +
                     homePath () + "/Music/take.wav";
    ServiceSettings settings;
    settings.supportMailboxAddress = "help@maker.tld";

    const auto report =
        buildFeedbackReport ("  It stops at bar 5.  \n", snapshot, log, settings, LocalFolders::ofThisUser ());

    // Pins the order of sections and keys, the blank line between sections and the single decimal
    // of sample rates. The timeline line is made with the same writer as the report, so it checks
    // place and layout rather than the JSON content.
    const juce::String expected = "Quillbeat Feedback Report\n"
                                  "==========================\n"
                                  "\n"
                                  "[User]\n"
                                  "It stops at bar 5.\n"
                                  "\n"
                                  "[App]\n"
                                  "version: 2.5.0\n"
                                  "recordBuild: 56\n"
                                  "support: help@maker.tld\n"
                                  "\n"
                                  "[System]\n"
                                  "os: Linux\n"
                                  "host: Ardour 7\n"
                                  "engineSampleRate: 48000.0 Hz\n"
                                  "\n"
                                  "[Transport UI]\n"
                                  "displayBar: 3\n"
                                  "displayBpm: 120\n"
                                  "displayTimeSig: 4/4\n"
                                  "\n"
                                  "[Workflow]\n"
                                  "state: Ready\n"
                                  "status: Generation complete - press play\n"
                                  "hasCachedRecording: yes\n"
                                  "recordedBarEvents: 8\n"
                                  "tempoChanges: 1\n"
                                  "timeSigChanges: 2\n"
                                  "analysisBars: 1..8\n"
                                  "projectLengthSamples: 768000\n"
                                  "recordedSampleRate: 48000.0\n"
                                  "generatedCueCount: 8\n"
                                  "outputWav: ~/Documents/Quillbeat/Secret Song/cues.wav\n"
                                  "barOptions: announceBars=on, cardinal=off, customStart=5\n"
                                  "previewOptions: tempo=on, timesig=off\n"
                                  "announceRateStep: 2\n"
                                  "\n"
                                  "[Recording Summary]\n"
                                  "bars 1-8\n"
                                  "\n"
                                  "[Timeline JSON]\n" +
                                  toSingleLineJson (writeRecordedTimeline (snapshot.timeline)) +
                                  "\n"
                                  "\n"
                                  "[Runtime Log]\n"
                                  "[2024-05-01 10:00:00] [import] MIDI [MIDI file] | bars=8 | tempoChanges=1\n"
                                  "[2024-05-01 10:00:01] [app] Output ~/Documents/Quillbeat/cues.wav\n"
                                  "[2024-05-01 10:00:02] Home ~/Music/take.wav\n";
    EXPECT_EQ (report, expected);
    // Searches the whole report, including the JSON and the status lines, for a home path that
    // slipped through.
    EXPECT_FALSE (report.contains (homePath ()));
    EXPECT_TRUE (report.contains ("\"recordedAtMs\": 1700000000000")) << report;
}

TEST (FeedbackReport, OptionalSectionsAndEmptyValues)
{
    DiagnosticsSnapshot snapshot; // no timeline, no summary, no build number
    // The description holds only white space and must count as missing. The empty braces stand for
    // no log, default settings and no known folders.
    const auto report = buildFeedbackReport (" \n\t ", snapshot, {}, {}, {});
    EXPECT_TRUE (report.contains ("[User]\n(no description)\n\n"));
    EXPECT_FALSE (report.contains ("recordBuild:"));
    EXPECT_FALSE (report.contains ("[Recording Summary]"));
    EXPECT_FALSE (report.contains ("[Timeline JSON]"));
    EXPECT_TRUE (report.contains ("outputWav: (none)\n"));
    // Read from default settings rather than spelled out, so changing the default address does not
    // break the test.
    EXPECT_TRUE (report.contains ("support: " + ServiceSettings{}.supportMailboxAddress + "\n"));
    EXPECT_TRUE (report.endsWith ("[Runtime Log]\n(empty)\n"));
}

TEST (FeedbackReport, LogLinesAreBoundedAndStayOneLine)
{
    const auto longLine = juce::String::repeatedString ("x", 5000);
    // The first line is far over the limit, the second holds a bell character and a tab, and it
    // ends in a carriage return plus line feed, which must count as one line break.
    const auto log =
        "[t] [update] " + longLine + "\n[t] bell" + juce::String::charToString (7) + " and\ttab\r\n[t] last";
    const auto report = buildFeedbackReport ("d", {}, log, {}, {});
    const auto section = report.fromFirstOccurrenceOf ("[Runtime Log]\n", false, false);
    const auto lines = juce::StringArray::fromLines (section.trimEnd ());
    ASSERT_EQ (lines.size (), 3) << section;
    // The first line starts at 5013 characters: a 13-character prefix and 5000 times x. It is cut
    // to the limit, and the three extra characters are the mark appended by the cut.
    EXPECT_EQ (lines[0].length (), kMaxReportLogLineCharacters + 3);
    // Control characters become visible text: the bell turns into the four characters \x07 and the
    // tab into a backslash and a t.
    EXPECT_EQ (lines[1], "[t] bell\\x07 and\\ttab");
    EXPECT_EQ (lines[2], "[t] last");
}

TEST (FeedbackReport, OptionTexts)
{
    // The same object is changed step by step, so each expected text builds on the settings before
    // it.
    ReportedWorkflow w;
    EXPECT_EQ (formatBarOptions (w), "announceBars=on, cardinal=on");
    w.announceBars = false;
    w.useCustomEndBar = true;
    w.customEndBar = 12;
    EXPECT_EQ (formatBarOptions (w), "announceBars=off, cardinal=on, customEnd=12");
    w.useCustomStartBar = true;
    w.customStartBar = 3;
    // The start bar is printed before the end bar, although it was switched on later. A bar number
    // shows only while its own switch is on.
    EXPECT_EQ (formatBarOptions (w), "announceBars=off, cardinal=on, customStart=3, customEnd=12");
    EXPECT_EQ (formatPreviewOptions (true, false), "tempo=on, timesig=off");
    EXPECT_EQ (formatPreviewOptions (false, true), "tempo=off, timesig=on");
}
