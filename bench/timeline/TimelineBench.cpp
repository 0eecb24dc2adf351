// Import of a long song with a tempo change in every bar, and the lookups the layout stages make on it.
#include "timeline/ClickTrack.h"
#include "timeline/MidiTimelineImport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

using namespace quillbeat;

namespace
{
constexpr int kBars = 20000;
constexpr int kTpq = 480;
// 480 ticks a quarter times four quarters gives 1,920 ticks a bar, which holds only while every
// bar stays in the 4/4 set below.
constexpr int kBarTicks = kTpq * 4;

// Builds the song as the bytes of a real MIDI file, so the import is measured from parsing
// onwards.
juce::MemoryBlock longSongFile ()
{
    juce::MidiMessageSequence track;
    auto add = [&track] (juce::MidiMessage m, double tick)
    {
        m.setTimeStamp (tick);
        track.addEvent (m);
    };
    add (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
    // The tempo cycles every 50 bars from 400,000 to 596,000 microseconds a quarter, about 150
    // down to 101 BPM, so neighbouring bars never share a tempo.
    for (int bar = 0; bar < kBars; ++bar)
        add (juce::MidiMessage::tempoMetaEvent (400000 + (bar % 50) * 4000), static_cast<double> (bar) * kBarTicks);
    // The only note lies on the last downbeat, tick 19,999 * 1,920 = 38,398,080, so the song has a
    // sounding event in its final bar.
    add (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), static_cast<double> (kBars - 1) * kBarTicks);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (kTpq);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock ();
}

const juce::MemoryBlock& songFile ()
{
    // Built on the first call and kept for the whole run, which lets the input streams read these
    // bytes without copying them.
    static const auto bytes = longSongFile ();
    return bytes;
}

ProjectTimeline importedSong ()
{
    MidiImportResult result;
    juce::MemoryInputStream in (songFile (), false);
    parseMidiTimeline (result, in, 48000.0);
    // A refused import gives a default-constructed timeline here, not an error.
    return result.timeline.value_or (ProjectTimeline ());
}

void importLongSong (benchmark::State& state)
{
    for (auto _ : state)
    {
        MidiImportResult result;
        juce::MemoryInputStream in (songFile (), false);
        parseMidiTimeline (result, in, 48000.0);
        benchmark::DoNotOptimize (result.timeline);
    }
}
BENCHMARK (importLongSong)->Unit (benchmark::kMillisecond);

void sampleAtEveryBeat (benchmark::State& state)
{
    const auto timeline = importedSong ();
    for (auto _ : state)
    {
        std::int64_t sum = 0;
        for (int bar = 1; bar <= timeline.totalBars; ++bar)
            for (int beat = 1; beat <= 4; ++beat)
                sum += timeline.sampleAt (bar, beat);
        benchmark::DoNotOptimize (sum);
    }
    // Counts single lookups, four a bar: 20,000 bars make 80,000 items an iteration.
    state.SetItemsProcessed (state.iterations () * timeline.totalBars * 4);
}
BENCHMARK (sampleAtEveryBeat)->Unit (benchmark::kMillisecond);

// Bars without anchors: every downbeat comes from tempo integration over all earlier changes.
void integratedDownbeats (benchmark::State& state)
{
    auto timeline = importedSong ();
    timeline.barSampleMap.clear ();
    // The index has to be built again after the anchors are cleared, so that it matches the
    // emptied map.
    timeline.buildLookupIndex ();
    for (auto _ : state)
    {
        std::int64_t sum = 0;
        for (int bar = 1; bar <= timeline.totalBars; ++bar)
            sum += timeline.sampleAt (bar, 1.0) + timeline.barTimeInfo (bar).sampleAt (2.5);
        benchmark::DoNotOptimize (sum);
    }
}
BENCHMARK (integratedDownbeats)->Unit (benchmark::kMillisecond);

void clickTrackOfLongSong (benchmark::State& state)
{
    // The timeline and the bar list are prepared before the loop, so only buildClickTrack is
    // timed.
    const auto timeline = importedSong ();
    std::vector<ClickBarEntry> bars;
    for (int bar = 1; bar <= timeline.totalBars; ++bar)
        bars.push_back ({bar, 8});
    for (auto _ : state)
        benchmark::DoNotOptimize (buildClickTrack (timeline, bars));
}
BENCHMARK (clickTrackOfLongSong)->Unit (benchmark::kMillisecond);

void mixClicksPerBlock (benchmark::State& state)
{
    const auto timeline = importedSong ();
    std::vector<ClickBarEntry> bars;
    for (int bar = 1; bar <= timeline.totalBars; ++bar)
        bars.push_back ({bar, 8});
    const auto track = buildClickTrack (timeline, bars);
    juce::AudioBuffer<float> block (2, 512);
    std::int64_t position = 0;
    for (auto _ : state)
    {
        block.clear ();
        mixClicks (block, track, position);
        // Steps on by one block and wraps within the song, keeping the remainder: with 1,000
        // samples in total, 512 would be followed by 24. The position thus stays below
        // totalSamples.
        position = (position + 512) % timeline.totalSamples;
    }
}
BENCHMARK (mixClicksPerBlock);
} // namespace
