// Fine-tune edits on a 2,000-bar song: the first edit of a session (it loads the voice), the edits that
// follow (the voice and its lengths are kept), what a pack load alone costs, and beside them the
// background analysis of the whole song, all in the same run.
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "support/SongFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace quillbeat;
using Access = ProcessorTestAccess;

namespace
{
constexpr double kRate = 48'000.0;
constexpr int kBars = 2000;

const RecordedTimeline& longSong ()
{
    static const RecordedTimeline song = []
    {
        const testing::SongSection pattern[] = {
            {0, 4, 4, 120.0}, {0, 3, 4, 138.0}, {0, 6, 8, 100.0}, {0, 4, 4, 92.0}, {0, 7, 8, 0.0}};
        std::vector<testing::SongSection> sections;
        for (int first = 1, i = 0; first <= kBars; first += 16, ++i)
        {
            auto section = pattern[i % 5];
            section.firstBar = first;
            sections.push_back (section);
        }
        RecordedTimeline timeline;
        static_cast<ProjectTimeline&> (timeline) = testing::makeSong ("bench-fine-tune", sections, kBars, kRate);
        timeline.recordedAtMs = 1;
        timeline.barEventCount = kBars;
        return timeline;
    }();
    return song;
}

std::unique_ptr<QuillbeatAudioProcessor> processorWithSong ()
{
    auto processor = std::make_unique<QuillbeatAudioProcessor> ();
    processor->prepareToPlay (kRate, 512);
    Access::adoptTimeline (*processor, longSong ());
    return processor;
}

BarCueOverride muteEdit (int index)
{
    BarCueOverride edit;
    edit.bar = 1 + (index * 7) % kBars;
    edit.muteTimeSig = true;
    edit.muteTempo = (index / kBars) % 2 == 0;
    return edit;
}

// Lets the posted completions of background work run and end.
void drain (QuillbeatAudioProcessor& processor)
{
    for (int i = 0; i < 100000; ++i)
    {
        if (!processor.getSettingsPanelStatus (std::nullopt, false).analysisInFlight)
            return;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

void firstEdit (benchmark::State& state)
{
    int index = 0;
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto processor = processorWithSong ();
        state.ResumeTiming ();
        if (const auto refusal = Access::applyCueOverrideEdit (*processor, muteEdit (index++)); refusal.isNotEmpty ())
            state.SkipWithError (refusal.toRawUTF8 ());
        state.PauseTiming ();
        drain (*processor);
        processor.reset ();
        state.ResumeTiming ();
    }
}

void followingEdits (benchmark::State& state)
{
    auto processor = processorWithSong ();
    Access::applyCueOverrideEdit (*processor, muteEdit (0));
    drain (*processor);
    int index = 1;
    for (auto _ : state)
        if (const auto refusal = Access::applyCueOverrideEdit (*processor, muteEdit (index++)); refusal.isNotEmpty ())
            state.SkipWithError (refusal.toRawUTF8 ());
    drain (*processor); // after the timed loop
}

// The check alone: an edit equal to the stored one is validated in full but changes nothing.
void validationOnly (benchmark::State& state)
{
    auto processor = processorWithSong ();
    const auto edit = muteEdit (5);
    Access::applyCueOverrideEdit (*processor, edit);
    drain (*processor);
    for (auto _ : state)
        if (const auto refusal = Access::applyCueOverrideEdit (*processor, edit); refusal.isNotEmpty ())
            state.SkipWithError (refusal.toRawUTF8 ());
}

// What every edit paid on top before the voice was kept: loading it from the pack.
void voicePackLoad (benchmark::State& state)
{
    const auto pack = speechPackPath ();
    for (auto _ : state)
    {
        SpeechAssetLibrary library;
        if (!library.loadVoicePackFrom (0, pack))
            state.SkipWithError (library.getLastError ().toRawUTF8 ());
    }
}

// The background analysis of the whole song, from the request to the published rows.
void wholeSongAnalysis (benchmark::State& state)
{
    auto processor = processorWithSong ();
    drain (*processor);
    for (auto _ : state)
    {
        const auto before = processor->getSettingsPanelStatus (std::nullopt, false).barPlanRevision;
        Access::scheduleCuePlanAnalysis (*processor);
        drain (*processor);
        if (processor->getSettingsPanelStatus (std::nullopt, false).barPlanRevision == before)
            state.SkipWithError ("no analysis was published");
    }
}
} // namespace

BENCHMARK (firstEdit)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (followingEdits)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (validationOnly)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (voicePackLoad)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (wholeSongAnalysis)->Unit (benchmark::kMillisecond)->Iterations (3);
