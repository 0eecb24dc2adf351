// Speed of the phase-vocoder time stretch on real speech, per frame transform, and, when the build links
// them (QUILLBEAT_BENCH_REFERENCE_STRETCHERS), against Rubber Band (R2 and R3 engines) and SoundTouch.
// The reference libraries are linked by this benchmark only, never by the product.
#include "speech/ClipShaping.h"
#include "speech/CueClipAssembly.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "speech/TimeStretch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <complex>
#include <map>
#include <vector>

#if defined(QUILLBEAT_BENCH_REFERENCE_STRETCHERS)
#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>
#endif

namespace quillbeat
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kMaterialSamples = 4 * 48000;
const double kRatios[] = {0.75, 1.25, 1.6, 2.2, 3.0};

// A few seconds of prepared atoms of the male voice, joined with the pauses of rate step 1.
const juce::AudioBuffer<float>& speechMaterial ()
{
    static const auto material = []
    {
        SpeechAssetLibrary library;
        juce::AudioBuffer<float> joined (1, kMaterialSamples);
        joined.clear ();
        if (!library.loadVoicePackFrom (0, speechPackPath ()))
            return juce::AudioBuffer<float> ();

        const char* atoms[] = {"atom/concise/1",     "atom/concise/2/ini", "atom/concise/3/fin",
                               "atom/timesig/beat",  "atom/en/concise/7",  "atom/en/military/4",
                               "atom/en/tempo/fast", "atom/tempo/slow",    "atom/cardinal/phrase/15",
                               "atom/en/timesig/12"};
        const auto gap = (int)cueGapSamples (kRate, 1);
        int at = 0;
        for (int i = 0; at < kMaterialSamples; ++i)
        {
            juce::String error;
            const auto clip = getPreparedAtomClip (atoms[i % std::size (atoms)], library, kRate, error, {}, nullptr);
            if (clip.getNumSamples () == 0)
                return juce::AudioBuffer<float> ();
            const auto count = std::min (clip.getNumSamples (), kMaterialSamples - at);
            joined.copyFrom (0, at, clip, 0, 0, count);
            at += count + gap;
        }
        return joined;
    }();
    return material;
}

const char* transformName (StretchTransformKind kind)
{
    return kind == StretchTransformKind::kissReal ? "kiss" : "juce";
}

void reportRealTime (benchmark::State& state)
{
    state.counters["audio_x_realtime"] =
        benchmark::Counter ((double)kMaterialSamples / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void benchStretch (benchmark::State& state, StretchTransformKind kind, double ratio)
{
    if (speechMaterial ().getNumSamples () == 0)
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    TimeStretcher stretcher (kind);
    for (auto _ : state)
        benchmark::DoNotOptimize (stretcher.stretch (speechMaterial (), ratio).getReadPointer (0));
    reportRealTime (state);
}

void benchTransform (benchmark::State& state, StretchTransformKind kind)
{
    auto transform = createStretchTransform (kind);
    std::vector<float> frame (kStretchFrameSize), back (kStretchFrameSize);
    std::vector<std::complex<float>> bins (kStretchBinCount);
    for (int i = 0; i < kStretchFrameSize; ++i)
        frame[(size_t)i] = std::sin (0.01f * (float)i);
    for (auto _ : state)
    {
        transform->forward (frame.data (), bins.data ());
        transform->inverse (bins.data (), back.data ());
        benchmark::DoNotOptimize (back.data ());
    }
    state.SetLabel ("forward + inverse");
}

#if defined(QUILLBEAT_BENCH_REFERENCE_STRETCHERS)
double secondsPerStretch (TimeStretcher& stretcher, double ratio, int runs)
{
    const auto& material = speechMaterial ();
    stretcher.stretch (material, ratio);
    const auto start = std::chrono::steady_clock::now ();
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize (stretcher.stretch (material, ratio).getReadPointer (0));
    return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count () / runs;
}

// Our stretcher with the fastest transform, timed once per ratio for the comparisons.
double oursSecondsPerStretch (double ratio)
{
    static std::map<double, double> measured;
    if (const auto found = measured.find (ratio); found != measured.end ())
        return found->second;
    TimeStretcher stretcher;
    return measured[ratio] = secondsPerStretch (stretcher, ratio, 10);
}

// Shared timing loop of a reference: counters give our time as a share of the reference's time.
template<typename Stretch> void benchReference (benchmark::State& state, double ratio, Stretch&& stretch)
{
    if (speechMaterial ().getNumSamples () == 0)
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    const auto start = std::chrono::steady_clock::now ();
    for (auto _ : state)
        stretch ();
    const auto theirs = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count () /
                        (double)state.iterations ();
    state.counters["ours_over_theirs"] = oursSecondsPerStretch (ratio) / theirs;
    reportRealTime (state);
}

void benchRubberBand (benchmark::State& state, double ratio, bool finerEngine)
{
    using RubberBand::RubberBandStretcher;
    const auto options =
        RubberBandStretcher::OptionProcessOffline |
        (finerEngine ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster);
    RubberBandStretcher stretcher ((size_t)kRate, 1, options, 1.0 / ratio);
    const auto& material = speechMaterial ();
    const float* input[] = {material.getReadPointer (0)};
    std::vector<float> output ((size_t)(kMaterialSamples / ratio) + 65536);
    float* outputs[] = {output.data ()};

    benchReference (state, ratio,
                    [&]
                    {
                        stretcher.reset ();
                        stretcher.setExpectedInputDuration ((size_t)kMaterialSamples);
                        stretcher.setMaxProcessSize ((size_t)kMaterialSamples);
                        stretcher.study (input, (size_t)kMaterialSamples, true);
                        stretcher.process (input, (size_t)kMaterialSamples, true);
                        size_t received = 0;
                        while (stretcher.available () > 0 && received < output.size ())
                        {
                            float* at[] = {output.data () + received};
                            received += stretcher.retrieve (
                                at, std::min ((size_t)stretcher.available (), output.size () - received));
                        }
                        benchmark::DoNotOptimize (outputs[0]);
                    });
}

void benchSoundTouch (benchmark::State& state, double ratio)
{
    soundtouch::SoundTouch stretcher;
    stretcher.setSampleRate ((unsigned)kRate);
    stretcher.setChannels (1);
    stretcher.setTempo (ratio);
    const auto& material = speechMaterial ();
    std::vector<float> output ((size_t)(kMaterialSamples / ratio) + 65536);

    benchReference (state, ratio,
                    [&]
                    {
                        stretcher.clear ();
                        stretcher.putSamples (material.getReadPointer (0), (unsigned)kMaterialSamples);
                        stretcher.flush ();
                        unsigned received = 0;
                        while (received < output.size ())
                        {
                            const auto got = stretcher.receiveSamples (output.data () + received,
                                                                       (unsigned)(output.size () - received));
                            if (got == 0)
                                break;
                            received += got;
                        }
                        benchmark::DoNotOptimize (output.data ());
                    });
}
#endif

// Registered at start-up so that every available transform and ratio gets its own named run.
const bool registered = []
{
    for (auto kind : {StretchTransformKind::juceComplex, StretchTransformKind::kissReal})
    {
        if (!isStretchTransformAvailable (kind))
            continue;
        benchmark::RegisterBenchmark ((std::string ("StretchTransform/") + transformName (kind)).c_str (),
                                      benchTransform, kind);
        for (auto ratio : kRatios)
            benchmark::RegisterBenchmark (
                (std::string ("TimeStretch/ours-") + transformName (kind) + "/" + juce::String (ratio).toStdString ())
                    .c_str (),
                benchStretch, kind, ratio)
                ->Unit (benchmark::kMillisecond);
    }
#if defined(QUILLBEAT_BENCH_REFERENCE_STRETCHERS)
    for (auto ratio : kRatios)
    {
        const auto suffix = (juce::String ("/") + juce::String (ratio)).toStdString ();
        benchmark::RegisterBenchmark (("TimeStretch/rubberband-r2" + suffix).c_str (), benchRubberBand, ratio, false)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("TimeStretch/rubberband-r3" + suffix).c_str (), benchRubberBand, ratio, true)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("TimeStretch/soundtouch" + suffix).c_str (), benchSoundTouch, ratio)
            ->Unit (benchmark::kMillisecond);
    }
#endif
    return true;
}();
} // namespace
} // namespace quillbeat
