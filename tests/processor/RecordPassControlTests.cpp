// The recording pass around the capture: the processor alone never begins one, whatever the host plays;
// a pass driven into the capture by hand goes through the hand-overs once each, finishes into the timeline
// or fails back to the right state, and a MIDI import throws it away.
#include "processor/PlaybackFixtures.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/UiTexts.h"
#include "processor/automation/JsonDigest.h"
#include "processor/automation/TimelineDigest.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;

// Counts log lines, not occurrences: `contains` adds 0 or 1 per line, so a line holding the text
// twice still counts once. The log is one instance shared by the whole process and also holds
// lines of earlier tests, so callers take a count first and compare against it.
int logLinesContaining (const juce::String& text)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (DiagnosticLog::instance ().joined ()))
        count += line.contains (text);
    return count;
}

// Runs every message posted so far.
void drainMessages ()
{
    // The posted message works as a marker: it queues behind those already posted, so once it has
    // run they have run too. Messages that those post in turn land behind the marker and may still
    // be waiting. The flag is shared with the lambda, so it stays valid even if the message runs
    // after this function has returned.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    dispatchMessagesUntil ([done] { return done->load (); });
}

// One processor wrapped as VST3 with a play head the test writes. The four-bar snapshot goes to
// the playback side only: the processor's own timeline still has no bars, and the tests of failed
// and aborted passes rely on that when they expect totalBars 0.
struct PluginSession
{
    PluginSession ()
    {
        processor->setPlayHead (&head);
        processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
        Access::publishSnapshot (*processor, snapshotOf (plainTimeline (4)));
    }
    // Members are destroyed in reverse order, so `head` goes before `processor`. Detaching it here
    // keeps the processor from holding a pointer to a play head that no longer exists.
    ~PluginSession () { processor->setPlayHead (nullptr); }

    // Runs one block per position, all in a single visit to the audio thread. Messages the blocks
    // post are left for drainMessages, so a test can act between the hand-over and its handling.
    void blocksOnAudioThread (const std::vector<juce::AudioPlayHead::PositionInfo>& positions)
    {
        onAudioThread (
            [&]
            {
                for (const auto& position : positions)
                {
                    // The position must be in place before the block runs, since the processor
                    // asks its play head during the block.
                    head.info = position;
                    block.run (*processor);
                }
            });
    }

    SessionState state ()
    {
        ProcessorStatusSnapshot status;
        status = processor->takeEditorSnapshot ().status;
        return status.sessionState;
    }

    juce::String statusText ()
    {
        ProcessorStatusSnapshot status;
        status = processor->takeEditorSnapshot ().status;
        return status.statusText;
    }

    // Feeds the capture directly, as if it had been allowed to begin a pass: a 4/4 song of four bars at
    // 120 BPM played from its start.
    void playPassIntoCapture ()
    {
        const juce::ScopedLock cl (Access::captureLock (*processor));
        auto& capture = Access::capture (*processor);
        // Positions step by one block and stay below 4 * kBarSamples, so the last one fed is 4 *
        // kBarSamples - kPlaybackBlock. The test of a finished pass expects exactly that as the
        // length of its timeline.
        for (juce::int64 s = 0; s < 4 * kBarSamples; s += kPlaybackBlock)
            captureHostPosition (capture, hostAt (s), kPlaybackRate, true);
    }

    // Marks a pass as running without feeding it a single position. It has a usable rate but
    // nothing captured, which is how the failure test gets a pass that cannot be finished into a
    // timeline.
    void beginEmptyPass ()
    {
        const juce::ScopedLock cl (Access::captureLock (*processor));
        auto& capture = Access::capture (*processor);
        capture.active = true;
        capture.sampleRate = kPlaybackRate;
    }

    std::unique_ptr<QuillbeatAudioProcessor> processor =
        makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    ScriptedPlayHead head;
    HostBlock block;
};
} // namespace

TEST (RecordPassControl, AThousandPlayAndStopBlocksNeverShowRecording)
{
    PluginSession session;
    const auto activeLinesBefore = logLinesContaining ("RecordPass active");

    std::vector<juce::AudioPlayHead::PositionInfo> positions;
    for (int k = 0; k < 1000; ++k)
    {
        // Forty blocks of play from the song's start, then ten stopped, again and again.
        const auto inCycle = k % 50;
        // With k = 45, inCycle is 45 and the block is a stopped one; with k = 50 it is 0 again, so
        // the host jumps back to the start and plays.
        positions.push_back (hostAt (static_cast<juce::int64> (inCycle) * kPlaybackBlock, inCycle < 40));
    }
    bool everRecording = false;
    // Each round runs one whole cycle of fifty blocks, twenty rounds in all. The state is looked
    // at only after the ten stopped blocks, when a short pass could already be over; the log count
    // further down would still show such a pass.
    for (size_t from = 0; from < positions.size (); from += 50)
    {
        session.blocksOnAudioThread ({positions.begin () + (long)from, positions.begin () + (long)from + 50});
        drainMessages ();
        everRecording = everRecording || session.state () == SessionState::RecordingActive ||
                        session.state () == SessionState::RecordingArmed ||
                        Access::recordPassActive (*session.processor);
    }
    EXPECT_FALSE (everRecording);
    EXPECT_FALSE (Access::capture (*session.processor).active);
    EXPECT_FALSE (Access::capture (*session.processor).finished);
    EXPECT_EQ (logLinesContaining ("RecordPass active"), activeLinesBefore);
    EXPECT_EQ (session.statusText (), textExportMidiAdvice ());
}

TEST (RecordPassControl, ADrivenPassIsArmedOnceAndFinishesIntoTheTimeline)
{
    PluginSession session;
    // Three baselines are taken before the pass, because the log is shared and the revision need
    // not start at zero.
    const auto armedBefore = logLinesContaining ("RecordPass active engine=");
    const auto okBefore = logLinesContaining ("[record] pass ok engine=");
    const auto revisionBefore = Access::timelineRevision (*session.processor);

    session.playPassIntoCapture ();
    ASSERT_TRUE (Access::capture (*session.processor).active);

    // Blocks that see the active pass hand it over once.
    session.blocksOnAudioThread ({hostAt (4 * kBarSamples - kPlaybackBlock), hostAt (4 * kBarSamples - 1)});
    // The audio blocks only post the hand-over; the session state changes when the message runs,
    // so the checks have to come after this.
    drainMessages ();
    EXPECT_EQ (session.state (), SessionState::RecordingActive);
    EXPECT_EQ (session.statusText (), textRecording ());
    EXPECT_EQ (logLinesContaining ("RecordPass active engine="), armedBefore + 1);
    EXPECT_TRUE (Access::recordPassActive (*session.processor));

    // The host stops: the block ends the pass, and many blocks that see it finished post one completion.
    std::vector<juce::AudioPlayHead::PositionInfo> stopped (20, hostAt (4 * kBarSamples, false));
    session.blocksOnAudioThread (stopped);
    drainMessages ();
    EXPECT_EQ (logLinesContaining ("[record] pass ok engine="), okBefore + 1);
    const auto& timeline = Access::timeline (*session.processor);
    // The length is one block short of four full bars, yet the fourth bar still counts. The block
    // played at 4 * kBarSamples - 1 does not lengthen the timeline.
    EXPECT_EQ (timeline.totalBars, 4);
    EXPECT_EQ (timeline.totalSamples, 4 * kBarSamples - kPlaybackBlock) << "up to the last sample the pass saw";
    EXPECT_GT (timeline.recordedAtMs, 0);
    EXPECT_GT (Access::timelineRevision (*session.processor), revisionBefore);
    const auto document = session.processor->getDocumentSnapshot ();
    // The digest is computed afresh from the finished timeline and its written form, so a document
    // still describing the earlier state would not match.
    EXPECT_EQ (document.timelineDigest,
               timelineDigest (timeline, computeSettingsDigest (writeRecordedTimeline (timeline))));
    EXPECT_EQ (document.projectTimeline->totalSamples, timeline.totalSamples);
    EXPECT_FALSE (Access::capture (*session.processor).active);
    EXPECT_FALSE (Access::capture (*session.processor).finished);
    EXPECT_FALSE (Access::recordPassActive (*session.processor));
}

TEST (RecordPassControl, AFailedPassKeepsTheTimelineAndSaysWhatToDoNext)
{
    // The two cases differ only in whether a timeline existed before the pass: without one the
    // session returns to Idle and its usual advice, with one it shows an error while the old
    // timeline stays.
    const struct
    {
        const char* name;
        bool hadTimeline;
        SessionState state;
        juce::String text;
    } cases[] = {
        {"a first pass", false, SessionState::Idle, textExportMidiAdvice ()},
        {"a pass after a usable timeline", true, SessionState::Error, textRecordingFailed ()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginSession session;
        if (c.hadTimeline)
        {
            RecordedTimeline timeline;
            // Only the ProjectTimeline part is assigned; the fields RecordedTimeline adds keep
            // their defaults.
            static_cast<ProjectTimeline&> (timeline) = plainTimeline (3);
            Access::setTimeline (*session.processor, timeline);
        }
        const auto failedBefore = logLinesContaining ("[record] pass fail engine=");
        const auto finalizeBefore = logLinesContaining ("[record] finalizeTimeline failed");

        session.beginEmptyPass (); // a pass that saw no bar at all
        std::vector<juce::AudioPlayHead::PositionInfo> blocks{hostAt (0)};
        // The first block sees the pass active, the next thirty see the host stopped. Many blocks
        // can notice the ended pass, but the failure must be logged just once.
        blocks.insert (blocks.end (), 30, hostAt (kPlaybackBlock, false));
        session.blocksOnAudioThread (blocks);
        drainMessages ();

        EXPECT_EQ (logLinesContaining ("[record] pass fail engine="), failedBefore + 1);
        EXPECT_EQ (logLinesContaining ("[record] finalizeTimeline failed"), finalizeBefore + 1);
        EXPECT_EQ (session.state (), c.state);
        EXPECT_EQ (session.statusText (), c.text);
        EXPECT_EQ (Access::timeline (*session.processor).totalBars, c.hadTimeline ? 3 : 0);
    }
}

TEST (RecordPassControl, AMidiImportThrowsAwayARunningPassOnce)
{
    PluginSession session;
    const auto abortsBefore = logLinesContaining ("[import] Aborting active recording pass for MIDI import");
    session.playPassIntoCapture ();
    // No messages are drained here on purpose: the arm this block posts is still queued when the
    // import aborts the pass.
    session.blocksOnAudioThread ({hostAt (4 * kBarSamples - kPlaybackBlock)});

    Access::abortRecordPassForMidiImport (*session.processor);
    // The second call finds no pass to abort, so it must not add another log line.
    Access::abortRecordPassForMidiImport (*session.processor);
    EXPECT_EQ (logLinesContaining ("[import] Aborting active recording pass for MIDI import"), abortsBefore + 1);
    EXPECT_FALSE (Access::capture (*session.processor).active);
    EXPECT_FALSE (Access::recordPassActive (*session.processor));

    // The posted arm finds nothing; the stopped host ends nothing; no timeline is left behind.
    const auto okBefore = logLinesContaining ("[record] pass ok");
    session.blocksOnAudioThread ({hostAt (4 * kBarSamples, false)});
    // Now the arm left over from before the abort gets its turn, and it must not bring the
    // recording state back.
    drainMessages ();
    EXPECT_EQ (logLinesContaining ("[record] pass ok"), okBefore);
    EXPECT_EQ (Access::timeline (*session.processor).totalBars, 0);
    EXPECT_NE (session.state (), SessionState::RecordingActive);
}
