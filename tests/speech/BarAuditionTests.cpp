/*
 * Checks renderBarAudition, which renders one bar of a song into a mono buffer with its spoken
 * cues and, on request, beat clicks. The tests take a four-bar song and its cue list, render bars
 * with a shared voice library and compare the result with the timeline's sample positions, with
 * the same stretch of the fully rendered track, and with silence between clicks. Positions from
 * the timeline count from the start of the song while the buffer starts at the bar, so the bar's
 * start has to be subtracted before indexing the buffer.
 */
#include "speech/BarAudition.h"

#include "common/UiTexts.h"
#include "speech/CueTrackRenderer.h"
#include "support/SongFixtures.h"
#include "timeline/CueList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr double kRate = 48'000.0;

// The library is static, so the pack is loaded at the first use and shared by the tests that
// follow. A test must not reset or reload it.
SpeechAssetLibrary& maleVoice ()
{
    static SpeechAssetLibrary library;
    if (!library.isLoaded ())
        library.loadVoicePack (0);
    return library;
}

ProjectTimeline song ()
{
    // Both halves come to two seconds a bar: four beats of 0.5 s at 120 BPM, then three beats of
    // 0.667 s at 90 BPM, which is 96,000 samples each.
    return makeSong ("audition-song", {{1, 4, 4, 120.0}, {3, 3, 4, 90.0}}, 4, kRate);
}

std::vector<CueEvent> cuesOf (const ProjectTimeline& timeline)
{
    return buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{},
                         AnnouncementLanguage::chinese);
}

float peakAround (const juce::AudioBuffer<float>& buffer, std::int64_t sample, int span)
{
    // The span begins at the given sample and is not centred on it. The caller has to keep sample
    // + span inside the buffer.
    return buffer.getMagnitude (0, static_cast<int> (sample), span);
}
} // namespace

TEST (BarAudition, ABarIsExactlyItsLengthAndTheLastEndsWithTheSong)
{
    const auto timeline = song ();
    const auto cues = cuesOf (timeline);
    for (int bar = 1; bar <= timeline.totalBars; ++bar)
    {
        juce::AudioBuffer<float> out;
        juce::String error;
        ASSERT_TRUE (renderBarAudition (out, timeline, bar, cues, maleVoice (), error, {}, -1, {}, false, 16)) << error;
        // The last bar has no following downbeat to end at, so the end of the song closes it.
        const auto end = bar < timeline.totalBars ? timeline.sampleAt (bar + 1, 1.0) : timeline.totalSamples;
        EXPECT_EQ (out.getNumSamples (), end - timeline.sampleAt (bar, 1.0)) << bar;
        EXPECT_EQ (out.getNumChannels (), 1);
        EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples ()), 0.01f) << "bar " << bar << " is silent";
    }
}

TEST (BarAudition, SoundsLikeTheSameBarOfTheRenderedTrack)
{
    const auto timeline = song ();
    const auto cues = cuesOf (timeline);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("audition-track.wav");
    juce::String error;
    ASSERT_TRUE (renderCueTrack (file, timeline, cues, maleVoice (), error, {}, -1, {}, nullptr, nullptr)) << error;
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument makes the format delete it
    // if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);

    const int bar = 2;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (renderBarAudition (out, timeline, bar, cues, maleVoice (), error, {}, -1, {}, false, 16)) << error;
    juce::AudioBuffer<float> track (1, out.getNumSamples ());
    // Reads from the downbeat of the bar in the song to index 0 of the buffer, so both buffers can
    // be compared index by index.
    reader->read (&track, 0, out.getNumSamples (), timeline.sampleAt (bar, 1.0), true, false);
    for (int i = 0; i < out.getNumSamples (); ++i)
        ASSERT_NEAR (out.getSample (0, i), track.getSample (0, i), 1.0 / 16'000.0) << "sample " << i;
}

TEST (BarAudition, ClicksMarkEveryBeatWithTheDownbeatLoudest)
{
    const auto timeline = song ();
    auto cues = cuesOf (timeline);
    // With the cues disabled, whatever sounds in the buffer comes from the clicks.
    for (auto& cue : cues)
        cue.enabled = false;
    juce::AudioBuffer<float> out;
    juce::String error;
    ASSERT_TRUE (renderBarAudition (out, timeline, 1, cues, maleVoice (), error, {}, -1, {}, true, 16)) << error;

    const auto barStart = timeline.sampleAt (1, 1.0);
    const int span = 480; // 10 ms, inside one 22 ms click
    std::vector<float> beatPeaks;
    for (int beat = 1; beat <= 4; ++beat)
        beatPeaks.push_back (peakAround (out, timeline.sampleAt (1, beat) - barStart, span));
    for (int beat = 1; beat < 4; ++beat)
    {
        // Index 0 holds beat 1, so the loop compares the downbeat with beats 2 to 4 and also
        // requires each of those to be audible.
        EXPECT_GT (beatPeaks[0], beatPeaks[static_cast<size_t> (beat)]);
        EXPECT_GT (beatPeaks[static_cast<size_t> (beat)], 0.01f);
    }
    // Half a beat at 120 BPM is 0.25 s, long after a 22 ms click has ended, so the samples must be
    // exactly zero.
    const auto between = timeline.sampleAt (1, 1.5) - barStart;
    EXPECT_EQ (peakAround (out, between, span), 0.0f) << "sound between the clicks";
    EXPECT_LE (out.getMagnitude (0, 0, out.getNumSamples ()), 0.96f);
}

TEST (BarAudition, RefusesBarsOutsideTheSongAndUnloadedVoices)
{
    const auto timeline = song ();
    const auto cues = cuesOf (timeline);
    SpeechAssetLibrary unloaded;
    struct Case
    {
        const char* name;
        int bar;
        SpeechAssetLibrary& library;
        juce::String error;
    };
    // Each case has one reason to be refused: the bad bars come with a loaded voice, and the
    // unloaded voice comes with a valid bar, so the expected message is unambiguous.
    const Case cases[] = {
        {"bar 0", 0, maleVoice (), textInvalidTimeline ()},
        {"past the last bar", timeline.totalBars + 1, maleVoice (), textInvalidTimeline ()},
        {"no voice", 1, unloaded, textSpeechLibraryNotReady ()},
    };
    for (const auto& c : cases)
    {
        // The buffer starts with ten samples, so the later check for zero shows that a refused
        // render empties it and leaves no old audio behind.
        juce::AudioBuffer<float> out (1, 10);
        juce::String error;
        EXPECT_FALSE (renderBarAudition (out, timeline, c.bar, cues, c.library, error, {}, -1, {}, false, 16))
            << c.name;
        EXPECT_EQ (error, c.error) << c.name;
        EXPECT_EQ (out.getNumSamples (), 0) << c.name;
    }
}
