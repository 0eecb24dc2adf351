#include "PackClip.h"

#include "WeakSoundLift.h"

#include "speech/ClipShaping.h"
#include "speech/SpeechClipDecoder.h"

#include <cmath>

namespace quillbeat::speechpack
{
namespace
{
constexpr float kTargetPeak = 0.7f; // about -3 dBFS: room for the codec's overshoot
// Silence is judged as the product judges it when it prepares an atom; the margins keep what the codec
// smears beyond the first and last sound, which the product's own trim then cuts after decoding.
constexpr double kLeadMarginSeconds = 0.005;
constexpr double kTailMarginSeconds = 0.030; // keeps the decay of the last syllable
constexpr double kFadeInMs = 2.0;
constexpr double kFadeOutMs = 5.0;

int samplesFor (double seconds)
{
    return static_cast<int> (std::lround (seconds * kPackSampleRate));
}
} // namespace

std::optional<juce::AudioBuffer<float>> packClipFrom (const juce::AudioBuffer<float>& clip, double rate,
                                                      double weakSoundLiftDb)
{
    const auto resampled = resampleClip (clip, rate, kPackSampleRate);
    const auto span = findSoundSpan (resampled, kEdgeTrimFraction);
    if (span.start >= span.end)
        return std::nullopt;

    const auto start = std::max (0, span.start - samplesFor (kLeadMarginSeconds));
    const auto end = std::min (resampled.getNumSamples (), span.end + samplesFor (kTailMarginSeconds));
    juce::AudioBuffer<float> shaped (1, end - start);
    shaped.copyFrom (0, 0, resampled, 0, start, end - start);
    liftWeakSounds (shaped, kPackSampleRate, weakSoundLiftDb);
    shaped.applyGain (kTargetPeak / shaped.getMagnitude (0, 0, shaped.getNumSamples ()));
    applyFadeIn (shaped, kPackSampleRate, kFadeInMs);
    applyFadeOut (shaped, kPackSampleRate, kFadeOutMs);
    return shaped;
}

} // namespace quillbeat::speechpack
