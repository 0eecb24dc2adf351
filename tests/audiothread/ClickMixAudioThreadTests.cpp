// The preview metronome mixed into every block of a real song, at the block sizes hosts use: quiet on the
// audio thread, and audibly at work.
#include "ThreadActivity.h"

#include "support/SongFixtures.h"
#include "timeline/ClickTrack.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillbeat;
using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ThreadActivity;

// Builds the click track on the test thread, then mixes it from start to end once per block size
// on a fresh thread, whose activity alone is counted.
TEST (ClickMixOnTheAudioThread, MixingAWholeSongIsQuiet)
{
    constexpr double kRate = 44100.0;
    const auto timeline = quillbeat::testing::importSong (quillbeat::testing::demoSongFile (), kRate);
    std::vector<ClickBarEntry> bars;
    for (int bar = 1; bar <= timeline.totalBars; ++bar)
        bars.push_back ({bar, 8});
    const auto track = buildClickTrack (timeline, bars);
    ASSERT_FALSE (track.clicks.empty ());

    // At 44100 Hz, 441 samples are exactly 10 ms and the one size here that is not a power of two.
    for (const int blockSize : {32, 441, 512, 4096})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        float loudest = 0.0f;
        ThreadActivity activity;
        std::thread audio (
            [&]
            {
                // The counters are thread-local, so the scope must open on the thread that does
                // the mixing.
                const ScopedActivityCount scope;
                for (std::int64_t start = 0; start < timeline.totalSamples; start += blockSize)
                {
                    // Clearing first keeps earlier blocks out of the peak measured below, which
                    // then comes from this block's clicks.
                    buffer.clear ();
                    mixClicks (buffer, track, start);
                    loudest = std::max (loudest, buffer.getMagnitude (0, 0, blockSize));
                }
                activity = scope.counted ();
            });
        audio.join ();
        EXPECT_TRUE (activity.isQuiet ())
            << blockSize << ": allocations " << activity.allocations << " locks " << activity.locks;
        EXPECT_GT (loudest, 0.05f) << "the clicks were mixed";
    }
}
