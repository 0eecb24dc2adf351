// The Settings page's refresh tick (every 66 ms while the page is shown) over the real processor with the
// voice list cached, and its debug view on a song of 20,000 bars (rows from a scripted session): opening
// it, a tick with it open, a repaint of what is on screen; beside it a framework table sized to every row,
// the layout the view avoids.
#include "ui/panels/SettingsPanel.h"

#include "processor/QuillbeatAudioProcessor.h"
#include "speech/VoicePackListCache.h"
#include "ui/panels/ScriptedEditorSession.h"

#include <benchmark/benchmark.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr int kSongBars = 20000;
constexpr int kPageWidth = 492, kPageHeight = 520;

std::vector<BarPlanRow> songRows ()
{
    std::vector<BarPlanRow> rows ((size_t)kSongBars);
    for (int i = 0; i < kSongBars; ++i)
    {
        rows[(size_t)i].bar = i + 1;
        rows[(size_t)i].caption = "128 BPM 7/8";
        rows[(size_t)i].cueTexts = "Bar " + juce::String (i + 1) + " | 7/8";
    }
    return rows;
}

template<typename Session> struct Page
{
    Session session;
    SettingsPanel panel{session};

    Page ()
    {
        panel.setUiScale (1.0f);
        panel.setBounds (0, 0, kPageWidth, kPageHeight);
        panel.refreshStatus ();
    }

    template<typename Control> Control& find (const juce::String& id)
    {
        std::function<juce::Component*(juce::Component&)> search = [&] (juce::Component& parent) -> juce::Component*
        {
            for (auto* child : parent.getChildren ())
                if (child->getComponentID () == id)
                    return child;
                else if (auto* found = search (*child))
                    return found;
            return nullptr;
        };
        auto* found = dynamic_cast<Control*> (search (panel));
        if (found == nullptr)
            std::abort ();
        return *found;
    }

    juce::ToggleButton& debugToggle () { return find<juce::ToggleButton> ("debugLogToggle"); }

    void openDebugView () { debugToggle ().setToggleState (true, juce::sendNotificationSync); }
    void closeDebugView () { debugToggle ().setToggleState (false, juce::sendNotificationSync); }
};

void settingsTickWithVoiceListCached (benchmark::State& state)
{
    Page<QuillbeatAudioProcessor> page;
    const int readsBefore = VoicePackListCache::shared ().getPackReadCount ();
    for (auto _ : state)
        page.panel.refreshStatus ();
    state.counters["packReads"] = VoicePackListCache::shared ().getPackReadCount () - readsBefore;
}
BENCHMARK (settingsTickWithVoiceListCached)->Unit (benchmark::kMicrosecond);

// Opening copies the rows (their revision is new each time) and lays the table out.
void openDebugViewOf20000Bars (benchmark::State& state)
{
    Page<ScriptedEditorSession> page;
    page.session.rows = songRows ();
    for (auto _ : state)
    {
        ++page.session.rowsRevision;
        page.openDebugView ();
        state.PauseTiming ();
        page.closeDebugView ();
        state.ResumeTiming ();
    }
}
BENCHMARK (openDebugViewOf20000Bars)->Unit (benchmark::kMillisecond);

void tickWithDebugViewOpenOn20000Bars (benchmark::State& state)
{
    Page<ScriptedEditorSession> page;
    page.session.rows = songRows ();
    page.session.rowsRevision = 1;
    page.openDebugView ();
    for (auto _ : state)
        page.panel.refreshStatus ();
}
BENCHMARK (tickWithDebugViewOpenOn20000Bars)->Unit (benchmark::kMicrosecond);

// The page's paint with the view scrolled into the middle of the song: only the rows on screen draw.
void repaintDebugViewOn20000Bars (benchmark::State& state)
{
    Page<ScriptedEditorSession> page;
    page.session.rows = songRows ();
    page.session.rowsRevision = 1;
    page.openDebugView ();
    page.find<juce::Viewport> ("viewport").setViewPosition (0, 10000 * 22);
    juce::Image image (juce::Image::ARGB, kPageWidth, kPageHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.panel.paintEntireComponent (g, true);
        benchmark::ClobberMemory ();
    }
}
BENCHMARK (repaintDebugViewOn20000Bars)->Unit (benchmark::kMillisecond);

// The framework's table as tall as all its rows builds a row component for every one of them.
struct PlainRows final : juce::TableListBoxModel
{
    int getNumRows () override { return kSongBars; }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
};

void frameworkTableSizedToEvery20000Rows (benchmark::State& state)
{
    PlainRows rows;
    for (auto _ : state)
    {
        juce::TableListBox table ("cuePreview", &rows);
        for (int column = 1; column <= 3; ++column)
            table.getHeader ().addColumn (juce::String (column), column, 100);
        table.setRowHeight (22);
        table.setBounds (0, 0, 340, kSongBars * 22 + 28);
        table.updateContent ();
        benchmark::DoNotOptimize (table.getNumRowsOnScreen ());
    }
}
BENCHMARK (frameworkTableSizedToEvery20000Rows)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
