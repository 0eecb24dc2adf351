// The skin's large primitives at the editor's smallest and a large window size, in full and as a small
// clipped repaint: the grille, dots and scanlines are drawn only where the clip can show them.
#include "ui/look/ButtonFaces.h"
#include "ui/look/SkinGlow.h"
#include "ui/look/SkinPanels.h"
#include "ui/look/UiFonts.h"

#include <benchmark/benchmark.h>

using namespace quillbeat;

namespace
{
const ThemePalette kMilitary = makeThemePalette (kSkinMilitary);

// Window sizes: 540 x 620 is the editor at scale 1, 945 x 1085 at 1.75.
void windowSizes (benchmark::internal::Benchmark* b)
{
    b->Args ({540, 620})->Args ({945, 1085});
}

// Runs paint over an image of the size, clipped to a 48 x 48 area near the middle when clipped.
template<typename Paint> void paintLoop (benchmark::State& state, bool clipped, Paint&& paint)
{
    const int w = (int)state.range (0), h = (int)state.range (1);
    juce::Image image (juce::Image::ARGB, w, h, true);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float)w, (float)h);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (clipped)
            g.reduceClipRegion (w / 2 - 24, 6, 48, 48);
        paint (g, area);
        benchmark::ClobberMemory ();
    }
    state.counters["pixels"] = clipped ? 48.0 * 48.0 : (double)w * h;
}

void displayPanel (benchmark::State& state, bool clipped)
{
    paintLoop (state, clipped,
               [] (juce::Graphics& g, juce::Rectangle<float> area) { drawDisplayPanel (g, area, kMilitary); });
}

void grille (benchmark::State& state, bool clipped)
{
    paintLoop (state, clipped,
               [] (juce::Graphics& g, juce::Rectangle<float> area)
               { drawGrillePanel (g, area, area.reduced (12.0f), 16.0f, 12.0f); });
}

void displayGlow (benchmark::State& state, bool clipped)
{
    paintLoop (state, clipped,
               [] (juce::Graphics& g, juce::Rectangle<float> area)
               { drawDisplayGlow (g, area.reduced (40.0f), 1.0f, true, true, 10.0f, kSkinAirport); });
}

void brushedMetal (benchmark::State& state, bool clipped)
{
    paintLoop (state, clipped,
               [] (juce::Graphics& g, juce::Rectangle<float> area) { drawBrushedMetal (g, area, 16.0f); });
}

void DisplayPanel (benchmark::State& state)
{
    displayPanel (state, false);
}
void DisplayPanelClipped (benchmark::State& state)
{
    displayPanel (state, true);
}
void Grille (benchmark::State& state)
{
    grille (state, false);
}
void GrilleClipped (benchmark::State& state)
{
    grille (state, true);
}
void Glow (benchmark::State& state)
{
    displayGlow (state, false);
}
void GlowClipped (benchmark::State& state)
{
    displayGlow (state, true);
}
void BrushedMetal (benchmark::State& state)
{
    brushedMetal (state, false);
}
void BrushedMetalClipped (benchmark::State& state)
{
    brushedMetal (state, true);
}

// Fonts are asked for inside every paint: the description must cost little once the faces exist.
void UiFontRequest (benchmark::State& state)
{
    benchmark::DoNotOptimize (makeUiFont (13.0f, kUiFontRegular));
    for (auto _ : state)
        benchmark::DoNotOptimize (makeUiFont (13.0f, kUiFontSemiBold));
}

// A line of mixed text laid out and drawn, Latin and Chinese from the one merged face.
void MixedTextLine (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 400, 40, true);
    const auto font = makeUiFont (16.0f, kUiFontRegular);
    const auto text = juce::String::fromUTF8 ("Bar 888 第 888 小节 羽拍令");
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText (text, image.getBounds (), juce::Justification::centredLeft, false);
        benchmark::ClobberMemory ();
    }
}
} // namespace

BENCHMARK (DisplayPanel)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (DisplayPanelClipped)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (Grille)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (GrilleClipped)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (Glow)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (GlowClipped)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BrushedMetal)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BrushedMetalClipped)->Apply (windowSizes)->Unit (benchmark::kMicrosecond);
BENCHMARK (UiFontRequest);
BENCHMARK (MixedTextLine)->Unit (benchmark::kMicrosecond);
