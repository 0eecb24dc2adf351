/*
 * Runs DocumentService through its calls and checks the snapshots and errors they give back. A
 * document carries four counters, for the document, timeline, settings and last save, and a write
 * must name the current document revision to be accepted. The tests follow this rule through
 * updates, desktop state, renders and saves, and check that a refusal leaves the stored document
 * as it was. The last test lets several threads compete for the same document.
 */
#include "processor/automation/DocumentJson.h"
#include "processor/automation/DocumentService.h"
#include "processor/automation/TimelineDigest.h"

#include "common/JsonWriter.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
juce::var json (const char* text)
{
    return juce::JSON::parse (juce::String (text));
}

// The four counters in the order used by the expectations below: {2, 1, 1, 1} is document 2,
// timeline 1, settings 1, saved 1.
struct Revisions
{
    std::int64_t document, timeline, settings, saved;
    bool operator== (const Revisions&) const = default;
};

Revisions revisionsOf (const DocumentSnapshot& d)
{
    return {d.documentRevision, d.timelineRevision, d.settingsRevision, d.savedRevision};
}

// Lets a failed comparison print as 2/1/1/1 and not as raw bytes.
std::ostream& operator<< (std::ostream& out, const Revisions& r)
{
    return out << r.document << "/" << r.timeline << "/" << r.settings << "/" << r.saved;
}

// Compares the whole error, including the revision it reports; 0 is expected where no document was
// found. retryable is false unless the caller expects a revision conflict.
void expectError (const ErrorInfo& error, const char* code, const char* path, const char* message,
                  std::int64_t observed, bool retryable = false)
{
    EXPECT_EQ (error.code, code);
    EXPECT_EQ (error.path, path);
    EXPECT_EQ (error.message, message);
    EXPECT_EQ (error.observedDocumentRevision, observed);
    EXPECT_EQ (error.retryable, retryable);
}

// Each call builds a new object, and the name depends on the number of bars alone. Two calls with
// the same arguments thus give equal timelines at different addresses, and a different tempo
// changes the content but not the name.
std::shared_ptr<const ProjectTimeline> song (int bars, double bpm = 120.0)
{
    return std::make_shared<const ProjectTimeline> (
        makeSong ("document-song-" + juce::String (bars), {{1, 4, 4, bpm}}, bars, 48000.0));
}

AutomationSettings desktopWithEndBar (int endBar)
{
    AutomationSettings settings;
    // Both switches come first, then both bars, unlike the JSON form, where each bar follows its
    // switch.
    settings.desktop = DesktopSettings{false, true, 1, endBar};
    return settings;
}

class DocumentServiceTest : public ::testing::Test
{
protected:
    // If this fails the test body is not run, so the tests can rely on created.
    void SetUp () override { ASSERT_TRUE (service.createDocument (created, error)); }

    // Reads the stored state through an error of its own, so the error a test is about to check is
    // not overwritten.
    DocumentSnapshot current ()
    {
        DocumentSnapshot snapshot;
        ErrorInfo readError;
        EXPECT_TRUE (service.getDocument (created.documentId, snapshot, readError));
        return snapshot;
    }

    DocumentService service;
    // Stays the snapshot of revision 1 while the service moves on, and so serves as the "before"
    // in comparisons.
    DocumentSnapshot created;
    DocumentSnapshot out;
    ErrorInfo error;
};
} // namespace

TEST_F (DocumentServiceTest, NewDocumentHasFirstRevisionsAndAVersion4Id)
{
    // The timeline counter starts at 0 because there is no timeline yet. Saved and document
    // revision are equal, which is what makes a new document clean.
    EXPECT_EQ (revisionsOf (created), (Revisions{1, 0, 1, 1}));
    EXPECT_FALSE (created.isDirty ());
    EXPECT_TRUE (error.isClear ());
    AutomationSettings expected;
    expected.desktop = DesktopSettings{false, false, 1, 1};
    EXPECT_EQ (created.settings, expected);
    EXPECT_EQ (created.settingsDigest, settingsDigest (expected));
    EXPECT_EQ (created.projectTimeline, nullptr);
    EXPECT_TRUE (created.timelineDigest.isEmpty () && created.editStateDigest.isEmpty ());

    const auto& id = created.documentId;
    ASSERT_TRUE (id.startsWith ("document."));
    const auto hex = id.fromFirstOccurrenceOf ("document.", false, false);
    EXPECT_EQ (hex.length (), 32);
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (hex[12], '4');                                   // version 4
    EXPECT_TRUE (juce::String ("89ab").containsChar (hex[16])); // RFC 4122 variant

    const auto read = current ();
    EXPECT_EQ (read.documentId, id);
    EXPECT_EQ (read.settings, created.settings);
}

// Fills the service to its limit and then asks for one document more. Comparing the set with 16
// checks the number itself and also that no id was given out twice.
TEST (DocumentService, HoldsAtMostSixteenDocuments)
{
    DocumentService service;
    std::set<juce::String> ids;
    DocumentSnapshot snapshot;
    ErrorInfo error;
    for (size_t i = 0; i < DocumentService::kMaxDocuments; ++i)
    {
        ASSERT_TRUE (service.createDocument (snapshot, error));
        ids.insert (snapshot.documentId);
    }
    EXPECT_EQ (ids.size (), 16u);

    // A fresh snapshot, so that an id written by the refused call would be noticed.
    DocumentSnapshot refused;
    EXPECT_FALSE (service.createDocument (refused, error));
    expectError (error, "resource_limit", "$.documentId", "Too many open documents; close one before creating another",
                 0);
    EXPECT_TRUE (refused.documentId.isEmpty ());
    for (const auto& id : ids)
        EXPECT_TRUE (service.getDocument (id, snapshot, error)) << id;
    // The error still held the refusal, so this shows that a successful read clears it.
    EXPECT_TRUE (error.isClear ());
}

// Each call looks the document up before it judges the other arguments: render and save requests
// with a valid revision get the same code as a desktop state with empty settings.
TEST_F (DocumentServiceTest, UnknownIdsAreNotFound)
{
    const juce::String unknown = "document.00000000000000000000000000000000";
    // Ids are matched case by case, letter for letter. The upper-casing also changes the prefix,
    // which is put back so that the hex digits alone differ.
    const auto upperCase = created.documentId.toUpperCase ().replace ("DOCUMENT.", "document.");
    for (const auto& id : {unknown, upperCase, juce::String ()})
    {
        EXPECT_FALSE (service.getDocument (id, out, error));
        expectError (error, "document_not_found", "$.documentId", "Document is not open in this service", 0);
        EXPECT_FALSE (service.updateSettings (id, 1, json ("{}"), out, error));
        expectError (error, "document_not_found", "$.documentId", "Document is not open in this service", 0);
        EXPECT_FALSE (service.prepareRender (id, 1, out, error));
        expectError (error, "document_not_found", "$.documentId", "Document is not open in this service", 0);
        EXPECT_FALSE (service.markSaved (id, 1, error));
        expectError (error, "document_not_found", "$.documentId", "Document is not open", 0);
        EXPECT_FALSE (service.applyDesktopState (id, 1, {}, nullptr, {}, {}, out, error));
        expectError (error, "document_not_found", "$.documentId", "Document is not open", 0);
    }
}

// Tells a revision that can't exist from one that is merely not current. The first is invalid and
// not worth repeating; the second is a conflict, marked retryable. Both report the current
// revision, 2.
TEST_F (DocumentServiceTest, ExpectedRevisionMustBeCurrentAndJsonSafe)
{
    // Moves the document to 2, so that 1 is a revision that was once right.
    ASSERT_TRUE (service.updateSettings (created.documentId, 1, json (R"({"rateStep": 2})"), out, error));
    ASSERT_EQ (out.documentRevision, 2);

    for (const std::int64_t bad : {std::int64_t (0), std::int64_t (-1), kMaxDocumentRevision + 1})
    {
        EXPECT_FALSE (service.updateSettings (created.documentId, bad, json ("{}"), out, error)) << bad;
        expectError (error, "invalid_revision", "$.expectedRevision", "Expected a positive JSON-safe document revision",
                     2);
        EXPECT_FALSE (service.prepareRender (created.documentId, bad, out, error)) << bad;
        expectError (error, "invalid_revision", "$.expectedRevision", "Expected a positive JSON-safe document revision",
                     2);
    }
    // A revision ahead of the document conflicts just like an old one. The limit itself is still a
    // valid number, hence a conflict here, while one above it is invalid.
    for (const std::int64_t stale : {std::int64_t (1), std::int64_t (3), kMaxDocumentRevision})
    {
        EXPECT_FALSE (service.updateSettings (created.documentId, stale, json (R"({"rateStep": 3})"), out, error));
        expectError (error, "revision_conflict", "$.expectedRevision",
                     "Document changed; read it again before retrying", 2, true);
    }
    // The stale patches asked for 3, so none of them got through.
    EXPECT_EQ (current ().settings.rateStep, 2);
}

// A patch is judged by its result and not by having been sent: the counters move only if the
// settings differ afterwards.
TEST_F (DocumentServiceTest, OnlyARealChangeMovesTheRevision)
{
    const auto id = created.documentId;
    // Both values are the defaults, so the call succeeds and revision 1 stays current for the next
    // update.
    ASSERT_TRUE (service.updateSettings (id, 1, json (R"({"rateStep": -1, "desktop": {"endBar": 1}})"), out, error));
    EXPECT_EQ (revisionsOf (out), (Revisions{1, 0, 1, 1}));
    EXPECT_TRUE (error.isClear ());

    ASSERT_TRUE (service.updateSettings (id, 1, json (R"({"announceTempo": true})"), out, error));
    // Document and settings move together; saved stays at 1, and the gap between saved and
    // document is what isDirty reports.
    EXPECT_EQ (revisionsOf (out), (Revisions{2, 0, 2, 1}));
    EXPECT_TRUE (out.isDirty ());
    EXPECT_TRUE (out.settings.announceTempo);
    EXPECT_EQ (out.settingsDigest, settingsDigest (out.settings));
    EXPECT_NE (out.settingsDigest, created.settingsDigest);

    // Two values that write the same JSON hash alike: setting one back is no change.
    ASSERT_TRUE (service.updateSettings (id, 2, json (R"({"announceTempo": true})"), out, error));
    EXPECT_EQ (out.documentRevision, 2);
}

// A patch is taken as a whole or not at all. The object patches carry a valid rateStep ahead of
// the member that fails, so a half-applied patch would show up as a stored rateStep of 2.
TEST_F (DocumentServiceTest, AFailedPatchLeavesTheStoredDocument)
{
    const auto id = created.documentId;
    const struct
    {
        const char* patch;
        const char* code;
        const char* path;
    } cases[] = {
        {R"({"rateStep": 2, "channels": 0})", "invalid_setting", "$.settings.channels"},
        {R"({"rateStep": 2, "numbering": "renumber"})", "unsupported", "$.settings"},
        {R"({"rateStep": 2, "desktop": {"endEnabled": true, "endBar": 2}})", "invalid_range",
         "$.settings.desktop.endBar"},
        {R"({"rateStep": 2, "speed": 1})", "unknown_setting", "$.settings.speed"},
        {R"([])", "invalid_setting", "$.settings"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (service.updateSettings (id, 1, json (c.patch), out, error)) << c.patch;
        EXPECT_EQ (error.code, c.code) << c.patch;
        EXPECT_EQ (error.path, c.path) << c.patch;
        EXPECT_EQ (error.observedDocumentRevision, 1) << c.patch;
        const auto stored = current ();
        EXPECT_EQ (stored.settings, created.settings) << c.patch;
        EXPECT_EQ (revisionsOf (stored), (Revisions{1, 0, 1, 1})) << c.patch;
    }
}

// The limit is the largest revision that JSON numbers carry exactly. The last step up to it still
// works; after that, real changes are refused, while calls that need no new revision go on
// working.
TEST_F (DocumentServiceTest, RevisionsStopAtTheJsonSafeLimit)
{
    const auto id = created.documentId;
    // Sets the counter directly, since it can't be counted up to the limit one by one.
    ASSERT_TRUE (service.setDocumentRevisionForTesting (id, kMaxDocumentRevision - 1));
    ASSERT_TRUE (service.updateSettings (id, kMaxDocumentRevision - 1, json (R"({"rateStep": 1})"), out, error));
    EXPECT_EQ (out.documentRevision, kMaxDocumentRevision);

    EXPECT_FALSE (service.updateSettings (id, kMaxDocumentRevision, json (R"({"rateStep": 2})"), out, error));
    expectError (error, "revision_exhausted", "$.documentRevision", "Document revision limit reached",
                 kMaxDocumentRevision);
    // The second way of changing a document stops at the same limit, and the timeline it brought
    // is not kept.
    EXPECT_FALSE (
        service.applyDesktopState (id, kMaxDocumentRevision, current ().settings, song (4), "midi", {}, out, error));
    EXPECT_EQ (error.code, "revision_exhausted");
    EXPECT_EQ (current ().settings.rateStep, 1);
    EXPECT_EQ (current ().projectTimeline, nullptr);

    // A patch that changes nothing, and marking the last revision saved, still work.
    EXPECT_TRUE (service.updateSettings (id, kMaxDocumentRevision, json (R"({"rateStep": 1})"), out, error));
    EXPECT_TRUE (service.markSaved (id, kMaxDocumentRevision, error));
    EXPECT_FALSE (current ().isDirty ());
}

// Saving confirms a particular revision. If the document has moved on since the caller wrote it
// out, the newer changes must not be marked as saved.
TEST_F (DocumentServiceTest, MarkSavedTakesOnlyTheCurrentRevision)
{
    const auto id = created.documentId;
    ASSERT_TRUE (service.updateSettings (id, 1, json (R"({"cardinal": false})"), out, error));
    ASSERT_TRUE (out.isDirty ());

    // Refused although 1 is the saved revision already: what counts is that the document stands at
    // 2.
    EXPECT_FALSE (service.markSaved (id, 1, error));
    expectError (error, "revision_conflict", "$.expectedRevision", "Document changed; read it again before retrying", 2,
                 true);
    EXPECT_FALSE (service.markSaved (id, 0, error));
    EXPECT_EQ (error.code, "invalid_revision");
    EXPECT_EQ (current ().savedRevision, 1);

    EXPECT_TRUE (service.markSaved (id, 2, error));
    EXPECT_TRUE (error.isClear ());
    // Saving moves the saved counter alone, so it doesn't make the caller's revision stale.
    EXPECT_EQ (revisionsOf (current ()), (Revisions{2, 0, 2, 2}));
    EXPECT_FALSE (current ().isDirty ());
}

// prepareRender hands out a snapshot to render from. It needs a timeline and the current revision,
// and later changes to the document don't reach the snapshot.
TEST_F (DocumentServiceTest, RenderNeedsATimelineAndFreezesTheRevision)
{
    const auto id = created.documentId;
    // The revision is right, so the missing timeline is what gets refused.
    EXPECT_FALSE (service.prepareRender (id, 1, out, error));
    expectError (error, "no_timeline", "$.documentId", "Load a validated timeline before rendering", 1);

    const auto timeline = song (8);
    // Adding the timeline is a change of its own and takes the document to 2, the revision the
    // render must name.
    ASSERT_TRUE (service.applyDesktopState (id, 1, created.settings, timeline, "midi", "edits-0", out, error));
    ASSERT_EQ (out.documentRevision, 2);

    DocumentSnapshot frozen;
    ASSERT_TRUE (service.prepareRender (id, 2, frozen, error));
    EXPECT_EQ (frozen.documentRevision, 2);
    ASSERT_NE (frozen.projectTimeline, nullptr);
    EXPECT_EQ (frozen.projectTimeline->totalBars, 8);
    // The digest is made from the timeline and the source digest together, so the same song from
    // another source has another digest.
    EXPECT_EQ (frozen.timelineDigest, timelineDigest (*timeline, "midi"));

    // Any later change makes the frozen revision stale.
    ASSERT_TRUE (service.updateSettings (id, 2, json (R"({"announceBars": false})"), out, error));
    EXPECT_FALSE (service.prepareRender (id, 2, out, error));
    EXPECT_EQ (error.code, "revision_conflict");
    // The stored document now has announceBars off; the frozen copy still has it on.
    EXPECT_TRUE (frozen.settings.announceBars);
}

// The steps build on one another and must stay in this order. A step that changes something moves
// the document by one, however many parts changed, and then the counter of each changed part. Edit
// state has no counter of its own, so changing it shows in the document revision alone.
TEST_F (DocumentServiceTest, DesktopStateMovesOnlyTheCountersOfWhatChanged)
{
    const auto id = created.documentId;
    const auto eightBars = song (8);
    const auto sameEightBars = song (8); // imported again: an equal timeline in another object
    const auto slower = song (8, 90.0);
    auto settings = created.settings;

    const struct
    {
        const char* name;
        // Takes the expected revision as an argument, because it is known only once the step
        // before has run.
        std::function<bool (std::int64_t)> apply;
        Revisions after;
    } steps[] = {
        {"first timeline",
         [&] (std::int64_t r)
         { return service.applyDesktopState (id, r, settings, eightBars, "midi", "e0", out, error); },
         {2, 1, 1, 1}},
        {"identical inputs",
         [&] (std::int64_t r)
         { return service.applyDesktopState (id, r, settings, sameEightBars, "midi", "e0", out, error); },
         {2, 1, 1, 1}},
        {"edit state only",
         [&] (std::int64_t r)
         { return service.applyDesktopState (id, r, settings, eightBars, "midi", "e1", out, error); },
         {3, 1, 1, 1}},
        {"new tempo, same settings",
         [&] (std::int64_t r) { return service.applyDesktopState (id, r, settings, slower, "midi", "e1", out, error); },
         {4, 2, 1, 1}},
        {"new source digest",
         [&] (std::int64_t r)
         { return service.applyDesktopState (id, r, settings, slower, "midi-2", "e1", out, error); },
         {5, 3, 1, 1}},
        {"settings and edits",
         [&] (std::int64_t r)
         {
             // settings is captured by reference, so the 3 stays for the last step, which is why
             // the settings counter holds at 2 there.
             settings.rateStep = 3;
             return service.applyDesktopState (id, r, settings, slower, "midi-2", "e2", out, error);
         },
         {6, 3, 2, 1}},
        {"timeline removed",
         [&] (std::int64_t r)
         { return service.applyDesktopState (id, r, settings, nullptr, "midi-2", "e2", out, error); },
         {7, 4, 2, 1}},
    };
    std::int64_t revision = 1;
    for (const auto& step : steps)
    {
        ASSERT_TRUE (step.apply (revision)) << step.name << ": " << error.message;
        EXPECT_EQ (revisionsOf (out), step.after) << step.name;
        // Removing the timeline clears its digest too, even though that step still passes a source
        // digest.
        EXPECT_EQ (out.timelineDigest.isEmpty (), out.projectTimeline == nullptr) << step.name;
        EXPECT_EQ (out.settingsDigest, settingsDigest (out.settings)) << step.name;
        // Taken from the answer and not counted up, because the step with identical inputs leaves
        // the revision at 2.
        revision = out.documentRevision;
    }
    EXPECT_EQ (out.projectTimeline, nullptr);
    EXPECT_EQ (out.settings.rateStep, 3);
    EXPECT_EQ (out.editStateDigest, "e2");
}

// The settings of a desktop state are checked against the timeline sent along with them, before
// anything is stored. If they don't fit, the timeline and edit state from the same call are
// dropped as well.
TEST_F (DocumentServiceTest, RefusedDesktopStateChangesNothing)
{
    const auto id = created.documentId;
    const auto eightBars = song (8);
    auto unsupported = created.settings;
    unsupported.bitDepth = 24;
    const struct
    {
        const char* name;
        AutomationSettings settings;
        std::shared_ptr<const ProjectTimeline> timeline;
        const char* code;
        const char* path;
    } cases[] = {
        {"end bar beyond the timeline", desktopWithEndBar (9), eightBars, "invalid_range", "$.settings.desktop.endBar"},
        {"end bar without a timeline", desktopWithEndBar (2), nullptr, "invalid_range", "$.settings.desktop.endBar"},
        {"24-bit output", unsupported, eightBars, "unsupported", "$.settings"},
    };
    // All cases name revision 1, which works only because no refusal moves the document.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (service.applyDesktopState (id, 1, c.settings, c.timeline, "midi", "e", out, error)) << c.name;
        EXPECT_EQ (error.code, c.code) << c.name;
        EXPECT_EQ (error.path, c.path) << c.name;
        EXPECT_EQ (error.observedDocumentRevision, 1) << c.name;
        const auto stored = current ();
        EXPECT_EQ (revisionsOf (stored), (Revisions{1, 0, 1, 1})) << c.name;
        EXPECT_EQ (stored.projectTimeline, nullptr) << c.name;
        EXPECT_TRUE (stored.editStateDigest.isEmpty ()) << c.name;
    }
    // The last bar of the song is still allowed: 8 of 8 passes where 9 was refused.
    ASSERT_TRUE (service.applyDesktopState (id, 1, desktopWithEndBar (8), eightBars, "midi", "e", out, error));
    EXPECT_EQ (out.settings.desktop->endBar, 8);
}

// Compares the whole line for a new document, so the order of the members is fixed along with
// their values, and then the timeline part once there is one.
TEST_F (DocumentServiceTest, DocumentJsonShowsRevisionsSettingsAndTimeline)
{
    auto document = documentToVar (created);
    // A new document has the same requested and effective settings, so this text stands in the
    // expected line twice.
    const auto settingsLine = toSingleLineJson (settingsToVar (created.settings));
    const auto expectedNew = "{\"documentId\": \"" + created.documentId +
                             "\", \"documentRevision\": 1, \"timelineRevision\": 0, \"settingsRevision\": 1, "
                             "\"savedRevision\": 1, \"dirty\": false, \"requestedSettings\": " +
                             settingsLine + ", \"effectiveSettings\": " + settingsLine + ", \"settingsDigest\": \"" +
                             created.settingsDigest + "\", \"timeline\": null, \"effectiveRenderRange\": null}";
    EXPECT_EQ (toSingleLineJson (document), expectedNew);

    const auto timeline = song (8);
    ASSERT_TRUE (
        service.applyDesktopState (created.documentId, 1, created.settings, timeline, "midi", "e", out, error));
    document = documentToVar (out);
    // The timeline took the document to 2 while saved is still 1.
    EXPECT_EQ (document["dirty"], juce::var (true));
    // Sample positions are written as text, the sample rate and bar counts as numbers. The
    // positions are read from the timeline, so the test doesn't depend on how makeSong places the
    // bars.
    EXPECT_EQ (toSingleLineJson (document["timeline"]),
               "{\"kind\": \"legacy-midi-host\", \"contentHash\": \"" + out.timelineDigest +
                   "\", \"referenceSampleRate\": 48000.0, \"barCount\": 8, \"analysisStartBar\": 1, "
                   "\"analysisStartSample\": \"" +
                   juce::String (timeline->analysisStartSample) + "\", \"totalSamples\": \"" +
                   juce::String (timeline->totalSamples) + "\"}");
}

// Each thread reads the document, writes against the revision it read and, if another thread was
// quicker, reads again. An update lost or counted twice would show in the final revision.
TEST_F (DocumentServiceTest, ConcurrentWritersEachLandOnceOrReadAgain)
{
    constexpr int kThreads = 6;
    constexpr int kChangesPerThread = 40;
    const auto id = created.documentId;
    std::atomic<int> conflicts{0};
    std::atomic<bool> failed{false};

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back (
            [&]
            {
                // Counts writes that landed and not attempts, so a thread keeps trying until 40 of
                // its changes are in.
                for (int landed = 0; landed < kChangesPerThread;)
                {
                    // Local to the thread, because out and error of the fixture would be shared
                    // between the writers.
                    DocumentSnapshot read, written;
                    ErrorInfo e;
                    service.getDocument (id, read, e);
                    // Every write flips a value, so each one that lands is a real change.
                    const auto patch = juce::JSON::parse (read.settings.announceTempo ? R"({"announceTempo": false})"
                                                                                      : R"({"announceTempo": true})");
                    if (service.updateSettings (id, read.documentRevision, patch, written, e))
                    {
                        // The answer must be the direct successor of the revision read; a larger
                        // step would mean that another write slipped in between the check and the
                        // change.
                        failed = failed || written.documentRevision != read.documentRevision + 1;
                        ++landed;
                    }
                    else
                    {
                        // Losing the race is the one acceptable refusal: it has to be retryable
                        // and report a revision newer than the one read.
                        failed = failed || !e.retryable || e.observedDocumentRevision <= read.documentRevision;
                        ++conflicts;
                    }
                }
            });
    // The threads use locals of this test by reference, so they must end before the results are
    // read and before the test returns.
    for (auto& writer : writers)
        writer.join ();

    EXPECT_FALSE (failed);
    const auto final = current ();
    // Starts at 1 and adds 6 times 40 changes, which makes 241. The settings counter comes to the
    // same number, because each write changes a setting.
    EXPECT_EQ (final.documentRevision, 1 + kThreads * kChangesPerThread);
    EXPECT_EQ (final.settingsRevision, 1 + kThreads * kChangesPerThread);
    EXPECT_EQ (final.settingsDigest, settingsDigest (final.settings));
}
