// Level of stretched cues by ratio band, on prepared atoms of both voices: the median change of the active
// level (dB against the unstretched clip) that the phase vocoder alone leaves, and what is left after the
// level is restored; the timed loop is the restoring step itself.
#include "speech/ClipShaping.h"
#include "speech/CueClipAssembly.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "speech/StretchedCueLevel.h"
#include "speech/TimeStretch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillbeat
{
namespace
{
constexpr double kRate = 48000.0;

// The clips are prepared on the first call and then shared by the runs of all ratios. Both voices
// are needed: if either pack fails to load, the result is empty, even when the other voice was
// already prepared, and callers take empty as failure.
const std::vector<juce::AudioBuffer<float>>& atomClips ()
{
    static const auto clips = []
    {
        std::vector<juce::AudioBuffer<float>> found;
        const char* atoms[] = {"atom/concise/1",     "atom/concise/2/ini", "atom/concise/3/fin",
                               "atom/timesig/beat",  "atom/en/concise/7",  "atom/en/military/4",
                               "atom/en/tempo/fast", "atom/tempo/slow",    "atom/cardinal/phrase/15",
                               "atom/en/timesig/12"};
        for (const int voice : {0, 1})
        {
            SpeechAssetLibrary library;
            if (!library.loadVoicePackFrom (voice, speechPackPath ()))
                return std::vector<juce::AudioBuffer<float>> ();
            for (const auto* atom : atoms)
            {
                juce::String error;
                auto clip = getPreparedAtomClip (atom, library, kRate, error, {}, nullptr);
                // An atom that yields no samples is left out, so the medians may rest on fewer
                // than the 20 clips that ten atoms in two voices can give.
                if (clip.getNumSamples () > 0)
                    found.push_back (std::move (clip));
            }
        }
        return found;
    }();
    return clips;
}

// Takes its argument by value because it sorts it. With an even count it returns the upper of the
// two middle values: for 20 values, the eleventh smallest. An empty list gives 0.
double medianOf (std::vector<double> values)
{
    std::sort (values.begin (), values.end ());
    return values.empty () ? 0.0 : values[values.size () / 2];
}

// Equal levels give 0 dB and half the reference gives about -6 dB. Both levels must be above zero
// for a finite result.
double decibels (float level, float reference)
{
    return 20.0 * std::log10 (static_cast<double> (level) / static_cast<double> (reference));
}

// Works in two passes: the first, untimed, stretches each clip once and collects the level figures
// for the counters; the second times only the restoring step on those stretched clips.
void benchStretchedLevel (benchmark::State& state, double ratio)
{
    const auto& clips = atomClips ();
    if (clips.empty ())
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    TimeStretcher stretcher;
    std::vector<juce::AudioBuffer<float>> stretched;
    std::vector<float> sources;
    std::vector<double> bare, restored;
    for (const auto& clip : clips)
    {
        sources.push_back (activeRms (clip, kRate));
        stretched.push_back (stretcher.stretch (clip, ratio));
        bare.push_back (decibels (activeRms (stretched.back (), kRate), sources.back ()));
        // Restoring works in place, so it runs on a copy; the untouched stretched clip is needed
        // again by the timed loop.
        auto copy = stretched.back ();
        restoreStretchedLevel (copy, sources.back (), kRate);
        restored.push_back (decibels (activeRms (copy, kRate), sources.back ()));
    }
    for (auto _ : state)
        for (size_t i = 0; i < stretched.size (); ++i)
        {
            // Without a new copy, later iterations would restore a clip whose level is already
            // restored. The copying is therefore part of the measured time.
            auto copy = stretched[i];
            restoreStretchedLevel (copy, sources[i], kRate);
            benchmark::DoNotOptimize (copy.getReadPointer (0));
        }
    state.counters["bare_median_db"] = medianOf (bare);
    state.counters["restored_median_db"] = medianOf (restored);
    // Compares by size but reports the signed value: of -0.8 and 0.5 dB it gives -0.8.
    state.counters["restored_worst_db"] = *std::max_element (
        restored.begin (), restored.end (), [] (double a, double b) { return std::abs (a) < std::abs (b); });
}

// One ratio inside each band of the lengths the layout asks for.
const bool registered = []
{
    // The initialiser of this constant does the registering, before main runs. to_string writes
    // six decimals, so the first four characters name the ratio: 1.15 becomes "1.15" and 3.0
    // becomes "3.00".
    for (const double ratio : {1.0, 1.15, 1.55, 2.0, 2.4, 2.8, 3.0})
        benchmark::RegisterBenchmark (("StretchedCueLevel/ratio:" + std::to_string (ratio).substr (0, 4)).c_str (),
                                      benchStretchedLevel, ratio)
            ->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
} // namespace quillbeat
