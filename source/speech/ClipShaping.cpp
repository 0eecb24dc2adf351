/*
 * Cuts the quiet ends off clips, evens out their loudness and fades their edges. The trims measure
 * against the clip's own peak, so a quiet recording is cut like a loud one, and they return new
 * buffers. Level matching and fades work in the caller's buffers and keep their length. Nothing is
 * remembered between calls.
 */
#include "speech/ClipShaping.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kSilentPeak = 1.0e-8f;
constexpr float kLevelFloor = 1.0e-6f;
constexpr double kRmsWindowSeconds = 0.01;
constexpr double kLoudestShare = 0.4;
constexpr double kMaxGainDb = 3.0;
constexpr double kMinGainDb = -100.0;
constexpr double kNegligibleGainDb = 0.1;

bool hasAudio (const juce::AudioBuffer<float>& clip)
{
    return clip.getNumChannels () > 0 && clip.getNumSamples () > 0;
}

float firstChannelPeak (const juce::AudioBuffer<float>& clip)
{
    const auto* x = clip.getReadPointer (0);
    float peak = 0.0f;
    for (int i = 0; i < clip.getNumSamples (); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

juce::AudioBuffer<float> firstChannelRange (const juce::AudioBuffer<float>& clip, int start, int length)
{
    juce::AudioBuffer<float> part (1, length);
    part.copyFrom (0, 0, clip, 0, start, length);
    return part;
}

// At least one sample and at most the whole clip: 4 ms at 48000 Hz give 192 samples, but 100 for a
// clip of 100. Callers rule out empty clips first.
int fadeLength (const juce::AudioBuffer<float>& clip, double sampleRate, double ms)
{
    auto n = std::llround (sampleRate * ms / 1000.0);
    if (n < 2)
        n = 1;
    return (int)std::min<long long> (n, clip.getNumSamples ());
}

double rmsOf (const float* x, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double)x[i] * (double)x[i];
    return std::sqrt (sum / length);
}
} // namespace

SoundSpan findSoundSpan (const juce::AudioBuffer<float>& clip, float fraction)
{
    if (!hasAudio (clip))
        return {};

    const auto peak = firstChannelPeak (clip);
    if (peak <= kSilentPeak)
        return {};

    // A peak of 0.5 and a fraction of 0.008 give 0.004. Samples exactly at the threshold count as
    // quiet, and the negated comparisons below make NaN count as quiet too.
    const auto threshold = peak * fraction;
    const auto* x = clip.getReadPointer (0);
    const auto n = clip.getNumSamples ();
    int start = 0;
    while (start < n && !(std::abs (x[start]) > threshold))
        ++start;
    int end = n;
    while (end > start && !(std::abs (x[end - 1]) > threshold))
        --end;
    return start < end ? SoundSpan{start, end} : SoundSpan{};
}

juce::AudioBuffer<float> trimSilenceEdges (const juce::AudioBuffer<float>& clip, float fraction)
{
    const auto span = findSoundSpan (clip, fraction);
    // An empty span means there is no sound to cut to, so the clip is returned whole rather than
    // emptied.
    return span.start < span.end ? firstChannelRange (clip, span.start, span.end - span.start) : clip;
}

juce::AudioBuffer<float> trimTailAfterLastLoud (const juce::AudioBuffer<float>& clip, float fraction, double holdMs,
                                                double sampleRate)
{
    if (!hasAudio (clip))
        return clip;

    const auto peak = firstChannelPeak (clip);
    if (peak <= kSilentPeak)
        return clip;

    const auto threshold = peak * fraction;
    const auto* x = clip.getReadPointer (0);
    // Stays 0 when no sample exceeds the threshold, as with a fraction of 1; then the first sample
    // and the hold remain.
    int last = 0;
    for (int i = clip.getNumSamples () - 1; i >= 0; --i)
        if (std::abs (x[i]) > threshold)
        {
            last = i;
            break;
        }

    // At 48000 Hz a hold of 4 ms is 192 samples; with the last loud sample at index 999 the clip
    // keeps 999 + 192 + 1 = 1192 samples, or all it has if fewer.
    const auto hold = std::max (0LL, std::llround (holdMs * sampleRate / 1000.0));
    const auto length = (int)std::min<long long> (clip.getNumSamples (), (long long)last + hold + 1);
    return length > 0 ? firstChannelRange (clip, 0, length) : clip;
}

juce::AudioBuffer<float> trimAtomClip (const juce::AudioBuffer<float>& clip, double sampleRate)
{
    // The edge trim keeps the peak sample, so the tail trim measures against the same peak. Its
    // higher fraction can then cut further into a soft ending.
    return trimTailAfterLastLoud (trimSilenceEdges (clip, kEdgeTrimFraction), kTailTrimFraction, kTailHoldMs,
                                  sampleRate);
}

float activeRms (const juce::AudioBuffer<float>& clip, double sampleRate)
{
    if (!hasAudio (clip) || sampleRate <= 0.0)
        return 0.0f;

    const auto n = clip.getNumSamples ();
    const auto* x = clip.getReadPointer (0);
    const auto window = (int)std::max (1LL, std::llround (sampleRate * kRmsWindowSeconds));
    // Rounded up, so a shorter last window counts: 1200 samples at 48000 Hz make windows of 480,
    // 480 and 240. With fewer than three windows, picking the loudest would say little.
    const auto windowCount = (n + window - 1) / window;
    if (windowCount < 3)
        return (float)rmsOf (x, n);

    std::vector<double> levels;
    levels.reserve ((size_t)windowCount);
    for (int start = 0; start < n; start += window)
        levels.push_back (rmsOf (x + start, std::min (window, n - start)));
    std::sort (levels.begin (), levels.end ());

    // Ten windows give the loudest 4, three give 1. Pauses and soft stretches thus don't lower the
    // result. Squares are averaged, not levels, to stay an RMS.
    const auto k = (size_t)std::max (1LL, std::llround (kLoudestShare * windowCount));
    double sumOfSquares = 0.0;
    for (size_t i = levels.size () - k; i < levels.size (); ++i)
        sumOfSquares += levels[i] * levels[i];
    return (float)std::sqrt (sumOfSquares / (double)k);
}

void levelMatchBuffers (const std::vector<juce::AudioBuffer<float>*>& clips, double sampleRate)
{
    // Stays in the order of clips, while kept gets sorted. Null and empty clips keep level 0,
    // which makes the second loop skip them before it touches the pointer.
    std::vector<float> levels (clips.size (), 0.0f);
    std::vector<float> kept;
    for (size_t i = 0; i < clips.size (); ++i)
    {
        if (clips[i] == nullptr || clips[i]->getNumSamples () <= 0)
            continue;
        levels[i] = activeRms (*clips[i], sampleRate);
        if (levels[i] > kLevelFloor)
            kept.push_back (levels[i]);
    }
    if (kept.size () < 2)
        return;

    std::sort (kept.begin (), kept.end ());
    // Levels of 0.1, 0.2 and 0.4 give the target 0.2; an even count takes the mean of the middle
    // two.
    const auto middle = kept.size () / 2;
    const auto target = kept.size () % 2 == 1 ? kept[middle] : (kept[middle - 1] + kept[middle]) * 0.5f;

    for (size_t i = 0; i < clips.size (); ++i)
    {
        if (!(levels[i] > kLevelFloor))
            continue;
        auto gainDb = 20.0 * std::log10 ((double)target / (double)levels[i]);
        // A level of 0.1 against a target of 0.2 asks for about 6 dB and gets 3, a factor of about
        // 1.41, so large differences shrink but remain.
        gainDb = std::clamp (std::max (gainDb, kMinGainDb), -kMaxGainDb, kMaxGainDb);
        if (std::abs (gainDb) < kNegligibleGainDb)
            continue;
        clips[i]->applyGain ((float)std::pow (10.0, gainDb * 0.05));
    }
}

void applyFadeIn (juce::AudioBuffer<float>& clip, double sampleRate, double ms)
{
    if (!hasAudio (clip) || sampleRate <= 0.0 || ms <= 0.0)
        return;

    const auto n = fadeLength (clip, sampleRate, ms);
    auto* x = clip.getWritePointer (0);
    // For n = 4 the factors are 0, 0.25, 0.5 and 0.75; the sample after the fade is the first at
    // full level.
    for (int i = 0; i < n; ++i)
        x[i] *= (float)i / (float)n;
}

void applyFadeOut (juce::AudioBuffer<float>& clip, double sampleRate, double ms)
{
    if (!hasAudio (clip) || sampleRate <= 0.0 || ms <= 0.0)
        return;

    const auto n = fadeLength (clip, sampleRate, ms);
    auto* x = clip.getWritePointer (0) + (clip.getNumSamples () - n);
    // The mirror of the fade-in: for n = 4 the factors are 0.75, 0.5, 0.25 and 0, so the clip ends
    // on exact silence.
    for (int j = 0; j < n; ++j)
        x[j] *= 1.0f - (float)(j + 1) / (float)n;
}

void applyEdgeFades (juce::AudioBuffer<float>& clip, double sampleRate)
{
    // On a clip shorter than 12 ms the two fades overlap and their factors multiply.
    applyFadeIn (clip, sampleRate, kEdgeFadeInMs);
    applyFadeOut (clip, sampleRate, kEdgeFadeOutMs);
}

} // namespace quillbeat
