/*
 * Walks the clip once, following its level with a decaying peak envelope and scaling each sample
 * by the lift liftAt gives for that level. Levels are relative to the clip's own peak, measured
 * before any sample changes.
 */
#include "WeakSoundLift.h"

#include <algorithm>
#include <cmath>

namespace quillbeat::speechpack
{
namespace
{
constexpr double kThresholdDb = -20.0;
constexpr double kRatio = 3.0;
constexpr double kFloorDb = -60.0;
constexpr double kReleaseSeconds = 0.020;

// The lift at a level (dB under the peak): the compressor's above the floor, then falling with the level.
double liftAt (double levelDb, double maxLiftDb)
{
    if (levelDb >= kThresholdDb)
        return 0.0;
    const auto slope = 1.0 - 1.0 / kRatio;
    // At -35 dB the lift is 15 * 2/3 = 10 dB, unless maxLiftDb is lower.
    if (levelDb > kFloorDb)
        return std::min (maxLiftDb, (kThresholdDb - levelDb) * slope);
    // With a maximum of 12 dB, the lift is 12 at -60 dB, 6 at -66 and 0 from -72 down.
    const auto atFloor = std::min (maxLiftDb, (kThresholdDb - kFloorDb) * slope);
    return std::max (0.0, atFloor - (kFloorDb - levelDb));
}
} // namespace

void liftWeakSounds (juce::AudioBuffer<float>& clip, double sampleRate, double maxLiftDb)
{
    const auto n = clip.getNumSamples ();
    if (!(maxLiftDb > 0.0) || !(sampleRate > 0.0) || clip.getNumChannels () == 0 || n == 0)
        return;
    const auto peak = static_cast<double> (clip.getMagnitude (0, 0, n));
    if (!(peak > 0.0))
        return;

    auto* samples = clip.getWritePointer (0);
    const auto fall = std::exp (-1.0 / (kReleaseSeconds * sampleRate));
    double envelope = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Reads the sample before it is scaled, so the lift never feeds back into the envelope.
        envelope = std::max (static_cast<double> (std::abs (samples[i])), envelope * fall);
        // Leading zeros have no level to take a logarithm of.
        if (envelope <= 0.0)
            continue;
        const auto lift = liftAt (20.0 * std::log10 (envelope / peak), maxLiftDb);
        samples[i] = static_cast<float> (static_cast<double> (samples[i]) * std::pow (10.0, lift / 20.0));
    }
}

} // namespace quillbeat::speechpack
