#include "speech/PreparedBarQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48'000.0;

SpeechAssetLibrary& maleVoice ()
{
    static SpeechAssetLibrary library;
    if (!library.isLoaded ())
        library.loadVoicePack (0);
    return library;
}

// Bar i holds one cue of samplesOf (i) samples, its first sample its index, so the writer's side can tell
// which bar it got.
PreparedBar barOfSamples (std::size_t index, int samples)
{
    PreparedBar bar;
    bar.bar = static_cast<std::int32_t> (index) + 1;
    bar.ok = true;
    PreparedCuePlacement placement;
    placement.clip.setSize (1, samples);
    placement.clip.clear ();
    placement.clip.setSample (0, 0, static_cast<float> (index));
    bar.placements.push_back (std::move (placement));
    return bar;
}
} // namespace

TEST (PreparedBarQueue, BytesWaitingForTheWriterStayWithinTheBoundAndEveryBarComesInOrder)
{
    ASSERT_TRUE (maleVoice ().isLoaded ()) << maleVoice ().getLastError ();
    constexpr std::size_t kBars = 120;
    // Later bars are longer, as a long song's bar numbers are; some bars alone exceed the smaller bounds.
    const auto samplesOf = [] (std::size_t index) { return 1'000 + static_cast<int> (index) * 200; };
    const auto bytesOf = [&] (std::size_t index) { return static_cast<std::size_t> (samplesOf (index)) * 4; };
    const auto largestBar = bytesOf (kBars - 1);

    struct Case
    {
        const char* name;
        std::size_t windowBytes;
        int workers;
    };
    const Case cases[] = {
        {"a bound far above the bars", std::size_t{64} << 20, 6},
        {"a bound of a few bars", 3 * largestBar, 6},
        {"a bound below a single bar", 1, 6},
        {"two workers at a bound below a single bar", 1, 2},
    };
    for (const auto& c : cases)
    {
        std::atomic<int> prepared{0};
        PreparedBarQueue queue (
            kBars, c.workers, false, maleVoice (), kRate,
            [&] (std::size_t index, BarWorkspace&, const std::function<bool ()>&)
            {
                ++prepared;
                return barOfSamples (index, samplesOf (index));
            },
            {}, c.windowBytes);
        ASSERT_EQ (queue.getWorkerCount (), c.workers) << c.name;
        for (std::size_t i = 0; i < kBars; ++i)
        {
            auto bar = queue.next ();
            ASSERT_EQ (bar.placements.size (), 1u) << c.name << ", bar " << i;
            EXPECT_EQ (bar.placements[0].clip.getSample (0, 0), static_cast<float> (i)) << c.name;
            EXPECT_EQ (bar.preparedBytes (), bytesOf (i)) << c.name;
        }
        EXPECT_EQ (prepared.load (), static_cast<int> (kBars)) << c.name;
        // A worker claims while less than the bound waits; what the workers then had in hand comes on top.
        const auto peak = queue.getPeakReadyBytes ();
        EXPECT_GT (peak, 0u) << c.name;
        EXPECT_LE (peak,
                   std::max (c.windowBytes, std::size_t{1}) - 1 + static_cast<std::size_t> (c.workers) * largestBar)
            << c.name;
        if (c.windowBytes < bytesOf (0))
        {
            EXPECT_LE (peak, static_cast<std::size_t> (c.workers) * largestBar) << c.name;
        }
    }
}
