// The window's costs: a whole snapshot at the smallest and the largest reference sizes in both skins on
// every page, the display's own repaint (what every refresh tick asks for), and a refresh tick per page.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/MessageLoop.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "speech/VoicePackListCache.h"
#include "support/SongFixtures.h"

#include <benchmark/benchmark.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// However long the machine takes.
void pumpUntil (const std::function<bool ()>& done)
{
    while (!done ())
        dispatchMessagesUntil (done);
}

// The window on a real processor with a 16-bar song generated with the project's speech pack. The
// update check goes to a closed local port.
struct Window
{
    Window (int readingMode, int page, int width, int height)
        : processor (unreachableServices (), FeedbackHandOff::ofThisSystem ())
    {
        processor.prepareToPlay (48000.0, 512);
        processor.setReadingMode (readingMode);
        const auto song = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-window.mid");
        writeSongMidi (song, {{1, 4, 4, 120.0}, {9, 3, 4, 96.0}}, 16);
        bool delivered = false;
        processor.importMidiFileAsync (song.getFullPathName (),
                                       [this, song, &delivered] (MidiImportDelivery delivery)
                                       {
                                           processor.applyMidiImportResult (delivery, song.getFullPathName ());
                                           delivered = true;
                                       });
        pumpUntil ([&] { return delivered; });
        pumpUntil (
            [this]
            {
                const auto s = processor.takeEditorSnapshot ();
                return !s.generation.running && s.status.sessionState == SessionState::Ready;
            });
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, processor);
        editor->setSize (width, height);
        editor->showPage (page);
        editor->timerCallback ();
    }

    static ServiceSettings unreachableServices ()
    {
        ServiceSettings services;
        services.scheme = "http";
        services.releaseServiceHost = "127.0.0.1:9";
        return services;
    }

    QuillbeatAudioProcessor processor;
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};

// Arguments: reading mode (0 airport skin, 1 military), page (0 Work, 1 Settings, 2 Fine-tune), width, height.
void skinsPagesAndSizes (benchmark::internal::Benchmark* b)
{
    for (const int mode : {0, 1})
        for (const int page : {0, 1, 2})
            for (const auto& size : {std::pair (540, 620), std::pair (945, 1085)})
                b->Args ({mode, page, size.first, size.second});
}

void BM_EditorSnapshot (benchmark::State& state)
{
    Window window ((int)state.range (0), (int)state.range (1), (int)state.range (2), (int)state.range (3));
    auto& editor = *window.editor;
    for (auto _ : state)
        benchmark::DoNotOptimize (editor.createComponentSnapshot (editor.getLocalBounds ()));
}
BENCHMARK (BM_EditorSnapshot)->Apply (skinsPagesAndSizes)->Unit (benchmark::kMillisecond);

// A change of skin (the reading mode switched): the window themed and laid out again, and its first paint,
// which paints the face behind the children anew.
void BM_EditorSkinChange (benchmark::State& state)
{
    Window window (0, 0, (int)state.range (0), (int)state.range (1));
    auto& editor = *window.editor;
    int theme = kSkinAirport;
    for (auto _ : state)
    {
        theme = theme == kSkinAirport ? kSkinMilitary : kSkinAirport;
        editor.applySkin (theme);
        benchmark::DoNotOptimize (editor.createComponentSnapshot (editor.getLocalBounds ()));
    }
}
BENCHMARK (BM_EditorSkinChange)->Args ({540, 620})->Args ({945, 1085})->Unit (benchmark::kMillisecond);

// The region every tick repaints on the Work page: the display with its tag and readout.
void BM_EditorDisplayRepaint (benchmark::State& state)
{
    Window window ((int)state.range (0), 0, (int)state.range (1), (int)state.range (2));
    auto& editor = *window.editor;
    const auto display = editor.getLayout ().displayPanel;
    juce::Image image (juce::Image::ARGB, editor.getWidth (), editor.getHeight (), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (display);
        editor.paintEntireComponent (g, false);
        benchmark::ClobberMemory ();
    }
}
BENCHMARK (BM_EditorDisplayRepaint)
    ->Args ({0, 540, 620})
    ->Args ({1, 540, 620})
    ->Args ({0, 945, 1085})
    ->Args ({1, 945, 1085})
    ->Unit (benchmark::kMicrosecond);

// One 66 ms tick: the snapshot, every control brought in line, the readout kept as it was fitted.
void BM_EditorRefreshTick (benchmark::State& state)
{
    Window window (0, (int)state.range (0), 540, 620);
    auto& editor = *window.editor;
    const int fitsBefore = editor.getReadoutFitCount ();
    for (auto _ : state)
        editor.timerCallback ();
    state.counters["refits"] = editor.getReadoutFitCount () - fitsBefore;
}
BENCHMARK (BM_EditorRefreshTick)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// A Work-page tick with the voice list as the voice chip reads it at each opening of its menu, through the
// cache keyed by the pack file; beside it the same tick with the list parsed from the pack every time, as the
// chip read it before.
void BM_WorkPageTickWithVoiceListCached (benchmark::State& state)
{
    Window window (0, 0, 540, 620);
    auto& editor = *window.editor;
    auto* chip = dynamic_cast<VoicePackIndicator*> (editor.findChildWithID ("voiceIndicator"));
    if (chip == nullptr)
        std::abort ();
    const int readsBefore = VoicePackListCache::shared ().getPackReadCount ();
    for (auto _ : state)
    {
        editor.timerCallback ();
        benchmark::DoNotOptimize (chip->readVoiceList ());
    }
    state.counters["packReads"] = VoicePackListCache::shared ().getPackReadCount () - readsBefore;
}
BENCHMARK (BM_WorkPageTickWithVoiceListCached)->Unit (benchmark::kMicrosecond);

void BM_WorkPageTickWithVoiceListFromPack (benchmark::State& state)
{
    Window window (0, 0, 540, 620);
    auto& editor = *window.editor;
    const auto pack = window.processor.getSpeechPackFile ();
    for (auto _ : state)
    {
        editor.timerCallback ();
        benchmark::DoNotOptimize (SpeechAssetLibrary::listVoicePacksFrom (pack));
    }
}
BENCHMARK (BM_WorkPageTickWithVoiceListFromPack)->Unit (benchmark::kMicrosecond);
} // namespace
