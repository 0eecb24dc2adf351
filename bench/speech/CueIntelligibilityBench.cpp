// Word accuracy of the rendered English cue tracks next to the same phrases spoken by the pack's own
// synthesiser, directly and unstretched: the loss that assembly and stretching add. An accuracy report,
// not a timing: one iteration each, the figures in the counters (percent).
#include "support/SynthesisedPhrases.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const char* const kVoiceNames[] = {"male", "female"};

struct Accuracy
{
    WordTally bars, previews;
};

Accuracy tally (const std::vector<HeardCue>& cues)
{
    Accuracy accuracy;
    for (const auto& cue : cues)
        (cue.kind == CueKind::Bar ? accuracy.bars : accuracy.previews).add (cue.expected, cue.heard);
    return accuracy;
}

// The songs' phrases spoken by the voice's synthesiser directly, unstretched.
Accuracy synthesiserAccuracy (int voice, juce::String& error)
{
    std::vector<HeardCue> phrases;
    for (const auto& song : intelligibilitySongs ())
        if (error = hearRenderedSong (song, kVoiceNames[voice], BarReadingMode::concise, 0, phrases);
            error.isNotEmpty ())
            return {};
    error = hearSpokenDirectly (kVoiceNames[voice], BarReadingMode::concise, phrases);
    return tally (phrases);
}

void BM_CueIntelligibility (benchmark::State& state)
{
    const auto voice = static_cast<int> (state.range (0));
    const auto rateStep = static_cast<int> (state.range (1));
    static std::map<int, Accuracy> synthesised;
    juce::String error;
    if (synthesised.count (voice) == 0)
    {
        synthesised[voice] = synthesiserAccuracy (voice, error);
        if (error.isNotEmpty ())
        {
            synthesised.erase (voice);
            state.SkipWithError (error.toRawUTF8 ());
            return;
        }
    }

    std::vector<HeardCue> cues;
    for (auto _ : state)
    {
        cues.clear ();
        for (const auto& song : intelligibilitySongs ())
            if (error = hearRenderedSong (song, kVoiceNames[voice], BarReadingMode::concise, rateStep, cues);
                error.isNotEmpty ())
            {
                state.SkipWithError (error.toRawUTF8 ());
                return;
            }
    }
    const auto ours = tally (cues);
    const auto& synth = synthesised[voice];
    state.SetLabel ((juce::String (kVoiceNames[voice]) + " rate step " + juce::String (rateStep)).toRawUTF8 ());
    state.counters["ours_bars"] = ours.bars.percent ();
    state.counters["synth_bars"] = synth.bars.percent ();
    state.counters["ours_previews"] = ours.previews.percent ();
    state.counters["synth_previews"] = synth.previews.percent ();
}
} // namespace

BENCHMARK (BM_CueIntelligibility)
    ->ArgsProduct ({{0, 1}, {-1, 0, 3, 5}})
    ->Iterations (1)
    ->Unit (benchmark::kSecond)
    ->UseRealTime ();
