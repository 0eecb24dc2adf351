/*
 * Runs automation jobs on a processor from start to report. A start names the document revision
 * its caller expects and gives back either a job number or an error with code, path, message and
 * retry hint. The job then runs in the background while the test pumps messages, and its report is
 * read by polling the progress under that same number. Cancelling uses the number too, and works
 * only while the job is current.
 */
#include "common/UiTexts.h"
#include "processor/GenerationFixture.h"

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
class AutomationJobs : public ProcessorFixture
{
protected:
    // Read afresh at each use, because edits move it and so can a start that first pushes a
    // pending change.
    int64_t revision () { return p ().getDocumentSnapshot ().documentRevision; }

    // The report a job left, as the bridge reads it from the job's progress: only for that job, once published.
    bool takeReport (int generation, juce::var& report)
    {
        // Number and report come from one progress value, so the report cannot belong to a later
        // job than the number that was checked.
        const auto progress = p ().getAutomationJobProgress ();
        if (progress.automationJobId != generation || !progress.automationJobResult.isObject ())
            return false;
        report = progress.automationJobResult;
        return true;
    }

    // The error must also carry the document's present revision, so a caller can retry with it. It
    // is compared at the time of this call, so check an error before changing the document again.
    void expectError (const ErrorInfo& e, const char* code, const char* path, const char* message, bool retryable)
    {
        EXPECT_EQ (e.code, code);
        EXPECT_EQ (e.path, path);
        EXPECT_EQ (e.message, message);
        EXPECT_EQ (e.retryable, retryable);
        EXPECT_EQ (e.observedDocumentRevision, revision ());
    }
};
} // namespace

TEST_F (AutomationJobs, StartRefusalsFollowTheTable)
{
    int generation = -1;
    ErrorInfo error;
    // The revision matches here, which leaves the absent timeline as the reason for the refusal.
    EXPECT_FALSE (p ().startAutomationJob (revision (), generation, error));
    EXPECT_EQ (error.code, "no_timeline");

    prepareWithSong (16);
    EXPECT_FALSE (p ().startAutomationJob (revision () + 1, generation, error));
    expectError (error, "revision_conflict", "$.expectedRevision", "Document changed before generation", true);

    ASSERT_TRUE (p ().startAutomationJob (revision (), generation, error));
    EXPECT_TRUE (error.code.isEmpty ());
    // The two refused starts before this one used up no job number.
    EXPECT_EQ (generation, 1);
    EXPECT_FALSE (p ().startAutomationJob (revision () - 1, generation, error));
    EXPECT_EQ (error.code, "revision_conflict"); // even while a pass runs
    // With a matching revision the running job is what refuses the start.
    EXPECT_FALSE (p ().startAutomationJob (revision (), generation, error));
    expectError (error, "busy", "$.documentId", "A generation is already active or the processor is closing", true);
    ASSERT_TRUE (waitUntilSettled ());

    p ().prepareToPlay (44100.0, 512);
    // The refusal below depends on the mismatch being known, so wait until the status reports it.
    pumpUntil ([this] { return status ().rateMismatch; }, 5000);
    EXPECT_FALSE (p ().startAutomationJob (revision (), generation, error));
    expectError (error, "render_unavailable", "$.documentId", "Generation could not start at the current engine rate",
                 false);
    EXPECT_EQ (status ().statusText, textSampleRateDiffers ());
}

TEST_F (AutomationJobs, AReportIsKeptForItsJobAndCopiedAsOftenAsAsked)
{
    prepareWithSong ();
    int generation = 0;
    ErrorInfo error;
    ASSERT_TRUE (p ().startAutomationJob (revision (), generation, error));
    juce::var report;
    // Asked right after the start, while the job has published nothing.
    EXPECT_FALSE (takeReport (generation, report));
    ASSERT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready; }));

    ASSERT_TRUE (takeReport (generation, report));
    EXPECT_EQ (report["artifact"]["sha256"].toString (), status ().artifactSha256);
    const auto progress = p ().getAutomationJobProgress ();
    EXPECT_EQ (progress.automationJobId, generation);
    // Only one pass has run, so the job, the counter and the last finished number all agree.
    EXPECT_EQ (progress.generationJobCounter, generation);
    EXPECT_EQ (progress.lastFinishedJobId, generation);
    EXPECT_FALSE (progress.generating);
    EXPECT_TRUE (progress.automationJobResult.isObject ());
    juce::var again;
    EXPECT_TRUE (takeReport (generation, again));
    // A number no job has had gets nothing, even though a report is there.
    EXPECT_FALSE (takeReport (generation + 1, again));

    // A pass not started by automation leaves the job's report alone.
    p ().setReadingMode (1);
    ASSERT_TRUE (generateToReady ());
    juce::var kept;
    ASSERT_TRUE (takeReport (generation, kept));
    // Still the first job's hash, although generateToReady has made another track since.
    EXPECT_EQ (kept["artifact"]["sha256"].toString (), report["artifact"]["sha256"].toString ());
}

TEST_F (AutomationJobs, AJobRendersTheDocumentAsPushedAtItsStart)
{
    prepareWithSong ();
    // Taken before the setting changes, so the start below is given the revision the caller last
    // saw.
    const auto asked = revision ();
    {
        // A processor change not yet pushed: the start pushes it and freezes the newer revision.
        const juce::ScopedLock sl (Access::stateLock (p ()));
        // Written straight into the settings, past setReadingMode, which is why the lock is taken
        // by hand and the document still has its old revision.
        Access::settings (p ()).barReadingMode = 1;
    }
    int generation = 0;
    ErrorInfo error;
    ASSERT_TRUE (p ().startAutomationJob (asked, generation, error));
    ASSERT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready; }));
    juce::var report;
    ASSERT_TRUE (takeReport (generation, report));
    // The job is accepted under the asked revision but reports the one it really rendered, one
    // higher.
    EXPECT_EQ (report["documentRevision"].toString (), juce::String (asked + 1));
    EXPECT_EQ (report["effectiveSettings"]["readingMode"].toString (), "military");
}

TEST_F (AutomationJobs, ACancelStopsThePassOnceAndASecondIsTooLate)
{
    // A long song, so that the pass is still under way when the cancel comes.
    prepareWithSong (200);
    int generation = 0;
    ErrorInfo error;
    ASSERT_TRUE (p ().startAutomationJob (revision (), generation, error));
    ASSERT_TRUE (pumpUntil ([this] { return !Access::generationActive (p ()); })); // the thread took it
    ASSERT_TRUE (p ().cancelAutomationJob (generation, error));
    EXPECT_TRUE (error.code.isEmpty ());
    // The state falls back as soon as the cancel returns, without waiting for the thread.
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_EQ (status ().statusText, textSettingsUpdated ());

    EXPECT_FALSE (p ().cancelAutomationJob (generation, error));
    expectError (error, "cancel_too_late", "$.jobId", "Generation has completed or is no longer current", false);

    ASSERT_TRUE (waitUntilSettled ());
    pumpFor (50);
    // A cancelled job still counts as finished once its thread has wound down, but it leaves
    // neither a track, nor render files, nor a report.
    EXPECT_EQ (Access::lastFinishedJobId (p ()), generation);
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_FALSE (cueSlotWavPath (1).exists ());
    EXPECT_TRUE (renderFilesIn (cueSlotFolder (1)).isEmpty ());
    juce::var report;
    EXPECT_FALSE (takeReport (generation, report));
}
