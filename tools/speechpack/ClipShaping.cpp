/*
 * Brings a synthesised clip to the pack's sample rate, cuts the silence at its edges, scales it to
 * a fixed peak and fades both ends. Silence is measured against the clip's own peak, so quiet and
 * loud clips are trimmed alike. The fades come last because they must act on the edges the cut has
 * made.
 */
#include "ClipShaping.h"

#include "speech/SpeechClipDecoder.h"

#include <cmath>

namespace quillbeat::speechpack
{
namespace
{
constexpr float kTargetPeak = 0.7f;       // about -3 dBFS: room for the codec's overshoot
constexpr float kSilenceFraction = 0.02f; // -34 dB below the clip's peak counts as silence
constexpr double kLeadMarginSeconds = 0.005;
constexpr double kTailMarginSeconds = 0.030; // keeps the decay of the last syllable
constexpr double kFadeInSeconds = 0.002;
constexpr double kFadeOutSeconds = 0.005;

int samplesFor (double seconds)
{
    return static_cast<int> (std::lround (seconds * kPackSampleRate));
}
} // namespace

std::optional<juce::AudioBuffer<float>> shapeClip (const juce::AudioBuffer<float>& clip, double rate)
{
    const auto resampled = resampleClip (clip, rate, kPackSampleRate);
    const auto length = resampled.getNumSamples ();
    const auto peak = resampled.getMagnitude (0, 0, length);
    // A zero peak must stop here, because the gain below divides by it.
    if (length == 0 || !(peak > 0.0f))
        return std::nullopt;

    const auto* samples = resampled.getReadPointer (0);
    const auto threshold = peak * kSilenceFraction;
    int first = 0;
    while (first < length && std::abs (samples[first]) < threshold)
        ++first;
    int last = length - 1;
    while (last > first && std::abs (samples[last]) < threshold)
        --last;

    const auto start = std::max (0, first - samplesFor (kLeadMarginSeconds));
    // last is inclusive, hence the extra one; at 48000 Hz the tail margin adds 1440 samples,
    // clamped to the clip's end.
    const auto end = std::min (length, last + 1 + samplesFor (kTailMarginSeconds));
    juce::AudioBuffer<float> shaped (1, end - start);
    shaped.copyFrom (0, 0, resampled, 0, start, end - start);
    shaped.applyGain (kTargetPeak / peak);

    // A clip shorter than a fade gets a ramp over its whole length, not one running past its end.
    const auto fadeIn = std::min (shaped.getNumSamples (), samplesFor (kFadeInSeconds));
    const auto fadeOut = std::min (shaped.getNumSamples (), samplesFor (kFadeOutSeconds));
    shaped.applyGainRamp (0, fadeIn, 0.0f, 1.0f);
    shaped.applyGainRamp (shaped.getNumSamples () - fadeOut, fadeOut, 1.0f, 0.0f);
    return shaped;
}

} // namespace quillbeat::speechpack
