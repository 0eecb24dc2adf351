// Cue playback inside a plug-in: the block plays the cue WAV at the timeline sample the host's play-head
// stands for, sample for sample, across a loop jump; silence where the rules say so.
#include "processor/PlaybackFixtures.h"

#include "timeline/HostBarTracker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;

// A plug-in processor at 48 kHz, its snapshot published and the cue WAV open in its stream.
struct PluginPlayback
{
    // Offline is the default, and the tests that compare samples keep it. The engine rate affects
    // only prepareToPlay; timeline and cue stay at 48 kHz, so another value creates a mismatch on
    // purpose.
    explicit PluginPlayback (const ProjectTimeline& song, double engineRate = kPlaybackRate, bool offline = true)
        : timeline (song)
    {
        processor->setPlayHead (&head);
        processor->setNonRealtime (offline);
        processor->prepareToPlay (engineRate, kPlaybackBlock);
        Access::publishSnapshot (*processor, snapshotOf (timeline));
        file = writeCueWav ("plugin-cue.wav", timeline.totalSamples);
        // Read back from the disk because 16-bit storage rounds the generated floats, and the
        // comparison below is exact.
        cue = readCueWav (file);
        // Kept as a flag because a fatal assertion cannot stand in a constructor; each test
        // asserts it before playing.
        opened = openOutput (*processor, file);
    }

    // One block at the host sample, on the calling thread.
    void blockAt (juce::int64 hostSample, bool playing = true)
    {
        // The play-head must be set before the block runs, since the processor asks it for the
        // position from inside processBlock.
        head.info = hostAt (hostSample, playing);
        block.run (*processor);
    }

    // How many samples of the last block differ from the cue at the timeline sample, in any channel.
    int mismatchesAgainstCue (juce::int64 timelineSample) const
    {
        // Counts over both channels, so a fully wrong block of 512 samples gives 1024. The mono
        // cue is expected in each channel, and silence wherever the position lies outside it.
        int wrong = 0;
        for (int channel = 0; channel < block.audio.getNumChannels (); ++channel)
            for (int i = 0; i < block.audio.getNumSamples (); ++i)
            {
                const auto at = timelineSample + i;
                const auto expected = at >= 0 && at < static_cast<juce::int64> (cue.size ()) ? cue[(size_t)at] : 0.0f;
                wrong += block.audio.getSample (channel, i) != expected;
            }
        return wrong;
    }

    std::unique_ptr<QuillbeatAudioProcessor> processor =
        makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    ScriptedPlayHead head;
    ProjectTimeline timeline;
    juce::File file;
    std::vector<float> cue;
    bool opened = false;
    HostBlock block;
};
} // namespace

TEST (PluginPlayback, OfflineBlocksEqualTheCueWavAtTheMappedPositionsAcrossALoopJump)
{
    const struct
    {
        const char* name;
        juce::int64 analysisStart;
    } cases[] = {
        {"timeline from the host's start", 0},
        {"analysis start four bars in", 4 * kBarSamples},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With an analysis start of 384000 the cue is 768000 samples long, and its four bars fill
        // the second half.
        PluginPlayback play (plainTimeline (4, c.analysisStart));
        ASSERT_TRUE (play.opened);

        // Three bars forward from the host's start, a loop jump back to bar 2 and on again.
        std::vector<juce::int64> hostSamples;
        // 288000 is not a multiple of 512, so this makes 563 blocks and the last one runs 256
        // samples past the third bar.
        for (juce::int64 s = 0; s < 3 * kBarSamples; s += kPlaybackBlock)
            hostSamples.push_back (s);
        // The extra 37 samples put the jump off the bar line and off the block grid of the first
        // pass.
        for (juce::int64 s = kBarSamples + 37; s < kBarSamples + 37 + 40 * kPlaybackBlock; s += kPlaybackBlock)
            hostSamples.push_back (s);

        int wrongBlocks = 0;
        // The readout checked afterwards is updated only by blocks that run off the message
        // thread.
        onAudioThread (
            [&]
            {
                for (const auto hostSample : hostSamples)
                {
                    play.blockAt (hostSample);
                    // Below the analysis start the host's sample stands for the timeline sample past it.
                    const auto timelineSample =
                        hostSample < c.analysisStart ? hostSample + c.analysisStart : hostSample;
                    // Compared at once because the next block overwrites the buffer. With the
                    // analysis start at 384000, every host sample here lies below it: 0 maps to
                    // 384000 and 96037 to 480037. In the first case both positions are the same.
                    wrongBlocks += play.mismatchesAgainstCue (timelineSample) != 0;
                }
            });
        EXPECT_EQ (wrongBlocks, 0);

        TransportDisplayInfo info;
        info = play.processor->takeEditorSnapshot ().transport;
        EXPECT_TRUE (info.positionValid);
        EXPECT_EQ (info.length, play.timeline.totalSamples);
        EXPECT_TRUE (info.playing);
        EXPECT_EQ (info.tempo, 120.0);
        EXPECT_EQ (info.numerator, 4);
    }
}

TEST (PluginPlayback, SilentBlocksWhereNothingIsToPlay)
{
    // Each case spoils one condition and keeps the others good, so the silence has a single cause.
    const struct
    {
        const char* name;
        double engineRate;
        juce::int64 hostSample;
        bool playing;
        bool outputReady;
        bool muted;
    } cases[] = {
        {"the engine runs at another rate than the timeline", 44100.0, kBarSamples, true, true, false},
        {"past the end of the timeline", kPlaybackRate, 4 * kBarSamples + 100, true, true, false},
        {"the host is stopped", kPlaybackRate, kBarSamples, false, true, false},
        {"no output is ready", kPlaybackRate, kBarSamples, true, false, false},
        {"the preview is muted", kPlaybackRate, kBarSamples, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginPlayback play (plainTimeline (4), c.engineRate);
        ASSERT_TRUE (play.opened);
        // Opening the output has already marked it ready, so the case's value has to be set
        // afterwards.
        Access::player (*play.processor).setOutputReady (c.outputReady);
        Access::player (*play.processor).setPreviewMuted (c.muted);
        play.processor->togglePlayback (); // host not playing yet: a start request

        onAudioThread ([&] { play.blockAt (c.hostSample, c.playing); });
        EXPECT_TRUE (play.block.isSilent ());
        // Transport requests are sent whatever plays.
        const std::vector<std::vector<juce::uint8>> start{{0xfa}, {0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7}};
        // An exact match also proves the timing, because midiEvents adds an extra entry for any
        // message that is not at sample 0.
        EXPECT_EQ (play.block.midiEvents (), start);
    }
}

TEST (PluginPlayback, PastTheEndShowsThePositionAndTheReadoutSaysSo)
{
    PluginPlayback play (plainTimeline (4), kPlaybackRate, false);
    ASSERT_TRUE (play.opened);
    onAudioThread ([&] { play.blockAt (4 * kBarSamples + 1000); });
    EXPECT_TRUE (play.block.isSilent ());
    TransportDisplayInfo info;
    info = play.processor->takeEditorSnapshot ().transport;
    // The position is not clamped to the length: 385000 is shown against 384000, and pastEnd tells
    // the two apart.
    EXPECT_EQ (info.position, 4 * kBarSamples + 1000);
    EXPECT_EQ (info.length, 4 * kBarSamples);
    EXPECT_TRUE (info.positionValid);
    EXPECT_TRUE (info.pastEnd);
    EXPECT_FALSE (info.barValid);
}

TEST (PluginPlayback, OnlyABackwardJumpBeyondOneStreamBlockSetsTheSecondHint)
{
    // The jump is measured from where the next block would have started. Both lengths are derived
    // from the stream's block size, so the cases stay on either side of the limit if that size
    // changes.
    const struct
    {
        const char* name;
        juce::int64 jumpBack;
        bool secondHint;
    } cases[] = {
        {"a jump of one block and a bit", kStreamBlockSamples + 2 * kPlaybackBlock, true},
        {"a jump of less than one block", kStreamBlockSamples / 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginPlayback play (plainTimeline (4), kPlaybackRate, false);
        ASSERT_TRUE (play.opened);
        const juce::int64 far = 2 * kBarSamples;
        onAudioThread (
            [&]
            {
                play.blockAt (far - kPlaybackBlock, false); // stopped: the stream is primed afresh
                play.blockAt (far);
                play.blockAt (far + kPlaybackBlock);
                // Two blocks have played, so far + 1024 would come next. The first case lands
                // exactly one stream block before far, and the second lands half a stream block
                // before far + 1024.
                play.blockAt (far + 2 * kPlaybackBlock - c.jumpBack);
            });
        EXPECT_EQ (Access::streamHintFirst (*play.processor), far) << "the first playing block sets the first hint";
        // The second hint holds the landing position itself, or -1 when the jump was too short to
        // set it.
        EXPECT_EQ (Access::streamHintSecond (*play.processor),
                   c.secondHint ? far + 2 * kPlaybackBlock - c.jumpBack : -1);
    }
}

TEST (PluginPlayback, ABlockFromTheMessageThreadPlaysButLeavesTheReadoutAlone)
{
    PluginPlayback play (plainTimeline (4));
    ASSERT_TRUE (play.opened);
    // Called directly, without onAudioThread, which is the whole difference from the other tests.
    play.blockAt (kBarSamples); // the test's main thread is the message thread
    EXPECT_EQ (play.mismatchesAgainstCue (kBarSamples), 0);
    TransportDisplayInfo info;
    info = play.processor->takeEditorSnapshot ().transport;
    EXPECT_FALSE (info.playing) << "no capture step, so no readout, on the message thread";
}

TEST (PluginPlayback, TheReadoutFollowsTheHostsBarWithCustomNumbering)
{
    PluginPlayback play (plainTimeline (8), kPlaybackRate, false);
    auto snapshot = snapshotOf (play.timeline);
    snapshot.announce.useCustomStartBar = true;
    snapshot.announce.customStartBar = 3;
    // Replaces the snapshot that the constructor published without custom numbering.
    Access::publishSnapshot (*play.processor, snapshot);

    // With bar 3 as the first one, the displayed bar is the raw bar minus 2: raw 3 shows 1 and raw
    // 6 shows 4. Raw bar 1 lies before the start, so it shows 0 and is not valid.
    const struct
    {
        juce::int64 hostSample;
        int rawBar;
        int displayedBar;
        bool barValid;
    } cases[] = {
        {kBarSamples / 2, 1, 0, false},
        {2 * kBarSamples + 10, 3, 1, true},
        {5 * kBarSamples + 10, 6, 4, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostSample);
        onAudioThread ([&] { play.blockAt (c.hostSample); });
        TransportDisplayInfo info;
        info = play.processor->takeEditorSnapshot ().transport;
        EXPECT_EQ (info.rawBar, c.rawBar);
        EXPECT_EQ (info.displayedBar, c.displayedBar);
        EXPECT_EQ (info.barValid, c.barValid);
        EXPECT_TRUE (info.customNumbering);
    }

    // hostAt still supplies a ppq and a bar count when the host is stopped, so the cleared values
    // below come from the processor and not from missing host data.
    onAudioThread ([&] { play.blockAt (5 * kBarSamples, false); });
    TransportDisplayInfo stopped;
    stopped = play.processor->takeEditorSnapshot ().transport;
    EXPECT_FALSE (stopped.playing);
    EXPECT_EQ (stopped.displayedBar, 0);
    EXPECT_FALSE (stopped.ppqValid);
}
