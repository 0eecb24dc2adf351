// Word accuracy of the rendered English cue tracks next to the same phrases spoken by the pack's own
// synthesiser, directly and unstretched: the loss that assembly and stretching add. An accuracy report,
// not a timing: one iteration each, the figures in the counters (percent).
#include "support/HeardSongs.h"

#include "PackVoices.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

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

// Every phrase of the songs' cues, spoken by the voice's synthesiser with its words apart.
Accuracy synthesiserAccuracy (int voice, juce::String& error)
{
    std::vector<HeardCue> phrases;
    for (const auto& song : intelligibilitySongs ())
        if (error = hearRenderedSong (song, kVoiceNames[voice], BarReadingMode::concise, 0, phrases);
            error.isNotEmpty ())
            return {};

    const auto& synthVoice = speechpack::packVoices ()[static_cast<size_t> (voice)].english;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("synth-phrases-" + juce::String (voice));
    folder.createDirectory ();
    std::vector<std::vector<float>> audio (phrases.size ());
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    auto speak = [&]
    {
        for (auto i = next++; i < phrases.size (); i = next++)
        {
            juce::String message;
            const auto spoken =
                speechpack::synthesise ({}, synthVoice, phrases[i].expected.joinIntoString (" "),
                                        folder.getChildFile ("phrase-" + juce::String ((int)i)), message);
            if (!spoken)
            {
                const std::scoped_lock lock (errorLock);
                error = message;
                return;
            }
            audio[i] = resampleForRecogniser (spoken->clip.getReadPointer (0), spoken->clip.getNumSamples (),
                                              spoken->sampleRate);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max (1u, std::thread::hardware_concurrency () / 2); ++t)
        threads.emplace_back (speak);
    for (auto& thread : threads)
        thread.join ();
    if (error.isNotEmpty ())
        return {};

    const auto heard = recogniseCues (audio, englishCueGrammar (BarReadingMode::concise), folder, error);
    folder.deleteRecursively ();
    if (!heard)
        return {};
    for (size_t i = 0; i < phrases.size (); ++i)
        phrases[i].heard = (*heard)[i];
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
