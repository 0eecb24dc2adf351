// The waveform strip of an 11-hour output (20,000 bars of 4/4 at 120 BPM, 48 kHz): one frame of the reveal
// and the repaint a playhead move asks for, at the Work page's reference size. A frame has 16 ms.
#include "ui/panels/WaveformView.h"

#include <benchmark/benchmark.h>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48000.0;
constexpr juce::int64 kSamples = (juce::int64)20000 * 2 * 48000;

// A thumbnail as the processor keeps one (512 samples per point), filled from a tone once per run.
struct LongOutput
{
    LongOutput ()
    {
        formats.registerBasicFormats ();
        thumbnail.reset (1, kRate, kSamples);
        juce::AudioBuffer<float> chunk (1, 1 << 16);
        for (int i = 0; i < chunk.getNumSamples (); ++i)
            chunk.setSample (0, i, 0.6f * std::sin (0.01f * (float)i) * (float)((i >> 12) % 3) / 2.0f);
        for (juce::int64 at = 0; at < kSamples; at += chunk.getNumSamples ())
            thumbnail.addBlock (at, chunk, 0, (int)std::min<juce::int64> (chunk.getNumSamples (), kSamples - at));
    }

    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache{1};
    juce::AudioThumbnail thumbnail{512, formats, cache};
};

LongOutput& longOutput ()
{
    static LongOutput output;
    return output;
}

void BM_WaveformRevealFrame (benchmark::State& state)
{
    juce::uint32 now = 1000;
    WaveformView view (longOutput ().thumbnail);
    view.setSize (484, 112);
    view.setClock ([&] { return now; });
    view.setLoadingState (false, true, true);
    now += 500;
    view.timerCallback ();
    juce::Image frame (juce::Image::ARGB, 484, 112, true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        view.paintEntireComponent (g, false);
    }
    view.detachFromThumbnail ();
}
BENCHMARK (BM_WaveformRevealFrame)->Unit (benchmark::kMillisecond);

void BM_WaveformPlayheadRepaint (benchmark::State& state)
{
    WaveformView view (longOutput ().thumbnail);
    view.setSize (484, 112);
    view.setPlayhead (0.5f, true);
    juce::Image frame (juce::Image::ARGB, 484, 112, true);
    float fraction = 0.5f;
    for (auto _ : state)
    {
        fraction = fraction > 0.9f ? 0.1f : fraction + 0.001f;
        view.setPlayhead (fraction, true);
        juce::Graphics g (frame);
        view.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_WaveformPlayheadRepaint)->Unit (benchmark::kMillisecond);
} // namespace
