/*
 * Checks the functions that prepare speech clips: finding and trimming the sounding part,
 * measuring loudness, matching levels across clips and fading the edges. Most tests build small
 * clips with known samples or constant levels, so the expected result can be worked out by hand
 * and the table of cases shows the arithmetic. Thresholds are fractions of the clip's own peak,
 * and durations in milliseconds become sample counts through the rate. Clips that are almost
 * silent, have no samples or come with a rate of 0 are covered alongside the normal ones.
 */
#include "speech/ClipShaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace quillbeat
{
namespace
{
juce::AudioBuffer<float> clipOf (std::initializer_list<float> samples)
{
    juce::AudioBuffer<float> clip (1, (int)samples.size ());
    int i = 0;
    for (auto s : samples)
        clip.setSample (0, i++, s);
    return clip;
}

juce::AudioBuffer<float> constant (float value, int length)
{
    juce::AudioBuffer<float> clip (1, length);
    juce::FloatVectorOperations::fill (clip.getWritePointer (0), value, length);
    return clip;
}

// Consecutive stretches of constant level, one after another.
juce::AudioBuffer<float> steps (std::initializer_list<std::pair<float, int>> levels)
{
    int total = 0;
    for (const auto& level : levels)
        total += level.second;
    juce::AudioBuffer<float> clip (1, total);
    int at = 0;
    for (const auto& [value, length] : levels)
    {
        juce::FloatVectorOperations::fill (clip.getWritePointer (0, at), value, length);
        at += length;
    }
    return clip;
}

// Copies the first channel into a vector, so a whole clip can be compared with one check and a
// failure prints its samples.
std::vector<float> samplesOf (const juce::AudioBuffer<float>& clip)
{
    return {clip.getReadPointer (0), clip.getReadPointer (0) + clip.getNumSamples ()};
}

// Doubling a level gives about +6.02 dB. The first level must not be 0, since it is the divisor.
float gainDb (float before, float after)
{
    return 20.0f * std::log10 (after / before);
}
} // namespace

// The samples are compared exactly, because trimming should only select them and not scale them.
TEST (ClipShapingTests, SilenceEdgesAreCutAtTheFractionOfThePeak)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> clip;
        std::vector<float> expected;
    };
    // Threshold 0.008 of a peak of 1: 0.008 itself is silence (strict comparison), 0.009 is not.
    const Case cases[] = {
        {"quiet edges cut", clipOf ({0.0f, 0.005f, 0.5f, 1.0f, -0.3f, 0.007f, 0.0f}), {0.5f, 1.0f, -0.3f}},
        {"threshold itself is silence", clipOf ({0.008f, 0.009f, 1.0f, -0.008f}), {0.009f, 1.0f}},
        {"inner quiet kept", clipOf ({0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f}), {1.0f, 0.0f, 0.0f, 0.5f}},
        {"one loud sample", clipOf ({0.0f, 0.0f, 0.0f, 0.7f, 0.0f, 0.0f}), {0.7f}},
        {"nearly silent unchanged", clipOf ({0.0f, 1.0e-9f, -1.0e-9f, 0.0f}), {0.0f, 1.0e-9f, -1.0e-9f, 0.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (samplesOf (trimSilenceEdges (c.clip, 0.008f)), c.expected) << c.name;

    EXPECT_EQ (trimSilenceEdges (juce::AudioBuffer<float> (1, 0), 0.008f).getNumSamples (), 0);
}

// The end is exclusive: a span from 2 to 5 covers samples 2, 3 and 4. A nearly silent clip gives
// an empty span at 0, whereas trimSilenceEdges returns such a clip whole.
TEST (ClipShapingTests, SoundSpanRunsFromTheFirstToTheLastSampleAboveTheFraction)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> clip;
        int start, end;
    };
    const Case cases[] = {
        {"quiet edges outside", clipOf ({0.0f, 0.005f, 0.5f, 1.0f, -0.3f, 0.007f, 0.0f}), 2, 5},
        {"threshold itself outside", clipOf ({0.008f, 0.009f, 1.0f, -0.008f}), 1, 3},
        {"whole clip loud", clipOf ({0.5f, -1.0f, 0.5f}), 0, 3},
        {"silent clip empty", clipOf ({0.0f, 1.0e-9f, -1.0e-9f, 0.0f}), 0, 0},
        {"no samples empty", juce::AudioBuffer<float> (1, 0), 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto span = findSoundSpan (c.clip, 0.008f);
        EXPECT_EQ (span.start, c.start) << c.name;
        EXPECT_EQ (span.end, c.end) << c.name;
    }
}

// Only the end is shortened: the expected output is the clip's own beginning, including any
// silence before the sound.
TEST (ClipShapingTests, TailKeepsFourMillisecondsAfterTheLastLoudSample)
{
    auto lone = constant (0.0f, 2000);
    lone.setSample (0, 1000, 0.8f);
    auto decaying = steps ({{1.0f, 500}, {0.04f, 1000}}); // 4 % is below the 5 % mark
    auto nearlySilent = constant (1.0e-9f, 800);

    struct Case
    {
        const char* name;
        // The cases refer to the clips above and do not copy them, so those clips have to stay
        // alive and unchanged while the table is used.
        const juce::AudioBuffer<float>& clip;
        double rate;
        int expectedLength;
    };
    const Case cases[] = {
        {"lone sample at 48 kHz", lone, 48000.0, 1000 + 192 + 1}, {"decay at 44.1 kHz", decaying, 44100.0, 500 + 176},
        {"hold longer than the rest", decaying, 1.0e6, 1500},     {"no hold at rate 0", decaying, 0.0, 500},
        {"nearly silent unchanged", nearlySilent, 48000.0, 800},
    };
    for (const auto& c : cases)
    {
        const auto out = trimTailAfterLastLoud (c.clip, 0.05f, 4.0, c.rate);
        ASSERT_EQ (out.getNumSamples (), c.expectedLength) << c.name;
        EXPECT_EQ (samplesOf (out),
                   std::vector<float> (c.clip.getReadPointer (0), c.clip.getReadPointer (0) + c.expectedLength))
            << c.name;
    }

    // Both trims together, as every atom gets them, on a stereo clip: one channel comes back.
    juce::AudioBuffer<float> stereo (2, 2000);
    stereo.clear ();
    stereo.setSample (0, 1000, 0.8f);
    stereo.setSample (1, 10, 0.9f);
    // The sound in the second channel at index 10 must not move the start. What follows sample
    // 1000 in the first channel is zeros, which the edge trim removes, so a single sample remains.
    const auto trimmed = trimAtomClip (stereo, 48000.0);
    EXPECT_EQ (trimmed.getNumChannels (), 1);
    EXPECT_EQ (samplesOf (trimmed), std::vector<float>{0.8f});
}

TEST (ClipShapingTests, ActiveRmsIsTheLoudestFortyPercentOfTenMillisecondWindows)
{
    // 100 windows of 480 samples at 48 kHz, window w at level w / 100: the loudest 40 are 0.60..0.99.
    juce::AudioBuffer<float> ramp (1, 100 * 480);
    // Each window has a constant level, so its RMS equals that level and the loudest windows are
    // simply the last ones.
    for (int w = 0; w < 100; ++w)
        juce::FloatVectorOperations::fill (ramp.getWritePointer (0, w * 480), (float)w / 100.0f, 480);
    double sum = 0.0;
    // Squares are averaged, not levels: the sum is 25.814, and the root of 25.814 / 40 is about
    // 0.803.
    for (int w = 60; w < 100; ++w)
        sum += (w / 100.0) * (w / 100.0);

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> clip;
        double rate;
        float expected;
    };
    const Case cases[] = {
        // 25 ms: windows of 480, 480 and 240 samples; k = llround (1.2) = 1, the loudest window.
        {"three windows", steps ({{0.1f, 480}, {0.3f, 480}, {0.2f, 240}}), 48000.0, 0.3f},
        // A last window that is short still counts with its own length.
        {"short last window loudest", steps ({{0.1f, 960}, {0.5f, 10}}), 48000.0, 0.5f},
        // 15 ms: two windows, plain RMS of everything.
        {"two windows", steps ({{0.3f, 480}, {0.4f, 240}}), 48000.0,
         (float)std::sqrt ((480 * 0.09 + 240 * 0.16) / 720.0)},
        {"many windows", ramp, 48000.0, (float)std::sqrt (sum / 40.0)},
        {"no rate", constant (0.5f, 100), 0.0, 0.0f},
        {"no samples", juce::AudioBuffer<float> (1, 0), 48000.0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (activeRms (c.clip, c.rate), c.expected, 1.0e-6f) << c.name;
}

// The clips are constant, so their measured loudness equals their level and the expected gains
// follow directly from the median.
TEST (ClipShapingTests, LevelMatchingMovesClipsTowardsTheMedianByAtMostThreeDecibels)
{
    struct Case
    {
        const char* name;
        std::vector<float> levels;   // constant clips; 0 stands for a silent clip
        std::vector<float> expectDb; // gain each clip receives
    };
    const Case cases[] = {
        // Median 0.15: +3.52 dB clamped to +3, and -2.50 dB.
        {"two clips", {0.1f, 0.2f}, {3.0f, gainDb (0.2f, 0.15f)}},
        // Odd count: the middle level; the middle clip itself is left alone.
        {"three clips", {0.1f, 0.12f, 0.125f}, {gainDb (0.1f, 0.12f), 0.0f, gainDb (0.125f, 0.12f)}},
        // Below 0.1 dB of the target nothing changes.
        {"negligible change", {0.1f, 0.1005f}, {0.0f, 0.0f}},
        // Silent clips neither count nor change; one loud clip alone changes nothing.
        {"one loud clip", {0.0f, 0.3f}, {0.0f, 0.0f}},
        {"silent clip ignored", {0.1f, 0.0f, 0.2f}, {3.0f, 0.0f, gainDb (0.2f, 0.15f)}},
    };
    for (const auto& c : cases)
    {
        std::vector<juce::AudioBuffer<float>> clips;
        for (auto level : c.levels)
            clips.push_back (constant (level, 2400));
        // The list starts with a null entry, which the matching has to skip. The addresses are
        // taken only after all clips are stored, since a growing vector may move its elements.
        std::vector<juce::AudioBuffer<float>*> pointers{nullptr};
        for (auto& clip : clips)
            pointers.push_back (&clip);

        levelMatchBuffers (pointers, 48000.0);
        for (size_t i = 0; i < clips.size (); ++i)
        {
            const auto after = clips[i].getSample (0, 0);
            // A silent clip must stay at zero, and its gain cannot be expressed in decibels
            // because that would divide by 0.
            if (c.levels[i] == 0.0f)
                EXPECT_EQ (after, 0.0f) << c.name;
            else
                EXPECT_NEAR (gainDb (c.levels[i], after), c.expectDb[i], 1.0e-3f) << c.name << " clip " << i;
        }
    }
}

// In a fade of n samples, sample i gets the gain i / n, and a fade out mirrors this from the end.
// Full level is therefore reached at the sample just beyond the ramp.
TEST (ClipShapingTests, FadesRampTheirFirstOrLastSamples)
{
    struct Case
    {
        const char* name;
        int length;
        double rate;
        double ms;
        bool fadeIn;
        std::vector<float> expectedStartOrEnd; // gains at the faded end, in sample order
    };
    const Case cases[] = {
        {"3 samples in", 3, 48000.0, 4.0, true, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f}},
        {"3 samples out", 3, 48000.0, 4.0, false, {2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
        {"4 samples of 1 kHz in", 10, 1000.0, 4.0, true, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"4 samples of 1 kHz out", 10, 1000.0, 4.0, false, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
        {"below two samples is one", 5, 48000.0, 0.01, true, {0.0f, 1.0f}},
        {"no rate", 3, 0.0, 4.0, true, {1.0f, 1.0f, 1.0f}},
        {"no duration", 3, 48000.0, 0.0, false, {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        auto clip = constant (1.0f, c.length);
        if (c.fadeIn)
            applyFadeIn (clip, c.rate, c.ms);
        else
            applyFadeOut (clip, c.rate, c.ms);

        const auto count = (int)c.expectedStartOrEnd.size ();
        // A fade out is checked on the last samples: with length 10 and five expected gains the
        // comparison starts at index 5, one sample before the ramp.
        const auto first = c.fadeIn ? 0 : c.length - count;
        for (int i = 0; i < count; ++i)
            EXPECT_FLOAT_EQ (clip.getSample (0, first + i), c.expectedStartOrEnd[(size_t)i]) << c.name << " " << i;
    }

    // Edge fades: 192 samples in, 384 out at 48 kHz.
    auto clip = constant (1.0f, 1000);
    applyEdgeFades (clip, 48000.0);
    // Sample 96 is halfway through the 192-sample ramp. The fade out starts at 1000 - 384 = 616,
    // so sample 615 is still untouched and 616 has the gain 383 / 384.
    EXPECT_FLOAT_EQ (clip.getSample (0, 96), 0.5f);
    EXPECT_FLOAT_EQ (clip.getSample (0, 192), 1.0f);
    EXPECT_FLOAT_EQ (clip.getSample (0, 615), 1.0f);
    EXPECT_FLOAT_EQ (clip.getSample (0, 616), 1.0f - 1.0f / 384.0f);
    EXPECT_FLOAT_EQ (clip.getSample (0, 999), 0.0f);
}

} // namespace quillbeat
