// The transport: the Play button's start and stop requests reach the host as MIDI and MMC at sample 0 of
// the next block that can read the playback slot; the standalone program seeks, plays to the end and stops
// there, and a seek from another thread is never lost to a block in flight.
#include "processor/PlaybackFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;
using Events = std::vector<std::vector<juce::uint8>>;

// One inner vector holds one message, and the comparison with midiEvents covers order as well: the
// single-byte message comes first, the system exclusive one second. kStart and kStop differ only
// in the first message and in the fifth byte of the second.
const Events kStart{{0xfa}, {0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7}};
const Events kStop{{0xfc}, {0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7}};

// A standalone processor with a timeline and an opened cue, stopped at the start. The cue is read
// back from the written file, so tests compare the output with the samples as stored.
struct StandalonePlayback
{
    // The body runs after the member initialisers, so the processor already exists here. It is
    // prepared and given its timeline before the output is opened.
    explicit StandalonePlayback (juce::int64 length, int readyBlocks = 1)
    {
        processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
        Access::publishSnapshot (*processor, snapshotOf (plainTimeline (2)));
        file = writeCueWav ("standalone-cue.wav", length);
        cue = readCueWav (file);
        opened = openOutput (*processor, file, kPlaybackRate, readyBlocks);
    }

    std::unique_ptr<QuillbeatAudioProcessor> processor =
        makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_Standalone);
    juce::File file;
    std::vector<float> cue;
    // Kept as a flag because ASSERT_TRUE returns from the enclosing function and cannot be used in
    // a constructor. A test asserts it before relying on the output.
    bool opened = false;
    HostBlock block;
};
} // namespace

TEST (Transport, ToggleSendsStartThenStopToTheHostAndABusySlotKeepsTheRequest)
{
    auto processor = makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    ScriptedPlayHead head;
    processor->setPlayHead (&head);
    processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
    Access::publishSnapshot (*processor, snapshotOf (plainTimeline (4)));
    HostBlock block;

    head.info = hostAt (0, false);
    processor->togglePlayback ();
    // The toggle only leaves a request behind; the MIDI appears when a block runs and picks it up.
    EXPECT_EQ (Access::pendingTransportRequest (*processor), transportStart);
    onAudioThread ([&] { block.run (*processor); });
    EXPECT_EQ (block.midiEvents (), kStart);
    // The play head still reports a stopped host here, so the empty output shows that the first
    // block used up the request.
    onAudioThread ([&] { block.run (*processor); });
    EXPECT_TRUE (block.midiEvents ().empty ()) << "a request is sent once";

    // The host now plays (the readout learns it from the next block), so the button asks it to stop.
    head.info = hostAt (kBarSamples);
    onAudioThread ([&] { block.run (*processor); });
    processor->togglePlayback ();
    {
        // The hold lasts until the end of this scope. The block inside it must leave the stop
        // request pending, and the block after the scope finds the slot free and sends it.
        auto held = Access::playbackSlot (*processor).tryRead (); // another reader holds the slot
        ASSERT_TRUE (held.acquired ());
        onAudioThread ([&] { block.run (*processor); });
        EXPECT_TRUE (block.midiEvents ().empty ()) << "no MIDI from a block without the slot";
        EXPECT_FALSE (Access::playbackSlot (*processor).tryRead ().acquired ())
            << "the block left the other reader's hold on the slot alone";
        EXPECT_EQ (Access::pendingTransportRequest (*processor), transportStop);
    }
    onAudioThread ([&] { block.run (*processor); });
    EXPECT_EQ (block.midiEvents (), kStop);
    // The play head was declared after the processor and is destroyed before it, so the processor
    // must let go of the pointer first.
    processor->setPlayHead (nullptr);
}

TEST (Transport, TheStandaloneProgramSendsNoMidi)
{
    StandalonePlayback play (4000);
    ASSERT_TRUE (play.opened);
    play.processor->togglePlayback ();
    onAudioThread ([&] { play.block.run (*play.processor); });
    EXPECT_TRUE (play.block.midiEvents ().empty ());
    EXPECT_EQ (Access::pendingTransportRequest (*play.processor), transportNone);
}

TEST (Transport, SeekToAFractionOfTheOutput)
{
    // A length of 1001 makes the last sample index 1000, which the fraction multiplies: 0.5 gives
    // 500 and 0.25 gives 250. Fractions outside 0 to 1 are clamped, so -1 gives 0 and 2 gives
    // 1000, not 1001.
    StandalonePlayback play (1001);
    ASSERT_TRUE (play.opened);
    const struct
    {
        float fraction;
        juce::int64 cursor;
    } cases[] = {{0.5f, 500}, {-1.0f, 0}, {2.0f, 1000}, {0.0f, 0}, {1.0f, 1000}, {0.25f, 250}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fraction);
        play.processor->seekOutputToFraction (c.fraction);
        EXPECT_EQ (Access::player (*play.processor).getStandaloneCursor (), c.cursor);
        TransportDisplayInfo info;
        // No block has run yet, so the editor snapshot must show the new position straight from
        // the seek.
        info = play.processor->takeEditorSnapshot ().transport;
        EXPECT_EQ (info.position, c.cursor);
        EXPECT_EQ (info.length, 1001);
        EXPECT_TRUE (info.positionValid);
        EXPECT_FALSE (Access::player (*play.processor).isStandalonePlaying ()) << "a seek does not start the transport";
    }

    // The paused transport takes the seek at its next block and stays there.
    play.processor->seekOutputToFraction (0.5f);
    onAudioThread ([&] { play.block.run (*play.processor); });
    EXPECT_EQ (Access::player (*play.processor).getStandaloneCursor (), 500);
    EXPECT_TRUE (play.block.isSilent ());
}

TEST (Transport, APlugInIgnoresSeeks)
{
    auto processor = makeProcessorOfWrapper (juce::AudioProcessor::wrapperType_VST3);
    processor->prepareToPlay (kPlaybackRate, kPlaybackBlock);
    ASSERT_TRUE (openOutput (*processor, writeCueWav ("plugin-seek.wav", 1001)));
    processor->seekOutputToFraction (0.5f);
    EXPECT_EQ (Access::player (*processor).getStandaloneCursor (), 0);
}

TEST (Transport, TheStandaloneTransportPlaysToTheEndPausesAndRestartsFromTheStart)
{
    // The later checks need three blocks to span more than 1001 samples and one block to fit
    // inside them. A change of kPlaybackBlock or of this length has to keep both true.
    StandalonePlayback play (1001);
    ASSERT_TRUE (play.opened);
    play.processor->togglePlayback ();
    ASSERT_TRUE (Access::player (*play.processor).isStandalonePlaying ());

    std::vector<float> heard;
    onAudioThread (
        [&]
        {
            for (int k = 0; k < 3; ++k)
            {
                play.block.run (*play.processor);
                const auto* left = play.block.audio.getReadPointer (0);
                heard.insert (heard.end (), left, left + play.block.audio.getNumSamples ());
            }
        });
    ASSERT_EQ (heard.size (), 3u * kPlaybackBlock);
    EXPECT_TRUE (std::equal (play.cue.begin (), play.cue.end (), heard.begin ())) << "the whole cue, in order";
    EXPECT_TRUE (std::all_of (heard.begin () + 1001, heard.end (), [] (float x) { return x == 0.0f; }))
        << "silence after the end";
    EXPECT_FALSE (Access::player (*play.processor).isStandalonePlaying ()) << "paused at the end";
    TransportDisplayInfo info;
    info = play.processor->takeEditorSnapshot ().transport;
    // Playing to the end leaves the cursor at the length, one past the last sample. A seek to 1.0
    // stops at 1000 instead, so the two end positions differ.
    EXPECT_EQ (info.position, 1001);

    play.processor->togglePlayback ();
    EXPECT_TRUE (Access::player (*play.processor).isStandalonePlaying ());
    // The rewind happens in the toggle itself, as no block has run since.
    EXPECT_EQ (Access::player (*play.processor).getStandaloneCursor (), 0) << "played again from the start";
    onAudioThread ([&] { play.block.run (*play.processor); });
    // Channel 1 is compared here and channel 0 above, so the cue has to reach both.
    EXPECT_TRUE (
        std::equal (play.cue.begin (), play.cue.begin () + kPlaybackBlock, play.block.audio.getReadPointer (1)));

    play.processor->togglePlayback ();
    EXPECT_FALSE (Access::player (*play.processor).isStandalonePlaying ());
    EXPECT_EQ (Access::player (*play.processor).getStandaloneCursor (), kPlaybackBlock) << "a pause keeps the cursor";
}

TEST (Transport, MutedPreviewFreezesTheStandaloneCursor)
{
    StandalonePlayback play (4000);
    ASSERT_TRUE (play.opened);
    // Muting holds the cursor at 0 over four blocks but does not stop the transport, which still
    // reports playing.
    Access::player (*play.processor).setPreviewMuted (true);
    play.processor->togglePlayback ();
    onAudioThread (
        [&]
        {
            for (int k = 0; k < 4; ++k)
                play.block.run (*play.processor);
        });
    EXPECT_TRUE (play.block.isSilent ());
    EXPECT_EQ (Access::player (*play.processor).getStandaloneCursor (), 0);
    EXPECT_TRUE (Access::player (*play.processor).isStandalonePlaying ());
}

// Thousands of seeks from another thread while blocks run: after each one the cursor stands a whole number
// of blocks past the target, so no block in flight ever overwrote it.
TEST (Transport, ASeekDuringPlaybackIsNeverLost)
{
    const juce::int64 length = 32 * kStreamBlockSamples;
    StandalonePlayback play (length, 0);
    ASSERT_TRUE (play.opened);
    play.processor->togglePlayback ();

    // These two atomics are all that the test's own threads share directly: one ends the audio
    // loop, the other counts finished blocks.
    std::atomic<bool> stop{false};
    std::atomic<juce::int64> blocks{0};
    std::thread audio (
        [&]
        {
            while (!stop.load ())
            {
                play.block.run (*play.processor);
                blocks.fetch_add (1);
            }
        });

    juce::Random random (20);
    int lost = 0;
    int restarted = 0;
    constexpr int kSeeks = 3000;
    for (int i = 0; i < kSeeks; ++i)
    {
        // Staying below 0.8 leaves about a fifth of the output after the target, so the transport
        // normally does not reach the end before the cursor is checked.
        const auto fraction = random.nextFloat () * 0.8f;
        // The expected cursor is worked out in double and truncated. With a length of 1001 and a
        // fraction of 0.5 it would be 500. Rounding to nearest could put the target one sample off
        // and count a good seek as lost.
        const auto target =
            static_cast<juce::int64> (std::trunc (static_cast<double> (length - 1) * static_cast<double> (fraction)));
        // A random moment of the audio thread's cycle, so that some seeks land while a block runs.
        const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (random.nextInt (10));
        while (std::chrono::steady_clock::now () < until)
        {
        }
        play.processor->seekOutputToFraction (fraction);
        // Two whole blocks later the seek has been taken and played from.
        const auto seen = blocks.load ();
        while (blocks.load () < seen + 2)
            std::this_thread::yield ();
        // The cursor is read before the playing flag. In the other order the transport could reach
        // the end between the two reads, and its final position would be counted as a lost seek.
        const auto cursor = Access::player (*play.processor).getStandaloneCursor ();
        if (!Access::player (*play.processor).isStandalonePlaying ())
        {
            // This thread slept long enough for the transport to play to the end: start it again.
            play.processor->togglePlayback ();
            ++restarted;
            continue;
        }
        // A cursor at the target plus two or three whole blocks passes. One still at the target,
        // behind it, or off by part of a block counts as lost. A stale position could match a
        // multiple by chance, which is one reason to try many seeks.
        const auto moved = cursor - target;
        lost += moved < kPlaybackBlock || moved % kPlaybackBlock != 0;
    }
    // The flag must be set before the join, or the loop would never end. The thread must be joined
    // before it goes out of scope, because destroying a joinable std::thread terminates the
    // program.
    stop = true;
    audio.join ();
    EXPECT_EQ (lost, 0) << "of " << kSeeks << " seeks";
    // Restarted rounds skip the cursor check, so without this bound a run that checked almost
    // nothing could still report no lost seeks.
    EXPECT_LT (restarted, kSeeks / 2) << "most seeks were checked while the transport played";
    EXPECT_TRUE (Access::player (*play.processor).isStandalonePlaying ());
}
