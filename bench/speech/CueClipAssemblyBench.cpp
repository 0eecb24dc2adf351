// Assembling the cues of a long song through one render context, as the renderer does.
#include "speech/CueClipAssembly.h"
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
// Sets both the length of the cue list and the item count reported per iteration, so the two
// cannot drift apart.
constexpr int kCueCount = 10000;

// Bar numbers 1 to 10,000 in the four readings, in turn.
const std::vector<CueEvent>& songCues ()
{
    static const auto cues = []
    {
        std::vector<CueEvent> list;
        for (int32_t bar = 1; bar <= kCueCount; ++bar)
        {
            CueEvent cue;
            cue.bar = bar;
            cue.spokenText = juce::String (bar);
            // Neighbouring cues get different readings: bars 1, 2, 3 and 4 give 1, 2, 3 and 0, and
            // then the cycle repeats. Over 10,000 bars each reading gets 2,500 cues.
            const auto reading = bar % 4;
            cue.atomIds =
                reading == 0   ? barNumberAtoms (bar, BarReadingMode::concise, AnnouncementLanguage::chinese, true)
                : reading == 1 ? barNumberAtoms (bar, BarReadingMode::concise, AnnouncementLanguage::chinese, false)
                : reading == 2 ? barNumberAtoms (bar, BarReadingMode::military, AnnouncementLanguage::english, false)
                               : barNumberAtoms (bar, BarReadingMode::concise, AnnouncementLanguage::english, false);
            list.push_back (std::move (cue));
        }
        return list;
    }();
    return cues;
}

void benchAssemble (benchmark::State& state)
{
    // Loaded once before the timed loop, so the pack load is not measured. It is declared outside
    // the loop because every context is given a pointer to it.
    SpeechAssetLibrary library;
    if (!library.loadVoicePackFrom (0, speechPackPath ()))
    {
        state.SkipWithError ("speech pack not found");
        return;
    }
    const auto& cues = songCues ();
    for (auto _ : state)
    {
        // One context serves all 10,000 cues of a pass, and the next pass starts with a new one,
        // so no iteration gains from what an earlier context held.
        auto context = createCueRenderContext (&library, kRate);
        juce::String error;
        int64_t samples = 0;
        for (const auto& cue : cues)
        {
            // Both lengths go into the sum, which is handed to DoNotOptimize so that neither
            // call's result counts as unused.
            samples += measureCueAudioLength (*context, cue, 0, error, {}, nullptr);
            samples += assembleCueAudioInContext (*context, cue, 0, error, {}, nullptr).getNumSamples ();
        }
        benchmark::DoNotOptimize (samples);
    }
    // A cue counts as one item although it is both measured and assembled, so the time per item
    // covers the two calls together.
    state.SetItemsProcessed (state.iterations () * kCueCount);
    state.SetLabel ("measure at step 0, then assemble, 10,000 cues");
}
BENCHMARK (benchAssemble)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace quillbeat
