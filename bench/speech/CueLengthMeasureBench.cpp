// Measuring the cues of a long song at every rate step, as the automatic rate-step choice does.
#include "speech/CueLengthMeasure.h"
#include "speech/SpeechPackPath.h"
#include "timeline/SpeechAtomIds.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quillbeat
{
namespace
{
constexpr double kRate = 48000.0;
// The labels of both benchmarks spell this number out as 10,000, so they have to change together
// with it.
constexpr int kCueCount = 10000;

std::vector<CueEvent> barCues ()
{
    std::vector<CueEvent> list;
    for (int32_t bar = 1; bar <= kCueCount; ++bar)
    {
        CueEvent cue;
        cue.spokenText = juce::String (bar);
        // The last argument flips from bar to bar, so half of the cues are built with each of its
        // settings.
        cue.atomIds = barNumberAtoms (bar, BarReadingMode::concise, AnnouncementLanguage::chinese, bar % 2 == 0);
        list.push_back (std::move (cue));
    }
    return list;
}

// The context is made inside the loop, so its creation is timed and nothing it holds carries over
// to the next iteration. The library is loaded once and shared by all iterations.
void benchMeasureInContext (benchmark::State& state)
{
    SpeechAssetLibrary library;
    if (!library.loadVoicePackFrom (0, speechPackPath ()))
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    const auto cues = barCues ();
    for (auto _ : state)
    {
        auto context = createCueRenderContext (&library, kRate);
        juce::String error;
        int64_t samples = 0;
        // Steps 0 to 5 make 60,000 measurements per iteration.
        for (const auto& cue : cues)
            for (int32_t step = 0; step <= 5; ++step)
                samples += measureCueAudioLength (*context, cue, step, error, {}, nullptr);
        benchmark::DoNotOptimize (samples);
    }
    // Items are cues, not measurements: the time per item covers six steps here, but only one in
    // benchMeasureBare.
    state.SetItemsProcessed (state.iterations () * kCueCount);
    state.SetLabel ("10,000 cues at six rate steps, one context");
}
BENCHMARK (benchMeasureInContext)->Unit (benchmark::kMillisecond);

// Passes the library and the rate directly to each measurement, with no context, and at step 0
// only. To set it against benchMeasureInContext, allow for the six steps measured there.
void benchMeasureBare (benchmark::State& state)
{
    SpeechAssetLibrary library;
    if (!library.loadVoicePackFrom (0, speechPackPath ()))
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    const auto cues = barCues ();
    for (auto _ : state)
    {
        juce::String error;
        int64_t samples = 0;
        for (const auto& cue : cues)
            samples += measureCueSpeechLength (cue, library, kRate, 0, error);
        // The sum is handed over so that the optimiser cannot drop the measurements as unused.
        benchmark::DoNotOptimize (samples);
    }
    state.SetItemsProcessed (state.iterations () * kCueCount);
    state.SetLabel ("10,000 cues at one rate step, no context");
}
BENCHMARK (benchMeasureBare)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace quillbeat
