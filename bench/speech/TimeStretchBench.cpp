// Speed of the phase-vocoder time stretch on real speech, per frame transform, and, when the build links
// them (QUILLBEAT_BENCH_REFERENCE_STRETCHERS), against Rubber Band (R2 and R3 engines) and SoundTouch,
// timed alternately with ours in one run.
// The reference libraries are linked by this benchmark only, never by the product.
#include "speech/ClipShaping.h"
#include "speech/CueClipAssembly.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "speech/TimeStretch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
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
// Four seconds at kRate. The rate is written out here, so a change of kRate must be made here too.
constexpr int kMaterialSamples = 4 * 48000;
// Ratios are speeds: 0.75 lengthens the four seconds to about 5.3, and 3.0 shortens them to about
// 1.3.
const double kRatios[] = {0.75, 1.25, 1.6, 2.2, 3.0};

// A few seconds of prepared atoms of the male voice, joined with the pauses of rate step 1.
const juce::AudioBuffer<float>& speechMaterial ()
{
    // Built on the first call and shared by all runs. An empty buffer stands for failure, which
    // the benchmarks test for before they start timing.
    static const auto material = []
    {
        SpeechAssetLibrary library;
        juce::AudioBuffer<float> joined (1, kMaterialSamples);
        // The gaps between the clips are not written later, so this clearing is what makes them
        // silent.
        joined.clear ();
        if (!library.loadVoicePackFrom (0, speechPackPath ()))
            return juce::AudioBuffer<float> ();

        const char* atoms[] = {"atom/concise/1",     "atom/concise/2/ini", "atom/concise/3/fin",
                               "atom/timesig/beat",  "atom/en/concise/7",  "atom/en/military/4",
                               "atom/en/tempo/fast", "atom/tempo/slow",    "atom/cardinal/phrase/15",
                               "atom/en/timesig/12"};
        const auto gap = (int)cueGapSamples (kRate, 1);
        int at = 0;
        // Goes round the list of atoms as often as it takes to fill the buffer. The gap may carry
        // the position past the end, which simply ends the loop.
        for (int i = 0; at < kMaterialSamples; ++i)
        {
            juce::String error;
            const auto clip = getPreparedAtomClip (atoms[i % std::size (atoms)], library, kRate, error, {}, nullptr);
            // One atom without samples gives up the whole material, so that results never come
            // from a partly filled buffer.
            if (clip.getNumSamples () == 0)
                return juce::AudioBuffer<float> ();
            // The last clip is cut to the room left: with the position at 190,000, a clip of 5,000
            // samples gives only 2,000.
            const auto count = std::min (clip.getNumSamples (), kMaterialSamples - at);
            joined.copyFrom (0, at, clip, 0, 0, count);
            at += count + gap;
        }
        return joined;
    }();
    return material;
}

// The result becomes part of the benchmark names, so changing a string renames the runs. The JUCE
// case leaves the switch and shares the final return.
const char* transformName (StretchTransformKind kind)
{
    switch (kind)
    {
    case StretchTransformKind::kissReal:
        return "kiss";
    case StretchTransformKind::specialisedReal:
        return "own";
    case StretchTransformKind::juceComplex:
        break;
    }
    return "juce";
}

constexpr double kMaterialSeconds = (double)kMaterialSamples / kRate;

// The library multiplies the value by the iterations and divides by the elapsed time, which gives
// seconds of audio per second of work: a stretch taking 20 ms shows as 200.
void reportRealTime (benchmark::State& state)
{
    state.counters["audio_x_realtime"] =
        benchmark::Counter (kMaterialSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The check for empty material also builds it, so that cost stays out of the timing. One stretcher
// serves all iterations and is constructed before the loop.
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

// Times one frame going to the frequency domain and back, without the rest of the stretcher. It
// needs no speech pack, since the frame is a plain sine.
void benchTransform (benchmark::State& state, StretchTransformKind kind)
{
    auto transform = createStretchTransform (kind);
    std::vector<float> frame (kStretchFrameSize), back (kStretchFrameSize);
    std::vector<float> re (kStretchBinCount), im (kStretchBinCount);
    for (int i = 0; i < kStretchFrameSize; ++i)
        frame[(size_t)i] = std::sin (0.01f * (float)i);
    for (auto _ : state)
    {
        transform->forward (frame.data (), re.data (), im.data ());
        transform->inverse (re.data (), im.data (), back.data ());
        benchmark::DoNotOptimize (back.data ());
    }
    state.SetLabel ("forward + inverse");
}

#if defined(QUILLBEAT_BENCH_REFERENCE_STRETCHERS)
// Times one piece of work by the wall clock. The comparison needs its own clock because two
// stretchers run within a single iteration.
template<typename Work> double secondsOf (Work&& work)
{
    const auto start = std::chrono::steady_clock::now ();
    work ();
    return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
}

// Ours and a reference on the same material, one after the other in every iteration, so that both see
// the same machine. A reference is made anew for every iteration, outside the timing, as a render makes
// its stretcher once: a reused Rubber Band R2 stretcher grows slower with every reset. Counters: time per
// second of input, and ours as a share of theirs.
template<typename MakeReference, typename RunReference>
void benchVersus (benchmark::State& state, double ratio, MakeReference&& make, RunReference&& run)
{
    const auto& material = speechMaterial ();
    if (material.getNumSamples () == 0)
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    TimeStretcher ours;
    ours.stretch (material, ratio); // builds the engine, as the first cue of a render does
    double oursSeconds = 0.0, theirsSeconds = 0.0;
    for (auto _ : state)
    {
        oursSeconds +=
            secondsOf ([&] { benchmark::DoNotOptimize (ours.stretch (material, ratio).getReadPointer (0)); });
        // The iteration time printed by the library covers our stretch, the making of the
        // reference and its run; only the counters tell them apart.
        auto reference = make ();
        theirsSeconds += secondsOf ([&] { run (*reference); });
    }
    // Turns total seconds into milliseconds per second of input: ten iterations taking 0.8 s in
    // all give 0.8 * 1000 / (4 * 10) = 20.
    const auto perInputSecond = 1000.0 / (kMaterialSeconds * (double)state.iterations ());
    state.counters["ours_ms_per_input_s"] = oursSeconds * perInputSecond;
    state.counters["theirs_ms_per_input_s"] = theirsSeconds * perInputSecond;
    // Below 1 means that ours took less time than the reference.
    state.counters["ours_over_theirs"] = oursSeconds / theirsSeconds;
}

// Gives the reference the whole material in one block. Rubber Band takes output length over input
// length, the inverse of our speed, so a ratio of 1.6 is passed as 0.625.
void benchRubberBand (benchmark::State& state, double ratio, bool finerEngine)
{
    using RubberBand::RubberBandStretcher;
    const auto options =
        RubberBandStretcher::OptionProcessOffline |
        (finerEngine ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster);
    const auto& material = speechMaterial ();
    const float* input[] = {material.getReadPointer (0)};
    // The expected length plus 65,536 spare samples: 120,000 + 65,536 at a ratio of 1.6. Reading
    // stops when the buffer is full, so a longer output is cut and not written past the end.
    std::vector<float> output ((size_t)(kMaterialSamples / ratio) + 65536);

    benchVersus (
        state, ratio, [&] { return std::make_unique<RubberBandStretcher> ((size_t)kRate, 1, options, 1.0 / ratio); },
        [&] (RubberBandStretcher& stretcher)
        {
            // Duration and block size are announced before any audio is given, because the
            // material arrives as a single block.
            stretcher.setExpectedInputDuration ((size_t)kMaterialSamples);
            stretcher.setMaxProcessSize ((size_t)kMaterialSamples);
            // Offline mode studies the whole input before processing it. The true in both calls
            // marks the block as the final one.
            stretcher.study (input, (size_t)kMaterialSamples, true);
            stretcher.process (input, (size_t)kMaterialSamples, true);
            size_t received = 0;
            // available returns 0 when nothing is ready and -1 once all output has been taken; the
            // test ends the loop on both.
            while (stretcher.available () > 0 && received < output.size ())
            {
                float* at[] = {output.data () + received};
                received +=
                    stretcher.retrieve (at, std::min ((size_t)stretcher.available (), output.size () - received));
            }
            benchmark::DoNotOptimize (output.data ());
        });
}

// Unlike Rubber Band, SoundTouch takes the speed itself as its tempo, so the ratio is passed
// without inverting it.
void benchSoundTouch (benchmark::State& state, double ratio)
{
    const auto& material = speechMaterial ();
    std::vector<float> output ((size_t)(kMaterialSamples / ratio) + 65536);

    benchVersus (
        state, ratio,
        [&]
        {
            auto stretcher = std::make_unique<soundtouch::SoundTouch> ();
            stretcher->setSampleRate ((unsigned)kRate);
            stretcher->setChannels (1);
            stretcher->setTempo (ratio);
            return stretcher;
        },
        [&] (soundtouch::SoundTouch& stretcher)
        {
            stretcher.putSamples (material.getReadPointer (0), (unsigned)kMaterialSamples);
            // Pushes out what is still held inside the stretcher; without it the end of the
            // material would be missing from the output.
            stretcher.flush ();
            unsigned received = 0;
            while (received < output.size ())
            {
                const auto got =
                    stretcher.receiveSamples (output.data () + received, (unsigned)(output.size () - received));
                // Nothing received means the output is used up; going on would loop forever, since
                // the count would no longer grow.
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
    for (auto kind :
         {StretchTransformKind::juceComplex, StretchTransformKind::kissReal, StretchTransformKind::specialisedReal})
    {
        // A transform this build does not offer gets no runs at all, so it is absent from the
        // results instead of failing.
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
    // Three references at five ratios add fifteen runs, each of which also times our own
    // stretcher.
    for (auto ratio : kRatios)
    {
        const auto suffix = (juce::String ("/") + juce::String (ratio)).toStdString ();
        benchmark::RegisterBenchmark (("TimeStretchVersus/rubberband-r2" + suffix).c_str (), benchRubberBand, ratio,
                                      false)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("TimeStretchVersus/rubberband-r3" + suffix).c_str (), benchRubberBand, ratio,
                                      true)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("TimeStretchVersus/soundtouch" + suffix).c_str (), benchSoundTouch, ratio)
            ->Unit (benchmark::kMillisecond);
    }
#endif
    return true;
}();
} // namespace
} // namespace quillbeat
