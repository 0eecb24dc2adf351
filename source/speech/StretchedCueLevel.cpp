/*
 * Measures a stretched cue's active level, derives the gain that returns it to the source level,
 * and limits that gain before scaling channel 0 in place.
 */
#include "speech/StretchedCueLevel.h"

#include "speech/ClipShaping.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kSilentLevel = 1.0e-6f;
constexpr double kMaxRestoreDb = 12.0;
constexpr float kFullScale = 1.0f;
} // namespace

void restoreStretchedLevel (juce::AudioBuffer<float>& stretched, float sourceLevel, double sampleRate)
{
    // The negated comparison also returns early for a NaN level.
    if (stretched.getNumChannels () == 0 || stretched.getNumSamples () == 0 || !(sourceLevel > kSilentLevel))
        return;
    const auto level = activeRms (stretched, sampleRate);
    if (!(level > kSilentLevel))
        return;

    const auto limit = std::pow (10.0, kMaxRestoreDb / 20.0);
    auto gain = std::clamp (static_cast<double> (sourceLevel) / level, 1.0 / limit, limit);
    // Applied last, the peak cap overrides the decibel range: a wanted gain of 3 with a peak of
    // 0.5 becomes 2.
    const auto peak = stretched.getMagnitude (0, 0, stretched.getNumSamples ());
    if (peak > 0.0f)
        gain = std::min (gain, static_cast<double> (kFullScale / peak));
    stretched.applyGain (0, 0, stretched.getNumSamples (), static_cast<float> (gain));
}
} // namespace quillbeat
