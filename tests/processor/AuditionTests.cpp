// The single-bar audition on the real speech pack: render, play in place of the cue track, stop, and the
// ways a render can go stale.
#include "GenerationFixture.h"

#include "common/UiTexts.h"

namespace quillbeat::testing
{
namespace
{
// Each test starts from a 6-bar song at 48000 Hz, so bars 1 to 6 can be auditioned while 0 and 7
// lie just outside it.
class Audition : public ProcessorFixture
{
protected:
    void SetUp () override
    {
        ProcessorFixture::SetUp ();
        prepareWithSong (6, 48000.0);
    }

    // True as soon as no render is pending, which also happens when a render was refused or
    // dropped. It does not prove that a buffer was installed, so tests that care check
    // auditionPlaying or auditionedBar afterwards.
    bool waitUntilRendered ()
    {
        return pumpUntil ([this] { return !p ().takeEditorSnapshot ().audition.auditionPending; });
    }

    // One block as the host's audio thread asks for it.
    juce::AudioBuffer<float> block (int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        juce::MidiBuffer midi;
        // Room for events is reserved before the call, so adding up to 2048 bytes of them inside
        // processBlock need not allocate.
        midi.ensureSize (2048);
        p ().processBlock (buffer, midi);
        return buffer;
    }

    // One channel rising from 0.001 to 0.5 and starting again every 500 samples. No sample is
    // zero, so silence cannot pass for content, and a block that starts at the wrong place shows
    // at once: sample 512 is 0.013, not 0.001.
    std::shared_ptr<juce::AudioBuffer<float>> ramp (int samples)
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, samples);
        for (int i = 0; i < samples; ++i)
            buffer->setSample (0, i, 0.001f * static_cast<float> (i % 500 + 1));
        return buffer;
    }
};
} // namespace

TEST_F (Audition, ABarIsRenderedAndPlayedInPlaceOfTheCueTrack)
{
    p ().auditionCue (2, 4, false);
    EXPECT_TRUE (p ().takeEditorSnapshot ().audition.auditionPending);
    EXPECT_EQ (block ().getMagnitude (0, 512), 0.0f); // silent while it renders
    ASSERT_TRUE (waitUntilRendered ());

    const auto state = p ().takeEditorSnapshot ().audition;
    EXPECT_EQ (state.auditionedBar, 2);
    EXPECT_TRUE (state.auditionPlaying);
    EXPECT_EQ (state.auditionLength, 96000); // one bar of 4/4 at 120 BPM
    float loudest = 0.0f;
    // 96000 / 512 gives 187 whole blocks and the extra one makes 188, or 96256 samples. The last
    // block therefore runs past the end of the bar and playback has ended when the loop is done.
    for (int i = 0; i < 96000 / 512 + 1; ++i)
        loudest = std::max (loudest, block ().getMagnitude (0, 512));
    EXPECT_GT (loudest, 0.01f);
    EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPlaying);
    // Playing to the end keeps the bar number; only an explicit stop or a refused render puts it
    // back to 0 in these tests.
    EXPECT_EQ (p ().takeEditorSnapshot ().audition.auditionedBar, 2);
}

TEST_F (Audition, ABufferPlaysInBlocksUntilItsEndThenSilence)
{
    p ().auditionCue (3, 1, false);
    ASSERT_TRUE (waitUntilRendered ());
    // Without this stop the next call would name the bar already being auditioned, which switches
    // it off instead of starting it again.
    p ().stopAudition ();
    p ().auditionCue (3, 1, false);
    const auto counter = Access::auditionCounter (p ());
    const auto samples = ramp (1000);
    // Plays the part of the finished render. Counter, timeline revision and rate are all the
    // current ones, so the ramp is accepted as this audition's result.
    Access::finishAudition (p (), counter, Access::timelineRevision (p ()), 48000.0, samples);

    const auto first = block ();
    const auto second = block ();
    // The right channel is checked here and the left one in the second block, because the mono
    // buffer has to reach both. The comparison is exact, so no gain may be applied on the way.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (first.getSample (1, i), samples->getSample (0, i)) << i;
    // After 512 of the 1000 samples 488 are left; the remaining 24 of this block must be silent.
    for (int i = 0; i < 488; ++i)
        ASSERT_EQ (second.getSample (0, i), samples->getSample (0, 512 + i)) << i;
    EXPECT_EQ (second.getMagnitude (0, 488, 24), 0.0f);
    EXPECT_EQ (block ().getMagnitude (0, 512), 0.0f);
    const auto state = p ().takeEditorSnapshot ().audition;
    EXPECT_FALSE (state.auditionPlaying);
    // The position stops at the buffer's length, not at the 1024 or 1536 samples the host has
    // asked for by then.
    EXPECT_EQ (state.auditionReadPosition, 1000);
    EXPECT_EQ (state.auditionedBar, 3);
}

TEST_F (Audition, AnEmptyRenderOrAStaleCounterLeavesItIdle)
{
    p ().auditionCue (2, 1, false);
    const auto counter = Access::auditionCounter (p ());
    Access::finishAudition (p (), counter - 1, Access::timelineRevision (p ()), 48000.0, ramp (100));
    EXPECT_TRUE (p ().takeEditorSnapshot ().audition.auditionPending); // an older audition's render changes nothing
    // A null buffer under the right counter means the render gave nothing: the wait ends and the
    // bar number returns to 0.
    Access::finishAudition (p (), counter, Access::timelineRevision (p ()), 48000.0, nullptr);
    const auto state = p ().takeEditorSnapshot ().audition;
    EXPECT_FALSE (state.auditionPending || state.auditionPlaying);
    EXPECT_EQ (state.auditionedBar, 0);
    p ().stopAudition (); // the real render of that audition is now stale
    pumpFor (300);
    EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPlaying);
}

TEST_F (Audition, TheSameBarAgainStopsItAndAnotherBarRestarts)
{
    for (const int bar : {0, 7})
    {
        p ().auditionCue (bar, 1, false);
        EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPending) << bar;
    }
    p ().auditionCue (2, 1, false);
    // Another bar needs no stop in between: it takes over while the first is still rendering.
    p ().auditionCue (4, 1, false);
    EXPECT_EQ (p ().takeEditorSnapshot ().audition.auditionedBar, 4);
    p ().auditionCue (4, 1, false);
    const auto stopped = p ().takeEditorSnapshot ().audition;
    EXPECT_EQ (stopped.auditionedBar, 0);
    EXPECT_FALSE (stopped.auditionPending || stopped.auditionPlaying);
    pumpFor (300); // the dropped renders install nothing
    EXPECT_EQ (p ().takeEditorSnapshot ().audition.auditionedBar, 0);
    EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPlaying);
}

TEST_F (Audition, APlayingHostIsSentStop)
{
    Access::hostTransport (p ()).playing = true; // no audio thread runs here
    p ().auditionCue (2, 1, true);
    // Read before any block is processed, so the request is still waiting to be passed to the
    // host.
    EXPECT_EQ (Access::pendingTransportRequest (p ()), transportStop);
    p ().stopAudition ();
}

TEST_F (Audition, ATimelineReplacedDuringTheRenderLeavesPlaybackAudible)
{
    p ().auditionCue (2, 1, false);
    adopt (8, 48000.0); // as a MIDI import does: no stop
    // Pending must end even though the render is refused, or the editor would go on showing a
    // render that never arrives.
    ASSERT_TRUE (waitUntilRendered ());
    const auto state = p ().takeEditorSnapshot ().audition;
    EXPECT_FALSE (state.auditionPending);
    EXPECT_FALSE (state.auditionPlaying);
    EXPECT_EQ (state.auditionedBar, 0);

    // A buffer of the old timeline still in the slot is not played.
    p ().auditionCue (3, 1, false);
    const auto counter = Access::auditionCounter (p ());
    // The ramp is handed over while its timeline revision is still current, and only then is the
    // timeline replaced. A check made at hand-over alone would let the old bar be heard.
    Access::finishAudition (p (), counter, Access::timelineRevision (p ()), 48000.0, ramp (1000));
    adopt (5, 48000.0);
    EXPECT_EQ (block ().getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPlaying);
}

TEST_F (Audition, AnEngineAtAnotherRateRefusesTheAudition)
{
    // Only the engine's rate changes; the song stays at 48000 Hz, so its bar positions no longer
    // fit the engine.
    Access::prepare (p (), 44100.0);
    p ().auditionCue (2, 1, false);
    EXPECT_FALSE (p ().takeEditorSnapshot ().audition.auditionPending);
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_EQ (status ().statusText, textSampleRateDiffers ());
}
} // namespace quillbeat::testing
