/*
 * Plans metronome clicks for chosen bars and adds their sound to audio blocks. buildClickTrack
 * turns beats into accented sample positions and sorts them; mixClicks relies on that order to
 * find the clicks touching a block by binary search. Each click is a decaying sine computed from
 * its own start, so no state is carried between blocks.
 */
#include "timeline/ClickTrack.h"

#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{

namespace
{
struct ClickVoice
{
    double frequency;
    float amplitude;
    double decay;
};

constexpr ClickVoice kClickVoices[] = {
    {880.0, 0.042f, 205.0},
    {1180.0, 0.07f, 185.0},
    {1480.0, 0.105f, 170.0},
    {1760.0, 0.15f, 155.0},
};

const ClickVoice& voiceForLevel (std::uint8_t level)
{
    // Level 0 and anything above 3 use the quietest voice, which keeps the index within the table.
    return level >= 1 && level <= 3 ? kClickVoices[level] : kClickVoices[0];
}

void mixOneClick (juce::AudioBuffer<float>& buffer, const ClickEvent& click, std::int64_t length, double sampleRate,
                  std::int64_t blockStart, std::int64_t blockEnd)
{
    const auto& voice = voiceForLevel (click.level);
    const auto from = std::max (click.sample, blockStart);
    const auto to = std::min (click.sample + length, blockEnd);
    for (auto i = from; i < to; ++i)
    {
        // Time runs from the click's start, not the block's, so a click cut by a block border
        // continues in phase.
        const double t = static_cast<double> (i - click.sample) / sampleRate;
        const float envelope = std::exp (static_cast<float> (-t * voice.decay));
        const auto tone = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * voice.frequency * t));
        const float value = envelope * voice.amplitude * tone;
        const auto index = static_cast<int> (i - blockStart);
        for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            // The ceiling applies to the sum, so audio already in the buffer is limited too
            // wherever a click sounds.
            samples[index] = std::min (kClickCeiling, std::max (-kClickCeiling, samples[index] + value));
        }
    }
}
} // namespace

std::int64_t clickLengthSamples (double sampleRate)
{
    // At 44100 Hz, 970.2 becomes 970.
    return std::max<std::int64_t> (1, static_cast<std::int64_t> (std::nearbyint (sampleRate * kClickSeconds)));
}

std::uint8_t clickLevelForBeat (int num, int den, int beatIndex)
{
    const int n = std::max (num, 1);
    if (beatIndex == 0)
        return 3;
    // Eighth meters in groups of three accent each group: 6/8 gives 3 1 1 2 1 1.
    if (den == 8 && n >= 6 && n % 3 == 0)
        return beatIndex % 3 == 0 ? 2 : 1;
    if (n <= 4)
        return 1;
    // Longer meters get a second accent on the fourth beat, then on every other one: 7/4 gives 3 1
    // 1 2 1 2 1.
    if (beatIndex == 3)
        return 2;
    if (beatIndex < 4)
        return 1;
    return beatIndex % 2 != 0 ? 2 : 1;
}

void addClick (std::map<std::int64_t, std::uint8_t>& clicks, std::int64_t sample, std::uint8_t level)
{
    const auto [it, inserted] = clicks.try_emplace (sample, level);
    if (!inserted && it->second < level)
        it->second = level;
}

ClickTrack buildClickTrack (const ProjectTimeline& timeline, const std::vector<ClickBarEntry>& bars)
{
    ClickTrack track;
    track.sampleRate = timeline.sampleRate;
    track.totalSamples = timeline.totalSamples;
    if (!isTimelineValid (timeline))
        return track;

    for (const auto& entry : bars)
    {
        const int bar = entry.first;
        if (bar < 1 || bar > timeline.totalBars)
            continue;
        const auto meter = timeline.meterAtBar (bar);
        std::map<std::int64_t, std::uint8_t> barClicks;
        // sampleAt takes beats counted from 1. Beats of this bar that fall on the same sample
        // merge into the stronger click.
        for (int beat = 0; beat < std::max (meter.num, 1); ++beat)
            addClick (barClicks, timeline.sampleAt (bar, beat + 1.0), clickLevelForBeat (meter.num, meter.den, beat));
        for (const auto& [sample, level] : barClicks)
            track.clicks.push_back ({sample, level});
    }
    // Bars may arrive in any order, but the binary search in mixClicks needs ascending samples.
    std::stable_sort (track.clicks.begin (), track.clicks.end (),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return track;
}

void mixClicks (juce::AudioBuffer<float>& buffer, const ClickTrack& track, std::int64_t blockStartSample)
{
    const int numSamples = buffer.getNumSamples ();
    if (numSamples <= 0 || track.clicks.empty () || !(track.sampleRate > 0.0))
        return;
    // Reaches back one click length, rounded up, to catch clicks that began before this block and
    // still sound in it.
    const auto lookBack =
        std::max<std::int64_t> (1, static_cast<std::int64_t> (std::ceil (track.sampleRate * kClickSeconds)));
    const auto length = clickLengthSamples (track.sampleRate);
    const auto blockEnd = blockStartSample + numSamples;
    auto it = std::lower_bound (track.clicks.begin (), track.clicks.end (), blockStartSample - lookBack,
                                [] (const ClickEvent& c, std::int64_t s) { return c.sample < s; });
    for (; it != track.clicks.end () && it->sample < blockEnd; ++it)
        mixOneClick (buffer, *it, length, track.sampleRate, blockStartSample, blockEnd);
}

} // namespace quillbeat
