// The whole audio callback, block after block, while another thread republishes the playback snapshot,
// seeks and toggles the transport: the audio thread allocates, frees, locks and waits for nothing, and
// (in the ThreadSanitizer build) shares nothing with the other thread outside atomics, try-locks and the slot.
#include "ThreadActivity.h"

#include "processor/PlaybackFixtures.h"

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

// The host's play-head for block k: plays through the song, stops now and then, and loops back.
juce::AudioPlayHead::PositionInfo hostForBlock (int k)
{
    const auto inLoop = k % 600;
    const auto sample = static_cast<juce::int64> (inLoop) * kPlaybackBlock;
    return hostAt (sample, inLoop < 560);
}

// The message thread's side: what the editor and the session's refresh do while the song plays.
void churn (QuillbeatAudioProcessor& p, const ProjectTimeline& timeline, std::atomic<bool>& stop,
            std::atomic<int>& rounds)
{
    juce::Random random (21);
    for (juce::int64 revision = 1; !stop.load (); ++revision)
    {
        Access::publishSnapshot (p, snapshotOf (timeline, revision));
        p.seekOutputToFraction (random.nextFloat ());
        if (revision % 7 == 0)
            p.togglePlayback ();
        ++rounds;
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}
} // namespace

constexpr int kMaxBlocks = 1000000;

TEST (ProcessBlockOnTheAudioThread, TenThousandBlocksAreQuietWhileAnotherThreadChurnsTheSession)
{
    const struct
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
    } cases[] = {
        {"plug-in at the host's play-head", juce::AudioProcessor::wrapperType_VST3},
        {"standalone transport", juce::AudioProcessor::wrapperType_Standalone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessorOfWrapper (c.wrapper);
        ScriptedPlayHead head;
        processor->setPlayHead (&head);
        processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
        const auto timeline = plainTimeline (4);
        Access::publishSnapshot (*processor, snapshotOf (timeline));
        ASSERT_TRUE (openOutput (*processor, writeCueWav ("quiet-cue.wav", timeline.totalSamples), kPlaybackRate, 6));
        processor->togglePlayback ();

        HostBlock block;
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        ThreadActivity activity;
        int audible = 0;
        int midiBlocks = 0;
        std::thread message ([&] { churn (*processor, timeline, stop, rounds); });
        std::thread audio (
            [&]
            {
                // One block before counting: the first call of a few framework functions sets up statics.
                head.info = hostForBlock (0);
                block.run (*processor);

                const ScopedActivityCount scope;
                // At least kBlocks blocks, and on until the other thread has churned for a while, a block
                // played a cue and (in a plug-in) one of its toggles got through: on a loaded machine its few
                // toggles can all meet a busy slot, and the standalone can sit stopped by its toggles for as
                // long as the other thread is not scheduled.
                const bool wantsMidi = c.wrapper != juce::AudioProcessor::wrapperType_Standalone;
                const auto waiting = [&] { return audible == 0 || (wantsMidi && midiBlocks == 0); };
                for (int k = 0; k < kBlocks || rounds.load () < kChurnRounds || (waiting () && k < kMaxBlocks); ++k)
                {
                    head.info = hostForBlock (k);
                    block.run (*processor);
                    audible += !block.isSilent ();
                    midiBlocks += !block.midi.isEmpty ();
                }
                activity = scope.counted ();
            });
        audio.join ();
        stop = true;
        message.join ();

        EXPECT_TRUE (activity.isQuiet ()) << "allocations " << activity.allocations << " frees " << activity.frees
                                          << " locks " << activity.locks << " waits " << activity.waits;
        EXPECT_GE (rounds.load (), kChurnRounds) << "the other thread churned while the blocks ran";
        EXPECT_GT (audible, 0) << "the blocks played cues";
        if (c.wrapper != juce::AudioProcessor::wrapperType_Standalone)
        {
            EXPECT_GT (midiBlocks, 0) << "the toggles reached the host";
        }
        processor->setPlayHead (nullptr);
    }
}
