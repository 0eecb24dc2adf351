/*
 * Exercises how a processor reserves an export slot, fills it with a rendered track, withdraws
 * that track and clears it. Most tests bring the fixture's processor to a known state, disturb it
 * with a new timeline, another sample rate or a clear, and then compare its status, its player and
 * the files on disk. A slot is a numbered folder, and an owner mark inside it tells whose it is,
 * so several processors can share one export root. Status changes can arrive through messages,
 * hence the pumping before checks.
 */
#include "common/UiTexts.h"
#include "processor/CueSlotOwnerMark.h"
#include "processor/GenerationFixture.h"

#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
class SessionClearing : public ProcessorFixture
{
};

juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory ().createDirectory ();
    file.replaceWithText (text);
    return file;
}
} // namespace

TEST_F (SessionClearing, TheNextSlotIsTheSmallestFreeOneAndIsMarkedAsOurs)
{
    // An empty folder is enough to make slot 1 taken, and slot 3 holds a track, so 2 is the first
    // free number. Reserving it must not put our mark on slot 1.
    cueSlotFolder (1).createDirectory ();
    writeFile (cueSlotWavPath (3), "three");
    EXPECT_EQ (Access::ensureCueSlot (p ()), 2);
    EXPECT_TRUE (isSlotOwnedBy (cueSlotFolder (2), Access::cueSlotOwnerId (p ())));
    EXPECT_FALSE (isSlotOwnedBy (cueSlotFolder (1), Access::cueSlotOwnerId (p ())));
    EXPECT_EQ (Access::slotOutputWavPath (p ()), cueSlotWavPath (2));
}

TEST_F (SessionClearing, TwoProcessorsReservingAtOnceGetDifferentSlots)
{
    for (int round = 0; round < 5; ++round)
    {
        // Each round starts without any slots, so both threads compete for the same first number;
        // the race is repeated because a single run may not overlap.
        cueExportRoot ().deleteRecursively ();
        QuillbeatAudioProcessor a, b;
        int slotA = 0, slotB = 0;
        std::thread first ([&] { slotA = Access::ensureCueSlot (a); });
        std::thread second ([&] { slotB = Access::ensureCueSlot (b); });
        first.join ();
        second.join ();
        EXPECT_NE (slotA, slotB);
        EXPECT_TRUE (isSlotOwnedBy (cueSlotFolder (slotA), Access::cueSlotOwnerId (a)));
        EXPECT_TRUE (isSlotOwnedBy (cueSlotFolder (slotB), Access::cueSlotOwnerId (b)));
    }
}

TEST_F (SessionClearing, AdoptingPublishesASnapshotAndCountsTheTimeline)
{
    const auto before = Access::timelineRevision (p ());
    adopt (12, 44100.0);
    EXPECT_EQ (Access::timelineRevision (p ()), before + 1);
    const auto s = status ();
    EXPECT_TRUE (s.hasTimeline);
    EXPECT_EQ (s.totalBars, 12);
    EXPECT_EQ (s.timeSigChangeCount, 1);
    EXPECT_FALSE (s.timelineSummary.isEmpty ());

    const auto snapshot = Access::takePlayback (p ());
    ASSERT_NE (snapshot, nullptr);
    // The snapshot carries the same revision as the processor, which ties it to the timeline just
    // adopted.
    EXPECT_EQ (snapshot->timelineRevision, before + 1);
    EXPECT_EQ (snapshot->timeline.totalBars, 12);
    EXPECT_TRUE (snapshot->timeline.hasCurrentLookupIndex ());
}

TEST_F (SessionClearing, AnEngineAtAnotherRateWithdrawsTheOutputUntilTheRateIsBack)
{
    prepareWithSong (6, 48000.0);
    ASSERT_TRUE (generateToReady ());
    const auto wav = cueSlotWavPath (1);
    ASSERT_TRUE (wav.existsAsFile ());

    p ().prepareToPlay (44100.0, 512);
    // The result of the wait is not checked here; if it times out, the expectation on rateMismatch
    // below reports it.
    pumpUntil ([this] { return status ().rateMismatch; }, 5000);
    auto s = status ();
    EXPECT_TRUE (s.rateMismatch);
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
    // The state falls back to Recorded, not Idle, because the timeline is still there. The WAV
    // also stays on disk, so returning to 48000 brings the output back without another generation.
    EXPECT_EQ (s.sessionState, SessionState::Recorded);
    EXPECT_EQ (s.statusText, "Sample rate differs from the timeline. Restore the original rate or import MIDI again.");
    EXPECT_TRUE (wav.existsAsFile ());

    p ().startSpeechGeneration (); // starts nothing at the wrong rate
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);

    p ().prepareToPlay (48000.0, 512);
    ASSERT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready && status ().hasWaveform; }));
    s = status ();
    EXPECT_FALSE (s.rateMismatch);
    EXPECT_TRUE (s.outputAvailable);
    EXPECT_TRUE (Access::player (p ()).isOutputReady ());
    EXPECT_EQ (s.outputPath, wav.getFullPathName ());
    EXPECT_EQ (s.statusText, textGenerationCompletePressPlay ());
}

TEST_F (SessionClearing, AdoptingWhileReadyWithdrawsTheOutput)
{
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    // The rendered track belongs to the previous timeline, so a new one must take it out of the
    // player and out of the status.
    adopt (8);
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
    EXPECT_TRUE (status ().outputPath.isEmpty ());
}

TEST_F (SessionClearing, ClearEmptiesOurSlotAndLeavesEverythingElse)
{
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    // Two bystanders: a track in another slot and a loose file in the export root. Clearing may
    // touch neither.
    const auto other = writeFile (cueSlotWavPath (7), "another project's track");
    const auto unrelated = writeFile (cueExportRoot ().getChildFile ("notes.txt"), "mine");

    p ().clearSession ();
    EXPECT_TRUE (logHas ("Session cleared"));
    EXPECT_FALSE (cueSlotWavPath (1).exists ());
    EXPECT_EQ (cueSlotFolder (1).getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (other.existsAsFile ());
    EXPECT_TRUE (unrelated.existsAsFile ());

    const auto s = status ();
    EXPECT_EQ (s.sessionState, SessionState::Idle);
    EXPECT_EQ (s.statusText, textExportMidiAdvice ());
    EXPECT_FALSE (s.hasTimeline);
    EXPECT_TRUE (s.outputPath.isEmpty ());
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
    // Slot id 0 means that no slot is held.
    EXPECT_EQ (Access::cueSlotId (p ()), 0);
}

TEST_F (SessionClearing, ClearDuringAPassDropsItsResult)
{
    prepareWithSong (24);
    p ().startSpeechGeneration ();
    // Clearing comes right after the start, with no messages pumped between. The later wait and
    // pump give a late result the chance to arrive, and it must leave neither a state nor a file
    // behind.
    p ().clearSession ();
    ASSERT_TRUE (waitUntilSettled ());
    pumpFor (50);
    EXPECT_EQ (status ().sessionState, SessionState::Idle);
    EXPECT_FALSE (cueSlotWavPath (1).exists ());
    EXPECT_TRUE (renderFilesIn (cueSlotFolder (1)).isEmpty ());
}

TEST_F (SessionClearing, AForeignSlotIsNeitherPlayedNorDeletedNorOverwritten)
{
    const auto foreign = writeFile (cueSlotWavPath (1), "another project's track");
    // The mark on disk differs from the one restored below, so the saved slot number alone must
    // not give access to the folder.
    ASSERT_TRUE (writeSlotOwnerMark (cueSlotFolder (1), "0123456789abcdef0123456789abcdef"));
    prepareWithSong ();

    // As a saved project restores it: slot 1 with a mark of its own and the WAV as the output.
    Access::restoreCueSlot (p (), 1, "fedcba9876543210fedcba9876543210");
    {
        const juce::ScopedLock sl (Access::stateLock (p ()));
        Access::status (p ()).outputPath = foreign.getFullPathName ();
    }
    Access::loadGeneratedOutputAsync (p ());
    pumpFor (50);
    // Loading refuses the track and also forgets the path and the slot, so the next generation
    // reserves a new one; 1 is taken, which makes it slot 2.
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
    EXPECT_TRUE (status ().outputPath.isEmpty ());
    EXPECT_EQ (Access::cueSlotId (p ()), 0);

    ASSERT_TRUE (generateToReady ());
    EXPECT_EQ (status ().outputPath, cueSlotWavPath (2).getFullPathName ());
    EXPECT_EQ (foreign.loadFileAsString (), "another project's track");

    {
        const juce::ScopedLock sl (Access::stateLock (p ()));
        // Forces the foreign slot back in as if it were held. clearSession must therefore look at
        // the mark on disk and not rely on the stored number.
        Access::cueSlotId (p ()) = 1;
        Access::status (p ()).outputPath = foreign.getFullPathName ();
    }
    p ().clearSession ();
    EXPECT_EQ (foreign.loadFileAsString (), "another project's track");
}

// An older project's slot has no mark: its track is played, but the folder is neither marked nor written.
TEST_F (SessionClearing, AnOlderProjectWithoutAMarkPlaysItsUnmarkedSlotAndRendersIntoANewOne)
{
    writeFile (cueSlotWavPath (4), "old track");
    Access::restoreCueSlot (p (), 4, {});
    EXPECT_FALSE (hasSlotOwnerMark (cueSlotFolder (4)));
    EXPECT_EQ (Access::cueSlotId (p ()), 4);
    // Slot 4 may be played from but not written to, so reserving a slot for output has to give
    // another number.
    EXPECT_NE (Access::ensureCueSlot (p ()), 4);
    EXPECT_FALSE (hasSlotOwnerMark (cueSlotFolder (4)));
    EXPECT_EQ (cueSlotWavPath (4).loadFileAsString (), "old track");
}

TEST (CueSlotOwnerMark, AMarkIsNeverWrittenOverOrReadThroughALink)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("slot");
    // The folder has a fixed name in the temporary directory, so leftovers of an earlier run would
    // make the first write fail.
    folder.deleteRecursively ();
    folder.createDirectory ();
    EXPECT_TRUE (writeSlotOwnerMark (folder, "a"));
    EXPECT_FALSE (writeSlotOwnerMark (folder, "b"));
    EXPECT_TRUE (isSlotOwnedBy (folder, "a"));
    EXPECT_FALSE (isSlotOwnedBy (folder, "b"));
    // An empty id owns nothing, even where a mark exists.
    EXPECT_FALSE (isSlotOwnedBy (folder, {}));

    const auto linked = folder.getSiblingFile ("linked");
    linked.deleteRecursively ();
    linked.createDirectory ();
    const auto target = folder.getSiblingFile ("target-mark");
    target.replaceWithText ("c");
    // The link's target holds "c", so following it would make the ownership check succeed and a
    // write would change a file outside the slot.
    ASSERT_TRUE (target.createSymbolicLink (linked.getChildFile (kCueSlotOwnerFileName), true));
    EXPECT_FALSE (isSlotOwnedBy (linked, "c"));
    EXPECT_FALSE (writeSlotOwnerMark (linked, "d"));
    EXPECT_EQ (target.loadFileAsString (), "c");
}
