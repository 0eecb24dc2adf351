/*
 * Tests the metronome from accent levels to rendered audio. buildClickTrack turns a timeline and a
 * list of bars into clicks sorted by sample, each with a level, and mixClicks adds their sound to
 * a buffer at a given song position. The render helper drives mixClicks block by block as a player
 * would, and listenTo measures a single click in its output. A click's sound must depend only on
 * its level, the sample rate and the song position, so the way audio is cut into blocks must not
 * matter.
 */
#include "timeline/ClickTrack.h"
#include "timeline/TimelineServices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillbeat;

namespace
{
// The total length is a fixed two seconds per bar whatever the meter, so 4 bars at 48000 Hz give
// 384000 samples.
ProjectTimeline song (int num, int den, int bars, double rate = 48000.0)
{
    ProjectTimeline t;
    t.sampleRate = rate;
    t.totalBars = bars;
    t.totalSamples = static_cast<std::int64_t> (rate) * 2 * bars;
    t.timeSigChanges = {{1, num, den}};
    return t;
}

std::vector<ClickBarEntry> allBars (int bars)
{
    std::vector<ClickBarEntry> entries;
    for (int b = 1; b <= bars; ++b)
        entries.push_back ({b, 8});
    return entries;
}

std::vector<int> levelsOfBar (int num, int den)
{
    std::vector<int> levels;
    // At least one beat is asked for, so a numerator of 0 still gives a downbeat of level 3.
    for (int beat = 0; beat < std::max (num, 1); ++beat)
        levels.push_back (clickLevelForBeat (num, den, beat));
    return levels;
}

// Cycles through the block sizes and cuts the last one to fit: length 1000 with {7, 64, 513} gives
// 7, 64, 513, 7, 64, 345. The list must not be empty and its sizes must be positive, or the loop
// cannot advance. bed is a constant level that the clicks are added to.
juce::AudioBuffer<float> render (const ClickTrack& track, std::int64_t start, int length,
                                 const std::vector<int>& blocks, float bed = 0.0f)
{
    juce::AudioBuffer<float> out (2, length);
    out.clear ();
    int done = 0;
    size_t next = 0;
    while (done < length)
    {
        const int size = std::min (blocks[next++ % blocks.size ()], length - done);
        juce::AudioBuffer<float> block (2, size);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), bed, size);
        // The position is absolute in the song, so a click that began in an earlier block
        // continues at the right point.
        mixClicks (block, track, start + done);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, block, c, 0, size);
        done += size;
    }
    return out;
}
} // namespace

TEST (ClickTrack, AccentsFollowTheMeter)
{
    struct Case
    {
        int num;
        int den;
        std::vector<int> levels;
    };
    // Level 3 marks the downbeat, 2 the start of a later group and 1 the other beats. 6/8 and 12/8
    // split into threes, 5/4 into 3+2, 7/8 into 3+2+2 and 8/8 into 3+2+2+1.
    const Case cases[] = {
        {4, 4, {3, 1, 1, 1}},
        {3, 4, {3, 1, 1}},
        {6, 8, {3, 1, 1, 2, 1, 1}},
        {12, 8, {3, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1}},
        {5, 4, {3, 1, 1, 2, 1}},
        {7, 8, {3, 1, 1, 2, 1, 2, 1}},
        {8, 8, {3, 1, 1, 2, 1, 2, 1, 2}},
        {0, 4, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (levelsOfBar (c.num, c.den), c.levels) << c.num << "/" << c.den;
}

TEST (ClickTrack, OneClickPerBeatOfEveryPlannedBar)
{
    const auto t = song (6, 8, 4);
    // Bars 0, -3 and 5 lie outside the four-bar song and are skipped. Bars 2 and 1 arrive out of
    // order but come out sorted, with six clicks each whether the entry's second number is 8 or
    // 12.
    const auto track = buildClickTrack (t, {{2, 8}, {0, 8}, {-3, 8}, {5, 8}, {1, 12}});
    EXPECT_EQ (track.sampleRate, 48000.0);
    EXPECT_EQ (track.totalSamples, t.totalSamples);
    ASSERT_EQ (track.clicks.size (), 12u); // bars 2 and 1 only
    for (size_t i = 1; i < track.clicks.size (); ++i)
        EXPECT_LT (track.clicks[i - 1].sample, track.clicks[i].sample);
    EXPECT_EQ (track.clicks[0].sample, 0);
    EXPECT_EQ (track.clicks[0].level, 3);
    EXPECT_EQ (track.clicks[3].level, 2);
    EXPECT_EQ (track.clicks[6].sample, t.sampleAt (2, 1.0));
    EXPECT_EQ (track.clicks[7].sample, t.sampleAt (2, 2.0));

    EXPECT_TRUE (buildClickTrack (ProjectTimeline (), allBars (4)).clicks.empty ());
}

TEST (ClickTrack, BeatsOnOneSampleKeepTheStrongerClick)
{
    auto t = song (4, 4, 2);
    // Beats 1 and 2 share sample 100 and beats 3 and 4 share sample 500. Levels 3, 1, 1, 1
    // therefore collapse to two clicks of levels 3 and 1.
    t.beatMaps[1] = {{1.0, 100}, {2.0, 100}, {3.0, 500}, {4.0, 500}};
    const auto track = buildClickTrack (t, {{1, 8}});
    ASSERT_EQ (track.clicks.size (), 2u);
    EXPECT_EQ (track.clicks[0].level, 3);
    EXPECT_EQ (track.clicks[1].level, 1);

    std::map<std::int64_t, std::uint8_t> clicks;
    addClick (clicks, 10, 1);
    addClick (clicks, 10, 3);
    // The weaker click arrives last and must not replace the stronger one.
    addClick (clicks, 10, 2);
    EXPECT_EQ (clicks.at (10), 3);
}

struct ClickSound
{
    int firstSample = -1; // first sample that is not silent
    int lastSample = -1;  // last sample that is not silent
    float peak = 0.0f;
    double pitchHz = 0.0; // from the zero crossings
    float earlyPeak = 0.0f;
    float latePeak = 0.0f;
};

ClickSound listenTo (std::uint8_t level, double rate)
{
    ClickTrack track;
    track.sampleRate = rate;
    // Starting at sample 100 leaves silence in front, so a click that sounds too early would be
    // noticed.
    track.clicks = {{100, level}};
    // A tenth of a second is well beyond the 22 ms click, and blocks of 512 make it cross block
    // borders.
    const auto out = render (track, 0, static_cast<int> (rate / 10), {512});
    ClickSound sound;
    int crossings = 0;
    for (int i = 0; i < out.getNumSamples (); ++i)
    {
        const auto x = out.getSample (0, i);
        EXPECT_EQ (x, out.getSample (1, i)) << "every channel gets the same click";
        if (x != 0.0f)
        {
            sound.firstSample = sound.firstSample < 0 ? i : sound.firstSample;
            sound.lastSample = i;
        }
        sound.peak = std::max (sound.peak, std::abs (x));
        if (i > 0 && (out.getSample (0, i - 1) < 0.0f) != (x < 0.0f))
            ++crossings;
    }
    // Counted from the click's start at 100 and not from firstSample, because a tone may begin
    // with a sample of exactly zero.
    const auto length = sound.lastSample - 100 + 1;
    // A tone crosses zero twice per cycle. About 77 crossings in 22 ms give 77 / 2 / 0.022 = 1750
    // Hz, and one crossing more or less shifts the result by about 23 Hz, which the 100 Hz
    // tolerance below allows for.
    sound.pitchHz = crossings / 2.0 / (length / rate);
    // Compares the first and last quarter of the click: for 1056 samples these are 100 to 363 and
    // 892 to 1155.
    sound.earlyPeak = out.getMagnitude (0, 100, length / 4);
    sound.latePeak = out.getMagnitude (0, 100 + 3 * length / 4, length / 4);
    return sound;
}

TEST (ClickTrack, AClickIsAShortDecayingToneWhosePitchAndLevelRiseWithTheAccent)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        const auto length = clickLengthSamples (rate);
        EXPECT_NEAR (static_cast<double> (length) / rate, kClickSeconds, 1.0 / rate) << rate;
        ClickSound previous;
        for (std::uint8_t level = 0; level <= 3; ++level)
        {
            const auto sound = listenTo (level, rate);
            EXPECT_GE (sound.firstSample, 100) << "nothing before the click, at " << rate;
            EXPECT_LE (sound.lastSample, 100 + length - 1) << "nothing after its 22 ms";
            EXPECT_GT (sound.lastSample, 100 + length * 9 / 10) << "it sounds for all of them";
            EXPECT_GT (sound.earlyPeak, 2.0f * sound.latePeak) << "it decays";
            EXPECT_LE (sound.peak, kClickCeiling);
            if (level > 0)
            {
                EXPECT_GT (sound.peak, previous.peak * 1.2f) << "accent " << int (level) << " is louder";
                EXPECT_GT (sound.pitchHz, previous.pitchHz * 1.1) << "accent " << int (level) << " is higher";
            }
            // Levels run upwards, so each one is compared with the next weaker accent.
            previous = sound;
        }
        // The strongest accent sounds near 1.76 kHz, the weakest near 880 Hz.
        EXPECT_NEAR (listenTo (3, rate).pitchHz, 1760.0, 100.0);
        EXPECT_NEAR (listenTo (0, rate).pitchHz, 880.0, 100.0);
    }
    // 22 ms at 1 Hz is 0.022 of a sample, which must not round down to an empty click.
    EXPECT_EQ (clickLengthSamples (1.0), 1) << "at least one sample";
}

TEST (ClickTrack, BlockSplitsGiveTheSameSamples)
{
    auto t = song (7, 8, 6, 44100.0);
    // The second tempo change sits between two beats of bar 3, so click spacing is uneven within
    // that bar.
    t.tempoChanges = {{1, 1.0, 150.0, 150.0}, {3, 2.5, 97.0, 97.0}};
    const auto track = buildClickTrack (t, allBars (6));
    ASSERT_FALSE (track.clicks.empty ());
    const int length = 44100 * 5;
    const auto whole = render (track, 1234, length, {length}, 0.25f);
    // A click lasts about 970 samples at 44100 Hz, so 969 and 971 fall just below and just above
    // its length. Single-sample blocks show that the tone does not restart with each call.
    for (const std::vector<int>& blocks : std::vector<std::vector<int>>{{1}, {7, 64, 513}, {969, 971}, {4096}})
    {
        const auto split = render (track, 1234, length, blocks, 0.25f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (split.getSample (c, i), whole.getSample (c, i))
                    << "block sizes " << blocks[0] << " at " << i;
    }
}

TEST (ClickTrack, SumsAreClampedAndEmptyTracksLeaveTheBuffer)
{
    ClickTrack track;
    track.sampleRate = 48000.0;
    track.clicks = {{0, 3}};
    const auto loud = render (track, 0, 1200, {1200}, 0.95f);
    float highest = 0.0f;
    for (int i = 0; i < 1200; ++i)
        highest = std::max (highest, loud.getSample (0, i));
    // The bed of 0.95 plus the click would exceed the limit, so the highest sample must be exactly
    // 0.96.
    EXPECT_EQ (highest, 0.96f);

    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear ();
    mixClicks (buffer, ClickTrack (), 0);
    // JUCE drops the cleared flag as soon as a write pointer is requested, so a flag still set
    // shows that the buffer was left alone. The same holds for a sample rate of 0 and for a
    // position after the click.
    EXPECT_TRUE (buffer.hasBeenCleared ());
    track.sampleRate = 0.0;
    mixClicks (buffer, track, 0);
    EXPECT_TRUE (buffer.hasBeenCleared ());
    track.sampleRate = 48000.0;
    mixClicks (buffer, track, 5000); // the click ended long before
    EXPECT_TRUE (buffer.hasBeenCleared ());
    mixClicks (buffer, track, 0);
    // The counter-check: with a click in range the flag must go, otherwise the three checks above
    // would prove nothing.
    EXPECT_FALSE (buffer.hasBeenCleared ());
}
