// The per-block answers about the host's play head (which bar, which timeline sample, may the cue track
// play) on a song imported from a real MIDI file, through every host kind's rules: quiet on the audio thread.
#include "ThreadActivity.h"

#include "support/SongFixtures.h"
#include "timeline/HostBarTracker.h"
#include "timeline/TimelineServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace quillbeat;
using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ThreadActivity;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Pairs a reported position with its sample number, since several of the functions under test take
// both as separate arguments.
struct Block
{
    HostPosition position;
    juce::int64 sample = 0;
};

// The demo song's bars as a host reports them, block by block; with a loop back to the start halfway.
std::vector<Block> songBlocks (const ProjectTimeline& timeline, bool giveBarCount)
{
    std::vector<Block> blocks;
    // The modulus below is half this count, so positions cover about the first half of the song
    // twice. With 512000 samples the count is 1000 + 8 = 1008: block 503 sits at sample 257536 and
    // block 504 is back at 0.
    const auto count = static_cast<int> (timeline.totalSamples / kBlock) + 8;
    for (int k = 0; k < count; ++k)
    {
        const auto sample = static_cast<juce::int64> (k % (count / 2)) * kBlock;
        int bar = 1;
        // The last anchor at or before the sample wins, which relies on the map being in ascending
        // order; a sample ahead of every anchor stays in bar 1.
        for (const auto& anchor : timeline.barSampleMap)
            if (anchor.sample <= sample)
                bar = anchor.bar;
        const auto barStart = timeline.sampleAt (bar, 1.0);
        const auto meter = timeline.meterAtBar (bar);
        // Bar length in quarter notes, the unit of PPQ: 4/4 gives 4, and 6/8 gives 6 * 4 / 8 = 3.
        const auto quarters = meter.num * 4.0 / meter.den;
        const auto secondsPerQuarter = 60.0 / timeline.tempoAtBarStart (bar);
        const auto barStartPpq = (bar - 1) * quarters;
        HostPosition p;
        p.setIsPlaying (true);
        p.setTimeInSamples (sample);
        p.setPpqPositionOfLastBarStart (barStartPpq);
        // Samples into the bar become seconds, then quarters at the bar's tempo: 24000 samples at
        // 48000 Hz are 0.5 s, which is one quarter at 120 BPM.
        p.setPpqPosition (barStartPpq + static_cast<double> (sample - barStart) / kRate / secondsPerQuarter);
        p.setBpm (timeline.tempoAtBarStart (bar));
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{meter.num, meter.den});
        if (giveBarCount)
            p.setBarCount (bar);
        blocks.push_back ({p, sample});
    }
    return blocks;
}
} // namespace

// Replays the same looping song for every pairing of host kind and bar count, each on a new thread
// with new trackers, so no state carries over from one combination to the next.
TEST (HostBarTrackerOnTheAudioThread, EveryBlockOfASongIsAnsweredQuietly)
{
    const auto timeline = quillbeat::testing::importSong (quillbeat::testing::demoSongFile (), kRate);
    ASSERT_TRUE (timeline.hasCurrentLookupIndex ()) << "the import builds the index";
    // Worked out before the audio thread starts, so that the call taking it can be compared with
    // the one that is given only the timeline.
    const auto barOne = barOneDownbeatSample (timeline);

    for (const auto kind : {hostKindLogic, hostKindCubase, hostKindProTools, hostKindGeneric})
    {
        for (const bool barCount : {false, true})
        {
            const auto blocks = songBlocks (timeline, barCount);
            // Two trackers, so that each call sees the whole block sequence through its own state
            // and neither disturbs the other.
            HostBarTracker resolveTracker;
            HostBarTracker countingTracker;
            ThreadActivity activity;
            int answered = 0;
            std::thread audio (
                [&]
                {
                    const ScopedActivityCount scope;
                    for (const auto& block : blocks)
                    {
                        const auto bar =
                            resolveBarNumber (kind, block.position, &timeline, block.sample, true, resolveTracker);
                        const auto reading = countingTracker.update (block.position);
                        const auto mayPlay =
                            shouldPlayAtHostPosition (kind, block.position, block.sample, &timeline, kRate);
                        const auto mayPlayPublished =
                            shouldPlayAtHostPosition (kind, block.position, block.sample, &timeline, kRate, barOne);
                        const auto timelineSample = hostToTimelineSample (block.sample, timeline);
                        // Each block scores up to six points, one per usable answer, and agreement
                        // between the two play decisions is one of them. For 1008 blocks the
                        // maximum is 6048 and the check below needs more than 3024, so calls that
                        // mostly gave up early would not pass as quiet.
                        answered += (bar.has_value () ? 1 : 0) + (reading.has_value () ? 1 : 0) + (mayPlay ? 1 : 0) +
                                    (mayPlayPublished == mayPlay ? 1 : 0) + (timelineSample >= 0 ? 1 : 0) +
                                    (isNearProjectStart (block.position) ? 1 : 0);
                    }
                    activity = scope.counted ();
                });
            audio.join ();
            EXPECT_TRUE (activity.isQuiet ()) << "kind " << static_cast<int> (kind) << " allocations "
                                              << activity.allocations << " locks " << activity.locks;
            EXPECT_GT (answered, static_cast<int> (blocks.size ()) * 3) << "the calls gave real answers";
        }
    }
}

TEST (HostBarTrackerOnTheAudioThread, AnEditedTimelineIsReindexedBeforeItIsPublished)
{
    // The index is what keeps bar 1's downbeat lookup quiet: an edit drops it, an explicit build restores it.
    auto timeline = quillbeat::testing::importSong (quillbeat::testing::demoSongFile (), kRate);
    // A plain assignment to the field is enough to make the index count as out of date.
    timeline.tempoChanges[0].bpm = 90.0;
    EXPECT_FALSE (timeline.hasCurrentLookupIndex ());
    timeline.buildLookupIndex ();
    ASSERT_TRUE (timeline.hasCurrentLookupIndex ());

    HostPosition start;
    start.setIsPlaying (true);
    start.setTimeInSamples (0);
    start.setPpqPosition (0.0);
    start.setPpqPositionOfLastBarStart (0.0);
    start.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
    ThreadActivity activity;
    std::thread audio (
        [&]
        {
            const ScopedActivityCount scope;
            // The position stays at bar 1 while the sample argument advances from 0 to 9999. No
            // downbeat sample is passed, so this is the form that depends on the rebuilt index;
            // its answer is ignored because only the thread's activity matters here.
            for (int k = 0; k < 10000; ++k)
                shouldPlayAtHostPosition (hostKindCubase, start, k, &timeline, kRate);
            activity = scope.counted ();
        });
    audio.join ();
    EXPECT_TRUE (activity.isQuiet ());
}
