// The Fine-tune page on a 20,000-bar song with its real analysis rows: taking a new rows revision,
// scrolling a page of lanes and painting it, a Shift-double-click that takes a kind in every bar, the
// inspector over all of them, and M on all, which reads every bar's override and commits one batch; that
// last freeze is also taken apart into its reads and its batch.
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/BenchSongs.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/panels/FineTunePanel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace quillbeat;

namespace
{
constexpr int kBars = 20'000;

// The song, its processor with the analysis published, and the page over it.
struct LongSongPage
{
    std::unique_ptr<QuillbeatAudioProcessor> processor = std::make_unique<QuillbeatAudioProcessor> ();
    EditorSession* session = nullptr;
    QuillbeatLookAndFeel lookAndFeel;
    std::unique_ptr<FineTunePanel> panel;

    LongSongPage ()
    {
        processor->prepareToPlay (bench::kSongRate, 512);
        {
            RecordedTimeline timeline;
            static_cast<ProjectTimeline&> (timeline) = bench::songOfBars ("bench-fine-tune-page", kBars);
            timeline.recordedAtMs = 1;
            timeline.barEventCount = kBars;
            ProcessorTestAccess::adoptTimeline (*processor, timeline);
        }
        session = processor.get ();
        drain ();
        panel = std::make_unique<FineTunePanel> (*session);
        panel->applyLookAndFeelToChildren (&lookAndFeel);
        panel->setBounds (0, 0, 700, 620);
        panel->refreshFromProcessor ();
    }

    ~LongSongPage ()
    {
        panel.reset ();
        drain ();
        processor.reset ();
    }

    // Lets the analysis finish and its rows be published.
    void drain ()
    {
        for (int i = 0; i < 10'000'000; ++i)
        {
            if (!processor->getSettingsPanelStatus (std::nullopt, false).analysisInFlight)
                return;
            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
    }

    void newRevision ()
    {
        ProcessorTestAccess::scheduleCuePlanAnalysis (*processor);
        drain ();
    }

    void selectEveryBarCue () { panel->selectKindInAllBars (1, CueKind::Bar, juce::ModifierKeys::shiftModifier); }
};

void rowsRevision (benchmark::State& state)
{
    LongSongPage p;
    for (auto _ : state)
    {
        state.PauseTiming ();
        p.newRevision ();
        state.ResumeTiming ();
        p.panel->refreshFromProcessor ();
    }
    state.counters["rows"] = (double)p.panel->getRows ().size ();
}

// One page further down per iteration, and the visible lanes painted.
void scrollAPage (benchmark::State& state)
{
    LongSongPage p;
    auto& list = p.panel->rowList;
    juce::Image image (juce::Image::ARGB, p.panel->getWidth (), p.panel->getHeight (), true);
    int y = 0;
    for (auto _ : state)
    {
        y = (y + list.getHeight ()) % std::max (1, list.getRowHeight () * (int)p.panel->getRows ().size ());
        list.getViewport ()->setViewPosition (0, y);
        juce::Graphics g (image);
        p.panel->paintEntireComponent (g, false);
    }
}

void shiftDoubleClickEveryBar (benchmark::State& state)
{
    LongSongPage p;
    for (auto _ : state)
        p.selectEveryBarCue ();
    state.counters["selected"] = (double)p.panel->getSelection ().size ();
}

void inspectorAllSelected (benchmark::State& state)
{
    LongSongPage p;
    p.selectEveryBarCue ();
    for (auto _ : state)
        p.panel->updateInspector ();
}

// The reads of M on all: one override per selected bar, with none stored yet (the first M) or with every
// bar's override stored (the second M).
void muteAllReads (benchmark::State& state)
{
    LongSongPage p;
    p.selectEveryBarCue ();
    const auto muteAll = [] (BarCueOverride& o, const FineTunePanel::BlockKey& k) { *o.muteSlot (k.kind) = true; };
    if (state.range (0) != 0)
    {
        p.session->applyCueOverrideBatch (p.panel->collectBlockEdits (muteAll));
        p.drain ();
    }
    for (auto _ : state)
    {
        auto batch = p.panel->collectBlockEdits (muteAll);
        benchmark::DoNotOptimize (batch);
    }
}

// The batch of M on all, as the session checks and stores it: muting every bar cue, or unmuting them all
// once every bar's override holds its mute.
void muteAllBatch (benchmark::State& state)
{
    LongSongPage p;
    p.selectEveryBarCue ();
    const bool unmute = state.range (0) != 0;
    const auto setMute = [] (bool muted)
    { return [muted] (BarCueOverride& o, const FineTunePanel::BlockKey& k) { *o.muteSlot (k.kind) = muted; }; };
    const auto mutes = p.panel->collectBlockEdits (setMute (true));
    for (auto _ : state)
    {
        state.PauseTiming ();
        p.session->resetCueOverrides ();
        p.drain ();
        if (unmute)
        {
            p.session->applyCueOverrideBatch (mutes);
            p.drain ();
        }
        auto batch = unmute ? p.panel->collectBlockEdits (setMute (false)) : mutes;
        state.ResumeTiming ();
        const auto result = p.session->applyCueOverrideBatch (std::move (batch));
        state.counters["accepted"] = result.acceptedCount;
    }
}

// The key M with every bar cue selected: the whole freeze, from the key to the summary. With nothing muted
// yet it mutes all (the first M), with all muted it unmutes all (the second M).
void muteAllKey (benchmark::State& state)
{
    LongSongPage p;
    const bool allMuted = state.range (0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming ();
        p.session->resetCueOverrides ();
        p.newRevision ();
        p.panel->refreshFromProcessor ();
        p.selectEveryBarCue ();
        if (allMuted)
        {
            p.panel->keyPressed (juce::KeyPress ('m'));
            p.drain ();
            p.panel->refreshFromProcessor ();
        }
        state.ResumeTiming ();
        p.panel->keyPressed (juce::KeyPress ('m'));
    }
    state.counters["applied"] = p.panel->getStatusMessage ().getIntValue ();
}
} // namespace

BENCHMARK (rowsRevision)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (scrollAPage)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK (shiftDoubleClickEveryBar)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (inspectorAllSelected)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (muteAllReads)->ArgName ("stored")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (muteAllBatch)->ArgName ("unmute")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (muteAllKey)->ArgName ("allMuted")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);
