// The background cue-plan analysis on the real speech pack: bursts fold into one follow-up, stale results
// are replaced, and the click track is heard only for the timeline and rate it was built for.
#include "GenerationFixture.h"

#include "common/UserPrefs.h"

namespace quillbeat::testing
{
namespace
{
// Setup ends only when the first analysis is published, so any revision a test sees afterwards
// comes from its own changes.
class CuePlanAnalysis : public ProcessorFixture
{
protected:
    void SetUp () override
    {
        ProcessorFixture::SetUp ();
        prepareWithSong (6, 48000.0);
        ASSERT_TRUE (settled ());
    }

    // Nothing in flight and the published analysis is the current one.
    bool settled ()
    {
        return pumpUntil (
            [this]
            {
                if (Access::analysisInFlight (p ()))
                    return false;
                // ensureCuePlanAnalysis starts a new analysis only if the published one is out of
                // date, and that moves the counter. An unchanged counter therefore means nothing
                // was left to do; a changed one makes the next poll wait for the new run.
                const auto before = Access::analysisCounter (p ());
                // Held around the ensure call, which works on the processor's shared state.
                const juce::ScopedLock sl (Access::stateLock (p ()));
                Access::ensureCuePlanAnalysis (p ());
                return Access::analysisCounter (p ()) == before;
            });
    }

    // The samples of the beat clicks of bar 1 (4/4 at 120 BPM: a beat is 24,000 samples).
    juce::AudioBuffer<float> clicksOfFirstBar ()
    {
        juce::AudioBuffer<float> block (2, 96000);
        // The clicks are mixed into what the block already holds, and a new buffer's contents are
        // undefined.
        block.clear ();
        const auto start = Access::timeline (p ()).sampleAt (1, 1.0);
        Access::mixClickBlock (p (), block, start);
        return block;
    }
};

// Looks at the 1200 samples from the given one onwards, 25 ms at 48000 Hz, and not at those before
// it.
float peakNear (const juce::AudioBuffer<float>& block, int sample)
{
    return block.getMagnitude (0, sample, 1200);
}
} // namespace

TEST_F (CuePlanAnalysis, ABurstOfChangesGivesOneFollowUpAnalysisOfTheLastState)
{
    const auto revision = Access::barPlanRevision (p ());
    p ().setAnnounceRateStep (1);
    p ().setAnnounceRateStep (2);
    p ().setAnnounceRateStep (3);
    ASSERT_TRUE (settled ());

    // The first change may start an analysis at once; the other two arrive while it runs and share
    // one follow-up. Three changes thus publish at most two results.
    EXPECT_LE (Access::barPlanRevision (p ()) - revision, 2);
    const auto rows = Access::barPlanRows (p ());
    ASSERT_FALSE (rows.empty ());
    for (const auto& row : rows)
        EXPECT_EQ (row.globalRateStep, 3) << row.bar;

    // A caller that already knows the current revision is spared the rows; one with an older
    // revision gets them in full.
    const auto known = p ().getSettingsPanelStatus (Access::barPlanRevision (p ()), true);
    EXPECT_FALSE (known.barPlanRowsIncluded);
    EXPECT_TRUE (known.barPlanRows.empty ());
    EXPECT_EQ (p ().getSettingsPanelStatus (revision, true).barPlanRows.size (), rows.size ());
}

TEST_F (CuePlanAnalysis, AResultForAReplacedTimelineIsDroppedAndAnalysedAgain)
{
    Access::scheduleCuePlanAnalysis (p ());
    ASSERT_TRUE (Access::analysisInFlight (p ()));
    adopt (9, 48000.0); // the running analysis is now stale
    ASSERT_TRUE (settled ());
    const auto rows = Access::barPlanRows (p ());
    ASSERT_FALSE (rows.empty ());
    // The last row is bar 9 of the new timeline, where the dropped result would have ended at bar
    // 6.
    EXPECT_EQ (rows.back ().bar, 9);
    EXPECT_TRUE (Access::hasClickTrack (p ()));

    const auto revision = Access::barPlanRevision (p ());
    // Held through the checks so that no analysis can publish between the reset and the look at
    // what it left.
    const juce::ScopedLock sl (Access::stateLock (p ()));
    Access::resetSessionState (p ());
    EXPECT_TRUE (Access::barPlanRows (p ()).empty ());
    // Emptying the rows raises the revision as well, otherwise a reader holding the old number
    // would keep showing them.
    EXPECT_GT (Access::barPlanRevision (p ()), revision);
    EXPECT_FALSE (Access::hasClickTrack (p ()));
    EXPECT_FALSE (Access::analysisInFlight (p ()));
}

TEST_F (CuePlanAnalysis, ClicksSitOnTheBeatsOnlyWithTheMetronomeOnAndMatchingRate)
{
    p ().setPreviewMetronome (false);
    EXPECT_EQ (clicksOfFirstBar ().getMagnitude (0, 0, 96000), 0.0f);

    p ().setPreviewMetronome (true);
    EXPECT_TRUE (UserPrefs::instance ().previewMetronome.load ());
    const auto block = clicksOfFirstBar ();
    const float beats[] = {peakNear (block, 0), peakNear (block, 24000), peakNear (block, 48000),
                           peakNear (block, 72000)};
    for (const auto level : beats)
    {
        EXPECT_GT (level, 0.0f);
        EXPECT_LE (level, 0.96f);
    }
    // The first beat of the bar is accented.
    EXPECT_GT (beats[0], beats[1]);
    // Covers samples 3000 to 22999, after the first click has died away and before the second at
    // 24000.
    EXPECT_EQ (block.getMagnitude (0, 3000, 20000), 0.0f); // nothing between the beats
    // Both channels carry the clicks at the same level.
    EXPECT_EQ (block.getMagnitude (1, 0, 96000), block.getMagnitude (0, 0, 96000));

    // An engine at another rate hears no clicks.
    Access::prepare (p (), 44100.0);
    EXPECT_EQ (clicksOfFirstBar ().getMagnitude (0, 0, 96000), 0.0f);
    // The metronome switch lives in the shared user preferences, so it is put back for the tests
    // that follow.
    p ().setPreviewMetronome (false);
}

TEST_F (CuePlanAnalysis, PlannedCuesCarryTheOverrides)
{
    BarCueOverride edit;
    edit.bar = 2;
    edit.muteBar = true;
    ASSERT_EQ (Access::applyCueOverrideEdit (p (), edit), "");
    bool found = false;
    // A muted cue stays in the plan and is only disabled. If it were missing altogether, found
    // would stay false and the test would fail.
    for (const auto& cue : Access::buildPlannedCues (p ()))
        if (cue.bar == 2 && cue.kind == CueKind::Bar)
            found = !cue.enabled;
    EXPECT_TRUE (found);

    p ().setPreviewMuted (true);
    EXPECT_TRUE (status ().previewMuted);
    p ().setPreviewMuted (false);
    EXPECT_FALSE (status ().previewMuted);
}
} // namespace quillbeat::testing
