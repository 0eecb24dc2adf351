// The pack builder's lift of weak sounds: quiet consonants come up, vowels and silence stay as they are.
#include "WeakSoundLift.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillbeat::speechpack
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kSegment = 9600; // 200 ms of loud tone
constexpr int kWeak = 48000;   // 1 s of weak tone, measured in its last half, long past the envelope's fall

// A loud 200 Hz tone, then the same tone levelDb under it.
juce::AudioBuffer<float> loudThenWeak (double levelDb)
{
    juce::AudioBuffer<float> clip (1, kSegment + kWeak);
    const auto weak = std::pow (10.0, levelDb / 20.0);
    for (int i = 0; i < clip.getNumSamples (); ++i)
        clip.setSample (0, i,
                        static_cast<float> ((i < kSegment ? 1.0 : weak) * 0.5 *
                                            std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / kRate)));
    return clip;
}

// The level of the weak segment's last half against the loud one's, in dB.
double weakLevelDb (const juce::AudioBuffer<float>& clip)
{
    const auto loud = clip.getRMSLevel (0, 0, kSegment);
    const auto weak = clip.getRMSLevel (0, kSegment + kWeak / 2, kWeak / 2);
    return 20.0 * std::log10 (static_cast<double> (weak) / static_cast<double> (loud));
}
} // namespace

TEST (WeakSoundLift, RaisesQuietSoundsByTheCompressorsRuleUpToTheLimit)
{
    struct Case
    {
        double levelDb;
        double maxLiftDb;
        double expectedDb; // the weak segment's level afterwards
    };
    const Case cases[] = {
        {-10.0, 12.0, -10.0},                 // above the threshold: untouched
        {-26.0, 12.0, -26.0 + 6.0 * 2.0 / 3}, // 3:1 below 20 dB under the peak
        {-40.0, 12.0, -28.0},                 // the limit
        {-40.0, 6.0, -34.0},                  // a smaller limit
        {-66.0, 12.0, -60.0},                 // under the floor the lift falls with the level
        {-80.0, 12.0, -80.0},                 // noise far under the floor: untouched
    };
    for (const auto& c : cases)
    {
        auto clip = loudThenWeak (c.levelDb);
        liftWeakSounds (clip, kRate, c.maxLiftDb);
        EXPECT_NEAR (weakLevelDb (clip), c.expectedDb, 0.5) << "level " << c.levelDb << " limit " << c.maxLiftDb;
        EXPECT_NEAR (clip.getRMSLevel (0, 0, kSegment), loudThenWeak (c.levelDb).getRMSLevel (0, 0, kSegment), 1.0e-6f)
            << "the loud part changed at level " << c.levelDb;
    }
}

TEST (WeakSoundLift, LeavesSilenceAndUnliftedClipsAsTheyAre)
{
    juce::AudioBuffer<float> silent (1, kWeak);
    silent.clear ();
    liftWeakSounds (silent, kRate, 12.0);
    EXPECT_EQ (silent.getMagnitude (0, 0, kWeak), 0.0f);

    const auto original = loudThenWeak (-30.0);
    for (const double limit : {0.0, -6.0, std::nan ("")})
    {
        auto clip = original;
        liftWeakSounds (clip, kRate, limit);
        for (int i = 0; i < clip.getNumSamples (); ++i)
            ASSERT_EQ (clip.getSample (0, i), original.getSample (0, i)) << "limit " << limit << " sample " << i;
    }

    juce::AudioBuffer<float> empty;
    liftWeakSounds (empty, kRate, 12.0); // nothing to read: no crash
}

TEST (WeakSoundLift, AConsonantBeforeAVowelIsLiftedAsAWhole)
{
    // The last 20 ms of weak sound right before the loud tone: the envelope rises only with the tone.
    auto clip = loudThenWeak (-30.0);
    clip.reverse (0, clip.getNumSamples ()); // weak first, then loud
    const auto before = clip.getRMSLevel (0, kWeak - 960, 960);
    liftWeakSounds (clip, kRate, 12.0);
    const auto after = clip.getRMSLevel (0, kWeak - 960, 960);
    EXPECT_NEAR (20.0 * std::log10 (static_cast<double> (after) / static_cast<double> (before)), 10.0 * 2.0 / 3, 0.5);
}

} // namespace quillbeat::speechpack
