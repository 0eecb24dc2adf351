/*
 * Builds a render report from a frozen document, five cue events and a file receipt, then checks
 * the JSON in two ways. The single-line text pins key order, number formatting and which values
 * are quoted; the parsed events are then checked one by one against tables of kinds and statuses.
 * Revisions, byte counts and sample positions are written as text, while bars and cue counts stay
 * numbers.
 */
#include "common/JsonWriter.h"
#include "processor/RenderReport.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
// Only an emitted event gets a real start; the others carry -1. For example, an excluded event at
// 96000 has actual start -1, end 96100 and the reason "disabled".
CueRenderEvent event (int bar, int kind, CueRenderStatus status, int64_t start)
{
    CueRenderEvent e;
    e.projectBar = bar;
    e.kind = kind;
    e.text = "cue " + juce::String (bar);
    e.status = status;
    e.preferredStartSample = start;
    e.solvedStartSample = start;
    e.actualStartSample = status == CueRenderStatus::emitted ? start : -1;
    e.endSample = start + 100;
    e.naturalDurationSamples = 90;
    e.effectiveRateStep = 2;
    e.stretchRatio = 1.25;
    e.reason = status == CueRenderStatus::excluded ? "disabled" : "";
    return e;
}
} // namespace

TEST (RenderReport, ListsEveryEventWithItsKindAndKeepsLargeNumbersAsText)
{
    DocumentSnapshot frozen;
    frozen.documentId = "document.0123456789abcdef0123456789abcdef";
    // This is 2^53 - 1; above 2^53 a double no longer holds every integer, so readers that parse
    // numbers as doubles would lose digits.
    frozen.documentRevision = 9007199254740991;
    frozen.timelineRevision = 3;
    frozen.settingsRevision = 2;
    frozen.settingsDigest = juce::String::repeatedString ("a", 64);
    CueRenderReport report;
    // Bar 3 appears twice with different kinds, so the bar alone cannot identify an event. The
    // last event is still pending, which the report must show as "failed".
    report.events = {event (1, 0, CueRenderStatus::emitted, 0), event (2, 0, CueRenderStatus::excluded, 96000),
                     event (3, 1, CueRenderStatus::emitted, 192000), event (3, 0, CueRenderStatus::unfit, 192000),
                     event (4, 2, CueRenderStatus::pending, 288000)};
    // The counts add up: 2 emitted + 1 excluded + 1 unfit + 1 failed = 5, with the pending event
    // as the failed one.
    report.expectedCues = 5;
    report.emittedCues = 2;
    report.excludedCues = 1;
    report.unfitCues = 1;
    report.failedCues = 1;
    report.sampleCount = 5000000000;
    report.verified = true;
    AutomationArtifacts::ArtifactReceipt receipt;
    receipt.sha256 = juce::String::repeatedString ("b", 64);
    receipt.bytes = 10000000044;

    const auto json = buildRenderReport (frozen, report, receipt, "/home/u/Documents/Quillbeat/x.wav", 48000.0);
    const auto text = toSingleLineJson (json);
    EXPECT_TRUE (text.startsWith ("{\"schemaVersion\": \"quillbeat.desktop-render-result/1\", \"documentId\": "));
    EXPECT_TRUE (text.contains ("\"documentRevision\": \"9007199254740991\", \"timelineRevision\": \"3\", "
                                "\"settingsRevision\": \"2\""));
    EXPECT_TRUE (text.contains ("\"verified\": true, \"humanListening\": \"not_performed\", \"verificationScope\": "
                                "\"production_layout_physical_wav_and_full_decode\", \"artifact\": {\"artifactId\": "
                                "\"\", \"path\": \"/home/u/Documents/Quillbeat/x.wav\""));
    EXPECT_TRUE (text.contains ("\"bytes\": \"10000000044\", \"sampleRate\": 48000.0, \"sampleCount\": \"5000000000\", "
                                "\"bitDepth\": 16, \"channels\": 1}"));
    EXPECT_TRUE (text.contains ("\"counts\": {\"expectedCues\": 5, \"emittedCues\": 2, \"excludedCues\": 1, "
                                "\"unfitCues\": 1, \"failedCues\": 1}"));

    const auto events = json["events"];
    ASSERT_EQ (events.size (), 5);
    // Both tables follow the order of report.events; kind 0 reads "bar", 1 "meter" and 2 "tempo".
    const char* kinds[] = {"bar", "bar", "meter", "bar", "tempo"};
    const char* statuses[] = {"emitted", "excluded", "emitted", "unfit", "failed"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (events[i]["eventId"].toString ().endsWith (juce::String (":") + kinds[i]));
        EXPECT_EQ (events[i]["kind"].toString (), kinds[i]);
        EXPECT_EQ (events[i]["status"].toString (), statuses[i]);
        EXPECT_FALSE (events[i]["projectBar"].isString ());
        EXPECT_TRUE (events[i]["endSample"].isString ());
    }
    // Events 2 and 3 share bar 3 and start 192000; only the kind at the end keeps their ids apart.
    EXPECT_EQ (events[2]["eventId"].toString (), frozen.documentId + ":3:meter");
    EXPECT_EQ (events[3]["actualStartSample"].toString (), "-1");
    EXPECT_EQ (events[1]["reason"].toString (), "disabled");
}
