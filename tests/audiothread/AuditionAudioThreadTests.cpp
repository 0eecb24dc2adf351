// The audition and the preview metronome inside the whole audio callback: while another thread installs,
// stops and replaces auditions and republishes the click track, the audio thread allocates, frees, locks
// and waits for nothing.
#include "ThreadActivity.h"

#include "processor/PlaybackFixtures.h"
#include "timeline/ClickTrack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;
constexpr int kBlocks = 10000;
constexpr int kChurnRounds = 50;
// A loaded machine may keep the audio thread off the core while an audition is installed: the churn goes on,
// up to this many rounds, until one block has played an audition.
constexpr int kMostChurnRounds = 20000;
// Shared by the snapshot and the click tracks, so they are published under the same revision.
constexpr juce::int64 kSnapshotRevision = 7;

// Makes one entry per bar, counted from 1: four bars give (1, 1) to (4, 1).
ClickTrack beatClicks (const ProjectTimeline& timeline)
{
    std::vector<ClickBarEntry> bars;
    for (int bar = 1; bar <= timeline.totalBars; ++bar)
        bars.emplace_back (bar, 1);
    return buildClickTrack (timeline, bars);
}

// Cycles through four changes until told to stop. The round counter lets the audio loop see how
// much of this has overlapped with its blocks.
void churn (QuillbeatAudioProcessor& p, const ProjectTimeline& timeline, std::atomic<bool>& stop,
            std::atomic<int>& rounds)
{
    juce::AudioBuffer<float> bar (1, 20000);
    // 0.25 is exact in binary floating point, so the audio loop can recognise the audition with a
    // plain equality test.
    for (int i = 0; i < bar.getNumSamples (); ++i)
        bar.setSample (0, i, 0.25f);
    const auto clicks = beatClicks (timeline);
    for (int round = 0; !stop.load (); ++round)
    {
        switch (round % 4)
        {
        case 0:
            Access::installAudition (p, bar);
            break;
        case 1:
            Access::setAuditionPending (p, true);
            break;
        case 2:
            p.stopAudition ();
            break;
        default:
            Access::publishClickTrack (p, clicks, kSnapshotRevision);
            break;
        }
        ++rounds;
        // With this pause, 50 rounds take at least 10 ms and 20000 rounds at least 4 s.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}
} // namespace

TEST (AuditionOnTheAudioThread, BlocksStayQuietWhileAuditionsAndClickTracksChange)
{
    auto processor = makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    ScriptedPlayHead head;
    processor->setPlayHead (&head);
    processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
    const auto timeline = plainTimeline (4);
    Access::publishSnapshot (*processor, snapshotOf (timeline, kSnapshotRevision));
    ASSERT_TRUE (openOutput (*processor, writeCueWav ("audition-cue.wav", timeline.totalSamples), kPlaybackRate, 6));
    processor->setPreviewMetronome (true);
    Access::publishClickTrack (*processor, beatClicks (timeline), kSnapshotRevision);

    HostBlock block;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    ThreadActivity activity;
    int audible = 0;
    int auditioned = 0;
    std::thread message ([&] { churn (*processor, timeline, stop, rounds); });
    std::thread audio (
        [&]
        {
            // One block runs before counting starts, so work done only in the first callback is
            // not counted.
            head.info = hostAt (0, true);
            block.run (*processor);

            const ScopedActivityCount scope;
            // Ends only when 10000 blocks and 50 rounds are done and either an audition was heard
            // or 20000 rounds have passed.
            for (int k = 0;
                 k < kBlocks || rounds.load () < kChurnRounds || (auditioned == 0 && rounds.load () < kMostChurnRounds);
                 ++k)
            {
                // The position returns to 0 every 700 blocks, and the flag is false at k = 0, 5,
                // 10 and so on, so the callback also meets jumps and flag changes.
                head.info = hostAt (static_cast<juce::int64> (k % 700) * kPlaybackBlock, k % 5 != 0);
                block.run (*processor);
                audible += !block.isSilent ();
                auditioned += block.audio.getSample (0, 0) == 0.25f; // the audition's constant bar
            }
            activity = scope.counted ();
        });
    // The audio thread is joined first because its loop waits for rounds to rise; stopping the
    // churn earlier could leave it running forever.
    audio.join ();
    stop = true;
    message.join ();
    processor->setPreviewMetronome (false);

    EXPECT_TRUE (activity.isQuiet ()) << "allocations " << activity.allocations << " frees " << activity.frees
                                      << " locks " << activity.locks << " waits " << activity.waits;
    EXPECT_GE (rounds.load (), kChurnRounds);
    // A block starting with 0.25 is not silent and counts in both totals, so a larger audible
    // count means that some sounding block began with another sample.
    EXPECT_GT (audible, auditioned) << "the cue track played between auditions";
    EXPECT_GT (auditioned, 0) << "auditions played";
    // The play head is destroyed before the processor, being declared after it, so the processor
    // must let go of the pointer here.
    processor->setPlayHead (nullptr);
}
